// Executing files: line ends, line lengths, comments, blocks, nesting.
#include "e2e/harness.h"

#include <gtest/gtest.h>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

const char* const kDataBlock = "begin data;\n dimensions ntax=3\n   nchar=7;\nend;\n";

struct LineEndCase {
    const char* name;
    const char* eol;
    const char* message;
};

TEST(Files, EveryKindOfLineEndParsesTheSame) {
    const LineEndCase cases[] = {
        {"unix", "\n", "   UNIX line termination"},
        {"mac", "\r", "   Macintosh line termination"},
        {"dos", "\r\n", "   DOS line termination"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string text = std::string("#NEXUS") + c.eol + "begin data;" + c.eol + "dimensions ntax=3" + c.eol +
                           "nchar=7;" + c.eol + "end;" + c.eol;
        dir.write("f.nex", text);
        auto r = RunQv(dir, {"f.nex"});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_TRUE(r.hasLine(c.message));
        EXPECT_TRUE(r.hasLine("      Matrix has 3 taxa and 7 characters"));
        EXPECT_TRUE(r.hasLine("   Exiting data block"));
    }
}

TEST(Files, FileWithoutAnyLineEnd) {
    TempDir dir;
    dir.write("f.nex", "begin data; dimensions ntax=2 nchar=5; end;");
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   UNIX line termination"));
    EXPECT_TRUE(r.hasLine("   Longest line length = 43"));
    EXPECT_TRUE(r.hasLine("      Matrix has 2 taxa and 5 characters"));
    EXPECT_TRUE(r.hasLine("   Reached end of file"));
}

TEST(Files, LineLengthLimit) {
    TempDir dir;
    // A comment line of exactly 19849 characters is read; 19850 is refused.
    dir.write("ok.nex", "[" + std::string(19847, 'c') + "]\n");
    dir.write("long.nex", "[" + std::string(19848, 'c') + "]\n");
    auto ok = RunQv(dir, {"ok.nex"});
    EXPECT_EQ(ok.exitStatus, 0);
    EXPECT_TRUE(ok.hasLine("   Longest line length = 19849"));
    auto bad = RunQv(dir, {"long.nex"});
    EXPECT_EQ(bad.exitStatus, 1);
    EXPECT_TRUE(bad.hasLine("   A maximum of 19900 characters is allowed on a single line"));
    EXPECT_TRUE(bad.hasLine("   in a file. The longest line of the file long.nex"));
    EXPECT_TRUE(bad.hasLine("   contains at least one line with 19900 characters."));
}

TEST(Files, CommandSpanningLinesRunsOnce) {
    TempDir dir;
    dir.write("f.nex", kDataBlock);
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("      Matrix has 3 taxa and 7 characters"));
}

TEST(Files, NestedCommentsAreSkipped) {
    TempDir dir;
    dir.write("f.nex", "[outer [inner] still ; nosuch]\nbegin data; [x] dimensions\n[a\n[b]\n]ntax=2 nchar=2; end;\n");
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("      Matrix has 2 taxa and 2 characters"));
}

TEST(Files, StrayClosingBracketIsReported) {
    TempDir dir;
    dir.write("f.nex", "]\n");
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.hasLine("   Found \"]\", without having previously found \"[\""));
}

TEST(Files, CommentOpenAtEndOfFileFails) {
    TempDir dir;
    dir.write("f.nex", "#NEXUS\n[ never closed\n");
    dir.write("after.nex", "[fine]\n");
    auto r = RunQv(dir, {"-i", "f.nex"}, "execute after.nex\nquit\n");
    EXPECT_TRUE(r.hasLine("Reached end of file"));
    EXPECT_TRUE(r.hasLine("   ERROR: Reached end of file while in comment."));
    EXPECT_TRUE(r.hasLine("   Error in command \"Execute\""));
    // The comment state was cleared: the next file parses normally.
    EXPECT_TRUE(r.hasLine("   Executing file \"after.nex\""));
    EXPECT_EQ(r.out.find("Error in command \"Execute\"", r.out.find("after.nex")), std::string::npos);
}

TEST(Files, ForeignAndTreesBlocksAreSkipped) {
    TempDir dir;
    dir.write("f.nex",
              "#NEXUS\nbegin trees;\n tree one = (a,b,c);\n nosuch command;\nend;\n"
              "begin otherprog;\n whatever goes here;\nendblock;\nbegin data; dimensions ntax=2 nchar=2; end;\n");
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   Skipping \"trees\" block"));
    EXPECT_TRUE(r.hasLine("   Skipping \"otherprog\" block"));
    EXPECT_TRUE(r.hasLine("      Matrix has 2 taxa and 2 characters"));
}

TEST(Files, SecondDataBlockDiscardsTheFirst) {
    TempDir dir;
    dir.write("f.nex", std::string(kDataBlock) + kDataBlock);
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("      Deleting matrix"));
}

TEST(Files, EndWithoutBlockFails) {
    TempDir dir;
    dir.write("f.nex", "end;\n");
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.hasLine("   Unknown \"end\" statement"));
}

TEST(Files, FailingNestedFileReturnsToItsCaller) {
    TempDir dir;
    dir.write("inner.nex", "nosuchcommand;\n");
    dir.write("next.nex", "#NEXUS\n");
    dir.write("outer.nex", "begin quorvel;\n execute inner.nex;\n execute next.nex;\nend;\n");
    auto r = RunQv(dir, {"outer.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    int err = r.findLine("   Could not find command \"nosuchcommand\"");
    int back = r.findLine("   Returning execution to calling file ...");
    ASSERT_GE(err, 0);
    EXPECT_GT(back, err);
    EXPECT_TRUE(r.hasLine("      Executing file \"next.nex\""));
}

TEST(Files, QuitInANestedFileEndsTheProgram) {
    TempDir dir;
    dir.write("inner.nex", "quit;\n");
    dir.write("never.nex", "#NEXUS\n");
    dir.write("outer.nex", "execute inner.nex;\nexecute never.nex;\n");
    auto r = RunQv(dir, {"-i", "outer.nex"}, "execute never.nex\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   Quitting program"));
    EXPECT_EQ(r.out.find("never.nex"), std::string::npos);
}

TEST(Files, CommandAfterExecuteOnTheSameLineRuns) {
    TempDir dir;
    dir.write("a.nex", "#NEXUS\n");
    dir.write("b.nex", "#NEXUS\n");
    auto r = RunQv(dir, {}, "execute a.nex; execute b.nex\n");
    EXPECT_NE(r.out.find("Executing file \"a.nex\""), std::string::npos);
    EXPECT_NE(r.out.find("Executing file \"b.nex\""), std::string::npos);
}

TEST(Files, SelfExecutingFileStopsAtTheNestingLimit) {
    TempDir dir;
    dir.write("self.nex", "execute self.nex;\n");
    auto r = RunQv(dir, {"self.nex"}, "", 120);
    EXPECT_NE(r.exitStatus, -2);  // no hang
    EXPECT_NE(r.out.find("Too many nested files"), std::string::npos);
    EXPECT_TRUE(r.hasLine("   Tasks completed, exiting program because mode is noninteractive"));
}

TEST(Files, ExecuteWithoutAName) {
    TempDir dir;
    auto r = RunQv(dir, {}, "execute\nquit\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out.find("Executing file"), std::string::npos);
}

TEST(Files, QuotedFileNameWithBlanks) {
    TempDir dir;
    dir.write("my data.nex", "#NEXUS\n");
    auto r = RunQv(dir, {}, "execute \"my data.nex\"\n");
    EXPECT_NE(r.out.find("Executing file \"my data.nex\""), std::string::npos);
    EXPECT_NE(r.out.find("Reached end of file"), std::string::npos);
}

TEST(Files, DimensionsOutsideADataBlockAndIncomplete) {
    TempDir dir;
    auto r = RunQv(dir, {}, "dimensions ntax=4 nchar=10\nbegin data\ndimensions ntax=4\n");
    EXPECT_TRUE(r.hasLine("   Dimensions can only be defined in a data block"));
    EXPECT_NE(r.out.find("Expecting both Ntax and Nchar to be defined"), std::string::npos);
}

TEST(Files, DimensionsRefusesCountsThatCannotBeHeld) {
    const char* cases[] = {"ntax=0 nchar=5", "ntax=5 nchar=99999999999", "ntax=100000 nchar=100000"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        TempDir dir;
        dir.write("f.nex", std::string("begin data;\ndimensions ") + c + ";\nend;\n");
        auto r = RunQv(dir, {"f.nex"});
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out.find("Allocated matrix"), std::string::npos);
    }
}

TEST(Files, FractionalCountIsTruncated) {
    TempDir dir;
    dir.write("f.nex", "begin data;\ndimensions ntax=4.9 nchar=3;\nend;\n");
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("      Matrix has 4 taxa and 3 characters"));
}

}  // namespace

namespace {

TEST(Files, MatrixCutShortLeavesNoDataBehind) {
    const char* cases[] = {
        // the file ends inside the matrix
        "begin data;\ndimensions ntax=2 nchar=4;\nformat datatype=dna;\nmatrix\na ACGT\n",
        // a refused byte in a taxon name inside the matrix
        "begin data;\ndimensions ntax=2 nchar=4;\nformat datatype=dna;\nmatrix\na ACGT\nb\xE9 ACGT\n;\nend;\n",
    };
    for (const char* text : cases) {
        TempDir dir;
        dir.write("f.nex", text);
        auto r = RunQv(dir, {"-i", "f.nex"}, "showmodel\nquit\n");
        EXPECT_NE(r.out.find("Deleting matrix"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Error in command \"Execute\""), std::string::npos) << r.out;
        // Nothing of the matrix is left: quit has nothing to release.
        auto quit = r.out.rfind("Quitting program");
        ASSERT_NE(quit, std::string::npos);
        EXPECT_EQ(r.out.find("Deleting matrix", r.out.rfind("Quorvel > ")), std::string::npos) << r.out;
    }
}

}  // namespace
