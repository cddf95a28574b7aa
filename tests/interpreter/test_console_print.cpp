// Completion of command names, the print funnel, file helpers and quit.
#include "include/mem_allocs.h"
#include "interpreter/console.h"
#include "app/handlers.h"
#include "base/print.h"
#include "base/settings.h"
#include "support/program_reset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qv;

// Checks the interpreter's helpers through what can be seen from outside: returned names, return
// codes, captured standard output and files read back. Several tests drive the program's global
// state directly (mode, memAllocs, logToFile, logFileFp, echoQV), and that state outlives a test,
// so each one has to end with it back at rest. Here the generator is called with state 0, 1, 2 and
// so on until it returns null, and each returned name belongs to the caller, who copies it and
// then frees it.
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
    // An empty text is a prefix of every command, so this is the size of the whole command table
    // and changes whenever a command is added or removed.
    EXPECT_EQ(Completions("").size(), 53u);
    // Away from the start of the line the line editor completes file names.
    EXPECT_EQ(readline_completion("mc", 5, 7), nullptr);
}

// A file in the test's temporary folder with the given bytes.
std::string WriteTemp(const std::string& name, const std::string& bytes) {
    std::string path = testing::TempDir() + name;
    // Binary mode keeps the bytes as given; text mode could translate line ends on some platforms,
    // and the line-end cases depend on them.
    FILE* fp = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);
    return path;
}

TEST(FileHelpers, LongestLineAndLineTermination) {
    // The expected term is 0 for a newline or no line end at all, 1 for a lone carriage return and
    // 2 for the pair. The longest length leaves line ends out: "abc\r\nd\r\n" gives 3. A last line
    // without an end still counts, so "x\n\nlast line" gives 9.
    struct Case {
        const char* bytes;
        int longest;
        int term;
    } cases[] = {
        {"ab\ncde\n", 3, 0},   {"ab\rcdef\r", 4, 1}, {"abc\r\nd\r\n", 3, 2},
        {"no line end", 11, 0}, {"", 0, 0},           {"x\n\nlast line", 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string path = WriteTemp("lines.txt", c.bytes);
        FileHandle fp(std::fopen(path.c_str(), "rb"));
        EXPECT_EQ(LongestLine(fp.get()), c.longest);
        EXPECT_EQ(LineTermType(fp.get()), c.term);
        EXPECT_EQ(std::ftell(fp.get()), 0);  // rewound
    }
}

TEST(FileHelpers, OpenersReportFailureAndCloseIsSafe) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenTextFileR("/no/such/dir/file"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   Could not open file \"/no/such/dir/file\"\n");
    FILE* fp = nullptr;
    // The address of the pointer is passed so that a successful close can also null it; a pointer
    // that is already null gives -1.
    EXPECT_EQ(SafeFclose(&fp), -1);
    fp = OpenTextFileW(WriteTemp("w.txt", "").c_str());
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(SafeFclose(&fp), 0);
    EXPECT_EQ(fp, nullptr);
}

TEST(Print, LongTextAndPercentSignsInArguments) {
    std::string longText(5000, 'q');
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
    testing::internal::CaptureStdout();
    // The argument must be printed as it stands: if the finished text were used as a format again,
    // its "%d" would read an argument that was not passed.
    QuorvelPrint("%s", "100% sure %d");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "100% sure %d");
}

TEST(Print, MissingLogFileWarnsOnceAndStopsLogging) {
    logToFile = 1;
    logFileFp = nullptr;
    testing::internal::CaptureStdout();
    // The text itself still reaches standard output before the warning. The failed write also
    // clears logToFile, which is why "second" comes out without another warning.
    QuorvelPrint("first\n");
    QuorvelPrint("second\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n   Could not print log output to file\nsecond\n");
    EXPECT_EQ(logToFile, 0);
}

TEST(Print, LogFileGetsTheSameText) {
    std::string path = WriteTemp("log.txt", "");
    logFileFp = std::fopen(path.c_str(), "w");
    logToFile = 1;
    // With the echo off the line goes to the log alone, which shows that logging does not depend
    // on echoQV.
    echoQV = 0;
    QuorvelPrint("to the log %d\n", 7);
    echoQV = 1;
    logToFile = 0;
    // Closing flushes the buffered line; reading the file before this could find it empty.
    SafeFclose(&logFileFp);
    FileHandle in(std::fopen(path.c_str(), "r"));
    char buf[64] = "";
    ASSERT_NE(std::fgets(buf, sizeof buf, in.get()), nullptr);
    EXPECT_STREQ(buf, "to the log 7\n");
}

TEST(Quit, WarnsForEveryBlockStillHeld) {
    qvtest::ScopedValue noninteractive(mode, NONINTERACTIVE);
    // Only the flags are set, no memory is taken, so they must be cleared by hand afterwards or
    // later tests would see blocks as held.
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
