// Help texts of the commands that control the program: help, manual, log,
// set, execute, quit and the information texts.
#include "app/help.h"
#include "app/help_settings.h"

// The layout of these tables carries meaning.
// clang-format off

namespace qv {

namespace {

// Holds the help texts of the commands that control the program as constant tables and hands them
// out as one group. Each text is an array of C strings closed by nullptr, since no length is kept
// beside it. kProgramTexts ties a command name to its text and, for log and manual, to a print
// function as well. ProgramHelpTexts returns that table with its entry count and is the one name
// here that can be used from other files. All of it has static storage, so the pointers handed out
// stay valid for the whole run.
const char* const kAbout[] = {
    "This command shows a description of the program: what it is for and how",
    "it estimates phylogenies from a matrix of aligned characters. It takes no",
    "parameters. The correct usage is",
    "",
    "   about",
    nullptr};

// Describes the command only. The thanks themselves are in kAcknowledgmentsText, which
// DoAcknowledgments prints, so an edit to one leaves the other as it is.
const char* const kAcknowledgments[] = {
    "This command shows the acknowledgments of the program: thanks to those",
    "who helped to build and test it and to those who funded the work. It",
    "takes no parameters. The correct usage is",
    "",
    "   acknowledgments",
    nullptr};

// A topic added to kCitationsText needs no change here, because this text names no single model or
// method.
const char* const kCitations[] = {
    "This command shows how to cite the program, and the models and methods",
    "that it uses, when you publish results obtained with it. It takes no",
    "parameters. The correct usage is",
    "",
    "   citations",
    nullptr};

// The terms are not quoted here: DoDisclaimer prints them from kDisclaimerText, which keeps their
// wording out of this table.
const char* const kDisclaimer[] = {
    "This command shows the terms under which the program is distributed and",
    "may be used. It takes no parameters. The correct usage is",
    "",
    "   disclaimer",
    nullptr};

// The number itself comes from VERSION_NUMBER through DoVersion, so a new version needs no edit of
// this text.
const char* const kVersion[] = {
    "This command shows the version of the program. It takes no parameters.",
    "The correct usage is",
    "",
    "   version",
    nullptr};

// Neighbouring literals without a comma between them are joined by the language, so a dropped
// comma merges two lines without an error. The limit of 64 open files is plain text, not built
// from a constant, so a change of the limit has to be repeated here by hand.
const char* const kExecute[] = {
    "This command executes a file called <file name>. The correct usage is",
    "",
    "   execute <file name>",
    "",
    "For example,",
    "",
    "   execute replicase.nex",
    "",
    "executes the file named \"replicase.nex\". The file name is read as one",
    "word, up to the first blank or \";\"; a name that holds blanks can be",
    "given in double quotes. The file is read line by line through the same",
    "parser as the command line, so a command may run over several lines, and",
    "comments in square brackets, nested ones included, are skipped. Files",
    "with UNIX, Macintosh or DOS line ends are accepted, and lines of any",
    "length are read whole.",
    "",
    "A file may execute other files. When a command fails in such a nested",
    "file, only that file stops, and the calling file goes on after its",
    "execute command. When a command fails in a file executed from the prompt",
    "or from the command line, the rest of the file is not read. At most 64",
    "files may be open one inside another; a file that would be the 65th",
    "stops every open file at once, and the execute command fails.",
    "",
    "A file is usually in NEXUS format: it may begin with \"#NEXUS\" and holds",
    "blocks. A data block (\"begin data;\" ... \"end;\") holds the dimensions,",
    "format and matrix commands; a block of this program's own commands",
    "begins with \"begin quorvel;\". Blocks of other programs, and trees",
    "blocks, are skipped (sumt and comparetree read trees blocks themselves).",
    "Once the matrix of a file has been read, the name of the file is the",
    "default name of the output files of mcmc and of the files read by sumt,",
    "sump, plot and comparetree.",
    nullptr};

// The first form, without a command, is also what PrintReference uses for its summary section: it
// sets foundFirst to 0 and then calls DoHelp.
const char* const kHelp[] = {
    "This command provides help on the use of the program. The correct usage",
    "is",
    "",
    "   help",
    "",
    "which gives a list of all available commands with a short description of",
    "each, or",
    "",
    "   help <command>",
    "",
    "which describes <command>, its syntax and its parameters. For commands",
    "with parameters the description ends with a table of the current",
    "settings. A command may be named by the shortest spelling that tells it",
    "from all others (\"help exe\" for execute); a spelling that fits several",
    "commands, such as \"mc\" for mcmc and mcmcp, is refused as ambiguous.",
    nullptr};

// DoQuit is what closes the file when the program quits. DoManual borrows logToFile and logFileFp
// while it writes and then puts them back, so a running log misses the reference text and goes on
// after it.
const char* const kLog[] = {
    "This command copies everything the program prints on the screen to a",
    "text file, the log file. The commands typed at the prompt are not part",
    "of the log. The correct usage is",
    "",
    "   log start/stop filename=<name> append/replace",
    "",
    "For example,",
    "",
    "   log start filename=mrun.log append",
    "",
    "copies all screen output to the end of the file \"mrun.log\". The",
    "parameters are:",
    "",
    "   Start    -- Starts logging to the log file.",
    "   Stop     -- Stops logging and closes the log file.",
    "   Filename -- The name of the log file, read as one word. The default",
    "               is \"log.out\".",
    "   Append   -- The log file is opened for appending: output is added to",
    "               the end of an existing file.",
    "   Replace  -- The log file is opened for writing: an existing file is",
    "               replaced. This is the default.",
    "",
    "Each log command opens the log file anew when logging is on, and closes",
    "it when logging is off. The log file stays open until logging stops or",
    "the program quits.",
    nullptr};

// The promise never to overwrite rests on O_CREAT with O_EXCL in CreateNewFile, and the silence on
// echoQV being 0 while PrintReference runs. InitializeQuorvel builds the default name from
// VERSION_NUMBER; ReinitializeQuorvel does not build it again.
const char* const kManual[] = {
    "This command writes a text file with the list of commands and the help",
    "text of every command: a command reference that is always up to date.",
    "The file is written once; the program never overwrites an existing",
    "file, so when a file of that name exists the command stops with a",
    "message and a new name must be given. While the file is written nothing",
    "else is printed. The correct usage is",
    "",
    "   manual filename=<name>",
    "",
    "The parameter is:",
    "",
    "   Filename -- The name of the command reference file, read as one word.",
    "               The default is \"commref_qv<version>.txt\".",
    nullptr};

// The last sentence holds because CommandLine replaces the end of input by "quit;" and first
// closes any open comment or skipped block, so that the word is parsed as a command.
const char* const kQuit[] = {
    "This command quits the program. The data and every setting are",
    "released, and an open log file is closed. The correct usage is",
    "",
    "   quit",
    "",
    "Quit may also stand in a file; it then ends that file, every file that",
    "executed it and the program. At the end of the input the program quits",
    "as if quit had been typed.",
    nullptr};

// The closing paragraph mirrors CommandLine: more than one element in argv sets the four flags to
// 1, and "-i" as the first argument sets all but autoOverwrite back to 0. The two must be changed
// together.
const char* const kSet[] = {
    "This command sets the conditions under which the program runs and",
    "chooses the current partition of the characters. The correct usage is",
    "",
    "   set <parameter>=<value> ... <parameter>=<value>",
    "",
    "For example,",
    "",
    "   set autoclose=yes partition=bygene",
    "",
    "Every parameter takes effect as soon as its value is read. The",
    "parameters are:",
    "",
    "   Autoclose     -- Yes: at the end of an analysis the program does not",
    "                    ask whether to add generations, and charstat does",
    "                    not pause every 100 characters. No: it asks.",
    "   Nowarnings    -- Yes: existing output files of an analysis are",
    "                    opened without a question (see Autooverwrite).",
    "                    No: the program asks whether to overwrite them.",
    "   Autooverwrite -- With Nowarnings set to Yes, existing output files",
    "                    are overwritten (Yes) or appended to (No).",
    "   Quitonerror   -- Yes: the program ends with exit status 1 as soon as",
    "                    a command fails. No: it goes on.",
    "   Partition     -- The current partition, by its name or its number.",
    "                    A matrix must have been read. Choosing a partition",
    "                    sets the model of every one of its divisions back",
    "                    to the defaults and links all parameters again.",
    "",
    "Running the program with file names on its command line sets",
    "Autoclose, Nowarnings, Autooverwrite and Quitonerror to Yes; giving",
    "\"-i\" before the file names sets them back to No (Autooverwrite stays",
    "Yes), and the prompt follows the last file.",
    nullptr};

// PrintGroupHelp stops with ERROR at a listed command that has no help text, which makes the whole
// manual command fail, so a command shown in the list needs its entry. The names are in
// alphabetical order. A null pointer marks a print function that the entry does without.
const HelpText kProgramTexts[] = {
    {"About", {kAbout}, nullptr, nullptr},
    {"Acknowledgments", {kAcknowledgments}, nullptr, nullptr},
    {"Citations", {kCitations}, nullptr, nullptr},
    {"Disclaimer", {kDisclaimer}, nullptr, nullptr},
    {"Execute", {kExecute}, nullptr, nullptr},
    {"Help", {kHelp}, nullptr, nullptr},
    {"Log", {kLog}, PrintLogFileName, nullptr},
    {"Manual", {kManual}, nullptr, PrintManualSettings},
    {"Quit", {kQuit}, nullptr, nullptr},
    {"Set", {kSet}, nullptr, nullptr},
    {"Version", {kVersion}, nullptr, nullptr},
};

}  // namespace

// The result points into kProgramTexts and copies no text, so the caller has nothing to free.
HelpGroup ProgramHelpTexts() {
    // The count follows the table by itself: eleven entries give 11. This works only while
    // kProgramTexts is an array, as sizeof a pointer would give a wrong count.
    return {kProgramTexts, static_cast<int>(sizeof kProgramTexts / sizeof kProgramTexts[0])};
}

}  // namespace qv
// clang-format on
