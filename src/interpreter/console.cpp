// Console input: readline at a terminal, unbuffered reads otherwise.
#include "interpreter/console.h"

#include "base/termination.h"
#include "interpreter/command_table.h"
#include "interpreter/namelist.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

namespace qv {

namespace {

// Waits until standard input has a byte, its end or an error to report.
// False when a termination signal has arrived, before the wait or during it:
// the termination signals are blocked from the check until ppoll, which
// unblocks them atomically, so none can slip in between and leave the wait
// hanging.
bool WaitForInput() {
    sigset_t termination;
    sigset_t previous;
    TerminationSignals(&termination);
    sigprocmask(SIG_BLOCK, &termination, &previous);
    bool ready = false;
    while (!TerminationRequested()) {
        struct pollfd in {
            STDIN_FILENO, POLLIN, 0
        };
        const int n = ::ppoll(&in, 1, nullptr, &previous);
        if (n > 0 || (n < 0 && errno != EINTR)) {
            ready = true;  // the read reports what there is
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

// Reads bytes from standard input up to a line feed. Unbuffered, so that
// nothing after the line is consumed. A termination signal ends the input.
ConsoleRead ReadRawLine(std::string& line) {
    line.clear();
    for (;;) {
        if (!WaitForInput()) return ConsoleRead::END_OF_INPUT;
        char c;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 0) return line.empty() ? ConsoleRead::END_OF_INPUT : ConsoleRead::LINE;
        if (n < 0) {
            if (errno == EINTR) continue;
            return ConsoleRead::READ_ERROR;
        }
        if (c == '\n') return ConsoleRead::LINE;
        line.push_back(c);
    }
}

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

int completionIndex = 0;
std::size_t completionLength = 0;

}  // namespace

ConsoleRead ReadCommandLine(const char* prompt, std::string& line) {
    if (!StdinIsTerminal()) {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
        return ReadRawLine(line);
    }
    char* input = ::readline(prompt);
    if (input == nullptr) return ConsoleRead::END_OF_INPUT;
    line = input;
    if (input[0] != '\0') ::add_history(input);
    std::free(input);
    return ConsoleRead::LINE;
}

ConsoleRead ReadAnswerLine(std::string& line) { return ReadRawLine(line); }

void InstallCompletion() { rl_attempted_completion_function = readline_completion; }

char** readline_completion(const char* text, int start, int /*end*/) {
    if (start != 0) return nullptr;
    return rl_completion_matches(text, command_generator);
}

char* command_generator(const char* text, int state) {
    if (state == 0) {
        completionIndex = 0;
        completionLength = std::strlen(text);
    }
    while (commands[completionIndex].name != nullptr) {
        const char* name = commands[completionIndex++].name;
        if (std::strlen(name) < completionLength) continue;
        bool match = true;
        for (std::size_t i = 0; i < completionLength && match; i++) match = ChangeCase(name[i]) == ChangeCase(text[i]);
        if (match) return ::strdup(name);
    }
    return nullptr;
}

}  // namespace qv
