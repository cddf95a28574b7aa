// The model record of one division of the current partition: data type and
// state count, the codon tables of its genetic code, the likelihood-model
// settings of lset, the prior settings of prset and the report settings.
//
// Keyword settings hold the keyword text itself, spelled as in the value list
// of the command that set it ("4by4", "Dirichlet"), and are compared with
// strcmp wherever they are read. The record is plain data and is copied by
// value.
#pragma once

#include "include/qv_types.h"

#include <cstddef>
#include <cstring>

namespace qv {

inline constexpr int MODEL_TEXT_SIZE = 100;    // keyword settings: up to 99 characters
inline constexpr int REPORT_FORMAT_SIZE = 30;  // report formats
inline constexpr int REPORT_FLAG_SIZE = 5;     // report "Yes"/"No" flags

inline constexpr int NUM_CODONS = 64;        // nucleotide triplets
inline constexpr int STOP_CODON = 21;        // the amino-acid number of a stop codon
inline constexpr int NUM_AA_REVMAT = 190;    // exchange rates among 20 amino acids
inline constexpr int NUM_AA_MODELS = 10;     // fixed amino-acid models of the mixture
inline constexpr int MAX_STATE_FREQS = 200;  // room for the state frequencies

struct ModelParams {
    // Identity and codon tables.
    int dataType;                  // DNA ... CONTINUOUS, -1 when unset
    int nStates;                   // always NumStates of the division
    int codon[NUM_CODONS];         // amino acid 1-20 of each codon, 21 for stop
    int codonNucs[NUM_CODONS][3];  // nucleotides (0-3) of each sense codon
    int codonAAs[NUM_CODONS];      // amino acid (1-20) of each sense codon

    // Likelihood-model settings (lset).
    char nucModel[MODEL_TEXT_SIZE];
    char nst[MODEL_TEXT_SIZE];
    char parsModel[MODEL_TEXT_SIZE];
    char geneticCode[MODEL_TEXT_SIZE];
    char coding[MODEL_TEXT_SIZE];
    char ploidy[MODEL_TEXT_SIZE];
    char omegaVar[MODEL_TEXT_SIZE];
    char ratesModel[MODEL_TEXT_SIZE];
    int numGammaCats;
    int numBetaCats;
    int numM10GammaCats;
    int numM10BetaCats;
    char covarionModel[MODEL_TEXT_SIZE];
    char augmentData[MODEL_TEXT_SIZE];

    // Prior settings (prset). `...Pr` names the form; `Fix` holds the values
    // of the Fixed form, `Uni` the bounds of the Uniform form, `Exp` the
    // parameter of the Exponential form, `Beta`/`Dir` the parameters of the
    // Beta and Dirichlet forms, `Gamma` the two Gamma parameters, `GammaMean`
    // the Gammamean parameter and `Norm` the mean and variance of the Normal.
    char tratioPr[MODEL_TEXT_SIZE];
    QvlFlt tratioFix;
    QvlFlt tratioBeta[2];

    char revmatPr[MODEL_TEXT_SIZE];
    QvlFlt revmatFix[6];
    QvlFlt revmatDir[6];

    char aaModelPr[MODEL_TEXT_SIZE];
    char aaModel[MODEL_TEXT_SIZE];
    QvlFlt aaModelPrProbs[NUM_AA_MODELS];

    char aaRevmatPr[MODEL_TEXT_SIZE];
    QvlFlt aaRevmatFix[NUM_AA_REVMAT];
    QvlFlt aaRevmatDir[NUM_AA_REVMAT];

    char omegaPr[MODEL_TEXT_SIZE];
    QvlFlt omegaFix;
    QvlFlt omegaDir[2];

    char ny98omega1Pr[MODEL_TEXT_SIZE];
    QvlFlt ny98omega1Fix;
    QvlFlt ny98omega1Beta[2];

    char ny98omega3Pr[MODEL_TEXT_SIZE];
    QvlFlt ny98omega3Fix;
    QvlFlt ny98omega3Uni[2];
    QvlFlt ny98omega3Exp;

    char m3omegaPr[MODEL_TEXT_SIZE];
    QvlFlt m3omegaFix[3];

    char m10betaPr[MODEL_TEXT_SIZE];
    char m10gammaPr[MODEL_TEXT_SIZE];
    QvlFlt m10betaExp;
    QvlFlt m10betaUni[2];
    QvlFlt m10betaFix[2];
    QvlFlt m10gammaExp;
    QvlFlt m10gammaUni[2];
    QvlFlt m10gammaFix[2];

    char codonCatFreqsPr[MODEL_TEXT_SIZE];
    QvlFlt codonCatFreqsFix[3];
    QvlFlt codonCatFreqsDir[3];

    char stateFreqPr[MODEL_TEXT_SIZE];
    QvlFlt stateFreqsFix[MAX_STATE_FREQS];
    QvlFlt stateFreqsDir[MAX_STATE_FREQS];
    char stateFreqsFixType[MODEL_TEXT_SIZE];  // "Equal", "Empirical" or "User"
    int numDirParams;                         // Dirichlet values the user gave

    char shapePr[MODEL_TEXT_SIZE];
    QvlFlt shapeFix;
    QvlFlt shapeUni[2];
    QvlFlt shapeExp;

    char pinvarPr[MODEL_TEXT_SIZE];
    QvlFlt pinvarFix;
    QvlFlt pinvarUni[2];

    char ratecorrPr[MODEL_TEXT_SIZE];
    QvlFlt ratecorrFix;
    QvlFlt ratecorrUni[2];

    char covswitchPr[MODEL_TEXT_SIZE];
    QvlFlt covswitchFix[2];
    QvlFlt covswitchUni[2];
    QvlFlt covswitchExp;

    char symdirihyperPr[MODEL_TEXT_SIZE];
    QvlFlt symdirihyperFix;  // -1.0 stands for infinity
    QvlFlt symdirihyperUni[2];
    QvlFlt symdirihyperExp;

    char ratePr[MODEL_TEXT_SIZE];  // "Fixed" or "Dirichlet"
    QvlFlt rateDir;

    char browncorrPr[MODEL_TEXT_SIZE];
    QvlFlt browncorrFix;
    QvlFlt browncorrUni[2];

    char brownscalePr[MODEL_TEXT_SIZE];
    QvlFlt brownscaleFix;
    QvlFlt brownscaleUni[2];
    QvlFlt brownscaleGamma[2];
    QvlFlt brownscaleGammaMean;

    char topologyPr[MODEL_TEXT_SIZE];
    int activeConstraints[MAX_NUM_CONSTRAINTS];  // flag k: obey constraint k+1
    int numActiveConstraints;

    char brlensPr[MODEL_TEXT_SIZE];  // "Unconstrained" or "Clock"
    QvlFlt brlensUni[2];
    QvlFlt brlensExp;
    char unconstrainedPr[MODEL_TEXT_SIZE];  // "Exponential" or "Uniform"
    char clockPr[MODEL_TEXT_SIZE];          // "Uniform", "Coalescence" or "Birthdeath"

    char speciationPr[MODEL_TEXT_SIZE];
    QvlFlt speciationFix;
    QvlFlt speciationUni[2];
    QvlFlt speciationExp;

    char extinctionPr[MODEL_TEXT_SIZE];
    QvlFlt extinctionFix;
    QvlFlt extinctionUni[2];
    QvlFlt extinctionExp;

    QvlFlt sampleProb;

    char treeHeightPr[MODEL_TEXT_SIZE];
    QvlFlt treeHeightGamma[2];
    QvlFlt treeHeightExp;

    char thetaPr[MODEL_TEXT_SIZE];
    QvlFlt thetaFix;
    QvlFlt thetaUni[2];
    QvlFlt thetaExp;

    char growthPr[MODEL_TEXT_SIZE];
    QvlFlt growthFix;
    QvlFlt growthUni[2];
    QvlFlt growthExp;
    QvlFlt growthNorm[2];

    char calWaitPr[MODEL_TEXT_SIZE];
    QvlFlt calWaitFix;
    QvlFlt calWaitUni[2];
    QvlFlt calWaitExp;

    // Report settings (report).
    char tratioFormat[REPORT_FORMAT_SIZE];
    char revmatFormat[REPORT_FORMAT_SIZE];
    char ratemultFormat[REPORT_FORMAT_SIZE];
    char inferAncStates[REPORT_FLAG_SIZE];
    char inferSiteRates[REPORT_FLAG_SIZE];
    char inferPosSel[REPORT_FLAG_SIZE];
};

// Stores a keyword into a text field of the record. Text longer than the
// field is cut so that the field always holds a terminated string.
template <std::size_t N>
inline void SetModelText(char (&field)[N], const char* text) {
    static_assert(N > 0, "text field without room");
    std::size_t len = text ? std::strlen(text) : 0;
    if (len > N - 1) {
        len = N - 1;
    }
    if (len > 0) {
        std::memcpy(field, text, len);
    }
    field[len] = '\0';
}

}  // namespace qv
