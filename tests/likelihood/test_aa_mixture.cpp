// The chain log likelihood of protein divisions under the mixture of the
// fixed amino-acid models, built through the program's set-up on the
// lysozyme alignment cut into divisions, with the frequencies and the model
// shared across divisions or not: against the independent double-precision
// reference of every division under the model it has, at the start and
// after each switch of model, and against the same divisions set up with
// each division's model fixed.
#include "include/model_settings.h"
#include "model/aa_models.h"
#include "moves/proposals.h"

#include "gen_test_support.h"
#include "like_run_support.h"
#include "rate_matrix_refs.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

struct MixtureCase {
    const char* name;
    int divisions;                      // 2: characters 1-65, 66-130; 3: 1-50, 51-100, 101-130
    std::vector<std::string> commands;  // the link and prior commands before aamodelpr=mixed
};

const MixtureCase kCases[] = {
    {"UnlinkedFrequencies", 2, {"unlink statefreq=(all);"}},
    {"LinkedFrequencies", 2, {}},
    {"ThreeDivisionsUnlinkedFrequencies", 3, {"unlink statefreq=(all);"}},
    {"ThreeDivisionsOneUnlinked", 3, {"unlink statefreq=(2);"}},
    {"UnlinkedModelsAndFrequencies", 3, {"unlink aamodel=(all) statefreq=(all);"}},
    {"DirichletFrequencyPrior", 2, {"unlink statefreq=(all);", "prset statefreqpr=dirichlet(2.0);"}},
};

// The keyword of each model of the mixture, by model number.
const char* const kKeywords[qv::NUM_AA_MODELS] = {"poisson", "jones", "dayhoff", "mtrev", "mtmam",
                                                  "wag",     "rtrev", "cprev",   "vt",    "blosum"};

class AaMixture : public liketest::LikeRunTest, public ::testing::WithParamInterface<int> {
protected:
    const MixtureCase& Case() const { return kCases[GetParam()]; }

    // The characters (from 0) of every division.
    std::vector<std::pair<int, int>> Ranges() const {
        if (Case().divisions == 2) return {{0, 65}, {65, 130}};
        return {{0, 50}, {50, 100}, {100, 130}};
    }

    std::vector<std::string> PartitionCommands() const {
        if (Case().divisions == 2)
            return {"charset x = 1-65;", "charset y = 66-130;", "partition parts = 2: x, y;", "set partition=parts;"};
        return {"charset x = 1-50;", "charset y = 51-100;", "charset z = 101-130;", "partition parts = 3: x, y, z;",
                "set partition=parts;"};
    }

    // Builds the run with the given model commands after the partition.
    void BuildWith(const std::vector<std::string>& model) {
        std::vector<std::string> commands = {"mcmcp nruns=1 nchains=3;"};
        for (const std::string& c : PartitionCommands()) commands.push_back(c);
        for (const std::string& c : model) commands.push_back(c);
        ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart.nex")), commands, 0.15));
        ASSERT_EQ(qv::numCurrentDivisions, Case().divisions);
        const gen_test::Alignment all = gen_test::ReadMatrix(liketest::ExamplePath("stewart.nex"), true);
        ASSERT_EQ(all.NumChars(), 130);
        alns_.clear();
        for (const auto& [from, to] : Ranges()) {
            gen_test::Alignment a;
            a.numStates = 20;
            for (const auto& row : all.sets) a.sets.emplace_back(row.begin() + from, row.begin() + to);
            alns_.push_back(a);
        }
    }

    void BuildMixture() {
        std::vector<std::string> model = Case().commands;
        model.push_back("prset aamodelpr=mixed;");
        ASSERT_NO_FATAL_FAILURE(BuildWith(model));
        for (int d = 0; d < qv::numCurrentDivisions; d++) {
            const qv::ModelSettings& ms = qv::modelSettings[d];
            ASSERT_EQ(ms.aaModelId, -1);
            ASSERT_NE(ms.aaModel, nullptr);
            ASSERT_NE(ms.stateFreq, nullptr);
            ASSERT_EQ(ms.stateFreq->paramId, qv::PI_AAMODEL);
        }
    }

    // The model number the chain's current slot gives division d.
    static int ModelOf(int d, int chain) {
        const qv::ModelSettings& ms = qv::modelSettings[d];
        return static_cast<int>(qv::GetParamVals(ms.aaModel, chain, qv::state[chain])[0]);
    }

    // Model m from its published tables: equal frequencies and rates for
    // Poisson, else the published exchangeabilities and frequencies.
    static gen_test::Model ReferenceModel(int m) {
        gen_test::Model md;
        md.n = md.m = 20;
        if (m == qv::AA_POISSON) {
            md.freqs.assign(20, 0.05);
            md.q.push_back(rate_refs::FromRates(20, md.freqs, [](int, int) { return 1.0; }));
        } else {
            md.q.push_back(rate_refs::FixedAaRef(rate_refs::FixedModel(m), &md.freqs));
        }
        return md;
    }

    // The sum over the divisions of the reference log likelihood of each
    // under the model the chain gives it.
    QvlFlt Reference(int chain) const {
        QvlFlt lnL = 0.0;
        for (int d = 0; d < qv::numCurrentDivisions; d++)
            lnL += gen_test::ReferenceLnL(ReferenceTree(chain), alns_[static_cast<std::size_t>(d)],
                                          ReferenceModel(ModelOf(d, chain)));
        return lnL;
    }

    // The frequencies in the chain's current slot of every division are
    // those of its model.
    static void ExpectModelFrequencies(int chain) {
        for (int d = 0; d < qv::numCurrentDivisions; d++) {
            const int m = ModelOf(d, chain);
            QvlFlt expected[20];
            qv::AaMixtureFrequencies(m, expected);
            const QvlFlt* f = qv::GetParamSubVals(qv::modelSettings[d].stateFreq, chain, qv::state[chain]);
            for (int i = 0; i < 20; i++)
                ASSERT_EQ(f[i], expected[i]) << "division " << d + 1 << " model " << m << " state " << i;
        }
    }

    // The distinct amino-acid model parameters of the run.
    static std::vector<qv::Param*> ModelParams() {
        std::vector<qv::Param*> params;
        for (int i = 0; i < qv::numParams; i++)
            if (qv::params[i].paramType == qv::PARAM_AAMODEL) params.push_back(&qv::params[i]);
        return params;
    }

    std::vector<gen_test::Alignment> alns_;
};

// Every chain starts with the frequencies of the model it drew in every
// division, and its log likelihood is the sum of the references.
TEST_P(AaMixture, StartsAtTheReferenceOfEachDivisionsModel) {
    ASSERT_NO_FATAL_FAILURE(BuildMixture());
    for (int chain = 0; chain < qv::numLocalChains; chain++) {
        SCOPED_TRACE("chain " + std::to_string(chain));
        ASSERT_NO_FATAL_FAILURE(ExpectModelFrequencies(chain));
        const QvlFlt lnL = FullLnL(chain);
        ASSERT_TRUE(std::isfinite(lnL)) << lnL;
        const QvlFlt ref = Reference(chain);
        EXPECT_NEAR(lnL, ref, nuc4_test::LnLTolerance(ref));
    }
}

// Switches of model made as the chain loop makes them, each model
// parameter in turn: the proposed state is the reference of the new models;
// rejected, the chain finds its old value; accepted, the next generation
// starts from the new one.
TEST_P(AaMixture, EachSwitchOfModelGivesTheReferenceOfTheNewModels) {
    ASSERT_NO_FATAL_FAILURE(BuildMixture());
    const std::vector<qv::Param*> models = ModelParams();
    ASSERT_FALSE(models.empty());
    const int chain = 1;
    QvlFlt current = FullLnL(chain);
    int seed = 41;
    std::set<int> visited;
    for (int round = 0; round < 24; round++) {
        const bool accept = round % 3 != 2;
        SCOPED_TRACE("round " + std::to_string(round));
        qv::Param* param = models[static_cast<std::size_t>(round) % models.size()];
        StartMove(chain);
        for (int i = 0; i < param->nRelParts; i++) qv::modelSettings[param->relParts[i]].touched = 1;
        QvlFlt lnPrior = 0.0, lnProposal = 0.0;
        QvlFlt tuning[2] = {0.0, 0.0};
        ASSERT_EQ(qv::Move_Aamodel(param, chain, &seed, &lnPrior, &lnProposal, tuning), qv::NO_ERROR);
        ASSERT_NO_FATAL_FAILURE(ExpectModelFrequencies(chain));
        const QvlFlt proposed = qv::LogLike(chain);
        const QvlFlt ref = Reference(chain);
        ASSERT_TRUE(std::isfinite(proposed)) << proposed;
        EXPECT_NEAR(proposed, ref, nuc4_test::LnLTolerance(ref));
        visited.insert(ModelOf(param->relParts[0], chain));
        for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 0;
        if (accept) {
            current = proposed;
        } else {
            qv::state[chain] = 1 - qv::state[chain];
            EXPECT_EQ(qv::LogLike(chain), current);
        }
        // From scratch, the state the chain goes on with gives its value.
        const QvlFlt fresh = FullLnL(chain);
        EXPECT_NEAR(fresh, current, 1e-8 * std::fabs(current));
        current = fresh;
    }
    EXPECT_GE(visited.size(), 6u);
}

// The mixture in the models each division drew gives the log likelihood of
// the same divisions set up with those models fixed, on the same tree.
TEST_P(AaMixture, EqualsTheDivisionsWithTheirModelsFixed) {
    ASSERT_NO_FATAL_FAILURE(BuildMixture());
    const int chain = 2;
    const QvlFlt mixed = FullLnL(chain);
    std::vector<int> drawn;
    for (int d = 0; d < qv::numCurrentDivisions; d++) drawn.push_back(ModelOf(d, chain));

    qvtest::ResetProgram();
    std::vector<std::string> fixed;
    for (std::size_t d = 0; d < drawn.size(); d++)
        fixed.push_back("prset applyto=(" + std::to_string(d + 1) + ") aamodelpr=fixed(" + kKeywords[drawn[d]] + ");");
    ASSERT_NO_FATAL_FAILURE(BuildWith(fixed));
    for (std::size_t d = 0; d < drawn.size(); d++) ASSERT_EQ(qv::modelSettings[d].aaModelId, drawn[d]);
    const QvlFlt reference = FullLnL(chain);
    EXPECT_NEAR(mixed, reference, 1e-8 * std::fabs(reference));
}

INSTANTIATE_TEST_SUITE_P(Links, AaMixture, ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::string(kCases[test.param].name);
                         });

}  // namespace
