// Starting values of the parameters of every chain, and the empirical state
// frequencies.
#include "include/param_ids.h"
#include "numerics/random.h"
#include "model/aa_models.h"

#include "support/capture.h"
#include "support/run_fixture.h"

#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace runtest {
namespace {

using qv::modelParams;

// The field must be a model text buffer of MODEL_TEXT_SIZE characters. Longer text is cut to fit
// and the result is always terminated.
void Set(char* field, const char* text) { std::snprintf(field, qv::MODEL_TEXT_SIZE, "%s", text); }

// Copies the values of a parameter from slot 0 of a chain. Because it is a copy, the result can
// still be compared after FreeChainMemory and a new build.
std::vector<double> Values(const qv::Param* p, int chain) {
    const double* v = qv::GetParamVals(p, chain, 0);
    return std::vector<double>(v, v + p->nValues);
}

// Works like Values on the derived numbers stored behind a parameter's values, such as the state
// frequencies of a Dirichlet prior or the category rates of a gamma shape.
std::vector<double> SubValues(const qv::Param* p, int chain) {
    const double* v = qv::GetParamSubVals(p, chain, 0);
    return std::vector<double>(v, v + p->nSubValues);
}

class InitialValues : public RunTest {
protected:
    void Dna() { Load(DataBlock("datatype=dna", {"ACGTACGTAA", "ACGTTTGTAC", "TTAAGGCTAG", "GCAGCATTAT"})); }
    // Sets the number of runs and of chains in each run, which decides how many rows of values are
    // built. It must be called before BuildValues.
    void Chains(int runs, int chains) {
        qv::chainParams.nRuns = runs;
        qv::chainParams.nChains = chains;
    }
    // Build takes the seed by address, so a local copy is passed and the same number gives the
    // same start on every call. A test that expects the build to fail has to call Build itself,
    // because this helper asserts success.
    void BuildValues(int seed) {
        int s = seed;
        const Captured c = Build(Step::Values, &s);
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    }
};

TEST_F(InitialValues, RowsOfEveryChainAndSlot) {
    Dna();
    Chains(2, 3);
    Set(modelParams[0].nst, "2");
    Set(modelParams[0].ratesModel, "Gamma");
    BuildValues(7);
    // One row holds the values and sub-values of all parameters for one chain and one slot.
    int rowSize = 0;
    for (int i = 0; i < qv::numParams; i++) rowSize += qv::params[i].nValues + qv::params[i].nSubValues;
    EXPECT_EQ(qv::paramValsRowSize, rowSize);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_PARAMVALS], 1);
    // Parameters lie one after the other, values before sub-values.
    for (int i = 1; i < qv::numParams; i++)
        EXPECT_EQ(qv::params[i].values, qv::params[i - 1].subValues + qv::params[i - 1].nSubValues);
    EXPECT_EQ(qv::params[0].values, qv::paramValues);
    const qv::Param* shape = qv::modelSettings[0].shape;
    // Two runs of three chains give six chains, numbered through.
    for (int c = 0; c < 6; c++) {
        // Each chain owns two consecutive rows, one per slot, so slot 1 of chain c is row 2 * c +
        // 1; for chain 2 that is row 5. The offset inside the row is the same everywhere, because
        // the pointers in the parameter refer to the first row.
        EXPECT_EQ(qv::GetParamVals(shape, c, 1),
                  qv::paramValues + (2 * c + 1) * rowSize + (shape->values - qv::paramValues));
        EXPECT_DOUBLE_EQ(Values(shape, c)[0], 0.5);
        // The spare slot stays empty until the chain loop copies into it.
        EXPECT_DOUBLE_EQ(qv::GetParamVals(shape, c, 1)[0], 0.0);
    }
}

TEST_F(InitialValues, DrawsDifferBetweenChainsAndRepeatWithTheSeed) {
    Dna();
    Chains(1, 2);
    // The covarion model adds switching rates, whose starting values are drawn from the random
    // numbers and so can differ between chains.
    Set(modelParams[0].covarionModel, "Yes");
    BuildValues(12345);
    const qv::Param* sw = qv::modelSettings[0].switchRates;
    const qv::Param* pi = qv::modelSettings[0].stateFreq;
    const std::vector<double> first = Values(sw, 0), second = Values(sw, 1);
    EXPECT_NE(first, second);
    for (double v : first) {
        EXPECT_GT(v, 0.0);
        EXPECT_LT(v, 100.0);
    }
    EXPECT_EQ(SubValues(pi, 0), SubValues(pi, 1));  // fixed starting values
    qv::FreeChainMemory();

    // The vectors taken before the memory was freed are the reference: the same seed must give
    // each chain its own draws again, not just the same set of values.
    BuildValues(12345);
    EXPECT_EQ(Values(qv::modelSettings[0].switchRates, 0), first);
    EXPECT_EQ(Values(qv::modelSettings[0].switchRates, 1), second);
}

TEST_F(InitialValues, SubstitutionRatesAndShapes) {
    struct Case {
        const char* revmatPr;
        std::vector<double> fix;
        std::vector<double> rates;
    };
    // The fixed rates 1, 2, 1, 1, 2, 1 add up to 8 and are stored as shares of that sum, so 2
    // becomes 0.25. Under the Dirichlet prior all six start at one sixth.
    const Case cases[] = {
        {"Dirichlet", {1, 1, 1, 1, 1, 1}, std::vector<double>(6, 1.0 / 6.0)},
        {"Fixed", {1, 2, 1, 1, 2, 1}, {1 / 8.0, 2 / 8.0, 1 / 8.0, 1 / 8.0, 2 / 8.0, 1 / 8.0}},
    };
    Dna();
    Set(modelParams[0].nst, "6");
    for (const Case& k : cases) {
        Set(modelParams[0].revmatPr, k.revmatPr);
        for (int i = 0; i < 6; i++) modelParams[0].revmatFix[i] = k.fix[i];
        BuildValues(3);
        const std::vector<double> v = Values(qv::modelSettings[0].revMat, 0);
        for (int i = 0; i < 6; i++) EXPECT_DOUBLE_EQ(v[i], k.rates[i]) << k.revmatPr << " " << i;
        qv::FreeChainMemory();
    }

    struct Shape {
        const char* prior;
        double low, high, fix, start;
    };
    // The range 1 to 200 excludes 0.5, and the start is its midpoint, (1 + 200) / 2 = 100.5. The
    // second range contains 0.5 and starts there instead of at its midpoint near 100. Its lower
    // bound goes through float because 1.0e-4f widened to double differs slightly from 1.0e-4.
    const Shape shapes[] = {{"Uniform", 1.0, 200.0, 0, 100.5},
                            {"Uniform", static_cast<double>(1.0e-4f), 200.0, 0, 0.5},
                            {"Exponential", 0, 0, 0, 0.5},
                            {"Fixed", 0, 0, 2.5, 2.5}};
    Set(modelParams[0].ratesModel, "Gamma");
    for (const Shape& k : shapes) {
        SCOPED_TRACE(testing::Message() << k.prior << " " << k.low);
        Set(modelParams[0].shapePr, k.prior);
        modelParams[0].shapeUni[0] = k.low;
        modelParams[0].shapeUni[1] = k.high;
        modelParams[0].shapeFix = k.fix;
        BuildValues(3);
        const qv::Param* shape = qv::modelSettings[0].shape;
        EXPECT_DOUBLE_EQ(Values(shape, 0)[0], k.start);
        // The category rates have mean 1.
        const std::vector<double> rates = SubValues(shape, 0);
        // The size is asserted first because the comparison below reads the fourth rate.
        ASSERT_EQ(rates.size(), 4u);
        EXPECT_NEAR(std::accumulate(rates.begin(), rates.end(), 0.0) / 4.0, 1.0, 1e-9);
        EXPECT_LT(rates[0], rates[3]);
        qv::FreeChainMemory();
    }
}

TEST_F(InitialValues, StateFrequencyParameters) {
    Dna();
    BuildValues(1);
    const qv::Param* pi = qv::modelSettings[0].stateFreq;
    // The values are the Dirichlet parameters and the sub-values the frequencies. Four equal
    // parameters of 1 go with frequencies of 0.25 each.
    EXPECT_EQ(Values(pi, 0), std::vector<double>(4, 1.0));
    EXPECT_EQ(SubValues(pi, 0), std::vector<double>(4, 0.25));
    // The build also writes the parameters it used back into the model settings.
    for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(modelParams[0].stateFreqsDir[i], 1.0);
    qv::FreeChainMemory();

    modelParams[0].numDirParams = 4;
    // With as many parameters as states, the given numbers are taken as they are and not scaled to
    // a sum of 1.
    for (int i = 0; i < 4; i++) modelParams[0].stateFreqsDir[i] = i + 1.0;
    BuildValues(1);
    EXPECT_EQ(Values(qv::modelSettings[0].stateFreq, 0), (std::vector<double>{1, 2, 3, 4}));
    qv::FreeChainMemory();

    modelParams[0].numDirParams = 3;
    int seed = 1;
    // Three parameters cannot be matched to four nucleotides, so the build must fail.
    const Captured c = Build(Step::Values, &seed);
    EXPECT_EQ(c.status, qv::ERROR);
    EXPECT_TRUE(c.Has("   Mismatch between number of dirichlet parameters (3) and the number of states (4)\n"));
    qv::FreeChainMemory();

    // The count of three stays in place, yet the next build succeeds: under a fixed prior the
    // number of Dirichlet parameters does not matter.
    Set(modelParams[0].stateFreqPr, "Fixed");
    Set(modelParams[0].stateFreqsFixType, "User");
    const double user[4] = {0.1, 0.2, 0.3, 0.4};
    for (int i = 0; i < 4; i++) modelParams[0].stateFreqsFix[i] = user[i];
    BuildValues(1);
    EXPECT_EQ(SubValues(qv::modelSettings[0].stateFreq, 0), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
}

TEST_F(InitialValues, RateMultipliersCarryTheDivisionWeights) {
    Load(DataBlock("datatype=dna", {"ACGTACGTA", "ACGTTTGTA", "TTAAGGCTA", "GCAGCATTA"}));
    SetDivisions({1, 1, 1, 1, 2, 2, 2, 2, 2});
    for (int d = 0; d < 2; d++) {
        Set(modelParams[d].ratePr, "Dirichlet");
        modelParams[d].rateDir = 2.0 + d;
    }
    BuildValues(1);
    const qv::Param* m = qv::modelSettings[0].rateMult;
    EXPECT_EQ(Values(m, 0), (std::vector<double>{1.0, 1.0}));
    // The sub-values come in groups with one entry per division. First are the numbers of sites, 4
    // and 5, then a 1 for each, and last the Dirichlet parameters 2 and 3 set above. The
    // multipliers themselves start at 1.
    EXPECT_EQ(SubValues(m, 0), (std::vector<double>{4, 5, 1, 1, 2, 3}));
}

TEST_F(InitialValues, ClockParameters) {
    Dna();
    Set(modelParams[0].brlensPr, "Clock");
    Set(modelParams[0].clockPr, "Coalescence");
    // The narrow range tells a draw from the prior apart from a fixed start: the value must lie
    // strictly between 2 and 3.
    modelParams[0].thetaUni[0] = 2.0;
    modelParams[0].thetaUni[1] = 3.0;
    BuildValues(99);
    const double theta = Values(qv::modelSettings[0].theta, 0)[0];
    EXPECT_GT(theta, 2.0);
    EXPECT_LT(theta, 3.0);
    EXPECT_DOUBLE_EQ(Values(qv::modelSettings[0].growthRate, 0)[0], 0.0);
    qv::FreeChainMemory();

    Set(modelParams[0].clockPr, "Birthdeath");
    Set(modelParams[0].extinctionPr, "Fixed");
    modelParams[0].extinctionFix = 0.7;
    BuildValues(99);
    EXPECT_DOUBLE_EQ(Values(qv::modelSettings[0].speciationRates, 0)[0], 1.0);
    EXPECT_DOUBLE_EQ(Values(qv::modelSettings[0].extinctionRates, 0)[0], 0.7);
    qv::FreeChainMemory();
    // The fixed rate of 0.7 is still stored, but it applies only under the fixed prior; the
    // uniform prior starts at 0.2.
    Set(modelParams[0].extinctionPr, "Uniform");
    BuildValues(99);
    EXPECT_DOUBLE_EQ(Values(qv::modelSettings[0].extinctionRates, 0)[0], 0.2);
}

TEST_F(InitialValues, CodonOmegas) {
    Load(DataBlock("datatype=dna", {"ACGTACGCA", "ACGTTTGCC", "TTAAGGCTA", "GCAGCATTA"}));
    ASSERT_EQ(Run("lset nucmodel=codon omegavar=m3;").status, qv::NO_ERROR);
    BuildValues(5);
    const qv::Param* w = qv::modelSettings[0].omega;
    EXPECT_EQ(Values(w, 0), (std::vector<double>{0.1, 1.0, 3.0}));
    std::vector<double> sub = SubValues(w, 0);
    // The first three sub-values are the frequencies of the three omega categories, drawn and
    // therefore tested only by their sum.
    EXPECT_NEAR(sub[0] + sub[1] + sub[2], 1.0, 1e-12);
    EXPECT_EQ(std::vector<double>(sub.begin() + 3, sub.end()), (std::vector<double>{1, 1, 1}));
    qv::FreeChainMemory();

    ASSERT_EQ(Run("lset omegavar=m10;").status, qv::NO_ERROR);
    // Fixed category frequencies make the weights predictable: 0.4 for the beta part and 0.6 for
    // the gamma part of the mixture.
    Set(modelParams[0].codonCatFreqsPr, "Fixed");
    modelParams[0].codonCatFreqsFix[0] = 0.4;
    modelParams[0].codonCatFreqsFix[1] = 0.6;
    BuildValues(5);
    w = qv::modelSettings[0].omega;
    sub = SubValues(w, 0);
    // There are four beta and four gamma categories. Their frequencies fill sub-values 0 to 7, and
    // the weights of the two parts follow at 8 and 9.
    const int k = 8;
    EXPECT_DOUBLE_EQ(sub[k], 0.4);
    EXPECT_DOUBLE_EQ(sub[k + 1], 0.6);
    // Each part shares its weight equally among its four categories: 0.4 / 4 = 0.1 and 0.6 / 4 =
    // 0.15.
    for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(sub[i], 0.1);
    for (int i = 4; i < 8; i++) EXPECT_DOUBLE_EQ(sub[i], 0.15);
    const std::vector<double> v = Values(w, 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_GT(v[i], 0.0);  // beta medians of Beta(1, 1)
        EXPECT_LT(v[i], 1.0);
    }
    for (int i = 4; i < 8; i++) EXPECT_GT(v[i], 1.0);  // 1 + the gamma category rates
    // Beta(1, 1) is uniform on 0 to 1. Four slices of equal probability have their medians at
    // 0.125, 0.375, 0.625 and 0.875.
    EXPECT_NEAR(v[0], 0.125, 1e-6);
    EXPECT_NEAR(v[3], 0.875, 1e-6);
}

TEST_F(InitialValues, DrawnAminoAcidModelBringsItsFrequencies) {
    // The amino-acid model is the only parameter of this model that draws,
    // so the first draw of the seed decides it: index (int)(10 U).
    auto seedFor = [](int model) {
        // Tries seeds from 1 upwards until the first draw falls on the wanted model; for model 5
        // it must lie from 0.5 up to but not including 0.6. The copy t is needed because drawing
        // changes the seed, while the caller wants the number it started from.
        for (int s = 1;; s++) {
            int t = s;
            if (static_cast<int>(10.0 * qv::RandomNumber(&t)) == model) return s;
        }
    };
    for (int model : {0, 1, 5}) {
        SCOPED_TRACE(model);
        Load(DataBlock("datatype=protein", {"ARNDCQ", "ARNACQ", "CQEGHI", "HILKMF"}));
        Set(modelParams[0].aaModelPr, "Mixed");
        // A single chain keeps the build to one draw of the model, the one the seed was chosen
        // for.
        qv::chainParams.nRuns = qv::chainParams.nChains = 1;
        BuildValues(seedFor(model));
        EXPECT_DOUBLE_EQ(Values(qv::modelSettings[0].aaModel, 0)[0], model);
        const std::vector<double> f = SubValues(qv::modelSettings[0].stateFreq, 0);
        // Model 0 has equal frequencies, 1 / 20 = 0.05 for each amino acid, so it is compared with
        // that constant and not with a table.
        const double* expected = model == 0 ? nullptr : qv::FixedAaFrequenciesById(model);
        for (int i = 0; i < 20; i++) EXPECT_DOUBLE_EQ(f[i], expected == nullptr ? 0.05 : expected[i]);
        qv::FreeChainMemory();
    }
}

// Three protein divisions under the mixture, with frequencies and models
// shared or not: every division's frequencies are those of the model its
// amino-acid model parameter drew in that chain, whichever division comes
// first in the parameter.
TEST_F(InitialValues, DrawnAminoAcidModelBringsItsFrequenciesToEveryDivision) {
    struct LinkCase {
        const char* name;
        std::vector<std::string> commands;
        int freqParams;   // distinct state-frequency parameters
        int modelParams;  // distinct amino-acid model parameters
    };
    // The counts follow from the links. With only division 3 unlinked, divisions 1 and 2 still
    // share a frequency parameter, which makes two. The model stays one shared parameter unless it
    // is unlinked too.
    const LinkCase cases[] = {
        {"frequencies unlinked", {"unlink statefreq=(all);"}, 3, 1},
        {"frequencies linked", {}, 1, 1},
        {"frequencies and model unlinked", {"unlink aamodel=(all) statefreq=(all);"}, 3, 3},
        {"frequencies of the last division unlinked", {"unlink statefreq=(3);"}, 2, 1},
        {"a Dirichlet frequency prior", {"unlink statefreq=(all);", "prset statefreqpr=dirichlet(2.0);"}, 3, 1},
    };
    for (const LinkCase& lc : cases) {
        SCOPED_TRACE(lc.name);
        Load(DataBlock("datatype=protein", {"KIFERCEL", "KVFERCEL", "KVYERCEF", "KVFSKCEL"}));
        std::vector<std::string> commands = {"charset x = 1-3;", "charset y = 4-6;", "charset z = 7-8;",
                                             "partition three = 3: x, y, z;", "set partition=three;"};
        // The partition has to exist before unlink can name its divisions, so the commands of the
        // case follow the charset and partition commands.
        commands.insert(commands.end(), lc.commands.begin(), lc.commands.end());
        commands.push_back("prset aamodelpr=mixed;");
        for (const std::string& c : commands) ASSERT_EQ(Run(c).status, qv::NO_ERROR) << c;
        Chains(2, 3);
        BuildValues(29);
        ASSERT_EQ(qv::numCurrentDivisions, 3);
        // Linked divisions point to the same parameter object, so the size of a set of pointers is
        // the number of distinct parameters.
        std::set<const qv::Param*> freqParams, aaParams;
        std::set<int> drawn;
        for (int d = 0; d < 3; d++) {
            const qv::ModelSettings& ms = qv::modelSettings[d];
            ASSERT_NE(ms.stateFreq, nullptr);
            ASSERT_NE(ms.aaModel, nullptr);
            ASSERT_EQ(ms.stateFreq->paramId, qv::PI_AAMODEL);
            freqParams.insert(ms.stateFreq);
            aaParams.insert(ms.aaModel);
            for (int c = 0; c < qv::numLocalChains; c++) {
                // The drawn model is stored as a double like every other parameter value and is
                // turned back into an index here.
                const int m = static_cast<int>(Values(ms.aaModel, c)[0]);
                drawn.insert(m);
                double expected[20];
                // The expected frequencies come from this division's own model parameter in the
                // same chain. A frequency parameter filled for the wrong chain or from another
                // division's model would differ as soon as the draws do.
                qv::AaMixtureFrequencies(m, expected);
                const std::vector<double> f = SubValues(ms.stateFreq, c);
                for (int i = 0; i < 20; i++)
                    ASSERT_EQ(f[static_cast<std::size_t>(i)], expected[i]) << "division " << d + 1 << " chain " << c;
                EXPECT_NEAR(std::accumulate(f.begin(), f.end(), 0.0), 1.0, 1e-12);
            }
        }
        EXPECT_EQ(static_cast<int>(freqParams.size()), lc.freqParams);
        EXPECT_EQ(static_cast<int>(aaParams.size()), lc.modelParams);
        // If every chain had drawn the same model, the comparison above could not notice values
        // mixed up between chains.
        EXPECT_GT(drawn.size(), 1u);  // the chains drew different models
        qv::FreeChainMemory();
    }
}

TEST_F(InitialValues, StandardFrequenciesAreDrawnPerMultistateCharacter) {
    // Unordered characters of 2, 3 and 5 states.
    Load(DataBlock("datatype=standard", {"000", "111", "022", "124", "013"}));
    Set(modelParams[0].symdirihyperPr, "Fixed");
    modelParams[0].symdirihyperFix = 0.05;  // small: drawn frequencies may hit the floor
    // Two beta categories of two states take the first four sub-values, ahead of the blocks of the
    // multistate characters.
    modelParams[0].numBetaCats = 2;
    BuildValues(17);
    const qv::Param* pi = qv::modelSettings[0].stateFreq;
    ASSERT_EQ(pi->paramId, qv::SYMPI_FIXED_MS);
    // The two-state character has no block of its own; only the characters with three and five
    // states are counted here.
    ASSERT_EQ(pi->nSympi, 2);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_SYMPIINDEX], 1);
    EXPECT_EQ(pi->sympinStates[0], 3);
    EXPECT_EQ(pi->sympinStates[1], 5);
    // The three-state block starts right after the four beta values, and the five-state block at 4
    // + 3 = 7. The sub-values end at 7 + 5 = 12.
    EXPECT_EQ(pi->sympiBsIndex[0], 4);
    EXPECT_EQ(pi->sympiBsIndex[1], 7);
    EXPECT_EQ(pi->sympiCType[0], qv::UNORDERED);
    EXPECT_DOUBLE_EQ(Values(pi, 0)[0], 0.05);
    const std::vector<double> sub = SubValues(pi, 0);
    ASSERT_EQ(sub.size(), 4u + 3 + 5);
    EXPECT_DOUBLE_EQ(sub[0] + sub[1], 1.0);
    EXPECT_DOUBLE_EQ(sub[2] + sub[3], 1.0);
    for (int s = 0; s < 2; s++) {
        const int start = pi->sympiBsIndex[s], n = pi->sympinStates[s];
        double sum = 0.0;
        for (int i = start; i < start + n; i++) {
            // The bound lies just under 0.0001 because of rescaling. Raising five states to that
            // floor adds at most 0.0005 to their sum, so dividing by the new sum cannot take a
            // value below 0.0001 / 1.001.
            EXPECT_GE(sub[i], 0.0001 / 1.001);
            sum += sub[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
    qv::FreeChainMemory();

    // A fixed value of -1 selects equal frequencies in place of drawn ones.
    modelParams[0].symdirihyperFix = -1.0;
    BuildValues(17);
    pi = qv::modelSettings[0].stateFreq;
    EXPECT_EQ(pi->paramId, qv::SYMPI_EQUAL);
    const std::vector<double> equal = SubValues(pi, 0);
    // There is one block for each number of states: two halves, three thirds and five fifths. No
    // beta categories are stored, so the binary block has two values and not four.
    const std::vector<double> blocks = {0.5, 0.5, 1 / 3.0, 1 / 3.0, 1 / 3.0, 0.2, 0.2, 0.2, 0.2, 0.2};
    ASSERT_EQ(equal.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); i++) EXPECT_DOUBLE_EQ(equal[i], blocks[i]);
    // Equal frequencies need no index of drawn blocks, so that memory is not allocated.
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_SYMPIINDEX], 0);
}

class EmpiricalFreqs : public RunTest {
protected:
    // Computes the frequencies of the first division and returns the first n from the global
    // array. The caller must know the number of states: 4 for nucleotides, 61 for codons of the
    // universal code. Printed output is captured and dropped.
    std::vector<double> Freqs(int n) {
        int divisions[1] = {0};
        qvtest::StdoutCapture capture;
        const int rc = qv::GetEmpiricalFreqs(divisions, 1);
        capture.Text();
        EXPECT_EQ(rc, qv::NO_ERROR);
        return std::vector<double>(qv::empiricalFreqs, qv::empiricalFreqs + n);
    }
};

TEST_F(EmpiricalFreqs, AmbiguityAndMissingDataSpreadOneCount) {
    // Eight cells: A, A, G, R (A or G), ? (all four), C, T, T.
    Load(DataBlock("datatype=dna missing=?", {"AA", "GR", "?C", "TT"}));
    // Every cell contributes a total of one. R gives half to A and half to G, and the missing cell
    // a quarter to each nucleotide, so A gets 2 + 0.5 + 0.25 of the eight cells.
    const std::vector<double> f = Freqs(4);
    EXPECT_DOUBLE_EQ(f[0], (2 + 0.5 + 0.25) / 8);
    EXPECT_DOUBLE_EQ(f[1], (1 + 0.25) / 8);
    EXPECT_DOUBLE_EQ(f[2], (1 + 0.5 + 0.25) / 8);
    EXPECT_DOUBLE_EQ(f[3], (2 + 0.25) / 8);

    // Excluded characters and deleted taxa do not count.
    ASSERT_EQ(Run("exclude 2;").status, qv::NO_ERROR);
    qv::taxaInfo[3].isDeleted = 1;
    const std::vector<double> g = Freqs(4);
    // Three cells are left: A, G and the missing one. A and G have 1 + 0.25 each, while C and T
    // have only the quarter from the missing cell.
    const double expected[4] = {1.25 / 3, 0.25 / 3, 1.25 / 3, 0.25 / 3};
    for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(g[i], expected[i]);
}

TEST_F(EmpiricalFreqs, CodonFrequenciesAreNormalisedProducts) {
    Load(DataBlock("datatype=dna", {"ACG", "ACG", "TTT", "GCA"}));
    ASSERT_EQ(Run("lset nucmodel=codon;").status, qv::NO_ERROR);
    // The universal code has 64 - 3 = 61 sense codons. With equal nucleotides each product is 1 /
    // 64, and scaling over the sense codons makes it 1 / 61.
    const std::vector<double> f = Freqs(61);
    // Nucleotides: A 3/12, C 3/12, G 3/12, T 3/12.
    for (double x : f) EXPECT_NEAR(x, 1.0 / 61.0, 1e-12);
    Load(DataBlock("datatype=dna", {"AAG", "ACG", "TAT", "GCA"}));
    ASSERT_EQ(Run("lset nucmodel=codon;").status, qv::NO_ERROR);
    const std::vector<double> g = Freqs(61);
    // The twelve cells hold five A, two C, three G and two T. Unequal counts make the result
    // depend on which nucleotides each codon has, which the first matrix cannot show.
    const double pi[4] = {5 / 12.0, 2 / 12.0, 3 / 12.0, 2 / 12.0};
    double sum = 0.0;
    for (int k = 0; k < 61; k++) {
        const qv::ModelParams& mp = modelParams[0];
        // The products add up to less than 1 because the stop codons are left out, so each has to
        // be divided by this sum.
        sum += pi[mp.codonNucs[k][0]] * pi[mp.codonNucs[k][1]] * pi[mp.codonNucs[k][2]];
    }
    const qv::ModelParams& mp = modelParams[0];
    for (int k = 0; k < 61; k++)
        EXPECT_NEAR(g[k], pi[mp.codonNucs[k][0]] * pi[mp.codonNucs[k][1]] * pi[mp.codonNucs[k][2]] / sum, 1e-12);
}

TEST_F(EmpiricalFreqs, DataTypesWithoutEmpiricalFrequencies) {
    Load(DataBlock("datatype=standard", {"01", "10", "11", "00"}));
    int divisions[1] = {0};
    qv::echoQV = 1;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::GetEmpiricalFreqs(divisions, 1), qv::ERROR);
    // An empty list of divisions fails separately from an unsupported data type and has its own
    // message. Both calls run under one capture, so the text read below holds the two messages.
    EXPECT_EQ(qv::GetEmpiricalFreqs(divisions, 0), qv::ERROR);
    const std::string out = capture.Text();
    qv::echoQV = 0;
    EXPECT_NE(out.find("   Cannot get empirical state frequencies for this datatype (5)\n"), std::string::npos);
    EXPECT_NE(out.find("   Could not find a relevant partition\n"), std::string::npos);
}

}  // namespace
}  // namespace runtest
