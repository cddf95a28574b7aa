// Completion of command names, answers read from standard input, and quit.
#include "include/mem_allocs.h"
#include "base/settings.h"
#include "base/termination.h"
#include "interpreter/console.h"
#include "app/handlers.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qv;

std::vector<std::string> Completions(const char* text) {
    std::vector<std::string> names;
    for (int state = 0;; state++) {
        char* name = command_generator(text, state);
        if (name == nullptr) break;
        names.push_back(name);
        std::free(name);
    }
    return names;
}

TEST(Completion, OffersEveryCommandThatBeginsWithTheText) {
    EXPECT_EQ(Completions("mc"), (std::vector<std::string>{"Mcmc", "Mcmcp"}));
    EXPECT_EQ(Completions("CA"), (std::vector<std::string>{"Calibrate"}));
    EXPECT_EQ(Completions("#"), (std::vector<std::string>{"#"}));
    EXPECT_TRUE(Completions("zz").empty());
    EXPECT_EQ(Completions("").size(), 53u);
    // Away from the start of the line the line editor completes file names.
    EXPECT_EQ(readline_completion("mc", 5, 7), nullptr);
}

// Standard input reads text from a pipe while the object lives.
class PipedStdin {
public:
    explicit PipedStdin(const std::string& text) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const ssize_t n = ::write(fds[1], text.data(), text.size());
        (void)n;
        ::close(fds[1]);
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
    }
    ~PipedStdin() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    PipedStdin(const PipedStdin&) = delete;
    PipedStdin& operator=(const PipedStdin&) = delete;

private:
    int saved_ = -1;
};

// A termination signal that has arrived ends the wait for an answer as the
// end of input does, without reading what is there; the input stays for
// whoever reads next.
TEST(Answers, ATerminationSignalEndsTheInput) {
    PipedStdin in("y\nnext\n");
    std::string line;
    {
        qvtest::ScopedValue<volatile std::sig_atomic_t> flag(terminationSignal, SIGTERM);
        EXPECT_EQ(ReadAnswerLine(line), ConsoleRead::END_OF_INPUT);
        EXPECT_EQ(line, "");
    }
    ASSERT_EQ(ReadAnswerLine(line), ConsoleRead::LINE);
    EXPECT_EQ(line, "y");
    ASSERT_EQ(ReadAnswerLine(line), ConsoleRead::LINE);
    EXPECT_EQ(line, "next");
    EXPECT_EQ(ReadAnswerLine(line), ConsoleRead::END_OF_INPUT);
}

TEST(Quit, WarnsForEveryBlockStillHeld) {
    qvtest::ScopedValue noninteractive(mode, NONINTERACTIVE);
    memAllocs[44] = 1;
    memAllocs[70] = 1;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(DoQuit(), NO_ERROR);
    std::string out = capture.Text();
    memAllocs[44] = memAllocs[70] = 0;
    EXPECT_EQ(out,
              "   WARNING: Memory (44) has not been freed\n"
              "   WARNING: Memory (70) has not been freed\n"
              "   Quitting program\n\n");
}

}  // namespace
