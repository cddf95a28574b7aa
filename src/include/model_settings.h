// The run record of one division: the numeric model codes, category and
// state counts, eigen-system sizes, the division's parameters, its ranges in
// the compressed data and in the likelihood storage, per-chain caches and the
// nine likelihood function slots. It is derived afresh for every run from the
// model record of the division (ModelParams) and never read by the model
// commands.
//
// Arrays of MAX_CHAIN_COPIES entries hold one entry per chain copy: index
// 2 x local chain + slot, where the slot (0 or 1) is the chain's state entry.
#pragma once

#include "include/qv_types.h"

namespace qv {

struct Param;
struct TreeNode;

// Codes of the nucleotide model.
inline constexpr int NUCMODEL_4BY4 = 0;
inline constexpr int NUCMODEL_DOUBLET = 1;
inline constexpr int NUCMODEL_CODON = 2;

// The nst code of the mixed (reversible-jump) substitution model.
inline constexpr int NST_MIXED = 203;

// The fixed amino-acid models (aaModelId); -1 when the model is drawn.
inline constexpr int AA_POISSON = 0;
inline constexpr int AA_JONES = 1;
inline constexpr int AA_DAYHOFF = 2;
inline constexpr int AA_MTREV = 3;
inline constexpr int AA_MTMAM = 4;
inline constexpr int AA_WAG = 5;
inline constexpr int AA_RTREV = 6;
inline constexpr int AA_CPREV = 7;
inline constexpr int AA_VT = 8;
inline constexpr int AA_BLOSUM = 9;
inline constexpr int AA_EQUALIN = 10;
inline constexpr int AA_GTR = 11;

inline constexpr int MAX_CHAIN_COPIES = 2 * MAX_CHAINS;  // two state slots per chain
inline constexpr int NUM_TI_SIZES = 20;                  // entries of isTiNeeded

// Signatures of the likelihood function slots.
using CondLikeFxn = int (*)(TreeNode* p, int division, int chain);
using LikeFxn = int (*)(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats);
using StateCodeFxn = char (*)(int state);

struct ModelSettings {
    int dataType;     // DNA ... CONTINUOUS
    int nucModelId;   // NUCMODEL_4BY4, NUCMODEL_DOUBLET or NUCMODEL_CODON
    int nst;          // 1, 2, 6 or NST_MIXED
    int aaModelId;    // the fixed amino-acid model, -1 when not fixed
    int parsModelId;  // 1 under the parsimony model

    // The division's parameter of each kind; null when the kind does not
    // apply. Under the parsimony model brlens points at the topology.
    Param* tRatio;
    Param* revMat;
    Param* omega;
    Param* stateFreq;
    Param* shape;
    Param* pInvar;
    Param* correlation;
    Param* switchRates;
    Param* rateMult;
    Param* speciationRates;
    Param* extinctionRates;
    Param* theta;
    Param* growthRate;
    Param* topology;
    Param* brlens;
    Param* aaModel;

    int numChars;              // compressed characters, dummy patterns included
    int numUncompressedChars;  // characters of the data matrix in the division
    int numDummyChars;         // dummy patterns at the start of the division
    int compMatrixStart;       // first column in compMatrix
    int compMatrixStop;        // one past the last column
    int compCharStart;         // first compressed character
    int compCharStop;          // one past the last compressed character
    int parsMatrixStart;       // columns in the parsimony state-set matrix
    int parsMatrixStop;
    int nParsIntsPerSite;  // 32-bit words per site in that matrix
    int nCharsPerSite;     // columns per compressed character: 1, 2 or 3
    int condLikeStart;     // range within a conditional-likelihood row
    int condLikeStop;
    int rateProbStart;       // start within a row of site-rate probabilities
    int sprParsMatrixStart;  // range in the parsimony matrix of the SPR moves
    int sprParsMatrixStop;
    int numGammaCats;                  // gamma rate categories
    int numBetaCats;                   // beta categories of two-state standard characters
    int numOmegaCats;                  // omega categories of codon models
    int numTiCats;                     // transition matrices per branch
    int numModelStates;                // states of the substitution model
    int numStates;                     // observable states; 0 for standard data
    int tiProbStart;                   // start within a transition-probability row
    int touched;                       // 1 while the current proposal affects the division
    int cijkLength;                    // reals of the eigen systems of one chain copy
    int nCijkParts;                    // number of eigen systems
    int cijkStart;                     // start within a chain's eigen-system storage
    int cijkIndex[MAX_CHAIN_COPIES];   // current eigen-system copy per chain copy
    int upDateCijk[MAX_CHAIN_COPIES];  // 1: recompute the eigen systems

    // Standard data: the division's slices of the per-compressed-character
    // arrays (index 0 is the division's first compressed character) and the
    // transition-matrix sizes in use (0-8 unordered with 2-10 states, 9-12
    // ordered with 3-6 states, 13-17 irreversible with 2-6 states).
    int* tiIndex;
    int* bsIndex;
    int* stateSize;
    int* stdType;
    int isTiNeeded[NUM_TI_SIZES];

    double parsLength[MAX_CHAIN_COPIES];  // parsimony length per chain copy
    int parsNodeLenStart;                 // start within a row of node parsimony lengths
    int* isPartAmbig;                     // per-taxon ambiguity flags of the division
    int hmmDone;                          // autocorrelated gamma already computed in this pass
    QvlFlt* invCondLikes;                 // invariable-site likelihoods
    double lnLike[MAX_CHAIN_COPIES];      // log likelihood per chain copy

    CondLikeFxn CondLikeDown;
    CondLikeFxn CondLikeRoot;
    CondLikeFxn CondLikeScaler;
    LikeFxn Likelihood;
    CondLikeFxn TiProbs;
    CondLikeFxn CondLikeUp;
    CondLikeFxn PrintAncStates;
    StateCodeFxn StateCode;
    CondLikeFxn PrintSiteRates;

    int inferAncStates;     // the division reports ancestral states
    int inferSiteRates;     // ... site rates
    int inferPosSel;        // ... positive selection
    int usesParsimonyMove;  // a parsimony-based proposal acts on the division
};

}  // namespace qv
