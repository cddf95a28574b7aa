// Division lists: the Applyto list of lset and report.
#include "model/applyto.h"

#include "model_fixture.h"

#include <climits>

namespace qvtest {
namespace {

using namespace qv;

// Runs lset commands with an Applyto list and checks which divisions they reach. The fixture
// builds a number of DNA divisions, and the tests then read the result back through the nst text,
// with "6" as the marker value. The first three list tests go through a command line, while the
// later ones set activeParts directly or call the helpers that join and parse numbers. Lists count
// divisions from 1, but modelParams, activeParts and ChosenDivisions count from 0.
class ApplytoTest : public ModelTest {
protected:
    // Which of the divisions (from 1) hold nst "6".
    std::vector<int> DivisionsWithNst6() const {
        // Scans by division index, so the result is ascending whatever the order in the list:
        // "(4,1)" must give {1, 4}.
        std::vector<int> with;
        for (int d = 0; d < numCurrentDivisions; d++)
            if (std::string(modelParams[d].nst) == "6") with.push_back(d + 1);
        return with;
    }
    // Sets up bare divisions without reading a data file. defMatrix has to be set, because lset
    // refuses to run while no matrix is defined.
    void SetDnaDivisions(int n) {
        for (int d = 0; d < n; d++) modelParams[d].dataType = DNA;
        defMatrix = 1;
        numCurrentDivisions = n;
    }
};

struct ListCase {
    int divisions;
    const char* list;
    std::vector<int> changed;
};

TEST_F(ApplytoTest, ListsMarkExactlyTheDivisionsTheyName) {
    const ListCase cases[] = {
        {3, "(2)", {2}},
        {5, "(1-2,4-5)", {1, 2, 4, 5}},
        {7, "(1-3,5-7)", {1, 2, 3, 5, 6, 7}},
        {4, "(1,3-4)", {1, 3, 4}},
        {5, "(5-5)", {5}},
        {3, "(1,1,1)", {1}},
        {5, "(1-3-5)", {1, 2, 3, 5}},
        {4, "(4,1)", {1, 4}},
        // numbers are read as whole numbers, so 2.7 is 2
        {3, "(2.7)", {2}},
        {3, "(all)", {1, 2, 3}},
        {3, "(a)", {1, 2, 3}},
        {3, "(ALL)", {1, 2, 3}},
        {3, "(alldivisions)", {1, 2, 3}},
        // a reversed range marks nothing, so the value goes to every division
        {3, "(3-1)", {1, 2, 3}},
        {150, "(150)", {150}},
    };
    // All cases share one test body, so each one needs its own setup and teardown. Otherwise the
    // "6" written by one list would still be there for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        SetDnaDivisions(c.divisions);
        RunOk(std::string("lset applyto=") + c.list + " nst=6;");
        EXPECT_EQ(DivisionsWithNst6(), c.changed);
        // The framework calls TearDown once, after the whole body, so the loop calls it by hand.
        // It therefore has to tolerate being run again at the end.
        TearDown();
    }
}

struct BadListCase {
    const char* list;
    const char* message;
};

TEST_F(ApplytoTest, BadDivisionNumbersAndWordsAreRefused) {
    const BadListCase cases[] = {
        {"(4)", "   Partition delimiter is too large\n"},
        {"(1-4)", "   Partition delimiter is too large\n"},
        {"(2147483648)", "   Partition delimiter is too large\n"},
        {"(99999999999999999999999)", "   Partition delimiter is too large\n"},
        {"(0)", "   Partition delimiter is too small\n"},
        {"(0-2)", "   Partition delimiter is too small\n"},
        {"(alpha)", "   Do not understand delimiter \"alpha\"\n"},
        {"(b)", "   Do not understand delimiter \"b\"\n"},
        {"(.5)", "   Do not understand delimiter \".5\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        SetDnaDivisions(3);
        // Starts at a value that is neither result code the tests expect, so a call that leaves rc
        // unset fails the check below.
        int rc = -1;
        std::string out = Run(std::string("lset applyto=") + c.list + " nst=6;", &rc);
        EXPECT_EQ(rc, ERROR);
        // rfind from position 0 succeeds only at the start of the text, so the specific reason
        // must be the first thing printed, ahead of the general parameter error.
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
        EXPECT_NE(out.find("Error when setting parameter \"Applyto\""), std::string::npos) << out;
        // A bad list stops the command before it reaches nst=6, so no division may hold the new
        // value.
        EXPECT_TRUE(DivisionsWithNst6().empty());
        TearDown();
    }
}

TEST_F(ApplytoTest, TheListGrammarIsEnforced) {
    for (const char* line : {"lset applyto=(1,) nst=6;", "lset applyto=(all,2) nst=6;", "lset applyto=2 nst=6;",
                             "lset applyto=(1-) nst=6;"}) {
        SCOPED_TRACE(line);
        SetDnaDivisions(3);
        int rc = -1;
        Run(line, &rc);
        EXPECT_EQ(rc, ERROR);
        EXPECT_TRUE(DivisionsWithNst6().empty());
        TearDown();
    }
}

TEST_F(ApplytoTest, ChoiceTakesEffectForTheParametersAfterIt) {
    SetDnaDivisions(3);
    // before the list every division counts as chosen
    RunOk("lset nst=6 applyto=(2);");
    EXPECT_EQ(DivisionsWithNst6(), (std::vector<int>{1, 2, 3}));

    // a second list starts a new choice
    RunOk("lset applyto=(1) nst=2 applyto=(2) nst=mixed;");
    // Division 1 takes "2" from the first choice and division 2 takes "Mixed" from the second.
    // Division 3 is in neither list and keeps the "6" of the command before.
    EXPECT_STREQ(modelParams[0].nst, "2");
    EXPECT_STREQ(modelParams[1].nst, "Mixed");
    EXPECT_STREQ(modelParams[2].nst, "6");

    // and no choice outlives its command
    RunOk("lset nst=1;");
    for (int d = 0; d < 3; d++) EXPECT_STREQ(modelParams[d].nst, "1");
}

TEST_F(ApplytoTest, ChosenDivisionsAndShortMessages) {
    SetDnaDivisions(4);
    EXPECT_EQ(ChosenDivisions(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(UseShortMessages());
    activeParts[1] = activeParts[3] = 1;
    activeParts[4] = 1;  // behind the last division
    EXPECT_EQ(ChosenDivisions(), (std::vector<int>{1, 3}));
    numCurrentDivisions = 1;
    // With one division and no mark the messages can be short. The mark set below turns that off
    // again, although it names the sole division.
    for (int& a : activeParts) a = 0;
    EXPECT_TRUE(UseShortMessages());
    activeParts[0] = 1;
    EXPECT_FALSE(UseShortMessages());
}

TEST(JoinDivisionNumbers, OneTwoAndMore) {
    EXPECT_EQ(JoinDivisionNumbers({}), "");
    EXPECT_EQ(JoinDivisionNumbers({3}), "3");
    EXPECT_EQ(JoinDivisionNumbers({1, 3}), "1 and 3");
    EXPECT_EQ(JoinDivisionNumbers({1, 2, 4}), "1, 2, and 4");
    EXPECT_EQ(JoinDivisionNumbers({1, 2, 3, 10}), "1, 2, 3, and 10");
}

TEST(ReadLeadingInt, ReadsLikePercentDButRefusesOverflow) {
    int v = -1;
    EXPECT_TRUE(ReadLeadingInt("19", &v));
    EXPECT_EQ(v, 19);
    EXPECT_TRUE(ReadLeadingInt("2.9", &v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(ReadLeadingInt("2147483647", &v));
    EXPECT_EQ(v, INT_MAX);
    v = -1;
    EXPECT_FALSE(ReadLeadingInt("2147483648", &v));
    // This is 2^64 + 5, which would come out as a plausible 5 if the reader let the value wrap.
    EXPECT_FALSE(ReadLeadingInt("18446744073709551621", &v));
    EXPECT_FALSE(ReadLeadingInt(".5", &v));
    EXPECT_FALSE(ReadLeadingInt("", &v));
    // A refused text leaves the target alone, so v still holds the -1 set before the four failing
    // calls.
    EXPECT_EQ(v, -1);
}

}  // namespace
}  // namespace qvtest
