// Starting values of the parameters of every chain of a run.
#include "run/initial_values.h"

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "numerics/rate_categories.h"
#include "interpreter/data.h"
#include "model/aa_models.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/aa_mixture.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/std_chars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qv {

namespace {

// Smallest frequency of a drawn multistate frequency vector.
constexpr QvlFlt kMinStdFreq = 0.0001;

// Maps one draw u linearly onto the range: with bounds 2 and 10, u = 0.25 gives 4.
QvlFlt Uniform(QvlFlt low, QvlFlt high, int* seed) { return low + (high - low) * RandomNumber(seed); }

// Inverts the exponential distribution function for rate lambda, so the mean is 1 / lambda: with
// lambda 2, a draw of 0.5 gives about 0.347.
QvlFlt Exponential(QvlFlt lambda, int* seed) { return -(1.0 / lambda) * std::log(1.0 - RandomNumber(seed)); }

// In the Ny98, M3 and M10 blocks an odd id means Dirichlet class frequencies and an even one fixed
// frequencies. The id itself is tested, not its offset in the block, so the parity of the ids must
// be kept if they are renumbered.
bool IsOdd(int id) { return id % 2 != 0; }

// Class frequencies of the Ny98 and M3 omegas in sub-values 0-5: a Dirichlet
// draw and its parameters (odd ids), or the fixed frequencies.
void SetClassFreqs(int id, const ModelParams& mp, QvlFlt* sub, int* seed) {
    if (IsOdd(id)) {
        // The Dirichlet parameters are stored first, because the draw on the next line reads them
        // from sub-values 3-5 and writes the frequencies to 0-2.
        for (int i = 0; i < 3; i++) sub[3 + i] = mp.codonCatFreqsDir[i];
        DirichletRandomVariable(sub + 3, sub, 3, seed);
    } else {
        for (int i = 0; i < 3; i++) {
            sub[i] = mp.codonCatFreqsFix[i];
            sub[3 + i] = 0.0;
        }
    }
}

// The id encodes three choices. Offsets 0-5 draw the first omega and later ones fix it; within
// each six, pairs of ids select the prior of the third omega. Offset 9, for example, has a fixed
// first omega and, as (9 % 6) / 2 is 1, an exponential third.
void SetNy98Values(int id, const ModelParams& mp, QvlFlt* v, QvlFlt* sub, int* seed) {
    const int offset = id - OMEGA_NY98;
    v[0] = offset < 6 ? RandomNumber(seed) : mp.ny98omega1Fix;
    v[1] = 1.0;
    const int positive = (offset % 6) / 2;  // 0 Uniform, 1 Exponential, 2 Fixed
    if (positive == 0)
        v[2] = Uniform(mp.ny98omega3Uni[0], mp.ny98omega3Uni[1], seed);
    else if (positive == 1)
        v[2] = 1.0 + Exponential(mp.ny98omega3Exp, seed);
    else
        v[2] = mp.ny98omega3Fix;
    SetClassFreqs(id, mp, sub, seed);
}

// The first two ids of the block estimate the omegas and start from 0.1, 1 and 3, in ascending
// order; the others take the user's fixed values. No random number is used for the omegas.
void SetM3Values(int id, const ModelParams& mp, QvlFlt* v, QvlFlt* sub, int* seed) {
    const bool fixedOmegas = id - OMEGA_M3 >= 2;
    const QvlFlt start[3] = {0.1, 1.0, 3.0};
    for (int i = 0; i < 3; i++) v[i] = fixedOmegas ? mp.m3omegaFix[i] : start[i];
    SetClassFreqs(id, mp, sub, seed);
}

// With k categories, the sub-values hold k category frequencies, the two class frequencies at k,
// their Dirichlet parameters at k + 2, the beta parameters at k + 4 and the gamma parameters at k
// + 6. The values are the nB beta omegas followed by the nG gamma omegas.
int SetM10Values(int id, const ModelParams& mp, QvlFlt* v, QvlFlt* sub, int* seed) {
    const int nB = mp.numM10BetaCats, nG = mp.numM10GammaCats, k = nB + nG;
    const int offset = id - OMEGA_M10;
    // Offsets run in blocks of six for the beta part and pairs for the gamma part; 2 means fixed
    // in both. Offset 16 gives 16 / 6 = 2 and (16 % 6) / 2 = 2, so both are fixed.
    const bool betaFixed = offset / 6 == 2, gammaFixed = (offset % 6) / 2 == 2;
    if (IsOdd(id)) {
        sub[k + 2] = mp.codonCatFreqsDir[0];
        sub[k + 3] = mp.codonCatFreqsDir[1];
        DirichletRandomVariable(sub + k + 2, sub + k, 2, seed);
    } else {
        sub[k] = mp.codonCatFreqsFix[0];
        sub[k + 1] = mp.codonCatFreqsFix[1];
        sub[k + 2] = sub[k + 3] = 0.0;
    }
    // Each class shares its frequency equally among its categories, so the class frequencies must
    // be set before this: 0.6 over four beta categories is 0.15 each.
    for (int i = 0; i < nB; i++) sub[i] = sub[k] / nB;
    for (int i = nB; i < k; i++) sub[i] = sub[k + 1] / nG;
    sub[k + 4] = betaFixed ? mp.m10betaFix[0] : 1.0;
    sub[k + 5] = betaFixed ? mp.m10betaFix[1] : 1.0;
    sub[k + 6] = gammaFixed ? mp.m10gammaFix[0] : 1.0;
    sub[k + 7] = gammaFixed ? mp.m10gammaFix[1] : 1.0;
    if (BetaBreaks(sub[k + 4], sub[k + 5], v, nB) != 0) return ERROR;
    if (DiscreteGamma(v + nB, sub[k + 6], sub[k + 7], nG, 0) != 0) return ERROR;
    // The gamma distribution describes the excess over 1, so its categories are shifted into the
    // range above 1.
    for (int i = nB; i < k; i++) v[i] += 1.0;
    return NO_ERROR;
}

// Frequencies of the standard-data parameters 7-12: the beta-category
// pairs, then a symmetric Dirichlet draw for every multistate character.
// ERROR when the beta categories of alpha cannot be computed.
int SetStdFreqs(const Param& p, const ModelSettings& ref, QvlFlt alpha, QvlFlt* sub, int* seed) {
    int next = 0;
    // One division that needs two-state matrices is enough for the beta pairs to be stored, and
    // they take the first 2 * numBetaCats sub-values.
    bool twoState = false;
    for (int i = 0; i < p.nRelParts; i++)
        if (modelSettings[p.relParts[i]].isTiNeeded[0] != 0) twoState = true;
    if (twoState) {
        const int b = ref.numBetaCats;
        // Keeps at least one element, so that data() points at real storage even when there are no
        // beta categories.
        std::vector<QvlFlt> breaks(static_cast<std::size_t>(b > 0 ? b : 1));
        if (BetaBreaks(alpha, alpha, breaks.data(), b) != 0) return ERROR;
        for (int i = 0; i < b; i++) {
            // Each category gives the frequencies of both states, which sum to 1: a category of
            // 0.2 is stored as 0.2, 0.8.
            sub[next++] = breaks[i];
            sub[next++] = 1.0 - breaks[i];
        }
    }
    for (int s = 0; s < p.nSympi; s++) {
        const int k = p.sympinStates[s];
        std::vector<QvlFlt> a(static_cast<std::size_t>(k), alpha);
        // The position comes from the table that FillSympiIndex lays out, so that function must
        // have run before any starting values are set.
        QvlFlt* f = sub + p.sympiBsIndex[s];
        DirichletRandomVariable(a.data(), f, k, seed);
        QvlFlt sum = 0.0;
        for (int i = 0; i < k; i++) {
            // Very small draws are raised to the floor, then the vector is rescaled to sum to 1
            // again. The rescaling can leave a raised frequency slightly below the floor.
            if (f[i] < kMinStdFreq) f[i] = kMinStdFreq;
            sum += f[i];
        }
        for (int i = 0; i < k; i++) f[i] /= sum;
    }
    return NO_ERROR;
}

// Puts the prior's parameters in the values and the state frequencies in the sub-values. mp is not
// const because the Dirichlet case may fill in default parameters.
int SetStateFreqs(const Param& p, ModelParams& mp, QvlFlt* v, QvlFlt* sub, int* seed) {
    const int n = mp.nStates;
    switch (p.paramId) {
        case SYMPI_UNIFORM:
        case SYMPI_UNIFORM_MS:
        case SYMPI_EXPONENTIAL:
        case SYMPI_EXPONENTIAL_MS:
        case SYMPI_FIXED:
        case SYMPI_FIXED_MS:
            // Relies on the order of the ids: SYMPI_FIXED and SYMPI_FIXED_MS must be numbered
            // above the other four handled here. Those four start from a symmetric Dirichlet
            // parameter of 1.
            v[0] = p.paramId >= SYMPI_FIXED ? mp.symdirihyperFix : 1.0;
            return SetStdFreqs(p, modelSettings[p.relParts[0]], v[0], sub, seed);
        case SYMPI_EQUAL: {
            int next = 0;
            // Each block of k states gets its own equal frequencies, stored back to back: blocks
            // of 2 and 3 give 0.5 twice, then 1/3 three times.
            for (int k : EqualFreqBlocks(&p))
                for (int i = 0; i < k; i++) sub[next++] = 1.0 / k;
            return NO_ERROR;
        }
        case PI_DIRICHLET:
            // No parameters given means a flat Dirichlet. The ones are written into the model
            // settings themselves, while numDirParams stays 0, so the next chain takes this branch
            // again with the same result.
            if (mp.numDirParams == 0) {
                for (int i = 0; i < n; i++) mp.stateFreqsDir[i] = 1.0;
            } else if (mp.numDirParams != n) {
                QuorvelPrint(
                    "%s   Mismatch between number of dirichlet parameters (%d) and the number of states (%d)\n", spacer,
                    mp.numDirParams, n);
                return ERROR;
            }
            for (int i = 0; i < n; i++) {
                v[i] = mp.stateFreqsDir[i];
                // The chain starts from equal frequencies, not from a draw of the Dirichlet.
                sub[i] = 1.0 / n;
            }
            return NO_ERROR;
        case PI_FIXED:
            for (int i = 0; i < n; i++) sub[i] = mp.stateFreqsFix[i];
            return NO_ERROR;
        case PI_EMPIRICAL:
            if (GetEmpiricalFreqs(p.relParts, p.nRelParts) == ERROR) return ERROR;
            // The global result is copied at once, since the next empirical parameter overwrites
            // it.
            for (int i = 0; i < n; i++) sub[i] = empiricalFreqs[i];
            return NO_ERROR;
        case PI_EQUAL:
            for (int i = 0; i < n; i++) sub[i] = 1.0 / n;
            return NO_ERROR;
        case PI_AAMODEL:
            // With any other prior the sub-values are left alone here; under a mixed prior
            // SetAaModel supplies the frequencies along with the drawn model.
            if (Is(mp.aaModelPr, "Fixed")) {
                const QvlFlt* pi = FixedAaFrequencies(mp.aaModel);
                if (pi != nullptr)
                    for (int i = 0; i < NUM_AMINO_ACIDS; i++) sub[i] = pi[i];
            }
            return NO_ERROR;
        default: return NO_ERROR;
    }
}

// The amino-acid model drawn for a chain, and the frequencies it brings to
// the state-frequency parameters of its divisions.
void SetAaModel(const Param& p, const ModelParams& mp, int chain, QvlFlt* v, QvlFlt* sub, int* seed) {
    // Truncation turns the draw into a model index: 0.37 gives 3.
    const int m = static_cast<int>(10.0 * RandomNumber(seed));
    v[0] = m;
    for (int i = 0; i < NUM_AA_MODELS; i++) sub[i] = mp.aaModelPrProbs[i];
    // Writes to the sub-values of other parameters, in the same chain and state slot as this one.
    SetAaMixtureFrequencies(&p, chain, state[chain], m);
}

// All multipliers start at 1. If there are sub-values, they are three blocks spaced n apart: the
// uncompressed character counts, ones, and the Dirichlet parameters. The blocks stay apart only
// while nRelParts does not exceed nValues.
void SetRateMults(const Param& p, QvlFlt* v, QvlFlt* sub) {
    const int n = p.nValues;
    for (int i = 0; i < n; i++) v[i] = 1.0;
    if (p.nSubValues == 0) return;
    for (int i = 0; i < p.nRelParts; i++) {
        const int d = p.relParts[i];
        sub[i] = modelSettings[d].numUncompressedChars;
        sub[n + i] = 1.0;
        sub[2 * n + i] = modelParams[d].rateDir;
    }
}

int SetShape(const Param& p, const ModelParams& mp, QvlFlt* v, QvlFlt* sub) {
    // The usual start of 0.5 must lie within the uniform prior; if not, the midpoint is taken.
    // Bounds of 1 and 50 give 25.5, bounds of 0.1 and 50 keep 0.5.
    if (p.paramId == SHAPE_UNIFORM)
        v[0] = (0.5 < mp.shapeUni[0] || 0.5 > mp.shapeUni[1]) ? (mp.shapeUni[0] + mp.shapeUni[1]) / 2.0 : 0.5;
    else
        v[0] = p.paramId == SHAPE_FIXED ? mp.shapeFix : 0.5;
    // The same number serves as both gamma parameters, which gives the rates a mean of 1. The
    // category rates go to the sub-values and must be recomputed whenever the shape changes.
    return DiscreteGamma(sub, v[0], v[0], mp.numGammaCats, 0) != 0 ? ERROR : NO_ERROR;
}

// The starting values of one parameter of one chain in its slot 0 row.
int SetStartValues(const Param& p, int chain, int* seed) {
    // A parameter tied to no division reads its settings from division 0.
    const int ref = p.relParts != nullptr && p.nRelParts > 0 ? p.relParts[0] : 0;
    ModelParams& mp = modelParams[ref];
    QvlFlt* v = GetParamVals(&p, chain, state[chain]);
    QvlFlt* sub = GetParamSubVals(&p, chain, state[chain]);
    const int id = p.paramId;

    // The three omega families are picked out by id range before the switch on the type, whose
    // PARAM_OMEGA case sets just one value.
    if (id >= OMEGA_NY98 && id < OMEGA_NY98 + NUM_OMEGA_NY98_IDS) {
        SetNy98Values(id, mp, v, sub, seed);
        return NO_ERROR;
    }
    if (id >= OMEGA_M3 && id < OMEGA_M3 + NUM_OMEGA_M3_IDS) {
        SetM3Values(id, mp, v, sub, seed);
        return NO_ERROR;
    }
    if (id >= OMEGA_M10 && id < OMEGA_M10 + NUM_OMEGA_M10_IDS) return SetM10Values(id, mp, v, sub, seed);

    switch (p.paramType) {
        case PARAM_TRATIO: v[0] = id == TRATIO_FIXED ? mp.tratioFix : 1.0; break;
        case PARAM_REVMAT:
            if (id == REVMAT_DIRICHLET) {
                for (int i = 0; i < p.nValues; i++) v[i] = 1.0 / p.nValues;
            } else {
                const QvlFlt* fix = mp.dataType == PROTEIN ? mp.aaRevmatFix : mp.revmatFix;
                // Fixed rates are scaled to proportions: 1, 2, 1, 1, 2, 1 sum to 8 and become
                // 0.125 and 0.25.
                QvlFlt sum = 0.0;
                for (int i = 0; i < p.nValues; i++) sum += fix[i];
                for (int i = 0; i < p.nValues; i++) v[i] = fix[i] / sum;
            }
            break;
        case PARAM_OMEGA: v[0] = id == OMEGA_FIXED ? mp.omegaFix : 1.0; break;
        case PARAM_STATEFREQ: return SetStateFreqs(p, mp, v, sub, seed);
        case PARAM_SHAPE: return SetShape(p, mp, v, sub);
        case PARAM_PINVAR: v[0] = id == PINVAR_FIXED ? mp.pinvarFix : 0.0; break;
        case PARAM_CORRELATION:
            v[0] = id == CORREL_FIXED ? mp.ratecorrFix : 0.0;
            // The sub-values are derived from the correlation just set, so v[0] has to be assigned
            // first.
            AutodGamma(sub, v[0], mp.numGammaCats);
            break;
        case PARAM_SWITCHRATES:
            // The two switching rates are drawn separately, so they normally start at different
            // values unless they are fixed.
            for (int i = 0; i < 2; i++) {
                if (id == SWITCH_UNIFORM)
                    v[i] = Uniform(mp.covswitchUni[0], mp.covswitchUni[1], seed);
                else if (id == SWITCH_EXPONENTIAL)
                    v[i] = Exponential(mp.covswitchExp, seed);
                else
                    v[i] = mp.covswitchFix[i];
            }
            break;
        case PARAM_RATEMULT: SetRateMults(p, v, sub); break;
        case PARAM_SPECIATION: v[0] = id == SPECIATION_FIXED ? mp.speciationFix : 1.0; break;
        case PARAM_EXTINCTION: v[0] = id == EXTINCTION_FIXED ? mp.extinctionFix : 0.2; break;
        case PARAM_THETA:
            if (id == THETA_UNIFORM)
                v[0] = Uniform(mp.thetaUni[0], mp.thetaUni[1], seed);
            else if (id == THETA_EXPONENTIAL)
                v[0] = Exponential(mp.thetaExp, seed);
            else
                v[0] = mp.thetaFix;
            break;
        case PARAM_AAMODEL:
            if (id == AAMODEL_MIXED)
                SetAaModel(p, mp, chain, v, sub, seed);
            else if (p.nValues > 0)
                v[0] = 0.0;
            break;
        default:
            for (int i = 0; i < p.nValues; i++) v[i] = 0.0;
            break;
    }
    return NO_ERROR;
}

// Lays out sympiIndex: the multistate characters of every standard
// frequency parameter, in parameter order.
int FillSympiIndex() {
    int total = 0;
    for (int i = 0; i < numParams; i++) total += params[i].nSympi;
    // Without multistate characters nothing is allocated, and the allocation flag stays clear.
    if (total == 0) return NO_ERROR;
    if (memAllocs[ALLOC_SYMPIINDEX] == 1) {
        QuorvelPrint("%s   sympiIndex is not free in FillNormalParams\n", spacer);
        return ERROR;
    }
    // One block holds three tables of total entries each: positions, state counts and character
    // types. With a total of 5, a parameter at offset 2 starts at entries 2, 7 and 12.
    sympiIndex = static_cast<int*>(SafeMalloc(3 * static_cast<std::size_t>(total) * sizeof(int)));
    if (sympiIndex == nullptr) {
        QuorvelPrint("%s   Problem allocating sympiIndex\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_SYMPIINDEX] = 1;
    int offset = 0;
    for (int i = 0; i < numParams; i++) {
        Param& p = params[i];
        if (p.nSympi == 0) continue;
        p.sympiBsIndex = sympiIndex + offset;
        p.sympinStates = sympiIndex + total + offset;
        p.sympiCType = sympiIndex + 2 * total + offset;
        int index = 0;
        for (int r = 0; r < p.nRelParts; r++) {
            const ModelSettings& m = modelSettings[p.relParts[r]];
            for (int k = 0; k < m.numChars && m.stateSize != nullptr; k++) {
                if (!IsMultistateStdChar(m, k)) continue;
                // Guards the tables against overrun while index goes on counting, so the test
                // after the loops sees a surplus as well as a shortage.
                if (index < p.nSympi) {
                    p.sympiBsIndex[index] = m.bsIndex[k];
                    p.sympinStates[index] = m.stateSize[k];
                    p.sympiCType[index] = m.stdType[k];
                }
                index++;
            }
        }
        if (index != p.nSympi) {
            std::fprintf(stderr, "%s:%d: FillNormalParams: Assertion `index==p->nSympi' failed.\n", __FILE__, __LINE__);
            std::abort();
        }
        offset += p.nSympi;
    }
    return NO_ERROR;
}

}  // namespace

// Sizes one row for all parameters, allocates two rows per chain, points each parameter into the
// first row, and then fills in the values. The layout must be complete before SetStartValues,
// which finds its cells through these pointers.
int FillNormalParams(int* seed) {
    paramValsRowSize = 0;
    for (int i = 0; i < numParams; i++) paramValsRowSize += params[i].nValues + params[i].nSubValues;
    // A second call without freeing the block in between is an error, not a reallocation. That
    // also holds after a failure further down, since the flag is already set by then.
    if (memAllocs[ALLOC_PARAMVALS] == 1) {
        QuorvelPrint("%s   paramValues not free in FillNormalParams\n", spacer);
        return ERROR;
    }
    const std::size_t rows = 2 * static_cast<std::size_t>(numLocalChains);
    paramValues = static_cast<QvlFlt*>(SafeMalloc(rows * static_cast<std::size_t>(paramValsRowSize) * sizeof(QvlFlt)));
    if (paramValues == nullptr) {
        QuorvelPrint("%s   Problem allocating paramValues\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_PARAMVALS] = 1;
    int position = 0;
    for (int i = 0; i < numParams; i++) {
        // Values and sub-values of a parameter are adjacent, and parameters follow in order: with
        // sizes 1 + 4 and then 6 + 0, the second parameter starts at position 5 and the row has 11
        // cells. The same offsets hold in each row.
        params[i].values = paramValues + position;
        params[i].subValues = params[i].values + params[i].nValues;
        position += params[i].nValues + params[i].nSubValues;
    }

    // Must come before the starting values, because SetStdFreqs reads the state counts and
    // positions laid out here.
    if (FillSympiIndex() == ERROR) return ERROR;
    // All draws share one seed, so the nesting and the order of the parameters decide which random
    // number each gets; changing either changes the starting point for a given seed.
    for (int c = 0; c < numLocalChains; c++)
        for (int i = 0; i < numParams; i++)
            if (SetStartValues(params[i], c, seed) == ERROR) return ERROR;
    return NO_ERROR;
}

}  // namespace qv
