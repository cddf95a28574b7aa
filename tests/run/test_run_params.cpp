// The parameter list of a run: kinds, ids, value counts and the column names
// of the parameter file for a table of models.
#include "include/param_ids.h"
#include "tree/run_trees.h"

#include "support/run_fixture.h"

#include <functional>

namespace runtest {
namespace {

using qv::modelParams;

// What a parameter of the list must be.
struct Expected {
    int kind;
    int id;
    // 0 for fixed values, but also for the topology and the branch lengths, which have no columns.
    int print;
    int nValues;
    // Counted apart from nValues: empirical frequencies have 0 values and 4 subvalues, Dirichlet
    // ones 4 of each.
    int nSubValues;
    std::vector<std::string> names;  // all names; or the first ones when nNames is given
    // With -1 the names must match as a whole. Otherwise this is the full count and names holds
    // just the first few: {"pi(AAA)"} with 61 checks one name and the number of columns.
    int nNames = -1;
};

struct ModelCase {
    // More than a label: OneDivisionModels compares it with "doublet" and looks for the prefix
    // "codon" to choose extra preparation, so renaming such a case changes what it tests.
    const char* what;
    const char* data;  // "dna", "protein", "restriction", "standard"
    // Runs after the data are loaded and just before the build.
    std::function<void()> setUp;
    std::vector<Expected> params;
};

const std::vector<std::string> kPiNuc = {"pi(A)", "pi(C)", "pi(G)", "pi(T)"};
const std::vector<std::string> kNoNames = {};

// snprintf cuts long text and always ends it with a zero. The pointer carries no size, so field
// must have room for MODEL_TEXT_SIZE characters.
void Set(char* field, const char* text) { std::snprintf(field, qv::MODEL_TEXT_SIZE, "%s", text); }

class RunParams : public RunTest {
protected:
    // Any other type name falls through to the standard data, whose four columns have 2, 2, 3 and
    // 3 states.
    void LoadData(const std::string& type) {
        if (type == "dna")
            Load(DataBlock("datatype=dna", {"ACGTACGTAA", "ACGTTTGTAC", "TTAAGGCTAG", "GCAGCATTAT"}));
        else if (type == "protein")
            Load(DataBlock("datatype=protein", {"ARNDCQ", "ARNACQ", "CQEGHI", "HILKMF"}));
        else if (type == "restriction")
            Load(DataBlock("datatype=restriction", {"010110", "011010", "100101", "110001"}));
        else
            Load(DataBlock("datatype=standard", {"0101", "1102", "0012", "1120"}));
    }

    // Compares the list position by position, so the order of the parameters is part of what is
    // tested.
    void ExpectParams(const std::vector<Expected>& expected) {
        // Stops before the loop can index past the shorter list. It leaves only this helper; the
        // calling test goes on and still frees its memory.
        ASSERT_EQ(qv::numParams, static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); i++) {
            SCOPED_TRACE(testing::Message() << "parameter " << i);
            const qv::Param& p = qv::params[i];
            const Expected& e = expected[i];
            EXPECT_EQ(p.index, static_cast<int>(i));
            EXPECT_EQ(p.paramType, e.kind);
            EXPECT_EQ(p.paramId, e.id);
            EXPECT_EQ(p.printParam, e.print);
            EXPECT_EQ(p.nValues, e.nValues);
            EXPECT_EQ(p.nSubValues, e.nSubValues);
            const std::vector<std::string> names = Names(&p);
            if (e.nNames < 0) {
                EXPECT_EQ(names, e.names);
            } else {
                EXPECT_EQ(static_cast<int>(names.size()), e.nNames);
                // The count above is only an EXPECT, so both lengths limit the loop in case too
                // few names came back.
                for (std::size_t k = 0; k < e.names.size() && k < names.size(); k++) EXPECT_EQ(names[k], e.names[k]);
            }
            // Tabs stand between names, so one at either end would add an empty column. The guard
            // is needed because front() and back() are undefined on an empty string.
            if (!p.paramName.empty()) {
                EXPECT_NE(p.paramName.front(), '\t');
                EXPECT_NE(p.paramName.back(), '\t');
            }
        }
    }
};

// The parameters every single-division model ends with.
std::vector<Expected> Tail(int topologyId = qv::TOPOLOGY_PROVISIONAL_NONCLOCK_UNIFORM,
                           int brlensId = qv::BRLENS_EXPONENTIAL) {
    // Models with theta, growth, speciation, extinction or a mixed amino acid model put these
    // between branch lengths and rate multiplier, so their cases spell out the ending instead of
    // calling this.
    return {{qv::PARAM_TOPOLOGY, topologyId, 0, 0, 0, kNoNames},
            {qv::PARAM_BRLENS, brlensId, 0, 0, 0, kNoNames},
            {qv::PARAM_RATEMULT, qv::RATEMULT_FIXED, 0, 1, 0, kNoNames}};
}

// head is taken by value, so a parameter such as piDna can be reused in many cases without being
// changed.
std::vector<Expected> With(std::vector<Expected> head, const std::vector<Expected>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(RunParams, OneDivisionModels) {
    using namespace qv;
    const Expected piDna{PARAM_STATEFREQ, PI_DIRICHLET, 1, 4, 4, kPiNuc};
    const std::vector<ModelCase> cases = {
        {"DNA defaults", "dna", [] {}, With({piDna}, Tail())},
        {"HKY with fixed frequencies", "dna",
         [] {
             // Fixed frequencies stay in the list with their names, but are not printed and count
             // no values.
             Set(modelParams[0].nst, "2");
             Set(modelParams[0].stateFreqPr, "Fixed");
             Set(modelParams[0].stateFreqsFixType, "Empirical");
         },
         With({{PARAM_TRATIO, TRATIO_BETA, 1, 1, 0, {"kappa"}}, {PARAM_STATEFREQ, PI_EMPIRICAL, 0, 0, 4, kPiNuc}},
              Tail())},
        {"ti and tv format", "dna",
         [] {
             // The number of names need not follow nValues: in this format one ratio has the two
             // names ti and tv.
             Set(modelParams[0].nst, "2");
             Set(modelParams[0].tratioFormat, "Ti/tv");
             Set(modelParams[0].tratioPr, "Fixed");
         },
         With({{PARAM_TRATIO, TRATIO_FIXED, 0, 1, 0, {"ti", "tv"}}, piDna}, Tail())},
        {"GTR, gamma and invariable sites", "dna",
         [] {
             // The exchangeabilities come before the frequencies, shape and pinvar after them.
             // Four nucleotides give 4 * 3 / 2 = 6 pairs.
             Set(modelParams[0].nst, "6");
             Set(modelParams[0].ratesModel, "Invgamma");
         },
         With({{PARAM_REVMAT,
                REVMAT_DIRICHLET,
                1,
                6,
                0,
                {"r(A<->C)", "r(A<->G)", "r(A<->T)", "r(C<->G)", "r(C<->T)", "r(G<->T)"}},
               piDna,
               {PARAM_SHAPE, SHAPE_UNIFORM, 1, 1, 4, {"alpha"}},
               {PARAM_PINVAR, PINVAR_UNIFORM, 1, 1, 0, {"pinvar"}}},
              Tail())},
        {"fixed shape, autocorrelated gamma", "dna",
         [] {
             Set(modelParams[0].ratesModel, "Adgamma");
             // Only the shape is fixed, so alpha is not printed while rho still is.
             Set(modelParams[0].shapePr, "Fixed");
         },
         With({piDna,
               {PARAM_SHAPE, SHAPE_FIXED, 0, 1, 4, {"alpha"}},
               {PARAM_CORRELATION, CORREL_UNIFORM, 1, 1, 16, {"rho"}}},
              Tail())},
        {"covarion", "dna",
         [] {
             Set(modelParams[0].covarionModel, "Yes");
             Set(modelParams[0].covswitchPr, "Exponential");
         },
         With({piDna, {PARAM_SWITCHRATES, SWITCH_EXPONENTIAL, 1, 2, 16, {"s(off->on)", "s(on->off)"}}}, Tail())},
        {"clock, uniform", "dna", [] { Set(modelParams[0].brlensPr, "Clock"); },
         With({piDna}, Tail(TOPOLOGY_PROVISIONAL_CLOCK_UNIFORM, BRLENS_CLOCK_UNIFORM))},
        {"clock, coalescence", "dna",
         [] {
             Set(modelParams[0].brlensPr, "Clock");
             Set(modelParams[0].clockPr, "Coalescence");
             Set(modelParams[0].thetaPr, "Exponential");
             Set(modelParams[0].growthPr, "Normal");
         },
         With({piDna}, {{PARAM_TOPOLOGY, TOPOLOGY_PROVISIONAL_CLOCK_UNIFORM, 0, 0, 0, kNoNames},
                        {PARAM_BRLENS, BRLENS_CLOCK_COALESCENCE, 0, 0, 0, kNoNames},
                        {PARAM_THETA, THETA_EXPONENTIAL, 1, 1, 0, {"theta"}},
                        {PARAM_GROWTH, GROWTH_NORMAL, 1, 1, 0, {"growthRate"}},
                        {PARAM_RATEMULT, RATEMULT_FIXED, 0, 1, 0, kNoNames}})},
        {"clock, birth-death", "dna",
         [] {
             // Each of the two rates follows its own prior: the fixed lambda stays in the list
             // unprinted, and mu is printed.
             Set(modelParams[0].brlensPr, "Clock");
             Set(modelParams[0].clockPr, "Birthdeath");
             Set(modelParams[0].speciationPr, "Fixed");
             Set(modelParams[0].extinctionPr, "Exponential");
         },
         With({piDna}, {{PARAM_TOPOLOGY, TOPOLOGY_PROVISIONAL_CLOCK_UNIFORM, 0, 0, 0, kNoNames},
                        {PARAM_BRLENS, BRLENS_CLOCK_BIRTHDEATH, 0, 0, 0, kNoNames},
                        {PARAM_SPECIATION, SPECIATION_FIXED, 0, 1, 0, {"lambda"}},
                        {PARAM_EXTINCTION, EXTINCTION_EXPONENTIAL, 1, 1, 0, {"mu"}},
                        {PARAM_RATEMULT, RATEMULT_FIXED, 0, 1, 0, kNoNames}})},
        {"clock with a calibrated tip", "dna",
         [] {
             Set(modelParams[0].brlensPr, "Clock");
             // One calibrated tip is enough to move both the topology and the branch lengths from
             // the plain clock ids to the calibrated ones.
             taxaInfo[1].calibration.prior = CAL_FIXED;
         },
         With({piDna}, Tail(TOPOLOGY_PROVISIONAL_CALIBRATED_UNIFORM, BRLENS_CALIBRATED_UNIFORM))},
        {"a calibrated tip of a deleted taxon", "dna",
         [] {
             Set(modelParams[0].brlensPr, "Clock");
             taxaInfo[1].calibration.prior = CAL_FIXED;
             // The calibration of a deleted taxon must not count, so the ids are again those of
             // the uncalibrated clock.
             taxaInfo[1].isDeleted = 1;
         },
         With({piDna}, Tail(TOPOLOGY_PROVISIONAL_CLOCK_UNIFORM, BRLENS_CLOCK_UNIFORM))},
        {"constraints, uniform branch lengths", "dna",
         [] {
             // No constraint is defined here; the prior text alone selects the constrained
             // topology id.
             Set(modelParams[0].topologyPr, "Constraints");
             Set(modelParams[0].unconstrainedPr, "Uniform");
         },
         With({piDna}, Tail(TOPOLOGY_PROVISIONAL_NONCLOCK_CONSTRAINED, BRLENS_UNIFORM))},
        {"doublet", "dna", [] {},
         With({{PARAM_STATEFREQ, PI_DIRICHLET, 1, 16, 16, {"pi(AA)", "pi(AC)", "pi(AG)", "pi(AT)", "pi(CA)"}, 16}},
              Tail())},
        {"codon, single omega", "dna", [] {},
         With({{PARAM_OMEGA, OMEGA_DIRICHLET, 1, 1, 0, {"omega"}},
               {PARAM_STATEFREQ, PI_DIRICHLET, 1, 61, 61, {"pi(AAA)", "pi(AAC)", "pi(AAG)", "pi(AAT)", "pi(ACA)"}, 61}},
              Tail())},
        {"codon, Ny98", "dna", [] { Set(modelParams[0].omegaVar, "Ny98"); },
         With({{PARAM_OMEGA, OMEGA_NY98 + 2, 1, 3, 6, {"omega(-)", "omega(N)", "omega(+)", "pi(-)", "pi(N)", "pi(+)"}},
               {PARAM_STATEFREQ, PI_DIRICHLET, 1, 61, 61, {"pi(AAA)"}, 61}},
              Tail())},
        {"codon, all fixed Ny98", "dna",
         [] {
             // The omega id is a base plus an offset for the combination of priors: 2 with the
             // defaults, 11 with these three fixed. Only when all are fixed does printing stop;
             // the counts of values and names stay the same.
             Set(modelParams[0].omegaVar, "Ny98");
             Set(modelParams[0].ny98omega1Pr, "Fixed");
             Set(modelParams[0].ny98omega3Pr, "Fixed");
             Set(modelParams[0].codonCatFreqsPr, "Fixed");
         },
         With({{PARAM_OMEGA, OMEGA_NY98 + 11, 0, 3, 6, {"omega(-)"}, 6},
               {PARAM_STATEFREQ, PI_DIRICHLET, 1, 61, 61, {"pi(AAA)"}, 61}},
              Tail())},
        {"codon, M3", "dna", [] { Set(modelParams[0].omegaVar, "M3"); },
         With({{PARAM_OMEGA, OMEGA_M3, 1, 3, 6, {"omega(1)", "omega(2)", "omega(3)", "pi(1)", "pi(2)", "pi(3)"}},
               {PARAM_STATEFREQ, PI_DIRICHLET, 1, 61, 61, {"pi(AAA)"}, 61}},
              Tail())},
        {"codon, M10", "dna",
         [] {
             // The two priors add 6 and 4 to the base id. Fixing one of them does not stop
             // printing. The 14 names are 8 omegas, 4 shape values and 2 category frequencies, so
             // they match neither the 8 values nor the 16 subvalues.
             Set(modelParams[0].omegaVar, "M10");
             Set(modelParams[0].m10betaPr, "Exponential");
             Set(modelParams[0].m10gammaPr, "Fixed");
         },
         With({{PARAM_OMEGA,
                OMEGA_M10 + 6 + 4,
                1,
                8,
                16,
                {"omega(1)", "omega(2)", "omega(3)", "omega(4)", "omega(5)", "omega(6)", "omega(7)", "omega(8)",
                 "beta(alpha)", "beta(beta)", "gamma(alpha)", "gamma(beta)", "pi(1)", "pi(2)"}},
               {PARAM_STATEFREQ, PI_DIRICHLET, 1, 61, 61, {"pi(AAA)"}, 61}},
              Tail())},
        {"parsimony",
         "dna",
         [] { Set(modelParams[0].parsModel, "Yes"); },
         {{PARAM_TOPOLOGY, TOPOLOGY_PARSIMONY_UNIFORM, 0, 0, 0, kNoNames},
          {PARAM_RATEMULT, RATEMULT_FIXED, 0, 1, 0, kNoNames}}},
        {"protein, Poisson", "protein", [] {},
         With({{PARAM_STATEFREQ, PI_EQUAL, 0, 0, 20, {"pi(Ala)", "pi(Arg)", "pi(Asn)"}, 20}}, Tail())},
        {"protein, Jones", "protein", [] { Set(modelParams[0].aaModel, "Jones"); },
         With({{PARAM_STATEFREQ, PI_AAMODEL, 0, 0, 20, {"pi(Ala)"}, 20}}, Tail())},
        {"protein, Equalin", "protein", [] { Set(modelParams[0].aaModel, "Equalin"); },
         With({{PARAM_STATEFREQ, PI_DIRICHLET, 1, 20, 20, {"pi(Ala)"}, 20}}, Tail())},
        {"protein, Gtr", "protein",
         [] {
             // Twenty amino acids give 20 * 19 / 2 = 190 exchangeabilities. Fixing them leaves the
             // frequencies free, so only those are printed.
             Set(modelParams[0].aaModel, "Gtr");
             Set(modelParams[0].aaRevmatPr, "Fixed");
         },
         With({{PARAM_REVMAT, REVMAT_FIXED, 0, 190, 0, {"r(A<->R)", "r(A<->N)", "r(A<->D)"}, 190},
               {PARAM_STATEFREQ, PI_DIRICHLET, 1, 20, 20, {"pi(Ala)"}, 20}},
              Tail())},
        {"protein, mixed models", "protein", [] { Set(modelParams[0].aaModelPr, "Mixed"); },
         With({{PARAM_STATEFREQ, PI_AAMODEL, 0, 0, 20, {"pi(Ala)"}, 20}},
              {{PARAM_TOPOLOGY, TOPOLOGY_PROVISIONAL_NONCLOCK_UNIFORM, 0, 0, 0, kNoNames},
               {PARAM_BRLENS, BRLENS_EXPONENTIAL, 0, 0, 0, kNoNames},
               {PARAM_AAMODEL, AAMODEL_MIXED, 1, 1, 10, {"aamodel"}},
               {PARAM_RATEMULT, RATEMULT_FIXED, 0, 1, 0, kNoNames}})},
        {"restriction", "restriction", [] {},
         With({{PARAM_STATEFREQ, PI_DIRICHLET, 1, 2, 2, {"pi(0)", "pi(1)"}}}, Tail())},
        {"standard, equal frequencies", "standard", [] {},
         With({{PARAM_STATEFREQ, SYMPI_EQUAL, 0, 0, 2 + 3, {"symdir"}}}, Tail())},
        {"standard, exponential hyperprior", "standard", [] { Set(modelParams[0].symdirihyperPr, "Exponential"); },
         With({{PARAM_STATEFREQ, SYMPI_EXPONENTIAL_MS, 1, 1, 2 * 5 + 3 + 3, {"symdir"}}}, Tail())},
    };
    for (const ModelCase& k : cases) {
        SCOPED_TRACE(k.what);
        // Every case expects defaults apart from its own settings, so loading has to undo what the
        // case before wrote, calibrations and the deleted taxon included.
        LoadData(k.data);
        if (std::string(k.what) == "doublet") {
            ASSERT_EQ(Run("lset nucmodel=doublet;").status, qv::NO_ERROR);
            // Pairs neighbouring columns: 0 and 1 get id 1, 8 and 9 get id 5. This comes after the
            // load, which sets up the characters anew.
            for (int c = 0; c < 10; c++) qv::charInfo[c].pairsId = c / 2 + 1;
        }
        // rfind with position 0 matches only at the start, so this is a prefix test. The ten
        // columns loaded above cannot be split into triplets, hence the second load.
        if (std::string(k.what).rfind("codon", 0) == 0) {
            // Nine characters: three codons without stop codons.
            Load(DataBlock("datatype=dna", {"ACGTACGCA", "ACGTTTGCC", "TTAAGGCTA", "GCAGCATTA"}));
            ASSERT_EQ(Run("lset nucmodel=codon;").status, qv::NO_ERROR);
        }
        // Comes after the loads and the lset commands, so nothing overwrites the settings of the
        // case before the build reads them.
        k.setUp();
        const Captured c = Build(Step::Params);
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        ExpectParams(k.params);
        qv::FreeChainMemory();
    }
}

TEST_F(RunParams, EveryDivisionPointsAtItsParameters) {
    LoadData("dna");
    Set(modelParams[0].nst, "2");
    Set(modelParams[0].ratesModel, "Gamma");
    ASSERT_EQ(Build(Step::Params).status, qv::NO_ERROR);
    const qv::ModelSettings& m = qv::modelSettings[0];
    // These compare addresses: the record must point into the parameter list itself, not hold an
    // equal copy.
    EXPECT_EQ(m.tRatio, FindParam(qv::PARAM_TRATIO));
    EXPECT_EQ(m.stateFreq, FindParam(qv::PARAM_STATEFREQ));
    EXPECT_EQ(m.shape, FindParam(qv::PARAM_SHAPE));
    EXPECT_EQ(m.topology, FindParam(qv::PARAM_TOPOLOGY));
    EXPECT_EQ(m.brlens, FindParam(qv::PARAM_BRLENS));
    EXPECT_EQ(m.rateMult, FindParam(qv::PARAM_RATEMULT));
    // A parameter the model does not use must be null; nst 2 has no exchangeabilities, and Gamma
    // no invariable sites.
    EXPECT_EQ(m.revMat, nullptr);
    EXPECT_EQ(m.pInvar, nullptr);
    for (int i = 0; i < qv::numParams; i++) {
        EXPECT_EQ(qv::params[i].nRelParts, 1);
        EXPECT_EQ(qv::params[i].relParts[0], 0);
    }
    // At this step the parameters exist but no trees are counted yet.
    EXPECT_EQ(qv::numTrees, 0);
    EXPECT_EQ(qv::chainHasAdgamma, 0);
}

class SharedParams : public RunParams {
protected:
    // Three DNA divisions of three characters each.
    void ThreeDivisions() {
        Load(DataBlock("datatype=dna", {"ACGTACGTA", "ACGTTTGTA", "TTAAGGCTA", "GCAGCATTA"}));
        // Division numbers count from 1 here, one per character, while modelParams and relParts
        // count from 0.
        SetDivisions({1, 1, 1, 2, 2, 2, 3, 3, 3});
    }
};

TEST_F(SharedParams, SuffixesNameTheDivisionsOfEachParameter) {
    ThreeDivisions();
    for (int d = 0; d < 3; d++) Set(modelParams[d].nst, "2");
    // Overrides the loop for the third division, so kappa belongs to the first two only, while all
    // three still share the frequencies.
    Set(modelParams[2].nst, "1");
    ASSERT_EQ(Build(Step::Params).status, qv::NO_ERROR);
    EXPECT_EQ(Names(FindParam(qv::PARAM_TRATIO)), (std::vector<std::string>{"kappa{1,2}"}));
    EXPECT_EQ(Names(FindParam(qv::PARAM_STATEFREQ)),
              (std::vector<std::string>{"pi(A){all}", "pi(C){all}", "pi(G){all}", "pi(T){all}"}));
    // The list is rebuilt below, so parameters are looked up again instead of keeping a pointer
    // across this call.
    qv::FreeChainMemory();

    Set(modelParams[0].nst, "1");
    ASSERT_EQ(Build(Step::Params).status, qv::NO_ERROR);
    // A single owner still gets its suffix, because the run has more than one division.
    EXPECT_EQ(Names(FindParam(qv::PARAM_TRATIO)), (std::vector<std::string>{"kappa{2}"}));
}

TEST_F(SharedParams, RateMultipliersOfTheVariableDivisionsAndOneFixedForTheRest) {
    struct Case {
        std::vector<int> variable;
        std::vector<std::string> names;
        int fixedDivision;
    };
    // The names count divisions from 1 and fixedDivision from 0. In the second case the fixed
    // division is the first one, which shows that its parameter still goes to the end of the list.
    const Case cases[] = {{{0, 1}, {"m{1}", "m{2}"}, 2}, {{1, 2}, {"m{2}", "m{3}"}, 0}};
    ThreeDivisions();
    for (const Case& k : cases) {
        // The data are loaded once, so the Dirichlet texts of the previous case must be put back
        // first.
        for (int d = 0; d < 3; d++) Set(modelParams[d].ratePr, "Fixed");
        for (int d : k.variable) Set(modelParams[d].ratePr, "Dirichlet");
        ASSERT_EQ(Build(Step::Params).status, qv::NO_ERROR);
        // The second argument selects among parameters of the same kind: 0 is the shared one, 1
        // the one added for the remaining division.
        const qv::Param* shared = FindParam(qv::PARAM_RATEMULT, 0);
        const qv::Param* added = FindParam(qv::PARAM_RATEMULT, 1);
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(shared->paramId, qv::RATEMULT_DIRICHLET);
        EXPECT_EQ(shared->printParam, 1);
        EXPECT_EQ(shared->nValues, 2);
        EXPECT_EQ(shared->nSubValues, 6);
        EXPECT_EQ(Names(shared), k.names);
        EXPECT_EQ(added, &qv::params[qv::numParams - 1]);
        EXPECT_EQ(added->paramId, qv::RATEMULT_FIXED);
        EXPECT_EQ(added->nRelParts, 1);
        EXPECT_EQ(added->relParts[0], k.fixedDivision);
        EXPECT_EQ(qv::modelSettings[k.fixedDivision].rateMult, added);
        for (int d : k.variable) EXPECT_EQ(qv::modelSettings[d].rateMult, shared);
        qv::FreeChainMemory();
    }
}

TEST_F(SharedParams, ColumnNamesHaveNoFixedLimit) {
    // A protein exchangeability parameter shared by many divisions: 190
    // names, each with the list of its divisions.
    std::vector<std::string> rows(4);
    const char* aa = "ARNDCQEGHILKMFPSTWYV";
    // Gives varied rows without a long literal: column 0 reads A, R, N, D, and column 1 uses
    // indices 3, 5, 7 and 9, which are D, Q, G and I.
    for (int j = 0; j < 120; j++)
        for (int i = 0; i < 4; i++) rows[i] += aa[(j * (i + 3) + i) % 20];
    Load(DataBlock("datatype=protein", rows));
    std::vector<int> divisions;
    // Two columns per division: columns 0 and 1 go to division 1, columns 118 and 119 to division
    // 60.
    for (int j = 0; j < 120; j++) divisions.push_back(j / 2 + 1);
    SetDivisions(divisions);
    // The last division is left out of Gtr, so the suffix has to list 59 numbers; with all 60 it
    // would be the short "{all}".
    for (int d = 0; d < 60; d++) Set(modelParams[d].aaModel, d == 59 ? "Poisson" : "Gtr");
    const Captured c = Build(Step::Params);
    ASSERT_EQ(c.status, qv::NO_ERROR);
    const qv::Param* revmat = FindParam(qv::PARAM_REVMAT);
    ASSERT_NE(revmat, nullptr);
    ASSERT_EQ(revmat->nRelParts, 59);
    const std::vector<std::string> names = Names(revmat);
    ASSERT_EQ(names.size(), 190u);
    std::string suffix = "{1";
    for (int d = 2; d <= 59; d++) suffix += "," + std::to_string(d);
    suffix += "}";
    EXPECT_EQ(names[0], "r(A<->R)" + suffix);
    // Pairs follow the order of the amino acids in aa, so the last of the 190 joins its last two
    // letters.
    EXPECT_EQ(names[189], "r(Y<->V)" + suffix);
    // The suffix has 169 characters and each bare name 8, so 190 names take 33630 characters even
    // before the tabs between them.
    EXPECT_GT(revmat->paramName.size(), 30000u);
}

TEST_F(RunParams, StandardFrequencyOffsets) {
    // Unordered characters of 2, 3 and 5 states.
    Load(DataBlock("datatype=standard", {"000", "111", "022", "124", "013"}));
    ASSERT_EQ(Build(Step::Params).status, qv::NO_ERROR);
    const qv::Param* freqs = FindParam(qv::PARAM_STATEFREQ);
    ASSERT_NE(freqs, nullptr);
    EXPECT_EQ(freqs->paramId, qv::SYMPI_EQUAL);
    const qv::ModelSettings& m = qv::modelSettings[0];
    // The two binary patterns, then the constant patterns of the 3-state
    // and of the 5-state character, which share their character's
    // frequencies.
    const int dummies = m.numDummyChars;
    // Dummy patterns come first: 0 and 1 are binary, 2 to 4 belong to the 3-state character and 5
    // to 9 to the 5-state one. The real characters follow at 10, 11 and 12.
    ASSERT_EQ(dummies, 2 + 3 + 5);
    // Reads the live record through m, so the same checks serve again after the second build.
    auto expectDummiesShare = [&]() {
        for (int k = 2; k < 5; k++) EXPECT_EQ(m.bsIndex[k], m.bsIndex[m.numDummyChars + 1]) << k;
        for (int k = 5; k < 10; k++) EXPECT_EQ(m.bsIndex[k], m.bsIndex[m.numDummyChars + 2]) << k;
        for (int k = 2; k < 5; k++) EXPECT_EQ(m.tiIndex[k], m.tiIndex[m.numDummyChars + 1]) << k;
        for (int k = 5; k < 10; k++) EXPECT_EQ(m.tiIndex[k], m.tiIndex[m.numDummyChars + 2]) << k;
    };
    EXPECT_EQ(freqs->nSubValues, 2 + 3 + 5);
    EXPECT_EQ(m.bsIndex[dummies + 0], 0);
    // Each offset is the sum of the state counts before it: 0, then 2, then 2 + 3 = 5.
    EXPECT_EQ(m.bsIndex[dummies + 1], 2);
    EXPECT_EQ(m.bsIndex[dummies + 2], 5);
    EXPECT_EQ(freqs->nSympi, 0);
    expectDummiesShare();
    qv::FreeChainMemory();

    Set(modelParams[0].symdirihyperPr, "Uniform");
    // Three beta categories give the binary character 2 * 3 = 6 frequencies. The 3-state character
    // then starts at 6 and the 5-state one at 9, for 14 in all.
    modelParams[0].numBetaCats = 3;
    ASSERT_EQ(Build(Step::Params).status, qv::NO_ERROR);
    // The earlier pointer belongs to the freed list and must be replaced before use.
    freqs = FindParam(qv::PARAM_STATEFREQ);
    EXPECT_EQ(freqs->paramId, qv::SYMPI_UNIFORM_MS);
    // Counts the two characters with more than two states; under equal frequencies above it was 0.
    EXPECT_EQ(freqs->nSympi, 2);
    EXPECT_EQ(freqs->nSubValues, 2 * 3 + 3 + 5);
    EXPECT_EQ(m.bsIndex[dummies + 1], 6);
    EXPECT_EQ(m.bsIndex[dummies + 2], 9);
    expectDummiesShare();
}

}  // namespace
}  // namespace runtest
