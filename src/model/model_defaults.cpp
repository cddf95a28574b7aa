// Defaults of the model record and the state count of a division.
#include "model/genetic_code.h"
#include "model/model.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace qv {

namespace {

// Fills the model records with their defaults and derives a division's state count from its
// settings. SetModelDefaults clears one shared modelParams record at a time, puts back its
// nStates, and passes it through the group functions for likelihood settings, substitution priors,
// tree priors and report settings. SetCode comes between the first two groups, because the name of
// the genetic code must be in the record by then. NumStates stands apart: it reads a record and
// returns the count, leaving it to the caller to store it.
template <typename T, std::size_t N>
void FillAll(T (&values)[N], T value) {
    // T is deduced from the array and from the value, so the two types must agree exactly:
    // activeConstraints takes the int 0, the rate arrays take 1.0, and a mixture does not compile.
    std::fill(std::begin(values), std::end(values), value);
}

void SetPair(QvlFlt (&values)[2], QvlFlt first, QvlFlt second) {
    values[0] = first;
    values[1] = second;
}

// Identity fields and the lset settings (nStates is not touched).
void SetLikelihoodDefaults(ModelParams& mp) {
    // No data type has this value, so NumStates returns -1 for a fresh record until a type is set.
    mp.dataType = -1;
    SetModelText(mp.nucModel, "4by4");
    SetModelText(mp.nst, "1");
    SetModelText(mp.parsModel, "No");
    SetModelText(mp.geneticCode, "Universal");
    SetModelText(mp.coding, "All");
    SetModelText(mp.ploidy, "Diploid");
    SetModelText(mp.omegaVar, "Equal");
    SetModelText(mp.ratesModel, "Equal");
    mp.numGammaCats = 4;
    mp.numBetaCats = 5;
    mp.numM10GammaCats = 4;
    mp.numM10BetaCats = 4;
    SetModelText(mp.covarionModel, "No");
    SetModelText(mp.augmentData, "No");
}

// Priors of the substitution model, state frequencies and rate variation.
void SetSubstitutionPriorDefaults(ModelParams& mp) {
    // A prior keeps the numbers of its different forms side by side, and the keyword selects which
    // are in force. With Beta here, tratioFix is dormant and takes effect once the keyword becomes
    // Fixed.
    SetModelText(mp.tratioPr, "Beta");
    mp.tratioFix = 1.0;
    SetPair(mp.tratioBeta, 1.0, 1.0);

    SetModelText(mp.revmatPr, "Dirichlet");
    FillAll(mp.revmatFix, 1.0);
    FillAll(mp.revmatDir, 1.0);

    SetModelText(mp.aaModelPr, "Fixed");
    SetModelText(mp.aaModel, "Poisson");
    // Ten equal entries make PrintAaModelPrior report equal prior probability; what counts there
    // is that they agree, not that they are zero.
    FillAll(mp.aaModelPrProbs, 0.0);

    SetModelText(mp.aaRevmatPr, "Dirichlet");
    FillAll(mp.aaRevmatFix, 1.0);
    FillAll(mp.aaRevmatDir, 1.0);

    SetModelText(mp.omegaPr, "Dirichlet");
    mp.omegaFix = 1.0;
    SetPair(mp.omegaDir, 1.0, 1.0);

    SetModelText(mp.ny98omega1Pr, "Beta");
    mp.ny98omega1Fix = 0.1;
    SetPair(mp.ny98omega1Beta, 1.0, 1.0);

    SetModelText(mp.ny98omega3Pr, "Exponential");
    mp.ny98omega3Fix = 2.0;
    SetPair(mp.ny98omega3Uni, 1.0, 50.0);
    mp.ny98omega3Exp = 1.0;

    SetModelText(mp.m3omegaPr, "Exponential");
    mp.m3omegaFix[0] = 0.1;
    mp.m3omegaFix[1] = 1.0;
    mp.m3omegaFix[2] = 2.0;

    SetModelText(mp.m10betaPr, "Uniform");
    SetModelText(mp.m10gammaPr, "Uniform");
    mp.m10betaExp = 1.0;
    SetPair(mp.m10betaUni, 0.0, 20.0);
    SetPair(mp.m10betaFix, 1.0, 1.0);
    mp.m10gammaExp = 1.0;
    SetPair(mp.m10gammaUni, 0.0, 20.0);
    SetPair(mp.m10gammaFix, 1.0, 1.0);

    SetModelText(mp.codonCatFreqsPr, "Dirichlet");
    FillAll(mp.codonCatFreqsFix, 1.0 / 3.0);
    FillAll(mp.codonCatFreqsDir, 1.0);

    SetModelText(mp.stateFreqPr, "Dirichlet");
    // These zeros are not usable frequencies. For fixed frequencies the summary goes by
    // stateFreqsFixType, whose default below is Equal.
    FillAll(mp.stateFreqsFix, 0.0);
    FillAll(mp.stateFreqsDir, 1.0);
    SetModelText(mp.stateFreqsFixType, "Equal");
    mp.numDirParams = 0;

    // The lower bound is the single-precision 1.0e-4 widened to double.
    SetModelText(mp.shapePr, "Uniform");
    mp.shapeFix = 0.5;
    SetPair(mp.shapeUni, static_cast<QvlFlt>(1.0e-4f), 200.0);
    mp.shapeExp = 2.0;

    SetModelText(mp.pinvarPr, "Uniform");
    mp.pinvarFix = 0.1;
    SetPair(mp.pinvarUni, 0.0, 1.0);

    SetModelText(mp.ratecorrPr, "Uniform");
    mp.ratecorrFix = 0.0;
    SetPair(mp.ratecorrUni, -1.0, 1.0);

    SetModelText(mp.covswitchPr, "Uniform");
    SetPair(mp.covswitchFix, 1.0, 1.0);
    SetPair(mp.covswitchUni, 0.0, 100.0);
    mp.covswitchExp = 1.0;

    SetModelText(mp.symdirihyperPr, "Fixed");
    // -1 is a marker for infinity, not a real parameter value: the summary turns it into equal
    // state frequencies.
    mp.symdirihyperFix = -1.0;
    SetPair(mp.symdirihyperUni, 0.0, 20.0);
    mp.symdirihyperExp = 2.0;

    SetModelText(mp.ratePr, "Fixed");
    mp.rateDir = 1.0;

    SetModelText(mp.browncorrPr, "Fixed");
    // Fixed together with exactly 0 is what the summary calls independent Brownian motion, so both
    // defaults belong together.
    mp.browncorrFix = 0.0;
    SetPair(mp.browncorrUni, -1.0, 1.0);

    SetModelText(mp.brownscalePr, "Gammamean");
    mp.brownscaleFix = 10.0;
    SetPair(mp.brownscaleUni, 0.0, 100.0);
    SetPair(mp.brownscaleGamma, 1.0, 10.0);
    mp.brownscaleGammaMean = 10.0;
}

// Priors of the tree, branch lengths and clock.
void SetTreePriorDefaults(ModelParams& mp) {
    SetModelText(mp.topologyPr, "Uniform");
    FillAll(mp.activeConstraints, 0);
    mp.numActiveConstraints = 0;

    // The lower bound is the single-precision 1.0e-6 widened to double.
    SetModelText(mp.brlensPr, "Unconstrained");
    SetPair(mp.brlensUni, static_cast<QvlFlt>(1.0e-6f), 10.0);
    mp.brlensExp = 10.0;
    SetModelText(mp.unconstrainedPr, "Exponential");
    SetModelText(mp.clockPr, "Uniform");

    SetModelText(mp.speciationPr, "Uniform");
    mp.speciationFix = 1.0;
    SetPair(mp.speciationUni, 0.0, 10.0);
    mp.speciationExp = 1.0;

    SetModelText(mp.extinctionPr, "Uniform");
    mp.extinctionFix = 1.0;
    SetPair(mp.extinctionUni, 0.0, 10.0);
    mp.extinctionExp = 1.0;

    mp.sampleProb = 1.0;

    SetModelText(mp.treeHeightPr, "Exponential");
    SetPair(mp.treeHeightGamma, 1.0, 1.0);
    mp.treeHeightExp = 1.0;

    SetModelText(mp.thetaPr, "Uniform");
    mp.thetaFix = 1.0;
    SetPair(mp.thetaUni, 0.0, 10.0);
    mp.thetaExp = 1.0;

    SetModelText(mp.growthPr, "Fixed");
    mp.growthFix = 0.0;
    SetPair(mp.growthUni, 0.0, 100.0);
    mp.growthExp = 1.0;
    SetPair(mp.growthNorm, 0.0, 1.0);

    SetModelText(mp.calWaitPr, "Uniform");
    mp.calWaitFix = 1.0;
    SetPair(mp.calWaitUni, 0.0, 10000000.0);
    mp.calWaitExp = 0.1;
}

void SetReportDefaults(ModelParams& mp) {
    SetModelText(mp.tratioFormat, "Ratio");
    SetModelText(mp.revmatFormat, "Dirichlet");
    SetModelText(mp.ratemultFormat, "Scaled");
    SetModelText(mp.inferAncStates, "No");
    SetModelText(mp.inferSiteRates, "No");
    SetModelText(mp.inferPosSel, "No");
}

}  // namespace

// Runs over the whole array and not just the current divisions, so that divisions added by a later
// partition also start from defaults.
void SetModelDefaults() {
    for (int i = 0; i < MAX_NUM_DIVS; i++) {
        ModelParams& mp = modelParams[i];
        // Clear the record first so that nothing of an earlier model (text
        // behind a keyword, codon rows of a code with more sense codons)
        // survives; the state count is kept.
        const int nStates = mp.nStates;
        std::memset(&mp, 0, sizeof mp);
        mp.nStates = nStates;
        SetLikelihoodDefaults(mp);
        // Must follow both the clearing, which would wipe the codon tables, and
        // SetLikelihoodDefaults, which names the code.
        SetCode(i);
        SetSubstitutionPriorDefaults(mp);
        SetTreePriorDefaults(mp);
        SetReportDefaults(mp);
    }
}

// The index is checked before the record is touched. A DNA division gives 4 with 4by4 and 16 with
// Doublet; with Codon and the universal code it gives 61, the 64 triplets less three stops.
int NumStates(int division) {
    if (division < 0 || division >= MAX_NUM_DIVS) {
        return -1;
    }
    const ModelParams& mp = modelParams[division];
    switch (mp.dataType) {
        case DNA:
        case RNA:
            if (std::strcmp(mp.nucModel, "4by4") == 0) {
                return 4;
            }
            if (std::strcmp(mp.nucModel, "Doublet") == 0) {
                return 16;
            }
            // every other nucleotide model is a codon model
            return NumSenseCodons(mp.geneticCode);
        case PROTEIN: return 20;
        case RESTRICTION: return 2;
        // An upper limit rather than an exact count: the summary shows standard data as variable,
        // up to 10.
        case STANDARD: return 10;
        default: return -1;
    }
}

}  // namespace qv
