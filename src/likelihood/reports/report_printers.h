// The per-sample reports of a division: the marginal posterior probability
// of every state at a constrained node (ancestral states) and the posterior
// mean rate of every character (site rates). The printers are the
// PrintAncStates and PrintSiteRates slots; they append their "%f\t" columns
// to ReportColumns(), which the sample printer moves onto the sample line.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

#include <string>
#include <vector>

namespace qv {

// The columns the printers have appended since the sample printer last took
// them.
std::string& ReportColumns();

// The characters of division d that are not excluded (by the user or by the
// coding), in matrix order.
std::vector<int> IncludedCharsOfDivision(int d);

// Ancestral states at interior node p from its spare copy, which the up
// pass has filled with the values given all data.
int PrintAncStates_NUC4(TreeNode* p, int division, int chain);
int PrintAncStates_Gen(TreeNode* p, int division, int chain);
int PrintAncStates_Bin(TreeNode* p, int division, int chain);
// Standard characters: stateSize values per character, each character (and
// each beta category of a binary character) weighted by its own frequencies.
int PrintAncStates_Std(TreeNode* p, int division, int chain);

// Site rates from the down values at q, the top node (the root node's left
// child), of the four-state, amino-acid and restriction divisions.
int PrintSiteRates_Gen(TreeNode* q, int division, int chain);
// Standard characters: the gamma rates weighted by the posterior of each
// block; the beta blocks of a binary character carry the rate of their
// gamma category.
int PrintSiteRates_Std(TreeNode* q, int division, int chain);

// The posterior probability of each state given the per-category values cl
// of one character (blocks of n values), weighted by the factor pi_i / K
// rounded to single precision; the values sum to 1 (all 0 when every value
// is 0).
void AncStateProbs(const CLFlt* cl, int numBlocks, int n, const QvlFlt* pi, int numCats, CLFlt* out);

// The posterior mean rate of one character: the category likelihoods
// like[k] with rates r[k], the proportion of invariable sites pInvar with
// the invariable-site likelihood likeI (0 without), the character's tree
// scaler and the division's rate multiplier mu (divided by 1 - pInvar when
// the division has invariable sites). Finite whenever the likelihoods are.
QvlFlt SiteRateOf(const QvlFlt* like, const QvlFlt* r, int numCats, QvlFlt pInvar, QvlFlt likeI, CLFlt scaler,
                  QvlFlt mu);

// A debugging dump of every conditional likelihood of a chain, in pages of
// columns that fit the screen, one line per node. Never waits for a key.
// ERROR when the storage is missing.
int PrintChainCondLikes(int chain, int precision);

}  // namespace qv
