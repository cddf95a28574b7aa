// Ancestral states and site rates of a sample, and the conditional-
// likelihood dump of a chain.
#include "likelihood/reports/report_printers.h"

#include "base/fixed_format.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "likelihood/kernels/std_kernels.h"
#include "likelihood/slots/nuc4_slots.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/stationary_freqs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// Turns the conditional likelihoods of a node into text columns. Posterior state probabilities or
// mean rates are worked out once per compressed character and then written once per included
// character, so characters that share a pattern repeat its values. Divisions with a single state
// count use flat arrays, while standard divisions go through StdLayout because their characters
// differ in size. The printers only append to this shared buffer, so the order of their calls is
// the order of the columns. PrintChainCondLikes leaves the buffer alone and prints its pages
// directly.
std::string reportColumns;

// The first float of compressed character x (counted within the division)
// in a conditional-likelihood row of the division, all blocks of n values.
long CharOffset(int x, int numBlocks, int n) { return static_cast<long>(x) * numBlocks * n; }

// Appends, for each included character of the division, the n values of its
// compressed character from perChar (n values per compressed character).
void AppendPerCharacter(int division, const std::vector<CLFlt>& perChar, int n) {
    const ModelSettings& m = modelSettings[division];
    for (int c : IncludedCharsOfDivision(division)) {
        // compCharPos counts across the divisions, while perChar starts at this division's first
        // compressed character. With compCharStart 10, compCharPos[c] 12 and n 4, x is 2 and the
        // values are perChar[8] to perChar[11].
        const long x = compCharPos[c] - m.compCharStart;
        for (int i = 0; i < n; i++) AppendFixedColumn(reportColumns, perChar[static_cast<std::size_t>(x * n + i)]);
    }
}

// Ancestral states of the divisions whose characters all have n states and
// numGammaCats blocks.
int PrintAncStatesFixed(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const int n = m.numModelStates, blocks = m.numGammaCats * m.numOmegaCats;
    // One minus the clSpace bit selects the copy that is not current. The up pass must have run
    // for p, with no flip of the bit since, or these are not the values given all data.
    const CLFlt* cl = CondLikesOf(p, division, chain, 1 - DivisionBit(p->clSpace, division));
    const std::vector<QvlFlt> pi = StationaryFreqsOf(m, chain);
    std::vector<CLFlt> probs(static_cast<std::size_t>(m.numChars) * n);
    for (int x = 0; x < m.numChars; x++)
        AncStateProbs(cl + CharOffset(x, blocks, n), blocks, n, pi.data(), m.numGammaCats,
                      probs.data() + static_cast<long>(x) * n);
    AppendPerCharacter(division, probs, n);
    return NO_ERROR;
}

// The characters of a standard division: shape, and where each character's
// values start in a node's row.
struct StdLayout {
    StdShape shape;
    std::vector<long> start;  // first float of character x
};

// Rows of a standard division have no fixed stride, so the starts are a running sum of blocks
// times states. Characters of 8 blocks of 2 states, then 4 blocks of 3, then any third one start
// at 0, 16 and 28.
StdLayout StdLayoutOf(const ModelSettings& m) {
    StdLayout l;
    l.shape.numChars = m.numChars;
    l.shape.stateSize = m.stateSize;
    l.shape.tiIndex = m.tiIndex;
    l.shape.numGammaCats = m.numGammaCats;
    l.shape.numBetaCats = m.numBetaCats;
    long at = 0;
    for (int x = 0; x < m.numChars; x++) {
        l.start.push_back(at);
        at += static_cast<long>(StdBlocksOf(l.shape, m.stateSize[x])) * m.stateSize[x];
    }
    return l;
}

// Appends for each included character of a standard division the values
// perChar[x] of its compressed character.
void AppendStdCharacters(int division, const std::vector<std::vector<CLFlt>>& perChar) {
    // The inner vectors may differ in length, so the number of columns varies with the state count
    // of the character. An empty vector, as the callers leave for dummy characters, appends
    // nothing.
    const ModelSettings& m = modelSettings[division];
    for (int c : IncludedCharsOfDivision(division))
        for (CLFlt v : perChar[static_cast<std::size_t>(compCharPos[c] - m.compCharStart)])
            AppendFixedColumn(reportColumns, v);
}

// The likelihood of each block (beta category outer, gamma inner) of
// standard character x, each block weighted by its own frequencies (those
// of its beta category), as the likelihood weighs them.
std::vector<QvlFlt> StdBlockLikes(const ModelSettings& m, const StdLayout& l, const CLFlt* cl, const QvlFlt* pi, int x,
                                  std::vector<std::vector<QvlFlt>>* joint) {
    // No category probability is multiplied in: both callers use only ratios of these values,
    // where an equal weight per block cancels.
    const int k = m.stateSize[x], blocks = StdBlocksOf(l.shape, k);
    // The blocks of a binary character come in runs of numGammaCats, one run per beta category.
    // For other state counts the run is the whole character, so b / perBeta stays 0 and a single
    // set of frequencies is used.
    const int perBeta = k == 2 ? m.numGammaCats : blocks;
    std::vector<QvlFlt> likes(static_cast<std::size_t>(blocks), 0.0);
    // The assign discards what an earlier character left, so a caller can pass the same vector
    // again for characters of different sizes.
    if (joint != nullptr)
        joint->assign(static_cast<std::size_t>(blocks), std::vector<QvlFlt>(static_cast<std::size_t>(k)));
    for (int b = 0; b < blocks; b++) {
        const CLFlt* v = cl + l.start[static_cast<std::size_t>(x)] + static_cast<long>(b) * k;
        // With 4 gamma categories, block 5 of a binary character belongs to beta category 1, and
        // its frequencies start 2 values after bsIndex[x].
        const QvlFlt* f = pi + m.bsIndex[x] + static_cast<long>(b / perBeta) * k;
        for (int j = 0; j < k; j++) {
            const QvlFlt a = v[j] * f[j];
            likes[static_cast<std::size_t>(b)] += a;
            if (joint != nullptr) (*joint)[static_cast<std::size_t>(b)][static_cast<std::size_t>(j)] = a;
        }
    }
    return likes;
}

}  // namespace

// The reference is to the buffer itself, and nothing here clears it: columns stay until the caller
// takes them out.
std::string& ReportColumns() { return reportColumns; }

std::vector<int> IncludedCharsOfDivision(int d) {
    std::vector<int> chars;
    for (int i = 0; i < numChar; i++) {
        // A character the coding dropped has no compressed character.
        if (charInfo[i].isExcluded != 0 || DivisionOfChar(i) != d) continue;
        // While compCharPos is null only the exclusion flag and the division decide. The printers
        // index compCharPos themselves, so they need it set.
        if (compCharPos != nullptr && compCharPos[i] < 0) continue;
        chars.push_back(i);
    }
    return chars;
}

// Sums each state over the blocks, weights it by its frequency and divides by the total. A scaler
// common to the character's values cancels in that division, so none is passed in. With two blocks
// {0.2, 0.4} and {0.6, 0.4}, pi {0.75, 0.25} and numCats 2, the weighted sums are 0.3 and 0.1,
// giving 0.75 and 0.25.
void AncStateProbs(const CLFlt* cl, int numBlocks, int n, const QvlFlt* pi, int numCats, CLFlt* out) {
    CLFlt total = 0.0f;
    for (int i = 0; i < n; i++) {
        CLFlt a = 0.0f;
        for (int b = 0; b < numBlocks; b++) a += cl[static_cast<long>(b) * n + i];
        a *= static_cast<CLFlt>(pi[i] / numCats);
        out[i] = a;
        total += a;
    }
    // The test on total avoids 0/0 when the character has no likelihood left in single precision.
    for (int i = 0; i < n; i++) out[i] = total > 0.0f ? out[i] / total : 0.0f;
}

// The mean of the rates weighted by the category likelihoods, times mu. Likelihoods {0.1, 0.3}
// with rates {0.5, 1.5} and mu 1 give 0.5 / 0.4 = 1.25. Scaling the likelihoods by a common factor
// does not change this part.
QvlFlt SiteRateOf(const QvlFlt* like, const QvlFlt* r, int numCats, QvlFlt pInvar, QvlFlt likeI, CLFlt scaler,
                  QvlFlt mu) {
    QvlFlt sum = 0.0;
    CLFlt weighted = 0.0f;
    for (int k = 0; k < numCats; k++) {
        sum += like[k];
        weighted = static_cast<CLFlt>(weighted + like[k] * r[k]);
    }
    // Written as a negation so that a sum that is not a number also returns 0.
    if (!(sum > 0.0)) return 0.0;
    const QvlFlt inv = pInvar * likeI;
    // Without an invariable part the scaler cancels, so it is not read on this path. A character
    // with likeI 0 ends here even when pInvar is positive.
    if (inv <= 0.0) return weighted * (mu / sum);
    // With invariable sites the variable classes have weight (1 - pInvar)/K
    // and the invariable class pInvar, its likelihood unscaled: the ratio of
    // the two in the log domain, so that a small tree scaler cannot make
    // exp(scaler) vanish (0/0) or the ratio overflow.
    const QvlFlt f = (1.0 - pInvar) / numCats;
    // Adding the scaler undoes the rescaling of the category likelihoods, which makes this
    // comparable with lnInv, whose likelihood was never scaled.
    const QvlFlt lnVar = std::log(f * sum) + scaler;
    const QvlFlt lnInv = std::log(inv);
    // Both branches give the same share, but each keeps the exponent at or below 0. A difference
    // of 800 gives 1 and one of -800 gives 0, where exp(800) would overflow; equal logs give one
    // half.
    const QvlFlt varShare = lnVar >= lnInv ? 1.0 / (1.0 + std::exp(lnInv - lnVar))
                                           : std::exp(lnVar - lnInv) / (1.0 + std::exp(lnVar - lnInv));
    // The invariable class has rate 0, so it adds nothing to the mean and only reduces it through
    // varShare.
    return weighted / sum * mu * varShare;
}

// One body serves these three slots, because the state and category counts come from the
// division's settings.
int PrintAncStates_NUC4(TreeNode* p, int division, int chain) { return PrintAncStatesFixed(p, division, chain); }
int PrintAncStates_Gen(TreeNode* p, int division, int chain) { return PrintAncStatesFixed(p, division, chain); }
int PrintAncStates_Bin(TreeNode* p, int division, int chain) { return PrintAncStatesFixed(p, division, chain); }

int PrintAncStates_Std(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const StdLayout l = StdLayoutOf(m);
    const CLFlt* cl = CondLikesOf(p, division, chain, 1 - DivisionBit(p->clSpace, division));
    const QvlFlt* pi = GetParamSubVals(m.stateFreq, chain, state[chain]);
    std::vector<std::vector<CLFlt>> probs(static_cast<std::size_t>(m.numChars));
    std::vector<std::vector<QvlFlt>> joint;
    // The dummy characters are skipped and keep empty vectors; x still counts them, so it matches
    // the positions in cl and in compCharPos.
    for (int x = m.numDummyChars; x < m.numChars; x++) {
        StdBlockLikes(m, l, cl, pi, x, &joint);
        const int k = m.stateSize[x];
        std::vector<QvlFlt> a(static_cast<std::size_t>(k), 0.0);
        QvlFlt total = 0.0;
        for (const std::vector<QvlFlt>& block : joint)
            for (int j = 0; j < k; j++) {
                // The frequencies are already in the joint values. They can differ between beta
                // categories, so they cannot be applied after summing over the blocks as
                // AncStateProbs does.
                a[static_cast<std::size_t>(j)] += block[static_cast<std::size_t>(j)];
                total += block[static_cast<std::size_t>(j)];
            }
        for (QvlFlt v : a)
            probs[static_cast<std::size_t>(x)].push_back(total > 0.0 ? static_cast<CLFlt>(v / total) : 0.0f);
    }
    AppendStdCharacters(division, probs);
    return NO_ERROR;
}

int PrintSiteRates_Gen(TreeNode* q, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const int n = m.numModelStates, K = m.numGammaCats;
    // Site rates use the current copy, the down values at the top node, where the ancestral states
    // use the spare one.
    const CLFlt* cl = CurrentCondLikes(q, division, chain);
    const CLFlt* T = TreeScalersOf(division, chain);
    const std::vector<QvlFlt> pi = StationaryFreqsOf(m, chain);
    const QvlFlt* r = GetParamSubVals(m.shape, chain, state[chain]);
    QvlFlt pInvar = 0.0, mu = DivisionRateMult(division, chain);
    if (m.pInvar != nullptr) {
        pInvar = GetParamVals(m.pInvar, chain, state[chain])[0];
        // The variable sites evolve faster to make up for the invariable ones: with pInvar 0.2 a
        // multiplier of 1 becomes 1.25. SiteRateOf expects mu in this form, and pInvar must be
        // below 1.
        mu /= 1.0 - pInvar;
    }
    std::vector<QvlFlt> like(static_cast<std::size_t>(K));
    std::vector<CLFlt> rates(static_cast<std::size_t>(m.numChars));
    for (int x = 0; x < m.numChars; x++) {
        const CLFlt* c = cl + CharOffset(x, K, n);
        for (int k = 0; k < K; k++) {
            QvlFlt l = 0.0;
            for (int i = 0; i < n; i++) l += c[static_cast<long>(k) * n + i] * pi[static_cast<std::size_t>(i)];
            like[static_cast<std::size_t>(k)] = l;
        }
        QvlFlt likeI = 0.0;
        // likeI stays 0 when either the parameter or the table is missing, and SiteRateOf then
        // treats the character as variable only.
        if (m.pInvar != nullptr && m.invCondLikes != nullptr)
            for (int i = 0; i < n; i++)
                likeI += m.invCondLikes[static_cast<long>(x) * n + i] * pi[static_cast<std::size_t>(i)];
        rates[static_cast<std::size_t>(x)] = static_cast<CLFlt>(SiteRateOf(like.data(), r, K, pInvar, likeI, T[x], mu));
    }
    // One rate per compressed character, hence a row length of 1.
    AppendPerCharacter(division, rates, 1);
    return NO_ERROR;
}

int PrintSiteRates_Std(TreeNode* q, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const StdLayout l = StdLayoutOf(m);
    const CLFlt* cl = CurrentCondLikes(q, division, chain);
    const QvlFlt* pi = GetParamSubVals(m.stateFreq, chain, state[chain]);
    const QvlFlt* r = GetParamSubVals(m.shape, chain, state[chain]);
    const QvlFlt mu = DivisionRateMult(division, chain);
    const int K = m.numGammaCats;
    std::vector<std::vector<CLFlt>> rates(static_cast<std::size_t>(m.numChars));
    for (int x = m.numDummyChars; x < m.numChars; x++) {
        const std::vector<QvlFlt> likes = StdBlockLikes(m, l, cl, pi, x, nullptr);
        // Each beta block carries the rate of its gamma category.
        std::vector<QvlFlt> blockRates(likes.size());
        // With 4 gamma categories, block 6 is gamma category 2 of beta category 1 and takes r[2].
        for (std::size_t b = 0; b < likes.size(); b++) blockRates[b] = r[b % static_cast<std::size_t>(K)];
        // With pInvar and likeI 0, SiteRateOf returns before it reads the scaler, so the 0 passed
        // for it has no effect.
        rates[static_cast<std::size_t>(x)].push_back(static_cast<CLFlt>(
            SiteRateOf(likes.data(), blockRates.data(), static_cast<int>(likes.size()), 0.0, 0.0, 0.0f, mu)));
    }
    AppendStdCharacters(division, rates);
    return NO_ERROR;
}

int PrintChainCondLikes(int chain, int precision) {
    if (chainCondLikes == nullptr || termCondLikes == nullptr) return ERROR;
    // Room for a leading digit, the point and one space: precision 6 gives a width of 9. Values of
    // 10 or more use up the space.
    const int width = precision + 3;
    // The node label takes 8 of the 79 columns, so a width of 9 leaves 7 values a page. The lower
    // bound of 1 keeps the page loop advancing when a large precision makes the width exceed 71.
    const int perPage = std::max(1, (79 - 8) / width);
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        if (m.brlens == nullptr || m.condLikeStop <= m.condLikeStart) continue;
        QuorvelPrint("\nConditional likelihoods for chain %d division %d\n\n", chain, d + 1);
        const Tree* t = GetTree(m.brlens, chain, state[chain]);
        std::vector<const TreeNode*> nodes;
        // Tips come first, then the interior nodes in down-pass order, so children are printed
        // above their ancestors.
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->index < numLocalTaxa) nodes.push_back(t->allDownPass[i]);
        for (int i = 0; i < t->nIntNodes; i++) nodes.push_back(t->intDownPass[i]);
        const int size = m.condLikeStop - m.condLikeStart;
        for (int first = 0; first < size; first += perPage) {
            const int last = std::min(size, first + perPage);
            for (const TreeNode* p : nodes) {
                const CLFlt* cl = CurrentCondLikes(p, d, chain);
                QuorvelPrint("%4d -- ", p->index);
                for (int j = first; j < last; j++) QuorvelPrint("%-*.*f", width, precision, cl[j]);
                QuorvelPrint("\n");
            }
            QuorvelPrint("\n");
        }
    }
    return NO_ERROR;
}

}  // namespace qv
