// The help command: the list of commands and the help text of one command.
#include "app/help.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "app/handlers.h"
#include "app/help_frame.h"

#include <cstring>
#include <string>

namespace qv {

namespace {

// Rows of the command table that hold commands (row 0 is the "#" header).
constexpr int kFirstCommandRow = 1;
// Inclusive bound: loops over the commands must use <= or the last row is lost.
constexpr int kLastCommandRow = NUMCOMMANDS - 1;

// Rows that the list hides are measured too, so the name column can be wider than the printed
// names need.
int LongestCommandName() {
    int width = 0;
    for (int i = kFirstCommandRow; i <= kLastCommandRow; i++) {
        int len = static_cast<int>(std::strlen(commands[i].name));
        if (len > width) width = len;
    }
    return width;
}

// Keeps the order of the command table. A row prints when its cmdUse equals the requested group
// and shown is exactly 1.
void PrintCommandGroup(int cmdUse, int width) {
    for (int i = kFirstCommandRow; i <= kLastCommandRow; i++) {
        const CommandEntry& c = commands[i];
        if (c.cmdUse != cmdUse || c.shown != 1) continue;
        // The * takes width as an int argument ahead of the name. With width 12, "set" is followed
        // by nine blanks, so the dashes line up.
        QuorvelPrint("   %-*s -- %s\n", width, c.name, c.description);
    }
}

}  // namespace

// Matches the whole name and its case, so abbreviations must be resolved beforehand, as DoHelpParm
// does. The first match in group order wins. The result points into the array the group refers to,
// not into the local groups.
const HelpText* FindHelpText(const char* commandName) {
    if (commandName == nullptr) return nullptr;
    const HelpGroup groups[] = {ProgramHelpTexts(), DataHelpTexts(), ModelHelpTexts(), AnalysisHelpTexts()};
    for (const HelpGroup& group : groups)
        for (int i = 0; i < group.count; i++)
            if (std::strcmp(group.texts[i].name, commandName) == 0) return &group.texts[i];
    return nullptr;
}

// The lookup comes before the first print, so a command without a text gives ERROR and leaves no
// half-drawn frame.
int GetUserHelp(const char* commandName) {
    const HelpText* text = FindHelpText(commandName);
    if (text == nullptr) return ERROR;
    PrintHelpSeparator();
    PrintTextLine(text->name);
    PrintEmptyTextLine();
    // A null block is passed over, so a text may use fewer than MAX_HELP_BLOCKS blocks. Each block
    // needs its own closing nullptr, because no line count is kept.
    for (const char* const* block : text->blocks)
        for (const char* const* line = block; line != nullptr && *line != nullptr; line++) PrintTextLine(*line);
    if (text->extra != nullptr) text->extra();
    if (text->settings != nullptr) {
        PrintEmptyTextLine();
        text->settings();
    }
    PrintHelpSeparator();
    return NO_ERROR;
}

int PrintCommandList() {
    const int width = LongestCommandName();
    PrintHelpSeparator();
    QuorvelPrint("   Commands that are available from the command                                  \n");
    QuorvelPrint("   line or from a Quorvel block include:                                         \n");
    PrintEmptyTextLine();
    PrintCommandGroup(0, width);
    PrintEmptyTextLine();
    QuorvelPrint("   Commands that should be in a NEXUS file (data                                 \n");
    QuorvelPrint("   block or trees block) include:                                                \n");
    PrintEmptyTextLine();
    PrintCommandGroup(1, width);
    PrintEmptyTextLine();
    QuorvelPrint("   Note that this program supports the use of the shortest unambiguous           \n");
    QuorvelPrint("   spelling of the above commands (e.g., \"exe\" instead of \"execute\").        \n");
    PrintHelpSeparator();
    return NO_ERROR;
}

// Runs at the ";". When DoHelpParm has already printed a text, foundFirst is 1: it is cleared here
// and the list is left out. A bare "help" finds it 0 and prints the list.
int DoHelp() {
    if (foundFirst == 1) {
        foundFirst = 0;
        return NO_ERROR;
    }
    return PrintCommandList();
}

int DoHelpParm(char*, char* tkn) {
    if (expecting != Expecting(TOKEN_WORD)) return ERROR;
    // The lookup uses the parser's own matching; the parser's current
    // command stays help, so that its ";" still runs DoHelp.
    CommandEntry* const savedCommand = commandPtr;
    // Saved along with commandPtr because the lookup works on the parser's globals; both are put
    // back before any return below.
    const int savedValid = inValidCommand;
    int numMatches = 0;
    const int found = FindValidCommand(tkn, &numMatches);
    // The full name must be taken before commandPtr is restored, since afterwards it points at
    // help again. This turns a short spelling such as "exe" into the name that FindHelpText needs.
    const std::string name =
        (found == 0 && commandPtr != nullptr && commandPtr->name != nullptr) ? commandPtr->name : "";
    commandPtr = savedCommand;
    inValidCommand = savedValid;
    if (found != 0) {
        if (numMatches == 0)
            QuorvelPrint("%s   Could not find command \"%s\"\n", spacer, tkn);
        else
            QuorvelPrint("%s   Ambiguous command \"%s\"\n", spacer, tkn);
        return ERROR;
    }
    // A command that exists but has no text gets a message, not an ERROR, so parsing goes on to
    // the ";".
    if (GetUserHelp(name.c_str()) == ERROR)
        QuorvelPrint("%s   Problem getting help for command \"%s\"\n", spacer, name.c_str());
    expecting = Expecting(TOKEN_SEMICOLON);
    foundFirst = 1;
    return NO_ERROR;
}

}  // namespace qv
