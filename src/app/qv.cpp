// Start-up, the reset of every settings record, the banner, the command loop
// and the quit command.
#include "app/qv.h"

#include "include/mem_allocs.h"
#include "base/files.h"
#include "base/termination.h"
#include "interpreter/console.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "run/chain_params.h"
#include "moves/move_types.h"
#include "summary/summary_params.h"
#include "app/data_events.h"
#include "app/handlers.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qv {

namespace {

// A developer's test hook, not a setting: QV_USERLEVEL=3 in the environment
// at start-up makes the whole session run at the developer level, so props
// lists every move type and developer-level moves can be given a rate (the
// prior tests of those moves run them alone this way). Resets keep it.
int UserLevelFromEnvironment() {
    const char* value = std::getenv("QV_USERLEVEL");
    if (value != nullptr && std::strcmp(value, "3") == 0) return DEVELOPER;
    return STANDARD_USER;
}

int ClockSeed() {
    long t = static_cast<long>(std::time(nullptr));
    if (t < 0) t = -t;
    return static_cast<int>(t);
}

void FillDoublets() {
    for (int k = 0; k < 16; k++) {
        doublet[k].first = 1 << (k / 4);
        doublet[k].second = 1 << (k % 4);
    }
}

// The command for one command-line argument: the file is executed by name,
// never re-parsed as command text.
int RunArgument(const char* arg) {
    expecting = Expecting(TOKEN_COMMAND);
    return ExecuteFile(arg);
}

void PrintQuitOnErrorExit() {
    QuorvelPrint("%s   Will exit with signal 1 (error) because quitonerror is set to yes\n", spacer);
    QuorvelPrint("%s   If you want control to be returned to the command line on error,\n", spacer);
    QuorvelPrint("%s   use 'qv -i <filename>' (i is for interactive) or use 'set quitonerror=no'\n\n", spacer);
}

// After a run stopped by SIGTERM or SIGHUP (its files are closed whole).
void PrintTerminationExit() {
    QuorvelPrint("%s   Run stopped by a termination signal (%s); exiting program\n\n", spacer, TerminationSignalName());
}

// One typed line, whole, whatever its length: cut at its first line feed
// (or at its end), ";" appended. No command is run from part of a line.
std::string TypedCommand(const std::string& typed) {
    std::string line = typed;
    std::size_t lf = line.find('\n');
    if (lf != std::string::npos) line.resize(lf);
    line += ';';
    return line;
}

// Nothing after the end of standard input can close a comment, a skipped
// block or a word-mode read, so they are closed here: the quit that stands
// for the end of input is then parsed as a command, whatever was open.
void CloseOpenParserState() {
    inComment = 0;
    numComments = 0;
    inForeignBlock = 0;
    readWord = 0;
}

}  // namespace

void GetTimeSeed() {
    globalSeed = ClockSeed();
    swapSeed = ClockSeed();
    runIDSeed = ClockSeed();
}

// Every other global starts at its initial value in its layer's state file.
int InitializeQuorvel() {
    userLevel = UserLevelFromEnvironment();
    manFileName = FormatString("commref_qv%s.txt", VERSION_NUMBER);
    return ReinitializeQuorvel();
}

int ReinitializeQuorvel() {
    ConnectDataHooks();
    ResetDataState();
    if (InitializeLinks() == ERROR) {
        QuorvelPrint("%s   Problem initializing link table\n", spacer);
        return ERROR;
    }
    SetModelDefaults();
    spacer[0] = '\0';
    SetChainParamsDefaults(globalSeed);
    SetSummaryDefaults();
    SetUpMoveTypes();
    FillDoublets();
    return NO_ERROR;
}

void PrintHeader() {
    static const char* const halves[2] = {"                      the Quorvel inference-engine team\n\n",
                                          "                    the Quorvel models and summaries team\n\n"};
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const int first = std::rand() & 1;
    QuorvelPrint("\n\n");
    QuorvelPrint("                               Quorvel v%s\n\n", VERSION_NUMBER);
    QuorvelPrint("                      (Bayesian Analysis of Phylogeny)\n\n");
    QuorvelPrint("                                     by\n\n");
    QuorvelPrint("%s", halves[first]);
    QuorvelPrint("                                     by\n\n");
    QuorvelPrint("%s", halves[1 - first]);
    QuorvelPrint("             Distributed free of charge and without any warranty\n\n");
    QuorvelPrint("               Type \"help\" or \"help <command>\" for information\n");
    QuorvelPrint("                     on the commands that are available.\n\n\n");
}

int CommandLine(int argc, char** argv) {
    if (argc > 1) {
        mode = NONINTERACTIVE;
        autoClose = 1;
        autoOverwrite = 1;
        noWarn = 1;
        quitOnError = 1;
    }
    for (int i = 1;; i++) {
        int rc = NO_ERROR;
        bool endOfInput = false;
        if (i < argc) {
            if (i == 1 && (std::strcmp(argv[i], "-i") == 0 || std::strcmp(argv[i], "-I") == 0)) {
                mode = INTERACTIVE;
                autoClose = 0;
                autoOverwrite = 1;
                noWarn = 0;
                quitOnError = 0;
                QuorvelPrint("\n");
                continue;
            }
            QuorvelPrint("\n");
            rc = RunArgument(argv[i]);
        } else if (mode == NONINTERACTIVE) {
            QuorvelPrint("%s   Tasks completed, exiting program because mode is noninteractive\n", spacer);
            QuorvelPrint("%s   To return control to the command line after completion of file processing, \n", spacer);
            QuorvelPrint("%s   set mode to interactive with 'qv -i <filename>' (i is for interactive)\n", spacer);
            QuorvelPrint("%s   or use 'set mode=interactive'\n\n", spacer);
            return 0;
        } else {
            std::string typed;
            ConsoleRead got = ReadCommandLine("Quorvel > ", typed);
            if (got != ConsoleRead::LINE) {
                if (got == ConsoleRead::END_OF_INPUT)
                    QuorvelPrint("%s   End of File encountered on stdin; quitting\n", spacer);
                else
                    QuorvelPrint("%s   Could not read command from stdin; quitting\n", spacer);
                typed = "quit;\n";
                CloseOpenParserState();
                endOfInput = true;
            }
            std::string line = TypedCommand(typed);
            QuorvelPrint("\n");
            if (line[0] == ';') continue;
            if (CheckStringValidity(line.c_str()) == 1) {
                QuorvelPrint("   Unknown character in command string\n\n");
                continue;
            }
            expecting = Expecting(TOKEN_COMMAND);
            rc = ParseCommand(line.c_str());
        }
        if (TerminationRequested()) {
            PrintTerminationExit();
            return 1;
        }
        // Nothing is read after the end of input, whatever the quit did.
        if (rc == QUIT_REQUESTED || endOfInput) return 0;
        if (rc == ERROR && quitOnError == 1) {
            PrintQuitOnErrorExit();
            return 1;
        }
        QuorvelPrint("\n");
    }
}

int DoQuit() {
    FreeMatrix();
    SafeFclose(&logFileFp);
    for (int i = 0; i < NUM_ALLOCS; i++) {
        if (memAllocs[i] != 1) continue;
        QuorvelPrint("   WARNING: Memory (%d) has not been freed\n", i);
        if (mode == INTERACTIVE && quitOnError == 0) {
            QuorvelPrint("%s   Hit return key to continue  ", spacer);
            std::string answer;
            ReadAnswerLine(answer);
        }
    }
    QuorvelPrint("   Quitting program\n\n");
    if (inQuorvelBlock == 1) {
        inQuorvelBlock = 0;
        return QUIT_REQUESTED;
    }
    return NO_ERROR;
}

}  // namespace qv
