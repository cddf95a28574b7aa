// Fitch parsimony tools of the parsimony-biased proposals.
#include "moves/pars_tools.h"

#include "include/model_settings.h"
#include "numerics/random.h"
#include "interpreter/data.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "tree/tree_utils.h"
#include "likelihood/kernels/fitch_step.h"
#include "likelihood/pars_like.h"
#include "likelihood/storage/like_storage.h"
#include "moves/tree_surgery.h"

#include <cmath>
#include <new>
#include <vector>

namespace qv {

namespace {

// The character weights of the chain's heat for a division.
const CLFlt* ChainWeights(const ModelSettings& m, int chain) {
    // The fallback to 1 keeps the modulo below from dividing by zero when no chain count is set.
    const int nChains = chainParams.nChains > 0 ? chainParams.nChains : 1;
    // Ids that differ by a multiple of nChains share a row of weights: with 4 chains, id 6 reads
    // row 2.
    const int h = (chainId != nullptr ? chainId[chain] : chain) % nChains;
    return numSitesOfPat + static_cast<long>(h) * numCompressedChars + m.compCharStart;
}

// One weight per word of the SPR sets: every word of a character (a
// continuous character takes two) carries the character's weight.
const CLFlt* WordWeights(const ModelSettings& m, int chain, int numWords, std::vector<CLFlt>* store) {
    const CLFlt* w = ChainWeights(m, chain);
    // With one word per character the shared weights are returned directly and store stays empty.
    // Otherwise the result points into store, which must outlive its use.
    if (m.numChars <= 0 || numWords <= m.numChars) return w;
    const int perChar = numWords / m.numChars;
    store->resize(static_cast<std::size_t>(numWords));
    // With 3 characters in 6 words perChar is 2, so words 0 and 1 take weight 0, and words 2 and 3
    // take weight 1.
    for (int j = 0; j < numWords; j++) (*store)[static_cast<std::size_t>(j)] = w[j / perChar];
    return store->data();
}

bool IsTop(const TreeNode* p) { return p->anc != nullptr && p->anc->anc == nullptr; }

// One pass of the Fitch step over the interior nodes of t in the division,
// returning the weighted length (with the top-node term when asked).
float DivisionDownPass(Tree* t, int division, int chain, bool withTop) {
    const ModelSettings& m = modelSettings[division];
    const CLFlt* w = ChainWeights(m, chain);
    float sum = 0.0f;
    // intDownPass lists children before their ancestors, so both child sets are already up to date
    // when p is computed.
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode* p = t->intDownPass[i];
        const SafeLong* L = CurrentParsSets(p->left, division, chain);
        const SafeLong* R = CurrentParsSets(p->right, division, chain);
        SafeLong* N = CurrentParsSets(p, division, chain);
        // The node just below the root also takes in the root's own set, as the root carries
        // states but is not an interior node of this pass.
        if (withTop && IsTop(p))
            sum += FitchTop(L, R, CurrentParsSets(p->anc, division, chain), N, w, m.numChars);
        else
            sum += FitchDown(L, R, N, w, m.numChars);
    }
    return sum;
}

// The Fitch step on two rows of the SPR sets, returning the union weights.
float SprStep(const SafeLong* L, const SafeLong* R, SafeLong* N, const CLFlt* w, int n) {
    return FitchDown(L, R, N, w, n);
}

// Row 0 holds the down-pass set of a node, row 2 the set of everything above its branch, and row 1
// the set on the branch itself, made from the other two.
SafeLong* SprRow(const TreeNode* p, int chain, int row, const ModelSettings& m) {
    return sprParsPtr[chain][p->index] + static_cast<long>(row) * sprParsMatrixRowSize + m.sprParsMatrixStart;
}

// Puts v into the branch above b. Only v's left link is set, so v->right must already hold what is
// being attached.
void InsertAbove(TreeNode* v, TreeNode* b) {
    v->left = b;
    v->anc = b->anc;
    if (b->anc != nullptr) {
        if (b->anc->left == b)
            b->anc->left = v;
        else
            b->anc->right = v;
    }
    // This comes last because the old ancestor is reached through b->anc above.
    b->anc = v;
}

// Undoes InsertAbove by linking b to v's ancestor again. The links of v itself stay stale until
// its next insertion overwrites them.
void RemoveFrom(TreeNode* v, TreeNode* b) {
    b->anc = v->anc;
    if (v->anc != nullptr) {
        if (v->anc->left == v)
            v->anc->left = b;
        else
            v->anc->right = b;
    }
}

// Both calls share the running counters, so the right side follows the left in the lists. The root
// is appended last, which the loops up to nNodes - 1 rely on.
void RebuildSmallDownPass(Tree* t) {
    int nInt = 0, nAll = 0;
    if (t->root->left != nullptr) GetNodeDownPass(t, t->root->left, &nInt, &nAll);
    if (t->root->right != nullptr) GetNodeDownPass(t, t->root->right, &nInt, &nAll);
    t->allDownPass[nAll++] = t->root;
}

}  // namespace

QvlFlt GetParsimonyLength(Tree* t, int chain) {
    QvlFlt sum = 0.0;
    for (int d = 0; d < t->nRelParts; d++) sum += DivisionDownPass(t, t->relParts[d], chain, true);
    return sum;
}

int GetParsimonyDownStates(Tree* t, int chain) {
    // The root's set is not read here and the returned length is dropped; only the interior sets
    // matter.
    for (int d = 0; d < t->nRelParts; d++) DivisionDownPass(t, t->relParts[d], chain, false);
    return NO_ERROR;
}

int GetParsimonyBrlens(Tree* t, int chain, QvlFlt* brlens) {
    for (int j = 0; j < t->nNodes - 1; j++) brlens[j] = 0.0;
    for (int d = 0; d < t->nRelParts; d++) {
        const int division = t->relParts[d];
        const ModelSettings& m = modelSettings[division];
        const CLFlt* w = ChainWeights(m, chain);
        // Going from the top down, the ancestor's set is already final while the children still
        // hold their down-pass sets, and the cases below need both.
        for (int i = t->nIntNodes - 1; i >= 0; i--) {
            TreeNode* p = t->intDownPass[i];
            SafeLong* P = CurrentParsSets(p, division, chain);
            const SafeLong* B = CurrentParsSets(p->anc, division, chain);
            const SafeLong* L = CurrentParsSets(p->left, division, chain);
            const SafeLong* R = CurrentParsSets(p->right, division, chain);
            for (int j = 0; j < m.numChars; j++) {
                // States shared with the ancestor are kept alone. If there are none and the
                // children share a state, only ancestor states found in a child are added: L=0011,
                // R=0101, P=0001, B=0010 gives 0011. If the children share none, the ancestor's
                // whole set is added: L=0001, R=0010, P=0011, B=0100 gives 0111.
                const SafeLong x = P[j] & B[j];
                if (x != 0)
                    P[j] = x;
                else if ((L[j] & R[j]) != 0)
                    P[j] = P[j] | (B[j] & (L[j] | R[j]));
                else
                    P[j] = P[j] | B[j];
            }
        }
        // This waits until every set of the division is final, since each branch compares the sets
        // at both of its ends. The root is left out because it has no branch.
        for (int j = 0; j < t->nNodes - 1; j++) {
            const TreeNode* p = t->allDownPass[j];
            brlens[j] += FitchApart(CurrentParsSets(p, division, chain), CurrentParsSets(p->anc, division, chain), w,
                                    m.numChars);
        }
    }
    return NO_ERROR;
}

void GetParsimonySubtreeRootstate(Tree* t, TreeNode* p, int chain) {
    for (int d = 0; d < t->nRelParts; d++) {
        const int division = t->relParts[d];
        const int n = modelSettings[division].numChars;
        ClearMarks(t);
        // Marks the path from p up to the node below the root; the sets off this path stay as they
        // are.
        for (TreeNode* q = p; q != nullptr && q->anc != nullptr; q = q->anc) q->marked = 1;
        for (int i = t->nIntNodes - 1; i >= 0; i--) {
            TreeNode* q = t->intDownPass[i];
            if (q->marked != 1) continue;
            // The unmarked child is the side away from the path. At p itself neither child is
            // marked, so its left child is used.
            const TreeNode* side = q->left->marked == 1 ? q->right : q->left;
            const SafeLong* S = CurrentParsSets(side, division, chain);
            // The ancestor was rewritten earlier in this top-down loop, so its set already
            // describes the rest of the tree above q.
            const SafeLong* A = CurrentParsSets(q->anc, division, chain);
            SafeLong* N = CurrentParsSets(q, division, chain);
            for (int j = 0; j < n; j++) {
                const SafeLong x = S[j] & A[j];
                N[j] = x != 0 ? x : (S[j] | A[j]);
            }
            if (q == p) break;
        }
    }
}

// Counts the embedded subtrees below each node by their number of leaf-ends, then draws a root and
// the splits below it in proportion to these counts, which makes the draw uniform. k must be at
// least 2, because column 1 of the table is written for each node.
int GetRandomEmbeddedSubtree(Tree* t, int k, int* seed, std::int64_t* nEmbedded) {
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        p->marked = p->x = p->y = 0;
    }
    *nEmbedded = 0;
    std::vector<std::int64_t> table;
    std::vector<int> rowOf;
    std::vector<TreeNode*> list;
    try {
        table.assign(static_cast<std::size_t>(t->nNodes) * static_cast<std::size_t>(k), 0);
        rowOf.assign(static_cast<std::size_t>(TreeNodeCapacity(t)), -1);
        list.reserve(static_cast<std::size_t>(k > 1 ? k - 1 : 1));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // N(p, j) is the number of embedded subtrees rooted at p with j leaf-ends. The root of t has
    // no row, so it must not be passed.
    auto N = [&](const TreeNode* p, int j) -> std::int64_t& {
        return table[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(p->memoryIndex)]) * k + j];
    };

    std::int64_t total = 0;
    for (int i = 0; i < t->nNodes - 1; i++) {
        TreeNode* v = t->allDownPass[i];
        rowOf[static_cast<std::size_t>(v->memoryIndex)] = i;
        // The one subtree with a single leaf-end is the node itself, cut off there.
        N(v, 1) = 1;
        if (v->left != nullptr && v->right != nullptr)
            for (int j = 2; j <= k - 1; j++) {
                std::int64_t sum = 0;
                // Sums over the ways to share j leaf-ends between the children. If both children
                // are cherries, j = 3 gives 1 * 1 + 1 * 1 = 2.
                for (int m = 1; m <= j - 1; m++) sum += N(v->left, m) * N(v->right, j - m);
                N(v, j) = sum;
            }
        // For k = 2 the subtree is a single node, so each interior node counts once.
        const std::int64_t here = k - 1 >= 2 ? N(v, k - 1) : (v->left != nullptr ? 1 : 0);
        v->x = v->left != nullptr ? static_cast<int>(here) : 0;
        if (v->left != nullptr) total += here;
    }
    *nEmbedded = total;
    if (total == 0) return 0;

    // The root of the drawn subtree.
    const std::int64_t r = static_cast<std::int64_t>(static_cast<double>(total) * RandomNumber(seed));
    // The topmost interior node is the fallback if the running sum never passes r.
    TreeNode* root = t->intDownPass[t->nIntNodes - 1];
    std::int64_t running = 0;
    for (int i = 0; i < t->nIntNodes; i++) {
        running += t->intDownPass[i]->x;
        // The strict comparison skips nodes with a count of 0: counts 2, 0, 3 map r = 0 and 1 to
        // the first node and r = 2 to 4 to the third.
        if (running > r) {
            root = t->intDownPass[i];
            break;
        }
    }
    root->y = k - 1;
    root->marked = 1;
    list.push_back(root);

    // Split the leaf-ends among the children until k - 1 leaf-ends are placed.
    while (static_cast<int>(list.size()) < k - 1) {
        // Each round replaces an entry that still has two or more leaf-ends by its two children,
        // so the list grows by one and ends with k - 1 single leaf-ends.
        std::size_t at = 0;
        while (at < list.size() && list[at]->y < 2) at++;
        if (at == list.size()) break;
        TreeNode* v = list[at];
        const int y = v->y;
        const std::int64_t rr = static_cast<std::int64_t>(static_cast<double>(N(v, y)) * RandomNumber(seed));
        int m = 1;
        std::int64_t sum = 0;
        for (; m <= y - 1; m++) {
            // Each split is weighted by its number of subtrees: with products 1 and 2 for y = 3,
            // rr = 0 gives m = 1, while rr = 1 or 2 gives m = 2.
            sum += N(v->left, m) * N(v->right, y - m);
            if (sum > rr) break;
        }
        // If no sum passes rr, the last split is taken, which leaves the right child one leaf-end.
        if (m > y - 1) m = y - 1;
        v->left->y = m;
        v->right->y = y - m;
        v->left->marked = v->right->marked = 1;
        list[at] = v->left;
        list.push_back(v->right);
    }
    return 0;
}

void BuildExhaustiveSearchTree(Tree* t, int chain, int depth, TreeInfo* tInfo) {
    // depth counts the leaves placed besides the root, so nIntNodes + 1 means the topology is
    // complete.
    if (depth == t->nIntNodes + 1) {
        RebuildSmallDownPass(t);
        const double len = GetParsimonyLength(t, chain);
        const double m = tInfo->minLength, omega = tInfo->warp;
        tInfo->curLength = len;
        if (len < m) {
            // A tree weighs ((omega / 3) / (1 - omega)) to the power of its excess over the
            // minimum. A new minimum rescales the old sum to the new reference and counts itself
            // as 1: with omega 0.3 the base is 1/7, so a sum of 2 at length 10 becomes 2/7 + 1 at
            // length 9.
            tInfo->totalProb = tInfo->totalProb * std::pow((omega / 3.0) / (1.0 - omega), m - len) + 1.0;
            tInfo->minLength = len;
        } else {
            tInfo->totalProb += std::pow(omega / 3.0, len - m) * std::pow(1.0 - omega, m - len);
        }
        return;
    }
    TreeNode* a = tInfo->leaf[depth];
    TreeNode* v = tInfo->vertex[depth - 1];
    a->anc = v;
    v->right = a;
    // A tree with depth leaves below the root has depth leaf branches and depth - 1 vertex
    // branches: 3 at depth 2, then 5, so four such leaves give 15 topologies.
    for (int i = 0; i < 2 * depth - 1; i++) {
        TreeNode* b = i < depth ? tInfo->leaf[i] : tInfo->vertex[i - depth];
        InsertAbove(v, b);
        BuildExhaustiveSearchTree(t, chain, depth + 1, tInfo);
        // Returning before RemoveFrom at every level leaves t in the topology that reached the
        // stop weight.
        if (tInfo->stopProb > 0.0 && tInfo->totalProb >= tInfo->stopProb) return;
        RemoveFrom(v, b);
    }
}

void BuildExhaustiveStartTree(Tree* t, TreeInfo* tInfo) {
    int nLeaves = 0, nVertices = 0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        if (p->left != nullptr && p->right != nullptr)
            tInfo->vertex[nVertices++] = p;
        else
            tInfo->leaf[nLeaves++] = p;
    }
    TreeNode* v = tInfo->vertex[0];
    // The root has fewer than two children and comes last in allDownPass, so it is the last entry
    // of leaf.
    TreeNode* root = tInfo->leaf[t->nIntNodes + 1];
    v->left = tInfo->leaf[0];
    v->right = tInfo->leaf[1];
    v->left->anc = v->right->anc = v;
    v->anc = root;
    root->left = v;
    root->right = nullptr;
}

int ExhaustiveParsimonySearch(Tree* t, int chain, TreeInfo* tInfo) {
    BuildExhaustiveStartTree(t, tInfo);
    // minLength, totalProb, warp and stopProb are read before they are written, so the caller must
    // set them first.
    BuildExhaustiveSearchTree(t, chain, 2, tInfo);
    return NO_ERROR;
}

void GetSprParsimonyLengths(int chain, int nStay, int nMove, TreeNode** stayList, TreeNode** moveList,
                            TreeNode* movingRoot, QvlFlt* lengths) {
    for (int i = 0; i < nStay; i++) lengths[i] = 0.0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        // Only touched divisions contribute to the lengths.
        if (m.touched != 1) continue;
        const int n = m.sprParsMatrixStop - m.sprParsMatrixStart;
        std::vector<CLFlt> wordWeights;
        const CLFlt* w = WordWeights(m, chain, n, &wordWeights);

        int pieceLength = 0;
        // The moving piece's inner length is the same at every attachment point, so it is computed
        // once per division. Both lists must have children before ancestors.
        for (int i = 0; i < nMove; i++) {
            TreeNode* p = moveList[i];
            if (p->left == nullptr || p->right == nullptr || p->anc == nullptr) continue;
            pieceLength += static_cast<int>(
                SprStep(SprRow(p->left, chain, 0, m), SprRow(p->right, chain, 0, m), SprRow(p, chain, 0, m), w, n));
        }
        for (int i = 0; i < nStay; i++) {
            TreeNode* p = stayList[i];
            if (p->anc == nullptr) {
                // Above the top branch lies only the root, so its own set becomes the upper set of
                // its child, at no length.
                std::copy(SprRow(p, chain, 0, m), SprRow(p, chain, 0, m) + n, SprRow(p->left, chain, 2, m));
                p->left->parsLenUp = 0;
                p->parsLenDown = 0;
            } else if (p->left == nullptr) {
                p->parsLenDown = 0;
            } else {
                const int len = static_cast<int>(
                    SprStep(SprRow(p->left, chain, 0, m), SprRow(p->right, chain, 0, m), SprRow(p, chain, 0, m), w, n));
                p->parsLenDown = len + p->left->parsLenDown + p->right->parsLenDown;
            }
        }
        // The reverse order makes the ancestor's upper set and length ready before its children
        // need them.
        for (int i = nStay - 1; i >= 0; i--) {
            TreeNode* q = stayList[i];
            TreeNode* a = q->anc;
            if (a == nullptr) continue;
            if (a->anc == nullptr) {
                const int len = static_cast<int>(
                    SprStep(SprRow(q, chain, 2, m), SprRow(q, chain, 0, m), SprRow(q, chain, 1, m), w, n));
                q->parsLenTotal = len + q->parsLenDown + q->parsLenUp;
            } else {
                const TreeNode* s = a->left == q ? a->right : a->left;
                // What lies above q is its sister's subtree joined with everything above their
                // ancestor.
                const int up = static_cast<int>(
                    SprStep(SprRow(s, chain, 0, m), SprRow(a, chain, 2, m), SprRow(q, chain, 2, m), w, n));
                q->parsLenUp = up + s->parsLenDown + a->parsLenUp;
                const int len = static_cast<int>(
                    SprStep(SprRow(q, chain, 2, m), SprRow(q, chain, 0, m), SprRow(q, chain, 1, m), w, n));
                // This is the length of the staying tree as seen from q's branch, with row 1 as
                // the set at that point.
                q->parsLenTotal = len + q->parsLenDown + q->parsLenUp;
            }
        }
        const SafeLong* piece = SprRow(movingRoot->left, chain, 0, m);
        for (int i = 0; i < nStay; i++) {
            const TreeNode* q = stayList[i];
            if (q->anc == nullptr) continue;
            // The join cost is added to the two fixed lengths: a join of 3, a piece of 4 and a
            // staying tree of 20 give 27.
            lengths[i] +=
                static_cast<int>(FitchApart(piece, SprRow(q, chain, 1, m), w, n)) + pieceLength + q->parsLenTotal;
        }
    }
}

}  // namespace qv
