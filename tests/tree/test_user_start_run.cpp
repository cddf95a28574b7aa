// The starting trees of every chain of a run built from the user tree of the
// usertree command.
#include "tree/user_tree.h"

#include "support/run_trees_fixture.h"
#include "support/user_tree_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using runtest::Captured;

class UserStartRun : public runtest::RunTreesBuild {
protected:
    // The starting tree of every chain, with its lengths.
    static std::vector<std::string> ChainTrees() {
        // The freshly built tree of a chain is in slot 0, so the slot is fixed here and not taken
        // from state.
        std::vector<std::string> trees;
        for (int c = 0; c < qv::numLocalChains; c++)
            trees.push_back(qvtest::WriteNewick(qv::GetTree(Brlens(), c, 0), true));
        return trees;
    }
};

TEST_F(UserStartRun, EveryChainStartsFromTheUserTreeOrFromItsOwnPerturbation) {
    Load(runtest::SixTaxa());
    ASSERT_EQ(Run("usertree = ((t1:0.1,t2:0.2):0.3,(t3:0.4,(t4:0.5,t5:0.6):0.7):0.8,t6:0.9);").status, qv::NO_ERROR);
    ASSERT_EQ(Run("mcmcp startingtree=user;").status, qv::NO_ERROR);
    Chains(2, 3);
    const std::string user = qvtest::WriteNewick(qv::userTree, true);
    // The seed goes in by address here, and as the plain number 31 for the repeated builds below.
    int seed = 31;
    const Captured plain = BuildTrees(&seed);
    ASSERT_EQ(plain.status, qv::NO_ERROR) << plain.out;
    for (const std::string& tree : ChainTrees()) EXPECT_EQ(tree, user);
    // The chain memory is released before each further build of the run.
    qv::FreeChainMemory();

    // The starting tree setting from above stays in force; only the number of perturbations is
    // added.
    ASSERT_EQ(Run("mcmcp nperts=2;").status, qv::NO_ERROR);
    ASSERT_EQ(BuildTrees(31).status, qv::NO_ERROR);
    const std::vector<std::string> first = ChainTrees();
    for (int c = 0; c < qv::numLocalChains; c++) qvtest::ExpectConsistentTree(qv::GetTree(Brlens(), c, 0));
    qv::FreeChainMemory();
    ASSERT_EQ(BuildTrees(31).status, qv::NO_ERROR);
    // Building again from the same seed has to give the same trees for all chains, while within
    // one build the chains share an advancing seed and differ from the first.
    EXPECT_EQ(ChainTrees(), first);
    for (std::size_t c = 1; c < first.size(); c++) EXPECT_NE(first[c], first[0]);
    EXPECT_NE(first[0], user);
    EXPECT_EQ(qvtest::WriteNewick(qv::userTree, true), user) << "the user tree stays as it is";
}

}  // namespace
