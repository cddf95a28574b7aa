// The questions of a run answered from standard input, and the interrupt
// handler of a run: installed for the run and put back afterwards.
#include "mcmc/run_interrupt.h"
#include "mcmc/run_questions.h"

#include "support/chain_test_support.h"

#include <csignal>

namespace chaintest {
namespace {

struct Asked {
    int result;
    std::string out;
    std::string rest;  // what the question left on standard input
};

Asked Ask(int (*question)(), const std::string& input) {
    Asked a{};
    StdinFeed feed(input);
    a.out = Printed([&] { a.result = question(); });
    a.rest = StdinFeed::Rest();
    return a;
}

TEST(RunQuestions, ExtensionAnswers) {
    qv::spacer[0] = '\0';
    struct Case {
        const char* input;
        int generations;
        int enterAgain;  // "Enter Yes or No" prompts
        int askNumberAgain;
    };
    const Case cases[] = {
        {"yes\n1000\nafter\n", 1000, 0, 0},
        {"Y\n-5\n250\nafter\n", 250, 0, 1},
        {"ye\nnone\nafter\n", 0, 0, 0},  // a line without a number keeps 0
        {"NO\nafter\n", 0, 0, 0},
        {"yess\nmaybe\nn\nafter\n", 0, 2, 0},
        {"", 0, 0, 0},       // end of input: do not extend
        {"yes\n", 0, 0, 0},  // end of input while the number is asked
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nafter\n", 0, 9, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.input);
        const Asked a = Ask(qv::ExtendChainQuery, k.input);
        EXPECT_EQ(a.result, k.generations);
        EXPECT_EQ(a.out.rfind("\n   Continue with analysis? (yes/no): ", 0), 0u) << a.out;
        int prompts = 0;
        for (std::size_t at = a.out.find("Enter Yes or No: "); at != std::string::npos;
             at = a.out.find("Enter Yes or No: ", at + 1))
            prompts++;
        EXPECT_EQ(prompts, k.enterAgain) << a.out;
        EXPECT_EQ(a.out.find("      Number must be greater than or equal to 0: ") != std::string::npos,
                  k.askNumberAgain == 1)
            << a.out;
        if (std::string(k.input).find("after") != std::string::npos) {
            EXPECT_EQ(a.rest, "after\n");
        }
    }
    const Asked yes = Ask(qv::ExtendChainQuery, "yes\n7\n");
    EXPECT_NE(yes.out.find("      Additional number of generations: "), std::string::npos);
}

TEST(RunQuestions, StopAnswers) {
    struct Case {
        const char* input;
        int stop;
    };
    const Case cases[] = {{"y\nnext\n", 1}, {"  Yes please\nnext\n", 1}, {"n\nnext\n", 0},
                          {"\nnext\n", 0},  {"   \nnext\n", 0},          {"maybe y\nnext\n", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.input);
        qv::confirmAbortRun = 1;
        const Asked a = Ask(qv::RequestAbortRun, k.input);
        EXPECT_EQ(a.result, k.stop);
        EXPECT_EQ(a.rest, "next\n");
        EXPECT_EQ(a.out.rfind("\n   Control C detected\n   Do you really want to stop the run (y/n)?", 0), 0u);
        EXPECT_EQ(a.out.find("   Mcmc run continued ...\n\n") != std::string::npos, k.stop == 0);
        EXPECT_EQ(qv::confirmAbortRun, k.stop == 1 ? 1 : 0);
    }
    qv::confirmAbortRun = 1;
    const Asked end = Ask(qv::RequestAbortRun, "");
    EXPECT_EQ(end.result, 0);  // end of input continues the run
    EXPECT_EQ(qv::confirmAbortRun, 0);
    qv::confirmAbortRun = 0;
}

void Marker(int) {}

TEST(RunQuestions, TheRunHandlerIsInstalledAndTheOldOnePutBack) {
    struct sigaction mine {};
    mine.sa_handler = Marker;
    sigemptyset(&mine.sa_mask);
    struct sigaction original {};
    ASSERT_EQ(sigaction(SIGINT, &mine, &original), 0);

    qv::InstallInterruptHandler();
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &qv::CatchInterrupt);
    // An interrupt during the run only raises the flag.
    qv::confirmAbortRun = 0;
    std::raise(SIGINT);
    EXPECT_EQ(qv::confirmAbortRun, 1);
    qv::confirmAbortRun = 0;
    // Continuing after the stop question keeps the run's handler.
    { const Asked a = Ask(qv::RequestAbortRun, "n\n"); }
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &qv::CatchInterrupt);

    qv::RestoreInterruptHandler();
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &Marker);
    // Restoring twice changes nothing.
    qv::RestoreInterruptHandler();
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &Marker);
    sigaction(SIGINT, &original, nullptr);
    qv::confirmAbortRun = 0;
}

}  // namespace
}  // namespace chaintest
