// Shared scalar types, status codes and constants of qv.
#pragma once

#include <cstdint>

namespace qv {

using QvlFlt = double;           // the real-number type of the system
using CLFlt = float;             // conditional likelihoods, transition probabilities, scalers
using SafeLong = std::uint32_t;  // one word of a bit set

inline constexpr const char* VERSION_NUMBER = "3.1.2";

// Status codes returned by handlers, set-up functions and the parser.
inline constexpr int NO_ERROR = 0;
inline constexpr int ERROR = 1;
inline constexpr int QUIT_REQUESTED = 2;
inline constexpr int RUN_ABORTED = 3;

// Data types (whole matrix, per character, per division).
inline constexpr int DNA = 1;
inline constexpr int RNA = 2;
inline constexpr int PROTEIN = 3;
inline constexpr int RESTRICTION = 4;
inline constexpr int STANDARD = 5;
inline constexpr int MIXED = 6;
inline constexpr int CONTINUOUS = 7;

// Special cell values of the data matrix (not bit sets).
inline constexpr int MISSING = 10000000;
inline constexpr int GAP = 10000001;

// Character types.
inline constexpr int UNORDERED = 0;
inline constexpr int ORDERED = 1;
inline constexpr int DOLLO = 2;
inline constexpr int IRREVERSIBLE = 3;

// Calibration prior kinds.
inline constexpr int CAL_UNCONSTRAINED = 0;
inline constexpr int CAL_FIXED = 1;
inline constexpr int CAL_OFFSET_EXPONENTIAL = 2;
inline constexpr int CAL_UNIFORM = 3;

// User levels of the move types.
inline constexpr int STANDARD_USER = 1;
inline constexpr int DEVELOPER = 3;

// Capacities of the data and model records.
inline constexpr int MAX_NUM_DIVS = 150;        // divisions of one partition
inline constexpr int MAX_NUM_PARTITIONS = 30;   // partitions that can be defined
inline constexpr int MAX_NUM_CHARSETS = 150;    // character sets
inline constexpr int MAX_NUM_TAXASETS = 30;     // taxon sets
inline constexpr int MAX_NUM_CONSTRAINTS = 30;  // topology constraints
inline constexpr int NUM_ALLOCS = 83;           // slots of memAllocs
inline constexpr int NUM_LINKED = 18;           // parameter kinds (rows of the link tables)
inline constexpr int MAX_CHAINS = 256;          // runs x chains of one analysis

// Parameter kinds: rows of linkTable / activeParams and the paramType of a Param.
inline constexpr int PARAM_TRATIO = 0;
inline constexpr int PARAM_REVMAT = 1;
inline constexpr int PARAM_OMEGA = 2;
inline constexpr int PARAM_STATEFREQ = 3;
inline constexpr int PARAM_SHAPE = 4;
inline constexpr int PARAM_PINVAR = 5;
inline constexpr int PARAM_CORRELATION = 6;
inline constexpr int PARAM_SWITCHRATES = 7;
inline constexpr int PARAM_RATEMULT = 8;
inline constexpr int PARAM_TOPOLOGY = 9;
inline constexpr int PARAM_BRLENS = 10;
inline constexpr int PARAM_SPECIATION = 11;
inline constexpr int PARAM_EXTINCTION = 12;
inline constexpr int PARAM_THETA = 13;
inline constexpr int PARAM_AAMODEL = 14;
inline constexpr int PARAM_BROWNCORR = 15;
inline constexpr int PARAM_BROWNSIGMA = 16;
inline constexpr int PARAM_GROWTH = 17;

}  // namespace qv
