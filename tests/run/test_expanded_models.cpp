// Doublet and codon divisions: the checks of pairs and triplets, stop codons
// and the group numbers of their characters.
#include "support/capture.h"
#include "support/run_fixture.h"

namespace runtest {
namespace {

class ExpandedModels : public RunTest {
protected:
    // Runs the check with echo on, so that its messages reach the captured standard output, and
    // turns echo off again afterwards. The capture must exist before the call and be read after
    // it. The check works on the current globals, so a test can change the data and call this
    // again.
    Captured Check() {
        Captured c;
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        c.status = qv::CheckExpandedModels();
        c.out = capture.Text();
        qv::echoQV = 0;
        return c;
    }
    // A failed ASSERT in a void helper ends only the helper, not the test that called it.
    void Codon() { ASSERT_EQ(Run("lset nucmodel=codon;").status, qv::NO_ERROR); }
    // Lists the group number of every character, excluded ones included, so that a test can
    // compare the whole numbering at once.
    static std::vector<int> CharIds() {
        std::vector<int> ids;
        for (int c = 0; c < qv::numChar; c++) ids.push_back(qv::charInfo[c].charId);
        return ids;
    }
};

TEST_F(ExpandedModels, CodonCharactersMustBeContiguousTriplets) {
    // Seven characters leave a remainder of one after two triplets.
    Load(DataBlock("datatype=dna", {"ACGACGA", "ACGACGA", "TTTTTTA", "GCAGCAA"}));
    Codon();
    Captured c = Check();
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(
        c.Has("   The number of characters is not divisible by three.\n"
              "   You specified a codon model which requires triplets\n"
              "   (codons) as the input. However, you only have 7 \n"
              "   characters.  \n"))
        << c.out;

    // Division 1 is characters 1-3 and 7-9, interleaved with division 2.
    Load(DataBlock("datatype=dna", {"ACGAAACGT", "ACGCCCACG", "TTTGGGTTT", "GCATTTGCA"}));
    // Division 1 has six characters, so its length is divisible by three and only the gap between
    // its two halves can make the check fail.
    SetDivisions({1, 1, 1, 2, 2, 2, 1, 1, 1});
    Codon();
    c = Check();
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(
        c.Has("   Partition 1 is not contiguous. You specified that\n"
              "   a codon model be used for this partition. However, there\n"
              "   is another partition that is between some of the characters\n"
              "   in this partition. \n"))
        << c.out;

    // Seven characters in division 2 of two.
    Load(DataBlock("datatype=dna", {"ACGAAACGTA", "ACGCCCACGA", "TTTGGGTTTA", "GCATTTGCAA"}));
    // Both divisions are contiguous and division 1 is one whole triplet, which leaves the length
    // of division 2 as the only failure. It also shows that the codon setting reached the second
    // division.
    SetDivisions({1, 1, 1, 2, 2, 2, 2, 2, 2, 2});
    Codon();
    c = Check();
    EXPECT_TRUE(
        c.Has("   The number of characters in partition 2 is not\n"
              "   divisible by three. You specified a codon model\n"
              "   which requires triplets (codons) as the input. \n"
              "   However, you only have 7 characters in this  \n"
              "   partition \n"))
        << c.out;
}

TEST_F(ExpandedModels, BreaksAndExclusionsMustRespectTriplets) {
    Load(DataBlock("datatype=dna", {"ACGACG", "ACGACG", "TTTTTT", "GCAGCA"}));
    Codon();
    // Index 1 is the second character, so the break falls between the second and third positions
    // of the first codon.
    qv::charInfo[1].breakAfter = 1;
    Captured c = Check();
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   You specified a databreak inside of a coding triplet.\n")) << c.out;
    // The earlier break has to be cleared, or it would still make the next check fail.
    qv::charInfo[1].breakAfter = 0;
    qv::charInfo[2].breakAfter = 1;  // after the third position: allowed
    EXPECT_EQ(Check().status, qv::NO_ERROR);

    // Characters 4 to 6 are exactly the second codon, so leaving them out removes no partial
    // triplet. Taking 5 back below leaves 4 and 6 excluded and splits that codon.
    ASSERT_EQ(Run("exclude 4-6;").status, qv::NO_ERROR);
    EXPECT_EQ(Check().status, qv::NO_ERROR);
    ASSERT_EQ(Run("include 5;").status, qv::NO_ERROR);
    c = Check();
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(
        c.Has("   In excluding characters, you failed to remove all of the\n"
              "   sites of at least one codon. If you exclude sites, make \n"
              "   certain to exclude all of the sites in the codon(s). \n"))
        << c.out;
}

TEST_F(ExpandedModels, StopCodonsAreReportedPerTaxonAndTriplet) {
    struct Case {
        const char* codon;  // of taxon t2 in sites 4 to 6
        bool passes;
    };
    // TAA and TAG are stop codons of the universal code; TAN allows TAC and
    // TAT; TRA allows only TAA and TGA (both stop); missing allows all.
    const Case cases[] = {{"TAA", false}, {"TAG", false}, {"TAN", true}, {"TRA", false}, {"???", true}, {"TTA", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.codon);
        // Only the second triplet of the second taxon varies. The other triplets are sense codons,
        // so the outcome depends on k.codon alone.
        Load(DataBlock("datatype=dna missing=?", {"ACGACG", std::string("ACG") + k.codon, "TTTTTT", "GCAGCA"}));
        Codon();
        const Captured c = Check();
        EXPECT_EQ(c.status == qv::NO_ERROR, k.passes) << c.out;
        if (!k.passes) {
            // The message repeats the triplet as it was entered, with the ambiguity code, and
            // counts sites from 1.
            EXPECT_TRUE(c.Has(std::string("   Stop codon: taxon t2, sites 4 to 6 (") + k.codon + ", Universal code)\n"))
                << c.out;
            EXPECT_TRUE(
                c.Has("   At least one stop codon was found. Stop codons are not\n"
                      "   allowed under the codon models.  \n"));
        }
    }
}

TEST_F(ExpandedModels, StopCodonsFollowTheGeneticCodeAndSkipDeletedTaxa) {
    // TGA is a stop codon of the universal code but tryptophan in the
    // vertebrate mitochondrial code.
    Load(DataBlock("datatype=dna", {"ACGACG", "ACGTGA", "TTTTTT", "GCAGCA"}));
    Codon();
    EXPECT_EQ(Check().status, qv::ERROR);
    // The genetic code changes without loading the data again, so the check has to translate the
    // stored triplets anew on each call.
    ASSERT_EQ(Run("lset code=vertmt;").status, qv::NO_ERROR);
    EXPECT_EQ(Check().status, qv::NO_ERROR);
    ASSERT_EQ(Run("lset code=universal;").status, qv::NO_ERROR);
    // The universal code is back, under which this taxon failed above. The check can now pass only
    // because the taxon with TGA is left out.
    qv::taxaInfo[1].isDeleted = 1;
    EXPECT_EQ(Check().status, qv::NO_ERROR);
}

TEST_F(ExpandedModels, TripletsAndPairsAreNumberedAcrossDivisions) {
    Load(DataBlock("datatype=dna", {"ACGACGACGT", "ACGACGACGT", "TTTTTTTTTT", "GCAGCAGCAG"}));
    SetDivisions({1, 1, 1, 1, 1, 1, 2, 2, 2, 2});
    // The two divisions need different models, so the fields are written directly. The number of
    // states does not follow by itself and must be taken from NumStates after nucModel is set.
    qv::SetModelText(qv::modelParams[0].nucModel, "Codon");
    qv::modelParams[0].nStates = qv::NumStates(0);
    qv::SetModelText(qv::modelParams[1].nucModel, "Doublet");
    qv::modelParams[1].nStates = qv::NumStates(1);
    // Pairs of division 2: characters 7 and 10, 8 and 9.
    qv::charInfo[6].pairsId = qv::charInfo[9].pairsId = 1;
    qv::charInfo[7].pairsId = qv::charInfo[8].pairsId = 2;
    const Captured c = Check();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_TRUE(c.Has("   Codon/Doublet models successfully checked\n"));
    // Numbering goes on from one division to the next. The two triplets take 1 and 2, so pairs 1
    // and 2 of the second division become 3 and 4: characters 7 and 10 share 3, and 8 and 9 share
    // 4.
    EXPECT_EQ(CharIds(), (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 4, 4, 3}));
}

TEST_F(ExpandedModels, DoubletsNeedEveryIncludedCharacterPaired) {
    Load(DataBlock("datatype=dna", {"ACGTA", "ACGTA", "TTTTA", "GCAGA"}));
    qv::SetModelText(qv::modelParams[0].nucModel, "Doublet");
    qv::modelParams[0].nStates = qv::NumStates(0);
    // Characters 1 and 4 form one pair and 2 and 3 the other, which leaves the fifth without a
    // partner.
    qv::charInfo[0].pairsId = qv::charInfo[3].pairsId = 1;
    qv::charInfo[1].pairsId = qv::charInfo[2].pairsId = 2;
    Captured c = Check();
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(
        c.Has("   Found unpaired nucleotide sites. The doublet model\n"
              "   requires that all sites are paired. \n"))
        << c.out;

    ASSERT_EQ(Run("exclude 5;").status, qv::NO_ERROR);
    c = Check();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    // An excluded character belongs to no group and keeps the number 0.
    EXPECT_EQ(CharIds(), (std::vector<int>{1, 2, 2, 1, 0}));

    // A partner that is excluded leaves its pair incomplete.
    ASSERT_EQ(Run("include 5;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("exclude 4;").status, qv::NO_ERROR);
    // Character 5 now has a pair number but is alone in its pair, and excluding character 4 has
    // left character 1 alone in pair 1.
    qv::charInfo[4].pairsId = 3;
    EXPECT_EQ(Check().status, qv::ERROR);
}

TEST_F(ExpandedModels, OtherDivisionsAreSkippedSilently) {
    Load(DataBlock("datatype=dna", {"ACGTA", "ACGTA", "TTTTA", "GCAGA"}));
    // A leftover group number is planted so that the last expectation shows the check resetting it
    // to 0 even when no division uses an expanded model.
    qv::charInfo[2].charId = 9;
    const Captured c = Check();
    EXPECT_EQ(c.status, qv::NO_ERROR);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(CharIds(), (std::vector<int>(5, 0)));
}

TEST(GetPossibleNucs, BitsOfCodesOneToFourteenElseAll) {
    struct Case {
        int code;
        int flags[4];
    };
    // The bits 1, 2, 4 and 8 stand for A, C, G and T. Code 5 is 1 + 4 and sets A and G; code 14 is
    // 2 + 4 + 8 and sets all but A.
    const Case cases[] = {{1, {1, 0, 0, 0}},  {2, {0, 1, 0, 0}},           {4, {0, 0, 1, 0}},
                          {8, {0, 0, 0, 1}},  {5, {1, 0, 1, 0}},           {14, {0, 1, 1, 1}},
                          {15, {1, 1, 1, 1}}, {qv::MISSING, {1, 1, 1, 1}}, {qv::GAP, {1, 1, 1, 1}}};
    for (const Case& k : cases) {
        // Starting from -1 makes a flag that was never written show up, since neither 0 nor 1
        // would match it.
        int f[4] = {-1, -1, -1, -1};
        qv::GetPossibleNucs(k.code, f);
        for (int i = 0; i < 4; i++) EXPECT_EQ(f[i], k.flags[i]) << "code " << k.code << " nucleotide " << i;
    }
}

}  // namespace
}  // namespace runtest
