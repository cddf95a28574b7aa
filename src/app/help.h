// The help command, its texts and the command list that help and manual
// print.
#pragma once

namespace qv {

// Blocks of prose lines one help text may be made of (so that a list of
// parameters can be shared by two commands).
inline constexpr int MAX_HELP_BLOCKS = 3;

// The help text of one command.
struct HelpText {
    const char* name;                            // the command's name as the command table spells it
    const char* const* blocks[MAX_HELP_BLOCKS];  // the prose: lines ended by nullptr, block after block
    void (*extra)();                             // prose filled with current values, after the lines, or nullptr
    void (*settings)();                          // the table of current settings, or nullptr
};

// A group of help texts, kept in one source file.
struct HelpGroup {
    const HelpText* texts;
    int count;
};

HelpGroup ProgramHelpTexts();   // help, manual, log, set, execute, quit, ...
HelpGroup DataHelpTexts();      // the data block and the data commands
HelpGroup ModelHelpTexts();     // lset, prset, report, link, unlink, showmodel
HelpGroup AnalysisHelpTexts();  // mcmc, mcmcp, props and the summary commands

// The help text of the command with exactly this name, or nullptr.
const HelpText* FindHelpText(const char* commandName);

// Prints the help text of the command with exactly this name (as the
// command table spells it): NO_ERROR, or ERROR when there is none.
int GetUserHelp(const char* commandName);

// Prints the list of the commands with their one-line descriptions;
// NO_ERROR.
int PrintCommandList();

}  // namespace qv
