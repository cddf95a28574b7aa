// Per-taxon and per-character records of the data matrix, and the age
// calibration record shared by taxa, constraints and tree nodes.
#pragma once

#include "include/qv_types.h"

namespace qv {

struct Calibration {
    char text[32];   // "Unconstrained", or e.g. "Uniform(1.00,2.00)"
    int prior;       // CAL_UNCONSTRAINED, CAL_FIXED, CAL_OFFSET_EXPONENTIAL, CAL_UNIFORM
    QvlFlt max;
    QvlFlt min;
    QvlFlt offset;
    QvlFlt lambda;
    QvlFlt age;
};

// Sets a calibration to "Unconstrained" with every real unset (-1.0).
void ResetCalibration(Calibration* cal);

struct CharInfo {
    int isExcluded;
    int numStates;
    int charType;
    int isMissAmbig;
    int ctype;
    int charId;
    int pairsId;
    int breakAfter;
    int charSet[MAX_NUM_CHARSETS];
    int partitionId[MAX_NUM_PARTITIONS];
};

struct TaxonInfo {
    int isDeleted;
    Calibration calibration;
    int numCharsRead;
    int taxaSet[MAX_NUM_TAXASETS];
    int constraints[MAX_NUM_CONSTRAINTS];
};

}  // namespace qv
