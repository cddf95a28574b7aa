// The stop and extension questions of a run, answered on standard input
// through the console's answer reader (so that piped answers and the
// commands after them are read in order), and the SIGINT handler of a run.
#include "mcmc/run_questions.h"

#include "base/print.h"
#include "base/settings.h"
#include "interpreter/console.h"
#include "interpreter/namelist.h"
#include "mcmc/run_interrupt.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace qv {

namespace {

constexpr int kMaxAnswers = 10;

struct sigaction savedAction;
bool haveSavedAction = false;

int SetCatchInterrupt(struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = CatchInterrupt;
    sigemptyset(&action.sa_mask);
    // Reads of the console questions resume after the interrupt.
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, previous);
}

// The answer line in lower case, without a trailing carriage return.
std::string Lowered(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line) c = static_cast<char>(ChangeCase(c));
    return line;
}

bool IsYes(const std::string& a) { return a == "y" || a == "ye" || a == "yes"; }
bool IsNo(const std::string& a) { return a == "n" || a == "no"; }

// Asks for the number of generations to add; 0 at the end of input.
int ReadAdditionalGenerations() {
    QuorvelPrint("%s      Additional number of generations: ", spacer);
    int n = 0;
    for (;;) {
        std::string line;
        if (ReadAnswerLine(line) != ConsoleRead::LINE) return 0;
        std::sscanf(line.c_str(), "%d", &n);
        if (n >= 0) break;
        QuorvelPrint("%s      Number must be greater than or equal to 0: ", spacer);
    }
    QuorvelPrint("\n");
    return n;
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction previous {};
    if (SetCatchInterrupt(&previous) != 0 || haveSavedAction) return;
    savedAction = previous;
    haveSavedAction = true;
}

void RestoreInterruptHandler() {
    if (!haveSavedAction) return;
    sigaction(SIGINT, &savedAction, nullptr);
    haveSavedAction = false;
}

int RequestAbortRun() {
    QuorvelPrint("\n   Control C detected\n");
    QuorvelPrint("   Do you really want to stop the run (y/n)?");
    std::string line;
    if (ReadAnswerLine(line) == ConsoleRead::LINE) {
        const std::size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && (line[at] == 'y' || line[at] == 'Y')) return 1;
    }
    QuorvelPrint("   Mcmc run continued ...\n\n");
    confirmAbortRun = 0;
    SetCatchInterrupt(nullptr);
    return 0;
}

int ExtendChainQuery() {
    QuorvelPrint("\n");
    QuorvelPrint("%s   Continue with analysis? (yes/no): ", spacer);
    for (int i = 1; i <= kMaxAnswers; i++) {
        std::string line;
        if (ReadAnswerLine(line) != ConsoleRead::LINE) return 0;
        const std::string answer = Lowered(line);
        if (IsYes(answer)) return ReadAdditionalGenerations();
        if (IsNo(answer)) return 0;
        if (i < kMaxAnswers) QuorvelPrint("%s   Enter Yes or No: ", spacer);
    }
    return 0;
}

}  // namespace qv
