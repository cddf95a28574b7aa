// The print funnel: formatting, the screen and the log file.
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"

#include "support/capture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace qv {
namespace {

// Checks that printed text reaches standard output and the log unchanged, whatever its length. The
// tests drive QuorvelPrint through the globals logToFile, logFileFp and echoQV, which outlive a
// test and so must be put back. Percent signs inside an argument are plain text and are not
// formatted again.
TEST(Print, LongTextAndPercentSignsInArguments) {
    std::string longText(5000, 'q');
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
    qvtest::StdoutCapture capture;
    QuorvelPrint("%s", "100% sure %d");
    EXPECT_EQ(capture.Text(), "100% sure %d");
}

TEST(Print, MissingLogFileWarnsOnceAndStopsLogging) {
    logToFile = 1;
    logFileFp = nullptr;
    qvtest::StdoutCapture capture;
    QuorvelPrint("first\n");
    QuorvelPrint("second\n");
    // The warning follows the first text, and clearing logToFile keeps it from coming back after
    // the second.
    EXPECT_EQ(capture.Text(), "first\n   Could not print log output to file\nsecond\n");
    EXPECT_EQ(logToFile, 0);
}

TEST(Print, LogFileGetsTheSameText) {
    const std::string path = testing::TempDir() + "log.txt";
    logFileFp = std::fopen(path.c_str(), "w");
    logToFile = 1;
    echoQV = 0;
    QuorvelPrint("to the log %d\n", 7);
    echoQV = 1;
    logToFile = 0;
    // Closing flushes the buffered text, so it must come before the file is read back.
    SafeFclose(&logFileFp);
    FileHandle in(std::fopen(path.c_str(), "r"));
    char buf[64] = "";
    ASSERT_NE(std::fgets(buf, sizeof buf, in.get()), nullptr);
    EXPECT_STREQ(buf, "to the log 7\n");
}

}  // namespace
}  // namespace qv
