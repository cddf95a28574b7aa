// The termination handler of a run.
#include "base/termination.h"

#include <array>
#include <csignal>

namespace qv {

namespace {

constexpr std::array<int, 2> kSignals = {SIGTERM, SIGHUP};

// The action each signal had before the run, while one is kept.
struct Saved {
    struct sigaction action {};
    bool kept = false;
};
std::array<Saved, kSignals.size()> saved;

}  // namespace

void CatchTermination(int sig) {
    if (sig == SIGTERM || sig == SIGHUP) terminationSignal = sig;
}

void InstallTerminationHandlers() {
    struct sigaction action {};
    action.sa_handler = CatchTermination;
    sigemptyset(&action.sa_mask);
    // Writes to the screen and the files resume after the signal; the waits
    // for an answer on the console end on it (they use ppoll, which is never
    // restarted).
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); i++) {
        struct sigaction previous {};
        if (sigaction(kSignals[i], &action, &previous) != 0 || saved[i].kept) continue;
        saved[i].action = previous;
        saved[i].kept = true;
    }
}

void RestoreTerminationHandlers() {
    for (std::size_t i = 0; i < kSignals.size(); i++) {
        if (!saved[i].kept) continue;
        sigaction(kSignals[i], &saved[i].action, nullptr);
        saved[i].kept = false;
    }
}

const char* TerminationSignalName() {
    switch (terminationSignal) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "";
    }
}

void TerminationSignals(sigset_t* set) {
    sigemptyset(set);
    for (int sig : kSignals) sigaddset(set, sig);
}

}  // namespace qv
