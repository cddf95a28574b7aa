// Pruning the deleted taxa from a tree of all taxa.
#include "tree/prune_tree.h"

#include "support/user_tree_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qv {
namespace {

class PruneTreeTest : public qvtest::RunTaxaTest {
protected:
    // Taxa are zero-based positions in taxa_, so 7 stands for t8. The marks add up until UseTaxa
    // sets the taxa up again, so a case calls UseTaxa first and this next.
    void Delete(const std::vector<int>& taxa) {
        for (int t : taxa) taxa_[static_cast<std::size_t>(t)].isDeleted = 1;
    }

    // The path lengths of a tree between the taxa that are not deleted.
    std::map<std::pair<std::string, std::string>, double> KeptPathLengths(Tree* t) {
        // Has to run before the tree is pruned, since it works out what the pruned tree must still
        // show. Deleting t1 from kUnrooted, for example, joins the branches 2 and 0.5 above t2,
        // yet the path from t2 to t3 stays 2 + 0.5 + 0.75 + 3 = 6.25.
        auto all = qvtest::PathLengths(t);
        std::map<std::pair<std::string, std::string>, double> kept;
        for (const auto& [pair, length] : all)
            if (!IsDeletedLabel(pair.first) && !IsDeletedLabel(pair.second)) kept[pair] = length;
        return kept;
    }

    bool IsDeletedLabel(const std::string& label) {
        // A label is a letter and a number counted from 1, so "t3" is looked up at position 2.
        // Labels are used because node indices change when the taxa are renumbered.
        return taxa_[static_cast<std::size_t>(std::stoi(label.substr(1)) - 1)].isDeleted != 0;
    }
};

// An unrooted tree of eight taxa held with taxon 8 as root tip, and a rooted
// tree of the same taxa, all branches of different lengths.
const char* kUnrooted = "(((1:1,2:2):0.5,(3:3,(4:4,5:5):0.25):0.75):0.125,(6:6,7:7):1.5,8:8)";
const char* kRooted = "(((1:1,2:2):0.5,(3:3,(4:4,5:5):0.25):0.75):0.125,((6:6,7:7):1.5,8:8):2)";

TEST_F(PruneTreeTest, KeepsTheInducedTreeWithItsPathLengthsAndRenumbers) {
    // The sets take nothing, one tip of a pair, a whole pair, a whole clade, scattered tips, and
    // so many that three taxa remain. None holds 7, because t8 is the root tip of the unrooted
    // tree and cannot be deleted there.
    const std::vector<std::vector<int>> deletedSets = {
        {}, {0}, {6}, {0, 1}, {3, 4}, {2, 3, 4}, {0, 2, 5}, {0, 1, 2, 3, 4}, {1, 3, 5, 6},
    };
    for (const char* text : {kUnrooted, kRooted}) {
        for (const std::vector<int>& deleted : deletedSets) {
            SCOPED_TRACE(std::string(text) + " deleting " + std::to_string(deleted.size()));
            UseTaxa(8, 7);
            Delete(deleted);
            qvtest::TreePtr t = qvtest::UserTreeOf(text, 8);
            // PruneTree works on the tree in place, so the expected lengths and the rooting are
            // taken beforehand.
            const auto expected = KeptPathLengths(t.get());
            const int isRooted = t->isRooted;
            const int k = static_cast<int>(deleted.size());

            ASSERT_EQ(PruneTree(t.get()), NO_ERROR);
            const int n = 8 - k;
            // With two taxa deleted n is 6: the rooted tree keeps 12 nodes, 5 of them interior,
            // and the unrooted one 10 and 4.
            EXPECT_EQ(t->nNodes, isRooted ? 2 * n : 2 * n - 2);
            EXPECT_EQ(t->nIntNodes, isRooted ? n - 1 : n - 2);
            qvtest::ExpectConsistentTree(t.get());
            const auto paths = qvtest::PathLengths(t.get());
            // Equal sizes rule out extra pairs, and the loop below then finds a missing or changed
            // one.
            ASSERT_EQ(paths.size(), expected.size());
            for (const auto& [pair, length] : expected)
                EXPECT_DOUBLE_EQ(paths.at(pair), length) << pair.first << "-" << pair.second;

            // Taxa numbered among the non-deleted ones; the other nodes in
            // node-array order after them (none moved when nothing was deleted).
            int local = 0;
            // Deleting {0, 2, 5} gives t2, t4, t5, t7 and t8 the numbers 0 to 4.
            std::map<std::string, int> localOf;
            for (int taxon = 0; taxon < 8; taxon++)
                if (taxa_[static_cast<std::size_t>(taxon)].isDeleted == 0)
                    localOf["t" + std::to_string(taxon + 1)] = local++;
            int previous = -1;
            for (int j = 0; j < t->nNodes; j++) {
                const TreeNode* p = &t->nodes[j];
                // The root of an unrooted tree is a taxon although it has a child, so having no
                // left child is not a sufficient test. In a rooted tree the node without an
                // ancestor is not a taxon.
                const bool taxon = p->left == nullptr || (!isRooted && p->anc == nullptr);
                if (taxon) {
                    EXPECT_EQ(p->index, localOf.at(p->label)) << p->label;
                } else if (k > 0) {
                    EXPECT_GT(p->index, previous);
                    previous = p->index;
                }
            }
            if (!isRooted) {
                EXPECT_STREQ(t->root->label, "t8");
            }
            // The slots given up by pruning must be detached. With two taxa deleted from the
            // rooted tree these are slots 12 to 15.
            for (int j = t->nNodes; j < 16; j++) EXPECT_EQ(t->nodes[j].anc, nullptr);
        }
    }
}

TEST_F(PruneTreeTest, RefusesTreesItCannotPrune) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<int> deleted;
        const char* line;
    };
    // The first text lacks taxon 8. The second lacks taxon 7, which is not deleted, so deleting
    // taxon 1 does not excuse it. Deleting six taxa leaves t7 and t8, one fewer than the minimum.
    const Case cases[] = {
        {"a taxon missing", "(((1,2),(3,(4,5))),(6,7))", {}, "   Tree to be pruned does not include all taxa\n"},
        {"a taxon missing, unrooted",
         "(((1,2),(3,(4,5))),6,8)",
         {0},
         "   Tree to be pruned does not include all taxa\n"},
        {"the root tip deleted", kUnrooted, {7}, "   Root cannot be pruned away\n"},
        {"two taxa left", kUnrooted, {0, 1, 2, 3, 4, 5}, "   Pruned tree has less than three taxa in it\n"},
        {"two taxa left, rooted", kRooted, {0, 1, 2, 3, 4, 5}, "   Pruned tree has less than three taxa in it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseTaxa(8, 7);
        Delete(c.deleted);
        qvtest::TreePtr t = qvtest::UserTreeOf(c.text, 8);
        const std::string out = qvtest::Captured([&] { EXPECT_EQ(PruneTree(t.get()), ERROR); });
        EXPECT_EQ(out, c.line);
    }
    // Three taxa left is enough.
    UseTaxa(8, 7);
    Delete({0, 1, 2, 3, 4});
    qvtest::TreePtr t = qvtest::UserTreeOf(kUnrooted, 8);
    EXPECT_EQ(PruneTree(t.get()), NO_ERROR);
    // t6, t7 and t8 become 1, 2 and 3. The inner node that loses the clade of the first five taxa
    // goes too, and its branches join to 8 + 1.5 = 9.5.
    EXPECT_EQ(qvtest::WriteNewick(t.get(), true), "(1:6.000000,2:7.000000,3:9.500000)");
}

}  // namespace
}  // namespace qv
