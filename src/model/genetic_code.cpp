// Genetic codes: the standard code and the changes of the other codes, and
// the codon tables of a division built from them.
#include "model/genetic_code.h"

#include "model/model.h"

#include <cstring>
#include <vector>

namespace qv {

namespace {

constexpr char kNucleotideLetters[] = "ACGT";
constexpr char kAminoAcidLetters[] = "ARNDCQEGHILKMFPSTWYV";
constexpr char kStopLetter = '*';

// The standard code in codon-index order (AAA, AAC, AAG, AAT, ACA, ...),
// one-letter amino acids, '*' for a stop codon.
constexpr char kStandardCode[] =
    "KNKNTTTTRSRSIIMI"   // A..
    "QHQHPPPPRRRRLLLL"   // C..
    "EDEDAAAAGGGGVVVV"   // G..
    "*Y*YSSSS*CWCLFLF";  // T..
static_assert(sizeof(kStandardCode) == NUM_CODONS + 1, "one letter per codon");

struct CodonChange {
    const char* triplet;  // e.g. "TGA"
    char aminoAcid;       // one-letter code, '*' for stop
};

struct GeneticCodeDef {
    const char* name;
    std::vector<CodonChange> changes;  // differences from the standard code
};

const std::vector<GeneticCodeDef>& GeneticCodes() {
    static const std::vector<GeneticCodeDef> codes = {
        {"Universal", {}},
        {"Vertmt", {{"AGA", '*'}, {"AGG", '*'}, {"ATA", 'M'}, {"TGA", 'W'}}},
        {"Mycoplasma", {{"TGA", 'W'}}},
        {"Yeast", {{"ATA", 'M'}, {"CTA", 'T'}, {"CTC", 'T'}, {"CTG", 'T'}, {"CTT", 'T'}, {"TGA", 'W'}}},
        {"Ciliates", {{"TAA", 'Q'}, {"TAG", 'Q'}}},
        {"Metmt", {{"AGA", 'S'}, {"AGG", 'S'}, {"ATA", 'M'}, {"TGA", 'W'}}},
    };
    return codes;
}

int NucleotideNumber(char letter) {
    return static_cast<int>(std::strchr(kNucleotideLetters, letter) - kNucleotideLetters);
}

int CodonIndex(const char* triplet) {
    return 16 * NucleotideNumber(triplet[0]) + 4 * NucleotideNumber(triplet[1]) + NucleotideNumber(triplet[2]);
}

int AminoAcidNumber(char letter) {
    if (letter == kStopLetter) {
        return STOP_CODON;
    }
    return static_cast<int>(std::strchr(kAminoAcidLetters, letter) - kAminoAcidLetters) + 1;
}

const GeneticCodeDef* FindGeneticCode(const char* code) {
    if (code == nullptr) {
        return nullptr;
    }
    for (const GeneticCodeDef& def : GeneticCodes()) {
        if (std::strcmp(def.name, code) == 0) {
            return &def;
        }
    }
    return nullptr;
}

}  // namespace

int FillGeneticCode(const char* code, int codon[NUM_CODONS]) {
    for (int i = 0; i < NUM_CODONS; i++) {
        codon[i] = AminoAcidNumber(kStandardCode[i]);
    }
    const GeneticCodeDef* def = FindGeneticCode(code);
    if (def == nullptr) {
        return 0;
    }
    for (const CodonChange& change : def->changes) {
        codon[CodonIndex(change.triplet)] = AminoAcidNumber(change.aminoAcid);
    }
    return 1;
}

int NumSenseCodons(const char* code) {
    int codon[NUM_CODONS];
    if (FillGeneticCode(code, codon) == 0) {
        return -1;
    }
    int n = 0;
    for (int i = 0; i < NUM_CODONS; i++) {
        if (codon[i] != STOP_CODON) {
            n++;
        }
    }
    return n;
}

void SetCode(int division) {
    if (division < 0 || division >= MAX_NUM_DIVS) {
        return;
    }
    ModelParams& mp = modelParams[division];
    FillGeneticCode(mp.geneticCode, mp.codon);

    // List the sense codons in codon-index order; rows behind the last one
    // are left as they are.
    int n = 0;
    for (int i = 0; i < NUM_CODONS; i++) {
        if (mp.codon[i] == STOP_CODON) {
            continue;
        }
        mp.codonNucs[n][0] = i / 16;
        mp.codonNucs[n][1] = (i / 4) % 4;
        mp.codonNucs[n][2] = i % 4;
        mp.codonAAs[n] = mp.codon[i];
        n++;
    }
}

}  // namespace qv
