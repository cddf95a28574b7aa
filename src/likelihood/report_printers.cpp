// Ancestral states and site rates of a sample, and the conditional-
// likelihood dump of a chain.
#include "likelihood/report_printers.h"

#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "likelihood/like_storage.h"
#include "likelihood/nuc4_slots.h"
#include "likelihood/stationary_freqs.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// The printers append to this one string, so its columns follow the order of their calls.
// ReportColumns() hands out a reference to the string itself, so a caller can change it as well as
// read it.
std::string reportColumns;

// The first float of compressed character x (counted within the division)
// in a conditional-likelihood row of the division, all blocks of n values.
long CharOffset(int x, int numBlocks, int n) { return static_cast<long>(x) * numBlocks * n; }

// Appends, for each included character of the division, the n values of its
// compressed character from perChar (n values per compressed character).
void AppendPerCharacter(int division, const std::vector<CLFlt>& perChar, int n) {
    const ModelSettings& m = modelSettings[division];
    for (int c : IncludedCharsOfDivision(division)) {
        // compCharPos counts over all divisions and perChar only within this one, hence the
        // subtraction. With position 12, compCharStart 10 and n = 4, x is 2 and the values are
        // perChar[8] to perChar[11]. Characters that share a compressed character print the same
        // values.
        const long x = compCharPos[c] - m.compCharStart;
        for (int i = 0; i < n; i++) reportColumns += FormatString("%f\t", perChar[static_cast<std::size_t>(x * n + i)]);
    }
}

// Ancestral states of the divisions whose characters all have n states and
// numGammaCats blocks.
int PrintAncStatesFixed(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const int n = m.numModelStates, blocks = m.numGammaCats * m.numOmegaCats;
    // This reads the copy that is not current: with the division bit at 0 it takes copy 1.
    // PrintSiteRates_Gen and PrintChainCondLikes read the current copy instead.
    const CLFlt* cl = CondLikesOf(p, division, chain, 1 - DivisionBit(p->clSpace, division));
    const std::vector<QvlFlt> pi = StationaryFreqsOf(m, chain);
    std::vector<CLFlt> probs(static_cast<std::size_t>(m.numChars) * n);
    for (int x = 0; x < m.numChars; x++)
        AncStateProbs(cl + CharOffset(x, blocks, n), blocks, n, pi.data(), m.numGammaCats,
                      probs.data() + static_cast<long>(x) * n);
    AppendPerCharacter(division, probs, n);
    return NO_ERROR;
}

}  // namespace

std::string& ReportColumns() { return reportColumns; }

// Indices come out in ascending order, which fixes the column order in AppendPerCharacter. Each
// call scans all numChar characters.
std::vector<int> IncludedCharsOfDivision(int d) {
    std::vector<int> chars;
    for (int i = 0; i < numChar; i++)
        if (charInfo[i].isExcluded == 0 && DivisionOfChar(i) == d) chars.push_back(i);
    return chars;
}

// Sums each state over the blocks, weights it by its frequency and normalizes. With n = 2, two
// blocks {0.2, 0.1} and {0.4, 0.1}, pi = {0.5, 0.5} and numCats = 2, the sums 0.6 and 0.2 become
// 0.15 and 0.05, and out is {0.75, 0.25}.
void AncStateProbs(const CLFlt* cl, int numBlocks, int n, const QvlFlt* pi, int numCats, CLFlt* out) {
    CLFlt total = 0.0f;
    for (int i = 0; i < n; i++) {
        CLFlt a = 0.0f;
        for (int b = 0; b < numBlocks; b++) a += cl[static_cast<long>(b) * n + i];
        // The divisor is the same for every state, so it cancels in the normalization below.
        a *= static_cast<CLFlt>(pi[i] / numCats);
        out[i] = a;
        total += a;
    }
    // When every state has underflowed to zero, the output is all zeros rather than the result of
    // 0/0.
    for (int i = 0; i < n; i++) out[i] = total > 0.0f ? out[i] / total : 0.0f;
}

// The mean of the category rates weighted by their likelihoods, times mu. With like = {1, 3}, r =
// {0.5, 1.5}, mu = 1 and no invariable sites, sum is 4, weighted is 5 and the rate is 1.25.
QvlFlt SiteRateOf(const QvlFlt* like, const QvlFlt* r, int numCats, QvlFlt pInvar, QvlFlt likeI, CLFlt treeScaler,
                  QvlFlt mu) {
    QvlFlt sum = 0.0;
    CLFlt weighted = 0.0f;
    for (int k = 0; k < numCats; k++) {
        sum += like[k];
        weighted += static_cast<CLFlt>(like[k] * r[k]);
    }
    // The negated test also catches a NaN sum, which sum <= 0.0 would let through.
    if (!(sum > 0.0)) return 0.0;
    const QvlFlt inv = pInvar * likeI;
    // Taken when pInvar is 0 or the invariable class has no likelihood for the character; it also
    // keeps log(0) out of the code below.
    if (inv <= 0.0) return weighted * (mu / sum);
    // With invariable sites the variable classes have weight (1 - pInvar)/K
    // and the invariable class pInvar, its likelihood unscaled: the ratio of
    // the two in the log domain, so that a small tree scaler cannot make
    // exp(scaler) vanish (0/0) or the ratio overflow.
    const QvlFlt f = (1.0 - pInvar) / numCats;
    const QvlFlt lnVar = std::log(f * sum) + treeScaler;
    const QvlFlt lnInv = std::log(inv);
    // Each branch exponentiates a difference that is not positive, so exp stays at or below 1. If
    // the invariable class is three times as likely, the second branch gives (1/3) / (4/3) = 0.25.
    const QvlFlt varShare = lnVar >= lnInv ? 1.0 / (1.0 + std::exp(lnInv - lnVar))
                                           : std::exp(lnVar - lnInv) / (1.0 + std::exp(lnVar - lnInv));
    // The invariable class has rate 0, so it adds nothing to the mean and only shrinks it through
    // varShare.
    return weighted / sum * mu * varShare;
}

int PrintAncStates_NUC4(TreeNode* p, int division, int chain) { return PrintAncStatesFixed(p, division, chain); }
int PrintAncStates_Gen(TreeNode* p, int division, int chain) { return PrintAncStatesFixed(p, division, chain); }

int PrintSiteRates_Gen(TreeNode* q, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const int n = m.numModelStates, K = m.numGammaCats;
    const CLFlt* cl = CurrentCondLikes(q, division, chain);
    const CLFlt* T = TreeScalersOf(division, chain);
    const std::vector<QvlFlt> pi = StationaryFreqsOf(m, chain);
    const QvlFlt* r = GetParamSubVals(m.shape, chain, state[chain]);
    QvlFlt pInvar = 0.0, mu = DivisionRateMult(division, chain);
    if (m.pInvar != nullptr) {
        pInvar = GetParamVals(m.pInvar, chain, state[chain])[0];
        // A share pInvar of the sites has rate 0, so the others must run faster to keep the same
        // average: pInvar = 0.2 multiplies mu by 1.25. This needs pInvar below 1.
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
        // Stays 0 without invariable sites, which sends SiteRateOf down its plain path.
        QvlFlt likeI = 0.0;
        if (m.pInvar != nullptr && m.invCondLikes != nullptr)
            for (int i = 0; i < n; i++) likeI += m.invCondLikes[static_cast<long>(x) * n + i] * pi[static_cast<std::size_t>(i)];
        rates[static_cast<std::size_t>(x)] = static_cast<CLFlt>(SiteRateOf(like.data(), r, K, pInvar, likeI, T[x], mu));
    }
    AppendPerCharacter(division, rates, 1);
    return NO_ERROR;
}

int PrintChainCondLikes(int chain, int precision) {
    if (chainCondLikes == nullptr || termCondLikes == nullptr) return ERROR;
    const int width = precision + 3;
    // The node label "%4d -- " fills the 8 columns taken off. With precision 6 the width is 9 and
    // 71 / 9 gives 7 values a line. The minimum of 1 keeps the page loop advancing when the width
    // exceeds 71.
    const int perPage = std::max(1, (79 - 8) / width);
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        if (m.brlens == nullptr || m.condLikeStop <= m.condLikeStart) continue;
        QuorvelPrint("\nConditional likelihoods for chain %d division %d\n\n", chain, d + 1);
        const Tree* t = GetTree(m.brlens, chain, state[chain]);
        // Rows list the tips first, then the interior nodes in down-pass order, so children come
        // before their parents.
        std::vector<const TreeNode*> nodes;
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->index < numLocalTaxa) nodes.push_back(t->allDownPass[i]);
        for (int i = 0; i < t->nIntNodes; i++) nodes.push_back(t->intDownPass[i]);
        const int size = m.condLikeStop - m.condLikeStart;
        // Each page repeats every node for the next slice of values: size 20 with 7 per page gives
        // 0 to 6, 7 to 13 and 14 to 19.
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
