// One parameter of a run: every quantity the chains sample apart from the
// trees themselves. The values of all parameters of one chain copy form one
// row of paramValues; a parameter takes the same place in every row (its
// values, then its sub-values), and values / subValues point into row 0.
#pragma once

#include "include/qv_types.h"

#include <string>

namespace qv {

struct Tree;

struct Param {
    int index;          // position in params
    int paramType;      // kind, PARAM_TRATIO ... PARAM_GROWTH
    int paramId;        // kind and prior form (include/param_ids.h)
    QvlFlt* values;     // the values in row 0 of paramValues
    QvlFlt* subValues;  // the derived values, right after the values
    int nValues;        // values per row
    int nSubValues;     // sub-values per row
    int* relParts;      // the divisions (from 0, increasing) it applies to
    int nRelParts;
    Param** subParams;  // for a topology, its branch-length parameters
    int nSubParams;
    Tree* tree;          // the parameter's first tree record
    int treeIndex;       // tree number in mcmcTree
    QvlFlt relProbMult;  // multiplier of the proposal probabilities of its moves
    int* sympiBsIndex;   // standard frequencies: per multistate character its
    int* sympinStates;   // frequency offset, number of states and type
    int* sympiCType;
    int nSympi;             // number of such characters
    int printParam;         // 1 when the parameter has columns in the ".p" file
    std::string paramName;  // the column names, separated by tabs
};

}  // namespace qv
