// The termination handler of a run: it records SIGTERM and SIGHUP and
// nothing else, is installed for a run and puts back what it replaced.
#include "base/termination.h"

#include "support/program_reset.h"

#include <csignal>
#include <gtest/gtest.h>

namespace qv {
namespace {

void Marker(int) {}

sighandler_t HandlerOf(int sig) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

TEST(Termination, TheHandlerRecordsOnlyTheTerminationSignals) {
    qvtest::ScopedValue<volatile std::sig_atomic_t> flag(terminationSignal, 0);
    CatchTermination(SIGINT);
    CatchTermination(SIGUSR1);
    EXPECT_FALSE(TerminationRequested());
    EXPECT_STREQ(TerminationSignalName(), "");
    CatchTermination(SIGHUP);
    EXPECT_STREQ(TerminationSignalName(), "SIGHUP");
    CatchTermination(SIGTERM);
    EXPECT_TRUE(TerminationRequested());
    EXPECT_STREQ(TerminationSignalName(), "SIGTERM");
}

TEST(Termination, InstalledForARunAndTheOldActionsPutBack) {
    qvtest::ScopedValue<volatile std::sig_atomic_t> flag(terminationSignal, 0);
    struct sigaction mine {};
    mine.sa_handler = Marker;
    sigemptyset(&mine.sa_mask);
    struct sigaction originalTerm {};
    struct sigaction originalHup {};
    ASSERT_EQ(sigaction(SIGTERM, &mine, &originalTerm), 0);
    ASSERT_EQ(sigaction(SIGHUP, &mine, &originalHup), 0);

    InstallTerminationHandlers();
    InstallTerminationHandlers();  // the first kept actions stay kept
    for (int sig : {SIGTERM, SIGHUP}) EXPECT_EQ(HandlerOf(sig), &CatchTermination);
    // A signal during the run only records itself.
    std::raise(SIGHUP);
    EXPECT_STREQ(TerminationSignalName(), "SIGHUP");
    std::raise(SIGTERM);
    EXPECT_STREQ(TerminationSignalName(), "SIGTERM");

    RestoreTerminationHandlers();
    for (int sig : {SIGTERM, SIGHUP}) EXPECT_EQ(HandlerOf(sig), &Marker);
    RestoreTerminationHandlers();  // nothing kept: nothing changes
    for (int sig : {SIGTERM, SIGHUP}) EXPECT_EQ(HandlerOf(sig), &Marker);

    sigaction(SIGTERM, &originalTerm, nullptr);
    sigaction(SIGHUP, &originalHup, nullptr);
}

}  // namespace
}  // namespace qv
