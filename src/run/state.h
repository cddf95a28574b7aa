// Run state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetRunState() puts them all back.
#pragma once

#include "include/model_settings.h"
#include "include/param.h"
#include "include/qv_types.h"
#include "include/records.h"

#include <string>
#include <vector>

namespace qv {

// chain_state
// Per local chain: current log likelihood and (unheated) log prior.
extern QvlFlt* curLnL;   // ALLOC_CURLNL
extern QvlFlt* curLnPr;  // ALLOC_CURLNPR
// Per run: the best log likelihood its cold chain has held (freed with curLnL).
extern QvlFlt* maxLnL0;
// Per local chain: run x nChains + the heat index it holds (0 = cold).
extern int* chainId;  // ALLOC_CHAINID
// Per run an nChains x nChains matrix over chain positions: [j][i] (i < j)
// counts the attempted swaps, [i][j] the successful ones.
extern int*** swapInfo;  // ALLOC_SWAPINFO

// compress
extern int numLocalChar;        // characters that are not excluded
extern int* compMatrix;         // numLocalTaxa rows of compMatrixRowSize state codes
extern int compMatrixRowSize;   // columns per row of compMatrix
extern int numCompressedChars;  // compressed characters over all divisions
// Weight of each compressed character (0 for dummy patterns); once the run is
// built, one row of numCompressedChars weights per heat index.
extern CLFlt* numSitesOfPat;
extern int* origChar;  // per column: its character (from 0), -1 for a dummy
// Per character of the data matrix: the compressed character and the column
// that hold it; 0 for an excluded character, -1 for a character dropped for
// contradicting the coding bias of its division.
extern int* compCharPos;
extern int* compColPos;

// initial_values
// The frequency offset, number of states and type of every multistate
// character of the standard frequency parameters: 3 x S entries (S offsets,
// then S state counts, then S types), S = the sum of nSympi.
extern int* sympiIndex;

// model_info
extern ModelSettings modelSettings[MAX_NUM_DIVS];

// run_output
// Ten decimal digits drawn at the start of every mcmc; empty before the
// first run.
extern std::string stamp;

// run_params
extern Param* params;  // numParams records
extern int numParams;
extern int* relevantParts;      // the relParts slices of all parameters, in order
extern int numTrees;            // tree parameters of the run
extern int numCalibratedTrees;  // calibrated ones among them
extern int chainHasAdgamma;     // 1 when some division has a correlation parameter
// 2 x numLocalChains rows of paramValsRowSize values: row 2 x chain + slot.
extern QvlFlt* paramValues;
extern int paramValsRowSize;

// run_state
// Number of taxa that are not deleted; local taxon i (from 0) is the i-th of
// them in matrix order.
extern int numLocalTaxa;
// Names of the local taxa as a name list: local taxon i is name i + 1.
extern char* localTaxonNames;
// Local taxon i points at the calibration record of its taxon.
extern Calibration** localTaxonCalibration;
// Index of the outgroup among the local taxa (0 when it is deleted).
extern int localOutGroup;
// Runs x chains of the run.
extern int numLocalChains;
// Current state slot (0 or 1) of each chain; the other slot is its spare copy.
extern int state[MAX_CHAINS];

// std_chars
// One entry per compressed character of the standard divisions, in division
// order (dummy patterns included), in one block that starts with stdType.
extern int* stdType;    // UNORDERED, ORDERED, DOLLO or IRREVERSIBLE
extern int* stateSize;  // number of states, at least 2
extern int* tiIndex;    // offset of its transition matrices in the division's block
extern int* bsIndex;    // offset of its frequencies among the sub-values

// Every global above back at its initial value.
void ResetRunState();

}  // namespace qv
