// The prset command in files and at the prompt, and the model summary that
// shows its priors.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <string>

using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// Ends with the data block's own end, so a test only has to append a quorvel block. The matrix is
// DNA, which lets the nucleotide priors below take effect.
const char* const kDnaData =
    "#NEXUS\n"
    "begin data;\n"
    "  dimensions ntax=4 nchar=8;\n"
    "  format datatype=dna;\n"
    "  matrix\n"
    "  a ACGTACGT\n"
    "  b ACGTACGA\n"
    "  c ACGTACCA\n"
    "  d ACGAACCA\n"
    "  ;\n"
    "end;\n";

TEST(Prset, BlockSetsPriorsThatShowmodelShows) {
    TempDir dir;
    // The lset comes before the prset and showmodel so that the model has six substitution rates
    // and a gamma shape for the summary to report.
    dir.write("f.nex", std::string(kDnaData) +
                           "begin quorvel;\n"
                           "  lset nst=6 rates=gamma;\n"
                           "  prset revmatpr=dirichlet(1,2,3,4,5,6) shapepr=fixed(0.8)\n"
                           "        statefreqpr=fixed(0.1,0.2,0.3,0.4);\n"
                           "  showmodel;\n"
                           "end;\n");
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    // Inside a block every message carries the block's indent.
    const int first = r.findLine("      Setting Revmatpr to Dirichlet(1.00,2.00,3.00,4.00,5.00,6.00)");
    // Has to be fatal: findLine gives -1 for a missing line, and the checks below use this index
    // both as search start and as base.
    ASSERT_GE(first, 0) << r.out;
    // The index found counts from the start of the output, so first + 1 means the very next line,
    // with no other message between.
    EXPECT_EQ(r.findLine("      Setting Shapepr to Fixed(0.80)", first), first + 1);
    EXPECT_EQ(r.findLine("      Setting Statefreqpr to Fixed(0.10,0.20,0.30,0.40)", first), first + 2);
    EXPECT_EQ(r.findLine("      Successfully set prior model parameters", first), first + 3);
    // The summary prints the same six numbers without the word Dirichlet and indented further, so
    // this cannot match the message from prset.
    EXPECT_GT(r.findLine("                        (1.00,2.00,3.00,4.00,5.00,6.00)", first), first);
    EXPECT_TRUE(r.hasLine("                        State frequencies have been fixed by the user"));
    EXPECT_TRUE(r.hasLine("                        Gamma shape parameter is fixed to 0.80."));
}

// A refused number stops the file under quitonerror: the earlier parameter
// of the command keeps its value, no summary follows, nothing after it runs.
TEST(Prset, RefusedPriorStopsTheFile) {
    TempDir dir;
    // The order matters: pinvarpr is valid and comes first, while 5000 exceeds the limit of 1000
    // for tratiopr, so the command fails halfway through.
    dir.write("f.nex", std::string(kDnaData) +
                           "begin quorvel;\n"
                           "  prset pinvarpr=fixed(0.3) tratiopr=fixed(5000);\n"
                           "  showmodel;\n"
                           "end;\n");
    auto r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    const int first = r.findLine("      Setting Pinvarpr to Fixed(0.30)");
    ASSERT_GE(first, 0) << r.out;
    EXPECT_EQ(r.findLine("      Tratio cannot be greater than 1000.00", first), first + 1);
    EXPECT_EQ(r.findLine("      Error when setting parameter \"Tratiopr\" (2)", first), first + 2);
    // The success line closes a whole command, so one accepted parameter out of two must not
    // produce it.
    EXPECT_FALSE(r.hasLine("      Successfully set prior model parameters"));
    EXPECT_FALSE(r.hasLine("      Model settings:"));
}

// At the prompt a refused Exponential rate leaves the form word and the
// previous rate; the session goes on.
TEST(Prset, ZeroExponentialRateIsRefusedAtThePrompt) {
    TempDir dir;
    dir.write("f.nex", std::string(kDnaData) + "begin quorvel;\n  lset rates=gamma;\nend;\n");
    // The third argument is typed at the prompt. A valid prset follows the refused one to show
    // that commands are still obeyed.
    auto r = RunQv(dir, {}, "execute f.nex\nprset shapepr=exponential(0)\nprset brlenspr=clock:coal\nshowmodel\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.hasLine("   Exponential parameter should be greater than 0")) << r.out;
    EXPECT_TRUE(r.hasLine("   Error when setting parameter \"Shapepr\" (2)"));
    // The typed form coal is short for Coalescence, and the message gives the full word.
    EXPECT_TRUE(r.hasLine("   Setting Brlenspr to Clock:Coalescence"));
    EXPECT_TRUE(r.hasLine("                     Gamma shape parameter is exponentially"));
    // The rate is 2.00, which no command here sets, and not the refused 0, although the form has
    // already changed to exponential. The sentence wraps, hence two line checks.
    EXPECT_TRUE(r.hasLine("                     distributed with parameter (2.00)."));
}

TEST(Prset, ProteinModelAndTopologyWithoutConstraints) {
    TempDir dir;
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/stewart.nex", "stewart.nex");
    auto r = RunQv(dir, {},
                   "execute stewart.nex\n"
                   "prset aamodelpr=fixed(wag) topologypr=constraints(1)\n"
                   "prset tratiopr=beta(2,3)\n"
                   "showmodel\n");
    EXPECT_EQ(r.exitStatus, 0);
    const int first = r.findLine("   Setting Aamodelpr to Fixed(Wag)");
    ASSERT_GE(first, 0) << r.out;
    EXPECT_EQ(r.findLine("   Setting Topologypr to Constraints", first), first + 1);
    // The form is announced before the constraint list is checked, so this complaint comes second,
    // and the success line further down shows that it does not fail the command.
    EXPECT_EQ(r.findLine("   No constraints have been defined", first), first + 2);
    // A nucleotide prior changes nothing in a protein division.
    const int next = r.findLine("   Successfully set prior model parameters", first);
    EXPECT_GT(next, first);
    // Searched from the start of the output, where -1 means the line never appears.
    EXPECT_EQ(r.findLine("   Setting Tratiopr to Beta(2.00,3.00)"), -1);
    EXPECT_TRUE(r.hasLine("         Aamodel   = Wag"));
}

}  // namespace
