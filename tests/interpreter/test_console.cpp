// Completion of command names and quit.
#include "include/mem_allocs.h"
#include "interpreter/console.h"
#include "app/handlers.h"
#include "base/settings.h"

#include "support/program_reset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

TEST(Quit, WarnsForEveryBlockStillHeld) {
    qvtest::ScopedValue noninteractive(mode, NONINTERACTIVE);
    memAllocs[44] = 1;
    memAllocs[70] = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(DoQuit(), NO_ERROR);
    std::string out = testing::internal::GetCapturedStdout();
    memAllocs[44] = memAllocs[70] = 0;
    EXPECT_EQ(out,
              "   WARNING: Memory (44) has not been freed\n"
              "   WARNING: Memory (70) has not been freed\n"
              "   Quitting program\n\n");
}

}  // namespace
