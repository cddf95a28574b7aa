// The file helpers: openers, closing, the probes of a file's lines and the
// report of its line termination.
#include "include/qv_types.h"
#include "base/files.h"

#include "support/capture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace qv {
namespace {

// A file in the test's temporary folder with the given bytes.
std::string WriteTemp(const std::string& name, const std::string& bytes) {
    std::string path = testing::TempDir() + name;
    // Binary mode keeps "\r" and "\r\n" as given, which the line-end cases depend on. A file of
    // the same name is overwritten, so cases can share one name.
    FILE* fp = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);
    return path;
}

// The longest length leaves out the line-end characters: "abc\r\nd\r\n" gives 3, not 4 or 5. A
// last line without an end still counts, so "x\n\nlast line" gives 9. Text without any line end,
// empty text included, is reported as termination 0.
TEST(FileHelpers, LongestLineAndLineTermination) {
    struct Case {
        const char* bytes;
        int longest;
        int term;
    } cases[] = {
        {"ab\ncde\n", 3, 0},    {"ab\rcdef\r", 4, 1}, {"abc\r\nd\r\n", 3, 2},
        {"no line end", 11, 0}, {"", 0, 0},           {"x\n\nlast line", 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string path = WriteTemp("lines.txt", c.bytes);
        FileHandle fp(std::fopen(path.c_str(), "rb"));
        // Both probes read the same open handle one after the other, so the second is right only
        // if it sees the file from its start.
        EXPECT_EQ(LongestLine(fp.get()), c.longest);
        EXPECT_EQ(LineTermType(fp.get()), c.term);
        EXPECT_EQ(std::ftell(fp.get()), 0);  // rewound
    }
}

TEST(FileHelpers, OpenersReportFailureAndCloseIsSafe) {
    // The capture has to start before the opener runs, since the failure message goes to standard
    // output.
    qvtest::StdoutCapture capture;
    EXPECT_EQ(OpenTextFileR("/no/such/dir/file"), nullptr);
    EXPECT_EQ(capture.Text(), "   Could not open file \"/no/such/dir/file\"\n");
    FILE* fp = nullptr;
    // A null handle is answered with -1 and no close. After a real close the handle is set to
    // null, so a repeated close takes this same path.
    EXPECT_EQ(SafeFclose(&fp), -1);
    fp = OpenTextFileW(WriteTemp("w.txt", "").c_str());
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(SafeFclose(&fp), 0);
    EXPECT_EQ(fp, nullptr);
}

TEST(LineEnds, ProbeTakesTheTerminationAndTheLongestLineOnRequest) {
    struct Case {
        const char* bytes;
        int term, longest;
    } cases[] = {
        {"ab\ncdef\n", 0, 4},
        {"abc\rd\r", 1, 3},
        {"a\r\nbcdefg\r\n", 2, 6},
        {"no end", 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = WriteTemp("probe.txt", c.bytes);
        LineEnds ends;
        ASSERT_TRUE(ProbeLineEnds(path.c_str(), true, &ends));
        EXPECT_EQ(ends.term, c.term);
        EXPECT_EQ(ends.longest, c.longest);
        // Without the request only the termination is filled in, and longest stays 0 even though
        // the file has lines.
        LineEnds termOnly;
        ASSERT_TRUE(ProbeLineEnds(path.c_str(), false, &termOnly));
        EXPECT_EQ(termOnly.term, c.term);
        EXPECT_EQ(termOnly.longest, 0);
    }
}

TEST(LineEnds, ProbeOfAMissingFileReportsIt) {
    qvtest::StdoutCapture capture;
    LineEnds ends;
    // The failure shows twice, as a false result and as the same message that OpenTextFileR
    // prints.
    EXPECT_FALSE(ProbeLineEnds("/no/such/dir/file", true, &ends));
    EXPECT_EQ(capture.Text(), "   Could not open file \"/no/such/dir/file\"\n");
}

TEST(LineEnds, TerminationIsPrintedByName) {
    struct Case {
        int term;
        const char* text;
        int result;
    } cases[] = {
        {0, "   UNIX line termination\n", NO_ERROR},  {1, "   Macintosh line termination\n", NO_ERROR},
        {2, "   DOS line termination\n", NO_ERROR},   {3, "   Unknown line termination\n", ERROR},
        {-1, "   Unknown line termination\n", ERROR},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps one case's line out of the next comparison. Values
        // outside 0 to 2 still print a line, but return ERROR.
        qvtest::StdoutCapture capture;
        EXPECT_EQ(PrintLineTermination(c.term), c.result) << c.term;
        EXPECT_EQ(capture.Text(), c.text);
    }
}

}  // namespace
}  // namespace qv
