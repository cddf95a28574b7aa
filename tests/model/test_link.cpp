// The link and unlink commands and the sharing they give.
#include "model/link.h"
#include "model/sharing.h"

#include "model_fixture.h"
#include "support/capture.h"

namespace qvtest {
namespace {

using namespace qv;

// Checks link and unlink at two levels. Some tests read linkTable and linkNum straight after a
// command, where equal numbers in a row mean a shared parameter and 0 means no mark was ever
// applied. The sequence test goes further, calls SetUpModel and looks at the sharing that results
// in activeParams. Commands first collect marks in tempLinkUnlink and hand out group numbers
// afterwards, so a command that fails must leave the table and the counter as they were.
class LinkTest : public ModelTest {
protected:
    // Four DNA divisions with gamma rates, so that every division has a
    // shape, state frequencies, a topology and branch lengths.
    void SetUpFourDivisions() {
        SetDivisions({DNA, DNA, DNA, DNA});
        RunOk("lset rates=gamma;");
    }
};

// The parameters of one kind as letters: divisions with the same letter
// share a parameter, "." marks a division without one.
std::string SharingOf(int kind) {
    // Letters are given in order of first appearance, so the pattern does not depend on the actual
    // parameter numbers. Parameters 7, 7, 3 and -1 become "AAB.".
    std::string pattern;
    std::vector<int> seen;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const int p = activeParams[kind][d];
        if (p == -1) {
            pattern += '.';
            continue;
        }
        std::size_t i = 0;
        while (i < seen.size() && seen[i] != p) i++;
        // The search ran to the end without a match, so p is new and i is already the index it
        // gets in seen.
        if (i == seen.size()) seen.push_back(p);
        pattern += static_cast<char>('A' + i);
    }
    return pattern;
}

// One row holds the commands to run and the expected pattern for four kinds of parameter. Kinds
// not named by the commands are listed too, so that a side effect on them is caught.
struct SequenceCase {
    const char* commands;
    const char* shape;
    const char* statefreq;
    const char* topology;
    const char* brlens;
};

TEST_F(LinkTest, SequencesOfLinkAndUnlinkGiveTheirSharing) {
    // Group 0 is shared like the others. "link shape=(1);" gives the table row 1 0 0 0 and so
    // ABBB. After "link shape=(1,2); link shape=(2,3);" the row is 1 2 2 0, because the later
    // command moves division 2 out of its first group, and the pattern is ABBC.
    const SequenceCase cases[] = {
        {"", "AAAA", "AAAA", "AAAA", "AAAA"},
        {"unlink shape=(all);", "ABCD", "AAAA", "AAAA", "AAAA"},
        {"unlink shape=(all); link shape=(1,2);", "AABC", "AAAA", "AAAA", "AAAA"},
        {"link shape=(1);", "ABBB", "AAAA", "AAAA", "AAAA"},
        {"link shape=(all) shape=(2);", "ABAA", "AAAA", "AAAA", "AAAA"},
        {"link shape=(3-1);", "AAAA", "AAAA", "AAAA", "AAAA"},
        {"unlink shape=(1-2,4);", "ABCD", "AAAA", "AAAA", "AAAA"},
        {"unlink shape=(2,3);", "ABCA", "AAAA", "AAAA", "AAAA"},
        {"link shape=(1,2); link shape=(2,3);", "ABBC", "AAAA", "AAAA", "AAAA"},
        {"unlink statefreq=(1,2) shape=(3,4);", "AABC", "ABCC", "AAAA", "AAAA"},
        // branch lengths follow the topology
        {"unlink topology=(all);", "AAAA", "AAAA", "ABCD", "ABCD"},
        {"unlink topology=(all); link topology=(all);", "AAAA", "AAAA", "AAAA", "AAAA"},
        {"unlink topology=(1,2);", "AAAA", "AAAA", "ABCC", "ABCC"},
        // branch lengths alone may be unlinked under one topology
        {"unlink brlens=(4);", "AAAA", "AAAA", "AAAA", "AAAB"},
        {"unlink shape=(all); link shape=(all);", "AAAA", "AAAA", "AAAA", "AAAA"},
        {"link sh=(1,2) st=(3,4) to=(1);", "AABB", "AABB", "ABBB", "ABBB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        SetUpFourDivisions();
        if (*c.commands != '\0') RunOk(c.commands);
        // The patterns are read from activeParams, so the model has to be set up after the
        // commands for the new links to count.
        SetUpModel();
        EXPECT_EQ(SharingOf(PARAM_SHAPE), c.shape);
        EXPECT_EQ(SharingOf(PARAM_STATEFREQ), c.statefreq);
        EXPECT_EQ(SharingOf(PARAM_TOPOLOGY), c.topology);
        EXPECT_EQ(SharingOf(PARAM_BRLENS), c.brlens);
        TearDown();
    }
}

TEST_F(LinkTest, GroupNumbersAreNewForEveryMarkedKind) {
    SetUpFourDivisions();
    EXPECT_EQ(RunOk("link shape=(1,2) pinvar=(3);"), "   Linking\n");
    // Each of the two linked lists uses one number, however many divisions it marks.
    EXPECT_EQ(linkNum, 2);
    EXPECT_EQ(linkTable[PARAM_SHAPE][0], linkTable[PARAM_SHAPE][1]);
    EXPECT_NE(linkTable[PARAM_SHAPE][0], 0);
    EXPECT_EQ(linkTable[PARAM_SHAPE][2], 0);
    EXPECT_NE(linkTable[PARAM_PINVAR][2], linkTable[PARAM_SHAPE][0]);
    // a list that marks nothing hands out no number
    RunOk("link tratio=(3-1);");
    EXPECT_EQ(linkNum, 2);
    EXPECT_EQ(RunOk("unlink omega=(all);"), "   Unlinking\n");
    // Unlinking gives one number per marked division, so four divisions take the counter from 2 to
    // 6 and receive 3, 4, 5 and 6.
    EXPECT_EQ(linkNum, 6);
    for (int d = 0; d < 4; d++) EXPECT_EQ(linkTable[PARAM_OMEGA][d], 3 + d);
    // the marks are gone after each command
    for (const auto& row : tempLinkUnlink)
        for (int cell : row) EXPECT_EQ(cell, 0);
}

TEST_F(LinkTest, EveryKeywordNamesItsKind) {
    const std::pair<const char*, int> keywords[] = {
        {"tratio", PARAM_TRATIO},
        {"revmat", PARAM_REVMAT},
        {"omega", PARAM_OMEGA},
        {"statefreq", PARAM_STATEFREQ},
        {"shape", PARAM_SHAPE},
        {"pinvar", PARAM_PINVAR},
        {"correlation", PARAM_CORRELATION},
        {"switchrates", PARAM_SWITCHRATES},
        {"ratemultiplier", PARAM_RATEMULT},
        {"topology", PARAM_TOPOLOGY},
        {"brlens", PARAM_BRLENS},
        {"speciationrate", PARAM_SPECIATION},
        {"extinctionrate", PARAM_EXTINCTION},
        {"theta", PARAM_THETA},
        {"aamodel", PARAM_AAMODEL},
        {"growthrate", PARAM_GROWTH},
    };
    // Looks at the full table and not just at the row in question, so a keyword tied to the wrong
    // kind fails twice. The expected 1 also means that the counter starts from 0 again in each
    // round.
    for (const auto& [word, kind] : keywords) {
        SCOPED_TRACE(word);
        SetDivisions({DNA, DNA, DNA});
        RunOk(std::string("unlink ") + word + "=(2);");
        for (int k = 0; k < NUM_LINKED; k++)
            for (int d = 0; d < 3; d++) EXPECT_EQ(linkTable[k][d], k == kind && d == 1 ? 1 : 0) << k << " " << d;
        TearDown();
    }
    // the Brownian motion parameters have no keyword
    SetDivisions({CONTINUOUS, CONTINUOUS});
    int rc = -1;
    // The keyword is refused while the command line is read, although the divisions are continuous
    // and might have such a parameter.
    EXPECT_EQ(Run("link browncorr=(all);", &rc).rfind("   Could not find parameter \"browncorr\"\n", 0), 0u);
    EXPECT_EQ(rc, ERROR);
}

// Holds a command that must fail and the text its output has to begin with.
struct FailureCase {
    const char* command;
    const char* message;
};

// In the last two rows a valid shape list comes before the bad omega list. Even that first part
// must have no effect, which differs from lset, where earlier parameters of a failed command stay.
TEST_F(LinkTest, FailedCommandsLeaveTheTableAlone) {
    const FailureCase cases[] = {
        {"link omega=(4);", "   Partition delimiter is too large\n"},
        {"link omega=(0);", "   Partition delimiter is too small\n"},
        {"link omega=(12345678901);", "   Partition delimiter is too large\n"},
        {"link pinvar=(b);", "   Do not understand delimiter \"b\"\n"},
        {"link shape=(1,2) omega=(9);", "   Partition delimiter is too large\n"},
        {"unlink shape=(1,2) omega=(9);", "   Partition delimiter is too large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SetDivisions({DNA, DNA, DNA});
        int rc = -1;
        const std::string out = Run(c.command, &rc);
        EXPECT_EQ(rc, ERROR);
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
        EXPECT_EQ(out.find("Linking"), std::string::npos);
        // No number may be used up by the failure, or the groups of later commands would shift.
        EXPECT_EQ(linkNum, 0);
        for (const auto& row : linkTable)
            for (int d = 0; d < 3; d++) EXPECT_EQ(row[d], 0);
        // marks left by the failed command have no effect on the next one
        RunOk("link statefreq=(3);");
        // The shape marks of (1,2) must not be picked up by this later command. Its own group gets
        // number 1, the first one free.
        EXPECT_EQ(linkTable[PARAM_SHAPE][0], 0);
        EXPECT_EQ(linkTable[PARAM_SHAPE][1], 0);
        EXPECT_EQ(linkTable[PARAM_STATEFREQ][2], 1);
        TearDown();
    }
}

TEST_F(LinkTest, AllAndItsPrefixes) {
    for (const char* list : {"(all)", "(a)", "(AlL)", "(alldivisions)"}) {
        SCOPED_TRACE(list);
        SetDivisions({DNA, DNA, DNA});
        RunOk(std::string("unlink pinvar=") + list + ";");
        // An unlink over all three divisions must number them 1, 2 and 3, which shows that the
        // word stood for the full range and in ascending order.
        EXPECT_EQ(linkTable[PARAM_PINVAR][0], 1);
        EXPECT_EQ(linkTable[PARAM_PINVAR][1], 2);
        EXPECT_EQ(linkTable[PARAM_PINVAR][2], 3);
        TearDown();
    }
}

// No divisions are set up here, so the command must be turned away before it looks at its list.
TEST_F(LinkTest, WithoutAMatrix) {
    int rc = -1;
    const std::string out = Run("link shape=(all);", &rc);
    EXPECT_EQ(rc, ERROR);
    EXPECT_EQ(out.rfind("   A matrix must be specified before the model can be defined\n", 0), 0u) << out;
}

TEST_F(LinkTest, LinkPrintsTheMarks) {
    SetDivisions({DNA, DNA});
    // Sets the mark by hand and calls Link directly, so the captured text holds the table of marks
    // without messages from the command line.
    tempLinkUnlink[PARAM_OMEGA][1] = 1;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(Link(), NO_ERROR);
    const std::vector<std::string> lines = Lines(capture.Text());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(NUM_LINKED));
    EXPECT_EQ(lines[0], "   1 --   0  0");
    // The printed number is the row index plus one, so the omega mark at row 2 appears behind
    // number 3, in the second column for division 2.
    EXPECT_EQ(lines[2], "   3 --   0  1");
    EXPECT_EQ(lines[17], "  18 --   0  0");
    EXPECT_EQ(Unlink(), NO_ERROR);
}

TEST(LinkKindOf, KeywordsAsSpelledInTheTable) {
    EXPECT_EQ(LinkKindOf("Ratemultiplier"), PARAM_RATEMULT);
    EXPECT_EQ(LinkKindOf("Growthrate"), PARAM_GROWTH);
    EXPECT_EQ(LinkKindOf("Browncorr"), -1);
    // The lookup wants the exact spelling with its capital. The commands still accept "shape" or
    // "sh", so a typed word must be completed before it gets here.
    EXPECT_EQ(LinkKindOf("shape"), -1);
}

}  // namespace
}  // namespace qvtest
