// Per-taxon and per-character records of the data matrix, and the age
// calibration record shared by taxa, constraints and tree nodes.
#pragma once

#include "include/qv_types.h"

#include <cstdint>

namespace qv {

struct Calibration {
    char text[32];  // "Unconstrained", or e.g. "Uniform(1.00,2.00)"
    int prior;      // CAL_UNCONSTRAINED, CAL_FIXED, CAL_OFFSET_EXPONENTIAL, CAL_UNIFORM
    QvlFlt max;
    QvlFlt min;
    QvlFlt offset;
    QvlFlt lambda;
    QvlFlt age;
};

// Sets a calibration to "Unconstrained" with every real unset (-1.0).
void ResetCalibration(Calibration* cal);

// One character. The small fields take a byte each, and the set memberships
// and partition divisions live in columns of their own (CharSet and
// PartitionId, interpreter/char_columns.h), so a long alignment costs a few
// bytes per character.
struct CharInfo {
    std::int8_t isExcluded;
    std::int8_t numStates;
    std::int8_t charType;
    std::int8_t isMissAmbig;
    std::int8_t ctype;
    std::int8_t breakAfter;
    int charId;
    int pairsId;
};

struct TaxonInfo {
    int isDeleted;
    Calibration calibration;
    int numCharsRead;
    int taxaSet[MAX_NUM_TAXASETS];
    int constraints[MAX_NUM_CONSTRAINTS];
};

}  // namespace qv
