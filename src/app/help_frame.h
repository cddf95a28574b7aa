// Layout of the help texts, the command reference and the information
// texts: padded text lines, the frame of a help text and the tables of
// current settings.
#pragma once

#include <string>

namespace qv {

// Every line of a help or information text is this wide before its line end.
inline constexpr int TEXT_LINE_WIDTH = 81;

// Prints text padded with blanks to TEXT_LINE_WIDTH characters and a line
// end. Longer text is printed whole.
void PrintPaddedLine(const std::string& text);
// A prose line: three blanks of indent, then the text, padded.
void PrintTextLine(const char* text);
// The line of 81 blanks.
void PrintEmptyTextLine();
// The separator that opens and closes every help text.
void PrintHelpSeparator();

// One table of current settings: its header line, its line of dashes, and
// the columns (taken from the header) where the options and the current
// value start.
struct SettingsTable {
    const char* header;
    const char* dashes;
};

void PrintTableHead(const SettingsTable& table);
// A row: three blanks, the name, the options and the value, each starting
// at its column of the header (at least one blank apart), padded.
void PrintTableRow(const SettingsTable& table, const char* name, const char* options, const std::string& value);

// "Yes" for 1, "No" otherwise.
const char* YesNo(int flag);
// A value list of the parameter table ("A|B|C|") written as "A/B/C";
// "<number>" for a free value.
std::string OptionsOf(const char* valueList);

}  // namespace qv
