// The parameter list of a run, built from the table of active parameters.
#include "run/run_params.h"

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/model_info.h"
#include "run/run_param_layout.h"
#include "run/std_chars.h"

#include <cstdlib>
#include <new>
#include <string>

namespace qv {

namespace {

// The field of a division's run record that points at its parameter of a
// kind; null for the kinds without one.
Param** ParamSlot(ModelSettings& m, int kind) {
    // Handing out the field's address lets FillParam link every kind with one assignment. A new
    // kind needs a case here, or its divisions will not point at it.
    switch (kind) {
        case PARAM_TRATIO: return &m.tRatio;
        case PARAM_REVMAT: return &m.revMat;
        case PARAM_OMEGA: return &m.omega;
        case PARAM_STATEFREQ: return &m.stateFreq;
        case PARAM_SHAPE: return &m.shape;
        case PARAM_PINVAR: return &m.pInvar;
        case PARAM_CORRELATION: return &m.correlation;
        case PARAM_SWITCHRATES: return &m.switchRates;
        case PARAM_RATEMULT: return &m.rateMult;
        case PARAM_TOPOLOGY: return &m.topology;
        case PARAM_BRLENS: return &m.brlens;
        case PARAM_SPECIATION: return &m.speciationRates;
        case PARAM_EXTINCTION: return &m.extinctionRates;
        case PARAM_THETA: return &m.theta;
        case PARAM_AAMODEL: return &m.aaModel;
        case PARAM_GROWTH: return &m.growthRate;
        default: return nullptr;
    }
}

// Calibrations in use for the reference division: its active constraints
// with a calibration, and the calibrated taxa that are not deleted.
int CountCalibrations(const ModelParams& ref) {
    int count = 0;
    for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++)
        if (ref.activeConstraints[k] == 1 && constraintCalibration[k].prior != CAL_UNCONSTRAINED) count++;
    for (int i = 0; i < numTaxa; i++)
        if (taxaInfo[i].isDeleted == 0 && taxaInfo[i].calibration.prior != CAL_UNCONSTRAINED) count++;
    return count;
}

// One division without parsimony is enough for false.
bool AllParsimony(const Param& p) {
    for (int i = 0; i < p.nRelParts; i++)
        if (!Is(modelParams[p.relParts[i]].parsModel, "Yes")) return false;
    return true;
}

// The parsimony and clock tests look at all divisions of the topology, but the topology prior and
// the calibrations come from the reference division alone.
void SetTopologyId(Param& p, const ModelParams& ref) {
    const bool uniform = Is(ref.topologyPr, "Uniform");
    if (AllParsimony(p)) {
        p.paramId = uniform ? TOPOLOGY_PARSIMONY_UNIFORM : TOPOLOGY_PARSIMONY_CONSTRAINED;
        // With parsimony throughout, the topology also fills the brlens field. A branch length
        // parameter that FillParam reaches later would replace it.
        for (int i = 0; i < p.nRelParts; i++) modelSettings[p.relParts[i]].brlens = &p;
        return;
    }
    bool clock = false;
    // A single clock division makes the whole topology a clock topology.
    for (int i = 0; i < p.nRelParts; i++)
        if (Is(modelParams[p.relParts[i]].brlensPr, "Clock")) clock = true;
    if (!clock)
        p.paramId = uniform ? TOPOLOGY_PROVISIONAL_NONCLOCK_UNIFORM : TOPOLOGY_PROVISIONAL_NONCLOCK_CONSTRAINED;
    else if (CountCalibrations(ref) > 0)
        p.paramId = uniform ? TOPOLOGY_PROVISIONAL_CALIBRATED_UNIFORM : TOPOLOGY_PROVISIONAL_CALIBRATED_CONSTRAINED;
    else
        p.paramId = uniform ? TOPOLOGY_PROVISIONAL_CLOCK_UNIFORM : TOPOLOGY_PROVISIONAL_CLOCK_CONSTRAINED;
}

int BrlensId(const ModelParams& ref) {
    // Parsimony is tested first, so the branch length prior of such a division is ignored.
    if (Is(ref.parsModel, "Yes")) return BRLENS_PARSIMONY;
    if (Is(ref.brlensPr, "Clock")) {
        const bool calibrated = CountCalibrations(ref) > 0;
        if (Is(ref.clockPr, "Uniform")) return calibrated ? BRLENS_CALIBRATED_UNIFORM : BRLENS_CLOCK_UNIFORM;
        if (Is(ref.clockPr, "Coalescence"))
            return calibrated ? BRLENS_CALIBRATED_COALESCENCE : BRLENS_CLOCK_COALESCENCE;
        if (Is(ref.clockPr, "Birthdeath")) return calibrated ? BRLENS_CALIBRATED_BIRTHDEATH : BRLENS_CLOCK_BIRTHDEATH;
        // An unknown clock prior gives 0, as does an unknown form of the unconstrained prior
        // below.
        return 0;
    }
    if (Is(ref.brlensPr, "Unconstrained")) {
        if (Is(ref.unconstrainedPr, "Uniform")) return BRLENS_UNIFORM;
        if (Is(ref.unconstrainedPr, "Exponential")) return BRLENS_EXPONENTIAL;
    }
    return 0;
}

// Applies f(division record, compressed character) to every compressed
// character of every division of the parameter.
template <typename F>
void ForEachStdChar(const Param& p, F f) {
    for (int i = 0; i < p.nRelParts; i++) {
        ModelSettings& m = modelSettings[p.relParts[i]];
        // A division without state sizes has no standard characters to visit.
        if (m.stateSize == nullptr) continue;
        for (int k = 0; k < m.numChars; k++) f(m, k);
    }
}

// Entries 0 to 8 stand for blocks of 2 to 10 states (k - 2), and entries 9 to 12 for ordered
// characters of 3 to 6 states (k + 6).
bool AnyDivisionNeeds(const Param& p, int tiEntry) {
    for (int i = 0; i < p.nRelParts; i++)
        if (modelSettings[p.relParts[i]].isTiNeeded[tiEntry] != 0) return true;
    return false;
}

int StdFreqId(const Param& p, const ModelParams& ref) {
    bool multistate = false;
    // SetEigenSizes gives a standard division a length above 0 only for multistate characters with
    // unequal frequencies, so SetModelInfo must have run.
    for (int i = 0; i < p.nRelParts; i++)
        if (modelSettings[p.relParts[i]].cijkLength > 0) multistate = true;
    // Each multistate id directly follows its plain form, so adding 1 selects it.
    const int ms = multistate ? 1 : 0;
    if (Is(ref.symdirihyperPr, "Uniform")) return SYMPI_UNIFORM + ms;
    if (Is(ref.symdirihyperPr, "Exponential")) return SYMPI_EXPONENTIAL + ms;
    if (Is(ref.symdirihyperPr, "Fixed"))
        return AreNearlyEqual(ref.symdirihyperFix, -1.0) ? SYMPI_EQUAL : SYMPI_FIXED + ms;
    return 0;
}

// Sub-values of the state frequencies of standard data and the frequency
// offset (bsIndex) of every character.
void LayOutStdFreqs(Param& p, int refDivision) {
    if (p.paramId == SYMPI_EQUAL) {
        int total = 0;
        // Characters of equal type and size share one block of k frequencies. Each needed block
        // pushes the larger unordered characters, and all ordered ones, k places on. With
        // unordered blocks 2 and 4 and an ordered block 3, the offsets are 0, 2 and 6, and the
        // total is 9. The additions assume that bsIndex starts at 0.
        for (int k = 2; k <= 10; k++) {
            if (!AnyDivisionNeeds(p, k - 2)) continue;
            ForEachStdChar(p, [k](ModelSettings& m, int x) {
                if ((m.stdType[x] == UNORDERED && m.stateSize[x] > k) || m.stdType[x] == ORDERED) m.bsIndex[x] += k;
            });
            total += k;
        }
        // The ordered blocks follow all unordered ones, so only larger ordered characters still
        // move.
        for (int k = 3; k <= 6; k++) {
            if (!AnyDivisionNeeds(p, k + 6)) continue;
            ForEachStdChar(p, [k](ModelSettings& m, int x) {
                if (m.stdType[x] == ORDERED && m.stateSize[x] > k) m.bsIndex[x] += k;
            });
            total += k;
        }
        p.nSubValues = total;
        return;
    }
    // Two-state characters share the front block, one pair of frequencies per beta category.
    // Multistate characters then get a block each: with 5 categories and characters of 3 and 4
    // states, the offsets are 10 and 13, nSubValues is 17 and nSympi is 2.
    int count = AnyDivisionNeeds(p, 0) ? 2 * modelSettings[refDivision].numBetaCats : 0;
    ForEachStdChar(p, [&p, &count](ModelSettings& m, int x) {
        if (IsMultistateStdChar(m, x)) {
            m.bsIndex[x] = count;
            count += m.stateSize[x];
            p.nSympi++;
        }
    });
    // The dummies of a multistate character's constant patterns share its
    // frequencies.
    ForEachStdChar(p, [](ModelSettings& m, int x) {
        // This needs a second pass, because the target's offset must be final before it is copied.
        // A negative target means the character is no such dummy.
        const int target = StdDummyModelChar(m, x);
        if (target >= 0) m.bsIndex[x] = m.bsIndex[target];
    });
    p.nSubValues = count;
}

// Finds the kind and divisions of parameter number number (from 1) and
// stores the divisions at *next in relevantParts.
void FindParamDivisions(Param& p, int number, int** next) {
    // A number belongs to one kind, so the search stops at the first match. A number that no
    // division uses leaves nRelParts at 0, and SetChainParams then skips FillParam.
    for (int kind = 0; kind < NUM_LINKED; kind++) {
        bool found = false;
        for (int d = 0; d < numCurrentDivisions; d++)
            if (activeParams[kind][d] == number) found = true;
        if (!found) continue;
        p.paramType = kind;
        // Each parameter owns a slice of relevantParts in ascending division order, and the next
        // one starts where it ends.
        p.relParts = *next;
        for (int d = 0; d < numCurrentDivisions; d++)
            if (activeParams[kind][d] == number) p.relParts[p.nRelParts++] = d;
        *next += p.nRelParts;
        return;
    }
}

void FillParam(Param& p) {
    // The first division speaks for the others in the prior settings, so the parameter must have
    // at least one.
    const int ref = p.relParts[0];
    const ModelParams& mp = modelParams[ref];
    for (int i = 0; i < p.nRelParts; i++) {
        Param** slot = ParamSlot(modelSettings[p.relParts[i]], p.paramType);
        if (slot != nullptr) *slot = &p;
    }
    // The Brownian-motion kinds stop here, with no id, names or values.
    if (p.paramType == PARAM_BROWNCORR || p.paramType == PARAM_BROWNSIGMA) return;

    std::string suffix;
    FillRelPartsString(&p, suffix);
    const bool stdFreqs = p.paramType == PARAM_STATEFREQ && mp.dataType == STANDARD;
    if (p.paramType == PARAM_TOPOLOGY)
        SetTopologyId(p, mp);
    else if (p.paramType == PARAM_BRLENS)
        p.paramId = BrlensId(mp);
    else if (stdFreqs)
        p.paramId = StdFreqId(p, mp);
    else
        p.paramId = SimpleParamId(p, mp);
    // The id must be set by now, since the layout reads it; LayOutStdFreqs needs it as well.
    FillParamLayout(p, mp, suffix);
    if (stdFreqs) LayOutStdFreqs(p, ref);
    if (p.paramType == PARAM_CORRELATION) chainHasAdgamma = 1;
}

}  // namespace

int SetChainParams() {
    // Stays 0 on every error return; the real count is stored only once both arrays exist.
    numParams = 0;
    numTrees = 0;
    chainHasAdgamma = 0;
    // Must precede SetModelInfo, which only raises these flags.
    inferAncStates = inferSiteRates = inferPosSel = 0;
    if (SetModelInfo() == ERROR) return ERROR;

    // Parameters are numbered from 1, so the largest number is also their count. positive counts
    // the pairs of kind and division, which is the room their division lists need.
    int largest = 0, positive = 0, withoutRateMult = 0;
    for (int kind = 0; kind < NUM_LINKED; kind++)
        for (int d = 0; d < numCurrentDivisions; d++) {
            if (activeParams[kind][d] > largest) largest = activeParams[kind][d];
            if (activeParams[kind][d] > 0) positive++;
        }
    for (int d = 0; d < numCurrentDivisions; d++)
        if (activeParams[PARAM_RATEMULT][d] <= 0) withoutRateMult++;
    // With 7 numbered parameters and 2 divisions lacking a multiplier, the total is 8 and the
    // shared multiplier sits at index 7.
    const int total = largest + (withoutRateMult > 0 ? 1 : 0);

    // The arrays of an earlier run must be released first; they are not replaced here.
    if (memAllocs[ALLOC_PARAMS] == 1) {
        QuorvelPrint("%s   params or relevantParts not free in SetChainParams\n", spacer);
        return ERROR;
    }
    // The empty parentheses zero the plain fields. FindParamDivisions counts nRelParts up from 0,
    // and the layout leaves nSubValues untouched for some kinds.
    params = new (std::nothrow) Param[total > 0 ? total : 1]();
    relevantParts = static_cast<int*>(SafeMalloc(static_cast<std::size_t>(positive + withoutRateMult) * sizeof(int)));
    if (params == nullptr || relevantParts == nullptr) {
        QuorvelPrint("%s   Problem allocating params and relevantParts\n", spacer);
        // Either allocation may have succeeded, so both are released; each release accepts null.
        delete[] params;
        std::free(relevantParts);
        params = nullptr;
        relevantParts = nullptr;
        return ERROR;
    }
    memAllocs[ALLOC_PARAMS] = 1;
    numParams = total;

    int* next = relevantParts;
    for (int i = 0; i < largest; i++) {
        Param& p = params[i];
        p.index = i;
        // Index i holds parameter number i + 1.
        FindParamDivisions(p, i + 1, &next);
        if (p.nRelParts > 0) FillParam(p);
    }

    // One fixed rate multiplier serves every division without its own.
    if (withoutRateMult > 0) {
        Param& p = params[total - 1];
        p.index = total - 1;
        p.paramType = PARAM_RATEMULT;
        p.paramId = RATEMULT_FIXED;
        p.nValues = 1;
        p.relParts = next;
        for (int d = 0; d < numCurrentDivisions; d++)
            if (modelSettings[d].rateMult == nullptr) {
                // SetModelInfo cleared the pointers and FillParam set those with an own
                // multiplier, so the null ones are the divisions counted above and fit in the room
                // left.
                p.relParts[p.nRelParts++] = d;
                modelSettings[d].rateMult = &p;
            }
    }
    return NO_ERROR;
}

// Each chain has two rows, and slot (0 or 1) picks one: chain 3, slot 1 is row 7. The stride is a
// whole row, shared by all parameters.
QvlFlt* GetParamVals(const Param* param, int chain, int slot) {
    return param->values + static_cast<std::size_t>(2 * chain + slot) * paramValsRowSize;
}

// Uses the same stride as GetParamVals, so values and sub-values must lie in rows of one length.
QvlFlt* GetParamSubVals(const Param* param, int chain, int slot) {
    return param->subValues + static_cast<std::size_t>(2 * chain + slot) * paramValsRowSize;
}

// Must list the blocks in the order LayOutStdFreqs adds them, or the bsIndex offsets would point
// into the wrong block. Blocks {2, 4, 3} start at 0, 2 and 6. A size can occur twice, once
// unordered and once ordered.
std::vector<int> EqualFreqBlocks(const Param* param) {
    std::vector<int> blocks;
    for (int k = 2; k <= 10; k++)
        if (AnyDivisionNeeds(*param, k - 2)) blocks.push_back(k);
    for (int k = 3; k <= 6; k++)
        if (AnyDivisionNeeds(*param, k + 6)) blocks.push_back(k);
    return blocks;
}

}  // namespace qv
