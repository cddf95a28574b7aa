// Layout helpers of the help texts, the command reference and the
// information texts.
#include "app/help_frame.h"

#include "base/print.h"

#include <cstring>

namespace qv {

namespace {

constexpr const char* kSeparator =
    "   ---------------------------------------------------------------------------   \n";

// Column of a word of the table header, from 0.
std::size_t ColumnOf(const char* header, const char* word) {
    const char* at = std::strstr(header, word);
    return at != nullptr ? static_cast<std::size_t>(at - header) : 0;
}

// Appends text to line and then blanks up to column; at least one blank
// separates text from what follows when the text reaches the column.
void AppendColumn(std::string& line, const std::string& text, std::size_t column) {
    line += text;
    if (line.size() < column)
        line.append(column - line.size(), ' ');
    else
        line += ' ';
}

}  // namespace

void PrintPaddedLine(const std::string& text) {
    std::string line = text;
    if (line.size() < static_cast<std::size_t>(TEXT_LINE_WIDTH)) line.append(TEXT_LINE_WIDTH - line.size(), ' ');
    QuorvelPrint("%s\n", line.c_str());
}

void PrintTextLine(const char* text) { PrintPaddedLine(std::string("   ") + text); }

void PrintEmptyTextLine() { PrintPaddedLine(""); }

void PrintHelpSeparator() { QuorvelPrint("%s", kSeparator); }

void PrintTableHead(const SettingsTable& table) {
    QuorvelPrint("%s", table.header);
    QuorvelPrint("%s", table.dashes);
}

void PrintTableRow(const SettingsTable& table, const char* name, const char* options, const std::string& value) {
    std::string line = "   ";
    AppendColumn(line, name, ColumnOf(table.header, "Options"));
    AppendColumn(line, options, ColumnOf(table.header, "Current"));
    line += value;
    PrintPaddedLine(line);
}

const char* YesNo(int flag) { return flag == 1 ? "Yes" : "No"; }

std::string OptionsOf(const char* valueList) {
    if (valueList == nullptr || valueList[0] == '\0') return "<number>";
    std::string options(valueList);
    if (!options.empty() && options.back() == '|') options.pop_back();
    for (char& c : options)
        if (c == '|') c = '/';
    return options;
}

}  // namespace qv
