// Help at the prompt, the command reference file and the information texts,
// run through the real program.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// Fills with trailing blanks up to 81 characters and never cuts: "   Sumt" has 7 characters and
// gains 74, while text of 81 or more comes back unchanged. The blanks count in the expected lines,
// so a change of the printed width breaks these tests.
std::string Padded(const std::string& text) {
    std::string line = text;
    if (line.size() < 81) line.append(81 - line.size(), ' ');
    return line;
}

TEST(Help, TypedAtThePrompt) {
    TempDir dir;
    // "mc" is ambiguous because it begins both Mcmc and Mcmcp. Neither failed lookup ends the
    // session or alters its exit status.
    auto r = RunQv(dir, {}, "help\nhelp mc\nhelp nosuch\nhelp sumt\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   About           -- Describes the program"));
    EXPECT_TRUE(r.hasLine("   Begin           -- Denotes beginning of block in file"));
    EXPECT_TRUE(r.hasLine("   Ambiguous command \"mc\""));
    EXPECT_TRUE(r.hasLine("   Could not find command \"nosuch\""));
    const int title = r.findLine(Padded("   Sumt"));
    ASSERT_GE(title, 0);
    // The search starts at the Sumt title, so a table header printed earlier cannot satisfy it. A
    // miss gives -1, which fails the comparison too.
    EXPECT_GT(r.findLine(Padded("   Parameter       Options                  Current Setting"), title), title);
    EXPECT_TRUE(r.hasLine(Padded("   Filename        <name>                   temp.t<.run<i>.t>")));
}

TEST(Help, SettingsFollowTheCommandsThatChangeThem) {
    TempDir dir;
    // The middle command sets the name as well as running, and the second help must show that name
    // as the current setting.
    auto r = RunQv(dir, {}, "help plot\nhelp manual\nmanual filename=abc.txt\nhelp manual\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine(Padded("   Match           Perfect/Consistentwith/All   Perfect")));
    const int before = r.findLine(Padded("   Filename        <name>                   commref_qv3.1.2.txt"));
    const int after = r.findLine(Padded("   Filename        <name>                   abc.txt"));
    EXPECT_GE(before, 0);
    EXPECT_GT(after, before);
}

TEST(Manual, WritesTheFileOnceAndRefusesToOverwriteIt) {
    TempDir dir;
    dir.write("man.nex", "#NEXUS\nbegin quorvel;\n  manual filename=ref.txt;\nend;\n");
    auto first = RunQv(dir, {"man.nex"});
    EXPECT_EQ(first.exitStatus, 0);
    // Messages of a command run from a file are expected with six leading blanks; the same command
    // at the prompt gives three.
    EXPECT_TRUE(first.hasLine("      Producing command reference file \"ref.txt\""));
    EXPECT_TRUE(first.hasLine("      Successfully produced command reference file \"ref.txt\""));
    // The reference itself goes into the file only.
    EXPECT_FALSE(first.hasLine(Padded("   Mcmc")));
    ASSERT_TRUE(dir.exists("ref.txt"));
    const std::string text = dir.read("ref.txt");
    EXPECT_NE(text.find("Command Reference for Quorvel ver. 3.1.2"), std::string::npos);
    // The added newline pins the end of the line at column 81, with no further blanks.
    EXPECT_NE(text.find(Padded("   Mcmc") + "\n"), std::string::npos);

    // It reuses the directory, so ref.txt from the first run is in the way.
    auto second = RunQv(dir, {"man.nex"});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_TRUE(second.hasLine("      File \"ref.txt\" already exists "));
    // Comparing with the text saved earlier catches a file truncated before the refusal was
    // printed.
    EXPECT_EQ(dir.read("ref.txt"), text);
}

TEST(Manual, DefaultNameCarriesTheVersion) {
    TempDir dir;
    auto r = RunQv(dir, {}, "manual\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   Successfully produced command reference file \"commref_qv3.1.2.txt\""));
    EXPECT_TRUE(dir.exists("commref_qv3.1.2.txt"));
}

TEST(InfoTexts, PrintedAtThePrompt) {
    TempDir dir;
    auto r = RunQv(dir, {}, "version\nabout\ndisclaimer\nacknowledgments\ncitations\n");
    EXPECT_EQ(r.exitStatus, 0);
    for (const char* title : {"Version", "About the program", "Disclaimer", "Acknowledgments", "Citations"}) {
        SCOPED_TRACE(title);
        EXPECT_TRUE(r.hasLine(Padded(std::string("   ") + title)));
    }
    // This line is wider than what Padded makes: 17 characters and 67 blanks give 84.
    EXPECT_TRUE(r.hasLine("   Quorvel v3.1.2" + std::string(67, ' ')));
}

}  // namespace
