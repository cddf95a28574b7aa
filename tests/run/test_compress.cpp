// The taxa and characters of a run and the compression of the data matrix.
#include "interpreter/namelist.h"

#include "support/capture.h"
#include "support/run_fixture.h"

#include <cstring>
#include <iterator>
#include <map>

namespace runtest {
namespace {

using qv::charInfo;
using qv::compCharPos;
using qv::compColPos;
using qv::compMatrix;
using qv::compMatrixRowSize;
using qv::modelSettings;
using qv::numSitesOfPat;
using qv::origChar;

// The state of taxon i (from 0) in character c in the data matrix.
int Cell(int i, int c) { return qv::matrix[i * qv::numChar + c]; }

// The column of a character over the taxa that are not deleted.
std::vector<int> Column(int c) {
    // The states are gathered in matrix order with deleted taxa skipped, which is also the row
    // order of the compressed matrix, so the result can be compared directly with CompColumn.
    std::vector<int> col;
    for (int i = 0; i < qv::numTaxa; i++)
        if (qv::taxaInfo[i].isDeleted == 0) col.push_back(Cell(i, c));
    return col;
}

std::vector<int> CompColumn(int col) {
    std::vector<int> v;
    // compMatrix is stored by taxon with compMatrixRowSize columns to a row, and only taxa that
    // are not deleted have a row.
    for (int i = 0; i < qv::numLocalTaxa; i++) v.push_back(compMatrix[i * compMatrixRowSize + col]);
    return v;
}

// Checks the compressed data of division d against the data matrix: one
// pattern per distinct column of included characters (counted with a set,
// independently of the compression), weights summing to the characters,
// and every character mapped to a pattern with its own states.
void ExpectFaithfulDivision(int d) {
    const qv::ModelSettings& m = modelSettings[d];
    // The key is the whole column of states, so equal characters fall into one entry and its value
    // is the weight their pattern should have. A key is one single column, so this check does not
    // suit codon data, where a pattern spans three.
    std::map<std::vector<int>, int> counts;
    int included = 0;
    for (int c = 0; c < qv::numChar; c++) {
        if (charInfo[c].isExcluded != 0 || qv::DivisionOfChar(c) != d) continue;
        counts[Column(c)]++;
        included++;
    }
    EXPECT_EQ(m.numChars, static_cast<int>(counts.size())) << "division " << d;
    EXPECT_EQ(m.numUncompressedChars, included);
    double sum = 0.0;
    // The division's patterns run from compCharStart up to but not including compCharStop.
    for (int k = m.compCharStart; k < m.compCharStop; k++) sum += numSitesOfPat[k];
    EXPECT_DOUBLE_EQ(sum, included);
    for (int c = 0; c < qv::numChar; c++) {
        if (charInfo[c].isExcluded != 0 || qv::DivisionOfChar(c) != d) continue;
        // compCharPos gives the pattern, which indexes the weights, while compColPos gives the
        // column of the compressed matrix. They differ once a pattern covers several columns, as
        // with codons.
        const int k = compCharPos[c];
        // Asserted and not merely expected, because k is used below as an index into
        // numSitesOfPat.
        ASSERT_GE(k, m.compCharStart);
        ASSERT_LT(k, m.compCharStop);
        EXPECT_EQ(CompColumn(compColPos[c]), Column(c)) << "character " << c;
        EXPECT_EQ(numSitesOfPat[k], counts[Column(c)]) << "character " << c;
        // Goes back from the compressed column to the character that stands for it. That may be a
        // different character from c, but it must be in the same division and have the same
        // states.
        const int first = origChar[compColPos[c]];
        EXPECT_EQ(qv::DivisionOfChar(first), d);
        EXPECT_EQ(Column(first), Column(c));
    }
}

class Compression : public RunTest {};

TEST_F(Compression, ExamplesMatchAnIndependentCountOfDistinctColumns) {
    struct Case {
        const char* file;
        int taxa, chars, patterns;
    };
    const Case cases[] = {{"lungfish.nex", 17, 1998, 1152}, {"stewart.nex", 6, 130, 98}, {"abglobin.nex", 5, 855, 168}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        std::ifstream in(std::string(QV_EXAMPLES_DIR) + "/" + k.file);
        // The extra parentheses around the first argument stop the line from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Load(text);
        const Captured c = Build(Step::Compress);
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        EXPECT_EQ(qv::numLocalTaxa, k.taxa);
        EXPECT_EQ(qv::numLocalChar, k.chars);
        EXPECT_EQ(qv::numCompressedChars, k.patterns);
        // With one column for each pattern, the row length equals the number of patterns. Codon
        // data would need three columns for each.
        EXPECT_EQ(compMatrixRowSize, k.patterns);
        EXPECT_TRUE(c.Has("   Compressing data matrix for division 1\n"));
        EXPECT_TRUE(c.Has("   Division 1 has " + std::to_string(k.patterns) + " unique site patterns\n"));
        ExpectFaithfulDivision(0);
        qv::FreeChainMemory();
    }
}

TEST_F(Compression, ExcludedCharactersAndDeletedTaxaAreLeftOut) {
    std::ifstream in(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex");
    Load(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    ASSERT_EQ(Run("exclude 1-500;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("delete 2 5;").status, qv::NO_ERROR);
    const Captured c = Build(Step::Compress);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    // 17 taxa less the 2 deleted leave 15, and 1998 characters less the 500 excluded leave 1498.
    EXPECT_EQ(qv::numLocalTaxa, 15);
    EXPECT_EQ(qv::numLocalChar, 1498);
    ExpectFaithfulDivision(0);
    // The command counts characters from 1, so 1-500 are the indices 0 to 499. Their positions
    // stay 0, which is also a valid position, so code using these maps has to look at isExcluded
    // first.
    for (int col = 0; col < 500; col++) {
        EXPECT_EQ(compCharPos[col], 0);
        EXPECT_EQ(compColPos[col], 0);
    }
}

TEST_F(Compression, IdenticalColumnsMergeWithinButNotAcrossDivisions) {
    // Characters 1, 2 and 4 are equal; 3 differs only in the deleted taxon.
    Load(DataBlock("datatype=dna", {"AAAAC", "CCCCG", "GGTGT", "TTTTA"}));
    // Deletes the third row, GGTGT. Without it, the first four columns all read A, C, T and merge
    // into one pattern of weight 4.
    qv::taxaInfo[2].isDeleted = 1;
    Build(Step::Compress);
    EXPECT_EQ(qv::numCompressedChars, 2);
    EXPECT_FLOAT_EQ(numSitesOfPat[0], 4.0f);
    EXPECT_FLOAT_EQ(numSitesOfPat[1], 1.0f);
    EXPECT_EQ(origChar[0], 0);
    // A pattern is represented by its first character, so the second pattern points to index 4,
    // the only column that differs.
    EXPECT_EQ(origChar[1], 4);
    qv::FreeChainMemory();

    qv::taxaInfo[2].isDeleted = 0;
    // The fourth character still equals the first two but now lies in the second division, so it
    // gets a pattern of its own there.
    SetDivisions({1, 1, 2, 2, 2});
    const Captured c = Build(Step::Compress);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_EQ(modelSettings[0].numChars, 1);  // characters 1 and 2
    EXPECT_EQ(modelSettings[1].numChars, 3);  // 3, 4 and 5 all differ now
    // The patterns of the second division follow the single pattern of the first, so they start at
    // 1.
    EXPECT_EQ(modelSettings[1].compCharStart, 1);
    EXPECT_EQ(modelSettings[1].compMatrixStart, 1);
    EXPECT_TRUE(c.Has("   Division 2 has 3 unique site patterns\n"));
    ExpectFaithfulDivision(0);
    ExpectFaithfulDivision(1);
}

TEST_F(Compression, NoMergingForContinuousDataOrAugmentedMissingData) {
    Load(DataBlock("datatype=dna", {"ANANCC", "CCCCGG", "GGGGTT", "TTTTAA"}));
    qv::SetModelText(qv::modelParams[0].augmentData, "Yes");
    Build(Step::Compress);
    // The two columns with an ambiguous state stay apart; the others merge.
    EXPECT_EQ(qv::numCompressedChars, 4);
    qv::FreeChainMemory();

    qv::SetModelText(qv::modelParams[0].augmentData, "No");
    Build(Step::Compress);
    // Without augmentation the two columns with N are equal and merge like the others, leaving the
    // pairs (1, 3), (2, 4) and (5, 6).
    EXPECT_EQ(qv::numCompressedChars, 3);
    qv::FreeChainMemory();

    qv::modelParams[0].dataType = qv::CONTINUOUS;
    Build(Step::Compress);
    // Continuous characters are not merged at all, so even equal columns remain and all six are
    // kept.
    EXPECT_EQ(qv::numCompressedChars, 6);
}

TEST_F(Compression, CodonsAreCompressedAsTriplets) {
    Load(DataBlock("datatype=dna", {"ACGACG", "ACGACG", "TTTTTT", "GCAGCA"}));
    ASSERT_EQ(Run("lset nucmodel=codon;").status, qv::NO_ERROR);
    const Captured c = Build(Step::Compress);
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_TRUE(c.Has("   Codon/Doublet models successfully checked\n"));
    const qv::ModelSettings& m = modelSettings[0];
    EXPECT_EQ(m.nCharsPerSite, 3);
    // Both triplets are the same in every taxon, so they form one pattern. numUncompressedChars
    // still counts the six nucleotides, while the weight of 2 counts triplets.
    EXPECT_EQ(m.numChars, 1);
    EXPECT_EQ(m.numUncompressedChars, 6);
    EXPECT_EQ(compMatrixRowSize, 3);
    EXPECT_FLOAT_EQ(numSitesOfPat[0], 2.0f);
    for (int col = 0; col < 6; col++) {
        EXPECT_EQ(compCharPos[col], 0);
        // All six characters belong to pattern 0, but each keeps its place within the triplet:
        // character 4 maps to column 4 % 3 = 1.
        EXPECT_EQ(compColPos[col], col % 3);
    }
    for (int j = 0; j < 3; j++) EXPECT_EQ(origChar[j], j);
}

TEST_F(Compression, ADivisionWithoutIncludedCharactersFails) {
    Load(DataBlock("datatype=dna", {"ACGT", "ACGT", "TTTT", "GCAG"}));
    SetDivisions({1, 1, 2, 2});
    // Excludes exactly the two characters of the second division, so nothing is left there to
    // compress.
    ASSERT_EQ(Run("exclude 3 4;").status, qv::NO_ERROR);
    const Captured c = Build(Step::Compress);
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(
        c.Has("   You must have at least one site in a partition. Partition 2\n"
              "   has 0 site patterns.\n"))
        << c.out;
}

TEST_F(Compression, LocalOutgroupCountsOnlyTaxaThatAreNotDeleted) {
    struct Case {
        std::vector<int> deleted;
        int outgroup;  // from 0
        int local;
    };
    // The local index falls by one for each deleted taxon ahead of the outgroup: with 0 and 1
    // deleted, outgroup 3 becomes 1. Deleting a later taxon changes nothing, and deleting the
    // outgroup itself falls back to 0.
    const Case cases[] = {{{}, 3, 3}, {{0, 1}, 3, 1}, {{3}, 3, 0}, {{1}, 0, 0}};
    Load(DataBlock("datatype=dna", {"ACGT", "ACGT", "TTTT", "GCAG", "GGGG"}));
    for (const Case& k : cases) {
        for (int i = 0; i < qv::numTaxa; i++) qv::taxaInfo[i].isDeleted = 0;
        for (int i : k.deleted) qv::taxaInfo[i].isDeleted = 1;
        qv::outGroupNum = k.outgroup;
        qvtest::StdoutCapture capture;
        const int n = qv::NumNonExcludedTaxa();
        capture.Text();
        EXPECT_EQ(n, 5 - static_cast<int>(k.deleted.size()));
        EXPECT_EQ(qv::localOutGroup, k.local) << "outgroup " << k.outgroup;
        // The local taxon names must be released before the next case, since NumNonExcludedTaxa
        // refuses to run while they are held.
        qv::FreeChainMemory();
    }
    // The outgroup is a global, so it is set back for the tests that follow.
    qv::outGroupNum = 0;
}

TEST_F(Compression, LocalTaxaKeepNamesOfAnyLengthTheMatrixAccepts) {
    // The longest name the matrix reader takes, behind a deleted taxon.
    const std::string longName(97, 'x');
    Load(DataBlock("datatype=dna", {{"a", "ACGT"}, {"b", "ACGT"}, {"c", "TTTT"}, {longName, "GCAG"}}));
    qv::taxaInfo[1].isDeleted = 1;
    qvtest::StdoutCapture capture;
    const int n = qv::NumNonExcludedTaxa();
    const std::string out = capture.Text();
    ASSERT_EQ(n, 3) << out;
    // Sized for the whole list of names plus the terminator, so any single name taken from it
    // fits.
    std::vector<char> name(std::strlen(qv::localTaxonNames) + 1);
    // Names are counted from 1 among the taxa that are kept, so the fourth taxon of the matrix is
    // number 3 here.
    ASSERT_EQ(qv::GetNameFromString(qv::localTaxonNames, name.data(), 3), qv::NO_ERROR);
    EXPECT_EQ(std::string(name.data()), longName);
    ASSERT_EQ(qv::GetNameFromString(qv::localTaxonNames, name.data(), 2), qv::NO_ERROR);
    EXPECT_EQ(std::string(name.data()), "c");
    // This array counts from 0, so local taxon 2 has to point to the calibration of matrix taxon
    // 3, because taxon 1 is deleted.
    EXPECT_EQ(qv::localTaxonCalibration[2], &qv::taxaInfo[3].calibration);
}

TEST_F(Compression, RunBlocksAreRefusedUntilReleased) {
    Load(DataBlock("datatype=dna", {"ACGT", "ACGT", "TTTT", "GCAG"}));
    ASSERT_EQ(Build(Step::Compress).status, qv::NO_ERROR);
    for (int slot : {qv::ALLOC_LOCTAXANAMES, qv::ALLOC_LOCTAXONCAL, qv::ALLOC_COMPMATRIX, qv::ALLOC_NUMSITESOFPAT,
                     qv::ALLOC_COMPCOLPOS, qv::ALLOC_COMPCHARPOS, qv::ALLOC_ORIGCHAR})
        EXPECT_EQ(qv::memAllocs[slot], 1) << slot;
    // The messages are checked below, so echoing is switched on while the two refused calls run.
    qv::echoQV = 1;
    qvtest::StdoutCapture capture;
    // Reports failure as a count of 0 and not as an error status, so callers have to test for 0.
    EXPECT_EQ(qv::NumNonExcludedTaxa(), 0);
    EXPECT_EQ(qv::CompressData(), qv::ERROR);
    const std::string out = capture.Text();
    qv::echoQV = 0;
    EXPECT_NE(out.find("localTaxonNames not free in NumNonExcludedTaxa"), std::string::npos) << out;
    EXPECT_NE(out.find("compColPos not free in CompressData"), std::string::npos) << out;
    qv::FreeChainMemory();
    for (int slot : {qv::ALLOC_LOCTAXANAMES, qv::ALLOC_COMPMATRIX, qv::ALLOC_ORIGCHAR})
        EXPECT_EQ(qv::memAllocs[slot], 0);
    EXPECT_EQ(qv::compMatrix, nullptr);
    // A full build has to work again after the release, which shows that no slot was left marked
    // as allocated.
    EXPECT_EQ(Build(Step::Compress).status, qv::NO_ERROR);
}

}  // namespace
}  // namespace runtest
