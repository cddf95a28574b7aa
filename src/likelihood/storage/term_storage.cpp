// The storage of a run that all chains share: tip state indices, the
// partial-ambiguity flags, the tip conditional likelihoods, the
// invariable-site likelihoods and the hidden-Markov tables of the
// autocorrelated gamma model.
#include "include/mem_allocs.h"
#include "include/model_params.h"
#include "include/param.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/matrices.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/run_steps.h"
#include "likelihood/adgamma.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/storage/storage_helpers.h"

#include <cstring>
#include <vector>

namespace qv {

namespace {

// The words of the state set of taxon t and character k of division d.
const SafeLong* StateSetOf(int d, int t, int k) {
    // Valid only while the matrix has the layout of CreateParsMatrix. Once InitParsSets has
    // compacted it, the words of divisions that take no part in parsimony may be overwritten, so
    // the functions here that read tip sets must run earlier.
    const ModelSettings& m = modelSettings[d];
    return parsMatrix + static_cast<long>(t) * parsMatrixRowSize + m.parsMatrixStart + k * m.nParsIntsPerSite;
}

// Whether state s is in a set of `words` words (states beyond them are not).
bool HasState(const SafeLong* set, int words, int s) { return s / 32 < words && ((set[s / 32] >> (s % 32)) & 1) != 0; }

// Floats of one character of division d in a conditional-likelihood row.
long CharRowSize(const ModelSettings& m, int k) {
    // Two-state characters have a block for each beta category as well: 4 gamma and 5 beta
    // categories give 4 * 2 * 5 = 40 floats, while a three-state character takes 4 * 3 = 12.
    // InitTermCondLikes sizes the rows with this, and FillTipRows has to write the same number.
    if (m.dataType == STANDARD) {
        const int size = m.stateSize[k];
        return static_cast<long>(m.numGammaCats) * size * (size == 2 ? m.numBetaCats : 1);
    }
    return static_cast<long>(m.numGammaCats) * m.numOmegaCats * m.numModelStates;
}

// ---- Hidden-Markov tables ----

// Model number of each division (0: none), and the largest category count.
int NumberHmmModels(int* modelOf, int* maxCats) {
    // The marks of an earlier run are cleared first, since the loop below skips divisions that are
    // already marked.
    for (int d = 0; d < numCurrentDivisions; d++) {
        modelSettings[d].hmmDone = 0;
        modelOf[d] = 0;
    }
    int h = 1;
    *maxCats = 0;
    // A model is the set of divisions that share both correlation and shape. If divisions 0, 1 and
    // 2 share a correlation but only 0 and 2 share a shape, they get the numbers 1, 2 and 1, and
    // the function returns 2.
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        if (m.correlation == nullptr || m.hmmDone == 1) continue;
        m.hmmDone = 1;
        const Param* corr = m.correlation;
        for (int i = 0; i < corr->nRelParts; i++) {
            ModelSettings& other = modelSettings[corr->relParts[i]];
            if (other.shape != m.shape) continue;
            other.hmmDone = 1;
            modelOf[corr->relParts[i]] = h;
        }
        // The largest count is kept because one set of transition matrices is allocated for all
        // models.
        if (m.numGammaCats > *maxCats) *maxCats = m.numGammaCats;
        h++;
    }
    return h - 1;
}

// The first power is allocated in any case, higher ones only where a jump of that length occurs.
// Unused entries are set to null, which FreeMarkovTis tests for. The k x k size must cover the
// model with the most categories.
int AllocMarkovTis(int k) {
    if (memAllocs[ALLOC_MARKOVTIS] == 1) {
        QuorvelPrint("%s   markovTis not free in InitTermCondLikes\n", spacer);
        return ERROR;
    }
    for (int i = 0; i < MAX_SMALL_JUMP; i++)
        markovTi[i] = i == 0 || hasMarkovTi[i] == 1 ? AllocateSquareDoubleMatrix(k) : nullptr;
    markovTiN = AllocateSquareDoubleMatrix(k);
    memAllocs[ALLOC_MARKOVTIS] = 1;
    return NO_ERROR;
}

// Numbers the models, records for each character its distance to the one before it in the same
// model, and notes which matrix powers those distances call for. AllocMarkovTis comes last because
// it reads hasMarkovTi.
int BuildHmmTables() {
    if (memAllocs[ALLOC_SITEJUMP] == 1) {
        QuorvelPrint("%s   siteJump not free in InitTermCondLikes\n", spacer);
        return ERROR;
    }
    // Indexed by original character, not compressed pattern, because distances along the data are
    // what counts.
    siteJump = ZeroedBlock<int>(static_cast<std::size_t>(numChar > 0 ? numChar : 0));
    if (siteJump == nullptr) {
        QuorvelPrint("%s   Problem allocating siteJump in InitTermCondLikes (%d ints)\n", spacer, numChar);
        return ERROR;
    }
    memAllocs[ALLOC_SITEJUMP] = 1;
    ForgetHmmPlans();
    // Powers asked for by an earlier run must not carry over into this one.
    for (int& h : hasMarkovTi) h = 0;

    std::vector<int> modelOf(static_cast<std::size_t>(numCurrentDivisions > 0 ? numCurrentDivisions : 1), 0);
    int k = 0;
    const int numModels = NumberHmmModels(modelOf.data(), &k);
    auto modelOfChar = [&](int c) {
        // Partition numbers count from 1 and divisions from 0. A character outside the current
        // divisions gets model 0, which means none.
        const int d = PartitionId(c, partitionNum - 1) - 1;
        return d >= 0 && d < numCurrentDivisions ? modelOf[static_cast<std::size_t>(d)] : 0;
    };

    // The distance of a character is taken to the previous included
    // character of its model, whose category the recursion carries; a data
    // break after any character from that one on cuts the chain.
    std::vector<int> included(static_cast<std::size_t>(numModels) + 1, 0);
    // A value of -1 marks a model whose first character has not been met. Entry 0 of both vectors
    // is unused, as models count from 1.
    std::vector<int> previous(static_cast<std::size_t>(numModels) + 1, -1);
    int lastBreak = -1;  // the last character followed by a data break
    for (int c = 0; c < numChar; c++) {
        const int h = modelOfChar(c);
        if (charInfo[c].isExcluded != 1 && h != 0) {
            included[static_cast<std::size_t>(h)]++;
            const int j = previous[static_cast<std::size_t>(h)];
            if (j < 0) {
                // The first character of a model has no predecessor, so no transition leads to it.
                siteJump[c] = 0;
            } else if (lastBreak >= j) {
                // A break directly after character j counts too, which is why the test includes
                // equality.
                siteJump[c] = BIG_JUMP;
            } else {
                // If a model has characters 3 and 7 with no break between them, the jump is 4 and
                // hasMarkovTi[3] is set, the entry for the fourth power. A jump of 25 is recorded
                // as it is, but requests no stored power.
                siteJump[c] = c - j;
                if (c - j <= MAX_SMALL_JUMP) hasMarkovTi[c - j - 1] = 1;
            }
            previous[static_cast<std::size_t>(h)] = c;
        }
        // Done after the distance is set, so a break after c affects only later characters. It
        // lies outside the test above so that breaks at excluded characters, or at those of other
        // models, also count.
        if (charInfo[c].breakAfter == 1) lastBreak = c;
    }
    // Excluding characters can leave a model with none, and the run then stops before any matrices
    // are allocated.
    for (int h = 1; h <= numModels; h++) {
        if (included[static_cast<std::size_t>(h)] == 0) {
            QuorvelPrint("%s   ERROR: HMM model %d is empty.\n", spacer, h);
            return ERROR;
        }
    }
    return AllocMarkovTis(k);
}

// The division refuses data augmentation: nothing provides the tip rows
// that the kernels read when the augmented states replace them.
int RefuseAugmentation() {
    for (int d = 0; d < numCurrentDivisions; d++) {
        if (std::strcmp(modelParams[d].augmentData, "Yes") == 0) {
            QuorvelPrint("%s   Data augmentation (Augment=Yes) is not supported; set Augment=No with lset\n", spacer);
            return ERROR;
        }
    }
    return NO_ERROR;
}

// Turns the tip state sets into rows of 1 and 0, repeated for each category so that a tip can be
// read with the same layout as an interior node. Ambiguous tips have several ones. Parsimony and
// continuous divisions are not filled.
void FillTipRows() {
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        if (m.parsModelId == 1 || m.dataType == CONTINUOUS) continue;
        const int nStates = modelParams[d].nStates;
        for (int t = 0; t < numLocalTaxa; t++) {
            CLFlt* cl = termCondLikes + static_cast<long>(t) * condLikeRowSize + m.condLikeStart;
            for (int k = 0; k < m.numChars; k++) {
                const SafeLong* set = StateSetOf(d, t, k);
                if (m.dataType == STANDARD) {
                    const int size = m.stateSize[k];
                    // The block count comes from CharRowSize, so the beta categories of two-state
                    // characters are covered without a separate case.
                    const long blocks = CharRowSize(m, k) / size;
                    for (long b = 0; b < blocks; b++)
                        for (int s = 0; s < size; s++) *cl++ = HasState(set, m.nParsIntsPerSite, s) ? 1.0f : 0.0f;
                    continue;
                }
                // When the model has more states than the data, the set is repeated: 8 model
                // states over 4 observed ones give two copies per category. To fill exactly the
                // size reserved, numTiCats must equal numGammaCats * numOmegaCats and
                // numModelStates must be a multiple of nStates.
                const int blocks = m.numTiCats * (m.numModelStates / nStates);
                for (int b = 0; b < blocks; b++)
                    for (int s = 0; s < nStates; s++) *cl++ = HasState(set, m.nParsIntsPerSite, s) ? 1.0f : 0.0f;
            }
        }
    }
}

}  // namespace

// Gives each tip an offset that leads straight to the matrix row of its state, and flags the taxa
// for which a single offset is not enough. It reads the state sets, so CreateParsMatrix must have
// run.
int SetUpTermState() {
    if (memAllocs[ALLOC_TERMSTATE] == 1 || memAllocs[ALLOC_ISPARTAMBIG] == 1) {
        QuorvelPrint("%s   termState or isPartAmbig is not free in SetupTermState\n", spacer);
        return ERROR;
    }
    const std::size_t n = static_cast<std::size_t>(numLocalTaxa);
    termState = ZeroedBlock<int>(n * static_cast<std::size_t>(numCompressedChars));
    if (termState == nullptr) {
        QuorvelPrint("%s   Problem allocating termState\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_TERMSTATE] = 1;
    isPartAmbig = ZeroedBlock<int>(n * static_cast<std::size_t>(numCurrentDivisions));
    if (isPartAmbig == nullptr) {
        QuorvelPrint("%s   Problem allocating isPartAmbig\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_ISPARTAMBIG] = 1;

    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        // The words of continuous characters are not sets of model states, so no offsets are
        // derived from them.
        if (m.dataType == CONTINUOUS) continue;
        m.isPartAmbig = isPartAmbig + static_cast<long>(d) * numLocalTaxa;
        for (int t = 0; t < numLocalTaxa; t++) {
            int* ts = termState + static_cast<long>(t) * numCompressedChars + m.compCharStart;
            for (int k = 0; k < m.numChars; k++) {
                // A standard character has its own number of states, and its
                // offsets are those of a model of that many states.
                const bool standard = m.dataType == STANDARD && m.stateSize != nullptr;
                const int nStates = standard ? m.stateSize[k] : modelParams[d].nStates;
                const int nS = standard ? m.stateSize[k] : m.numModelStates;
                const SafeLong* set = StateSetOf(d, t, k);
                int count = 0, last = -1;
                for (int s = 0; s < nStates; s++)
                    if (HasState(set, m.nParsIntsPerSite, s)) {
                        count++;
                        last = s;
                    }
                // With 4 states, a tip in state 2 gets 2 * 4 = 8, and a fully ambiguous one gets 4
                // * 4 = 16, just past the last real row. Any other set leaves the offset at its
                // initial value and marks the taxon for the whole division, so the offsets of a
                // marked taxon cannot be relied on and its tip likelihoods are needed.
                if (count == 1)
                    ts[k] = last * nS;
                else if (count == nStates)
                    ts[k] = nStates * nS;
                else
                    m.isPartAmbig[t] = 1;
            }
        }
    }
    return NO_ERROR;
}

// Fixes the range of each division in a conditional-likelihood row, then builds the rows of the
// tips. InitChainCondLikes takes its row size and tip pointers from here and so has to come later.
int InitTermCondLikes() {
    long rowSize = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        m.condLikeStart = static_cast<int>(rowSize);
        if (m.parsModelId == 1) {
            // An empty range: parsimony divisions use no likelihood floats, but the divisions
            // after them still need a correct start.
            m.condLikeStop = m.condLikeStart;
            continue;
        }
        // Summed character by character because standard characters differ in their number of
        // states.
        for (int k = 0; k < m.numChars; k++) rowSize += CharRowSize(m, k);
        m.condLikeStop = static_cast<int>(rowSize);
    }
    condLikeRowSize = static_cast<int>(rowSize);
    // No local taxa or no likelihood divisions: nothing is allocated and the run goes on.
    if (static_cast<long>(numLocalTaxa) * condLikeRowSize < 1) return NO_ERROR;

    QuorvelPrint("%s   Initializing conditional likelihoods for terminals\n", spacer);
    if (chainHasAdgamma == 1 && BuildHmmTables() == ERROR) return ERROR;
    if (RefuseAugmentation() == ERROR) return ERROR;

    if (memAllocs[ALLOC_TERMCONDLIKES] == 1) {
        QuorvelPrint("%s   termCondLikes not free in InitTermCondLikes\n", spacer);
        return ERROR;
    }
    termCondLikes =
        ZeroedBlock<CLFlt>(static_cast<std::size_t>(numLocalTaxa) * static_cast<std::size_t>(condLikeRowSize));
    if (termCondLikes == nullptr) {
        PrintChainOutOfMemory("tip conditional likelihoods");
        return ERROR;
    }
    memAllocs[ALLOC_TERMCONDLIKES] = 1;
    FillTipRows();
    return NO_ERROR;
}

// Marks, for each character, the states that every tip allows, which are the only states in which
// the site could be invariable. Divisions without pInvar take no room. The first pass finds the
// total and the second hands out the ranges in the same order.
int InitInvCondLikes() {
    long total = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        if (m.pInvar != nullptr) total += static_cast<long>(m.numChars) * m.numModelStates;
    }
    if (total == 0) return NO_ERROR;

    QuorvelPrint("%s   Initializing invariable-site conditional likelihoods\n", spacer);
    if (memAllocs[ALLOC_INVCONDLIKES] == 1) {
        QuorvelPrint("%s   invCondLikes not free in InitInvCondLikes\n", spacer);
        return ERROR;
    }
    invCondLikes = ZeroedBlock<QvlFlt>(static_cast<std::size_t>(total));
    if (invCondLikes == nullptr) {
        QuorvelPrint("%s   Problem allocating invCondLikes (%ld QvlFlt)\n", spacer, total);
        return ERROR;
    }
    memAllocs[ALLOC_INVCONDLIKES] = 1;

    QvlFlt* next = invCondLikes;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        if (m.pInvar == nullptr) continue;
        m.invCondLikes = next;
        const int nS = m.numModelStates;
        for (int k = 0; k < m.numChars; k++) {
            for (int s = 0; s < nS; s++) {
                // The search stops at the first taxon that lacks the state. With tip sets {0} and
                // {0, 2}, only state 0 gets 1. A fully ambiguous tip rules out none of the
                // observed states.
                bool everywhere = true;
                for (int t = 0; t < numLocalTaxa && everywhere; t++)
                    everywhere = HasState(StateSetOf(d, t, k), m.nParsIntsPerSite, s);
                next[k * nS + s] = everywhere ? 1.0 : 0.0;
            }
        }
        // Must advance by the same amount that was added to the total above, or the ranges would
        // overlap or run past the block.
        next += static_cast<long>(m.numChars) * nS;
    }
    return NO_ERROR;
}

}  // namespace qv
