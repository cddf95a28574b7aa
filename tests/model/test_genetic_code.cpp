// Genetic codes and the codon tables of a division.
#include "model/genetic_code.h"
#include "model/model.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace qv {
namespace {

// Checks the codon tables against a second, separately written copy of the standard code. That
// copy is re-indexed into the order used by the model, and the other codes are described as small
// sets of changes to it. FillGeneticCode is compared with it codon by codon. The SetCode tests
// then check that a division's list of sense codons agrees with its codon table, and call
// SetModelDefaults first so that they start from known records. An amino acid's number is its
// place in this string plus one.
const char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";

// The letter must be '*' or occur in kAminoAcids, since strchr gives null for others and the
// subtraction would be meaningless. 'A' gives 1, 'K' gives 12 and 'V' gives 20.
int AaNumber(char letter) {
    if (letter == '*') return STOP_CODON;
    return static_cast<int>(std::strchr(kAminoAcids, letter) - kAminoAcids) + 1;
}

// Reads the triplet as a base 4 number with A=0, C=1, G=2, T=3 and the first base most
// significant. ATG is 0 + 12 + 2 = 14 and TGA is 48 + 8 + 0 = 56. Only capital A, C, G and T are
// valid.
int Index(const std::string& triplet) {
    const std::string nucs = "ACGT";
    return 16 * static_cast<int>(nucs.find(triplet[0])) + 4 * static_cast<int>(nucs.find(triplet[1])) +
           static_cast<int>(nucs.find(triplet[2]));
}

// The standard code written independently, in the customary TCAG order
// (first base slowest), then re-indexed into ACGT codon indices.
std::vector<int> StandardCodeFromTcagTable() {
    const std::string tcag = "TCAG";
    const std::string table = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
    std::vector<int> code(NUM_CODONS, 0);
    for (int i = 0; i < NUM_CODONS; i++) {
        // Splits i into three base 4 digits. For i = 14 they are 0, 3 and 2, which spell TGA in
        // TCAG order, and its amino acid is then stored at index 56.
        std::string triplet = {tcag[i / 16], tcag[(i / 4) % 4], tcag[i % 4]};
        code[Index(triplet)] = AaNumber(table[i]);
    }
    return code;
}

TEST(GeneticCode, UniversalIsTheStandardCode) {
    int codon[NUM_CODONS];
    ASSERT_EQ(FillGeneticCode("Universal", codon), 1);
    std::vector<int> expected = StandardCodeFromTcagTable();
    for (int i = 0; i < NUM_CODONS; i++) {
        EXPECT_EQ(codon[i], expected[i]) << "codon index " << i;
    }
    EXPECT_EQ(codon[Index("AAA")], 12);  // lysine
    EXPECT_EQ(codon[Index("ATG")], 13);  // methionine
    EXPECT_EQ(codon[Index("TGG")], 18);  // tryptophan
    EXPECT_EQ(codon[Index("TAA")], STOP_CODON);
    EXPECT_EQ(codon[Index("TAG")], STOP_CODON);
    EXPECT_EQ(codon[Index("TGA")], STOP_CODON);
}

struct CodeCase {
    const char* name;
    std::map<std::string, char> changes;  // codon -> new amino acid ('*' stop)
    int senseCodons;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The counts follow from the changes: Vertmt turns two codons into stops and one stop
// into a sense codon, so 61 - 2 + 1 = 60.
const std::vector<CodeCase>& CodeCases() {
    static const std::vector<CodeCase> cases = {
        {"Universal", {}, 61},
        {"Vertmt", {{"AGA", '*'}, {"AGG", '*'}, {"ATA", 'M'}, {"TGA", 'W'}}, 60},
        {"Mycoplasma", {{"TGA", 'W'}}, 62},
        {"Yeast", {{"ATA", 'M'}, {"CTA", 'T'}, {"CTC", 'T'}, {"CTG", 'T'}, {"CTT", 'T'}, {"TGA", 'W'}}, 62},
        {"Ciliates", {{"TAA", 'Q'}, {"TAG", 'Q'}}, 63},
        {"Metmt", {{"AGA", 'S'}, {"AGG", 'S'}, {"ATA", 'M'}, {"TGA", 'W'}}, 62},
    };
    return cases;
}

TEST(GeneticCode, EachCodeDiffersFromTheStandardExactlyByItsChanges) {
    const std::vector<int> standard = StandardCodeFromTcagTable();
    for (const CodeCase& c : CodeCases()) {
        SCOPED_TRACE(c.name);
        int codon[NUM_CODONS];
        ASSERT_EQ(FillGeneticCode(c.name, codon), 1);
        for (int i = 0; i < NUM_CODONS; i++) {
            int expected = standard[i];
            // A listed change overrides the standard entry. Codons without one must match the
            // standard, so an unintended extra difference fails as well.
            for (const auto& [triplet, aa] : c.changes) {
                if (Index(triplet) == i) expected = AaNumber(aa);
            }
            EXPECT_EQ(codon[i], expected) << "codon index " << i;
        }
        EXPECT_EQ(NumSenseCodons(c.name), c.senseCodons);
    }
}

TEST(GeneticCode, UnknownNamesLeaveTheStandardCode) {
    const std::vector<int> standard = StandardCodeFromTcagTable();
    // Names must match exactly: wrong case, a mere prefix, an empty name and a trailing blank are
    // all refused.
    for (const char* name : {"universal", "VERTMT", "Vert", "", "Metmt "}) {
        SCOPED_TRACE(name);
        int codon[NUM_CODONS];
        // No code uses -7, so an entry that FillGeneticCode failed to write would show up in the
        // comparison below.
        for (int& c : codon) c = -7;
        EXPECT_EQ(FillGeneticCode(name, codon), 0);
        EXPECT_EQ(std::vector<int>(codon, codon + NUM_CODONS), standard);
        EXPECT_EQ(NumSenseCodons(name), -1);
    }
    EXPECT_EQ(NumSenseCodons(nullptr), -1);
}

// SetCode lists the sense codons of each code in codon-index order with
// their amino acids, consistent with the codon table.
TEST(SetCode, SenseCodonRowsFollowTheCode) {
    SetModelDefaults();
    for (const CodeCase& c : CodeCases()) {
        SCOPED_TRACE(c.name);
        ModelParams& mp = modelParams[3];
        SetModelText(mp.geneticCode, c.name);
        SetCode(3);
        int row = 0;
        // Walks the 64 codons and moves to the next row at sense codons only. Row and codon index
        // drift apart by the number of stops passed so far.
        for (int i = 0; i < NUM_CODONS; i++) {
            if (mp.codon[i] == STOP_CODON) continue;
            // Stops the test before a surplus of sense codons could lead to reads behind the last
            // row.
            ASSERT_LT(row, NUM_CODONS);
            // Putting the three bases back together must give i itself, which checks both the
            // content of the row and its place in the order.
            EXPECT_EQ(16 * mp.codonNucs[row][0] + 4 * mp.codonNucs[row][1] + mp.codonNucs[row][2], i);
            EXPECT_EQ(mp.codonAAs[row], mp.codon[i]);
            EXPECT_GE(mp.codonAAs[row], 1);
            EXPECT_LE(mp.codonAAs[row], 20);
            row++;
        }
        EXPECT_EQ(row, c.senseCodons);
    }
}

TEST(SetCode, VertebrateMitochondrialRows) {
    SetModelDefaults();
    ModelParams& mp = modelParams[0];
    mp.dataType = DNA;
    SetModelText(mp.nucModel, "Codon");
    SetModelText(mp.geneticCode, "Vertmt");
    SetCode(0);
    // The count of states depends on the code as well as on the Codon model, so it is 60 here and
    // not the 61 of the standard code.
    EXPECT_EQ(NumStates(0), 60);

    const int first[4][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}};  // AAA AAC AAG AAT
    for (int r = 0; r < 4; r++) {
        for (int k = 0; k < 3; k++) EXPECT_EQ(mp.codonNucs[r][k], first[r][k]);
    }
    bool hasAga = false, hasAgg = false, hasTga = false;
    for (int r = 0; r < 60; r++) {
        int idx = 16 * mp.codonNucs[r][0] + 4 * mp.codonNucs[r][1] + mp.codonNucs[r][2];
        // The flags gather over all 60 rows, since one codon may sit in any of them. AGA and AGG
        // are stops in this code and must be absent.
        hasAga |= idx == Index("AGA");
        hasAgg |= idx == Index("AGG");
        if (idx == Index("TGA")) {
            hasTga = true;
            // 18 is tryptophan. TGA is a stop in the standard code, so a row for it proves that
            // the changed code was used.
            EXPECT_EQ(mp.codonAAs[r], 18);
        }
    }
    EXPECT_FALSE(hasAga);
    EXPECT_FALSE(hasAgg);
    EXPECT_TRUE(hasTga);
}

TEST(SetCode, RowsBehindTheLastSenseCodonAreLeftAlone) {
    SetModelDefaults();
    ModelParams& mp = modelParams[1];
    for (int r = 61; r < NUM_CODONS; r++) {
        // 99 is neither a base (0 to 3) nor an amino acid number (1 to 20), so a write to these
        // rows cannot go unnoticed.
        mp.codonNucs[r][0] = mp.codonNucs[r][1] = mp.codonNucs[r][2] = 99;
        mp.codonAAs[r] = 99;
    }
    SetCode(1);  // universal: 61 sense codons
    for (int r = 61; r < NUM_CODONS; r++) {
        EXPECT_EQ(mp.codonNucs[r][0], 99);
        EXPECT_EQ(mp.codonAAs[r], 99);
    }
    EXPECT_EQ(mp.codonAAs[60], 14);  // TTT, phenylalanine, is the last sense codon
}

TEST(SetCode, UnknownCodeKeepsTheStandardTables) {
    SetModelDefaults();
    // Copies the default record before SetCode runs, so the comparison does not depend on anything
    // the call may touch.
    ModelParams reference = modelParams[0];
    SetModelText(modelParams[2].geneticCode, "Martian");
    SetCode(2);
    EXPECT_EQ(std::memcmp(modelParams[2].codon, reference.codon, sizeof reference.codon), 0);
    EXPECT_EQ(std::memcmp(modelParams[2].codonNucs, reference.codonNucs, sizeof reference.codonNucs), 0);
    EXPECT_EQ(std::memcmp(modelParams[2].codonAAs, reference.codonAAs, sizeof reference.codonAAs), 0);
}

TEST(SetCode, IndexOutsideTheRecordsIsIgnored) {
    SetModelDefaults();
    // The two calls take the indices just below and just above the valid range, 0 to MAX_NUM_DIVS
    // - 1. The check that follows samples the first record for damage.
    SetCode(-1);
    SetCode(MAX_NUM_DIVS);
    EXPECT_EQ(modelParams[0].codon[Index("TGA")], STOP_CODON);
}

}  // namespace
}  // namespace qv
