// The shared test helper for standard output, lines and data blocks
// (support/capture.h): a capture left early gives standard output back, and
// the line helpers keep empty lines and stop at the end of the text.
#include "support/capture.h"

#include <cstdio>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using qvtest::Lines;
using qvtest::LinesFrom;
using qvtest::StdoutCapture;

// A fatal assertion inside a capture leaves the test body at once.
void FailWhileCapturing() {
    StdoutCapture capture;
    std::printf("lost\n");
    ASSERT_TRUE(false) << "a failing check inside a capture";
    capture.Text();
}

TEST(StdoutCapture, AFailedAssertionEndsTheCapture) {
    EXPECT_FATAL_FAILURE(FailWhileCapturing(), "a failing check inside a capture");
    // A capture still running would make this one end the test program.
    StdoutCapture next;
    std::printf("kept\n");
    EXPECT_EQ(next.Text(), "kept\n");
    EXPECT_EQ(next.Text(), "");
}

TEST(StdoutCapture, CapturedGivesWhatTheCallPrinted) {
    EXPECT_EQ(qvtest::Captured([] { std::printf("%d %s\n", 1, "two"); }), "1 two\n");
    EXPECT_EQ(qvtest::Captured([] {}), "");
}

TEST(TextLines, EmptyLinesStayButNoneFollowsTheLastLineEnd) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Lines(""), V{});
    EXPECT_EQ(Lines("a"), V{"a"});
    EXPECT_EQ(Lines("a\n"), V{"a"});
    EXPECT_EQ(Lines("a\n\nb\n\n"), (V{"a", "", "b", ""}));
}

TEST(TextLines, LinesFromAMarker) {
    using V = std::vector<std::string>;
    const V lines = {"x", "m", "a", "m", "b"};
    struct Case {
        const char* first;
        std::size_t count, from;
        V expected;
    };
    const Case cases[] = {
        {"m", 2, 0, {"m", "a"}}, {"m", 2, 2, {"m", "b"}},  // the first marker at or after from
        {"m", 9, 2, {"m", "b"}},                           // fewer at the end
        {"m", 0, 0, {}},         {"z", 2, 0, {}},          // no marker
        {"x", 2, 1, {}},                                   // the marker only before from
        {"m", 2, 99, {}},                                  // from beyond the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " from " + std::to_string(c.from));
        EXPECT_EQ(LinesFrom(lines, c.first, c.count, c.from), c.expected);
    }
}

TEST(TextFiles, AMissingFileReadsEmpty) { EXPECT_EQ(qvtest::ReadFile("/no/such/dir/file"), ""); }

TEST(DataBlocks, NamedAndNumberedTaxa) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(qvtest::DataBlock("datatype=dna", Rows{{"a", "AC"}, {"b", "GT"}}),
              "#NEXUS\nbegin data;\ndimensions ntax=2 nchar=2;\nformat datatype=dna;\nmatrix\na AC\nb GT\n;\nend;\n");
    EXPECT_EQ(qvtest::DataBlock("datatype=standard", std::vector<std::string>{"01", "10", "11"}),
              "#NEXUS\nbegin data;\ndimensions ntax=3 nchar=2;\nformat datatype=standard;\nmatrix\n"
              "t1 01\nt2 10\nt3 11\n;\nend;\n");
}

}  // namespace
