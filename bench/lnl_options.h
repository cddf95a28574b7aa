// The command line of qv-bench lnl: the model and its parameter values, and
// the commands that set the model up in the program.
#pragma once

#include "include/qv_types.h"

#include <string>
#include <vector>

namespace bench {

struct LnlOptions {
    std::string data, tree;
    // jc, f81, hky, gtr or codon for nucleotide data; gtr or an amino-acid model
    // (poisson, jones, dayhoff, mtrev, mtmam, wag, rtrev, cprev, vt, blosum,
    // equalin) for amino-acid data; binary for restriction data; mk for
    // standard data (equal frequencies, each character its own number of
    // states).
    std::string model = "hky";
    // The coding of restriction and standard data: all, variable,
    // noabsencesites, nopresencesites or informative.
    std::string coding = "all";
    qv::QvlFlt kappa = 2.0;
    std::vector<qv::QvlFlt> freqs;  // normalised; empty: the default of the model
    std::vector<qv::QvlFlt> rates;  // GTR exchangeabilities AC, AG, AT, CG, CT, GT, normalised
    qv::QvlFlt alpha = 0.5;
    int ncat = 1;
    qv::QvlFlt pinvar = 0.0;
    bool adgamma = false;  // autocorrelated gamma rates, correlation rho
    qv::QvlFlt rho = 0.0;
    // Codon models: the omega of M0, or the three class omegas of M3 and
    // Ny98 (omegaVar "m3" or "ny98") with their class frequencies; the
    // codon frequencies "equal" or "empirical".
    std::vector<qv::QvlFlt> omegas = {1.0};
    std::string omegaVar;
    std::vector<qv::QvlFlt> omegaFreqs = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
    std::string codonFreqs = "equal";
    int reps = 100;
    bool verbose = false;
};

// The usage text, its first line starting with lead ("Usage: ").
void PrintLnlUsage(const char* lead);

// Reads argv[1 ..] (argv[0] is "lnl"). Returns false with a message in
// *error, or with an empty message when the usage text is the answer.
bool ParseLnlOptions(int argc, char** argv, LnlOptions* o, std::string* error);

// Whether the model and the options fit data of the given type (DNA, RNA,
// PROTEIN, RESTRICTION, STANDARD); false with a message in *error.
bool CheckLnlModel(const LnlOptions& o, int dataType, std::string* error);

// The commands that set the model up for data of that type, each ending in
// ";".
std::vector<std::string> LnlModelCommands(const LnlOptions& o, int dataType);

// "HKY+I+G4", "WAG+G4", "GTR (amino acids)".
std::string LnlModelName(const LnlOptions& o, int dataType);

bool IsAminoAcidModel(const std::string& model);

}  // namespace bench
