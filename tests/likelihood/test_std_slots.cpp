// A run's chain log likelihood of restriction-site and standard divisions
// through their slots, against the independent double-precision reference
// (std_reference.h), for every coding, with and without gamma categories,
// with equal and estimated state frequencies and beta categories; and the
// up pass of both families.
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "run/std_chars.h"
#include "likelihood/slots/bin_slots.h"
#include "likelihood/slots/gen_slots.h"
#include "likelihood/slots/std_slots.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/tiprobs_std.h"

#include "gen_test_support.h"
#include "kernel_variants.h"
#include "like_run_support.h"
#include "std_reference.h"
#include "std_tiprobs_refs.h"
#include "support/capture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;
using std_ref::Coding;

struct CodingName {
    Coding coding;
    const char* name;
};

const CodingName kBinaryCodings[] = {{Coding::All, "all"},
                                     {Coding::Variable, "variable"},
                                     {Coding::NoAbsence, "noabsencesites"},
                                     {Coding::NoPresence, "nopresencesites"},
                                     {Coding::Informative, "informative"}};

class StdSlots : public liketest::LikeRunTest {
protected:
    static std::vector<std::string> Rows(const char* example) {
        return nuc4_test::NexusMatrixRows(liketest::ExamplePath(example));
    }

    void Free() {
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }

    // Gamma shape and category rates in every chain copy.
    static std::vector<QvlFlt> SetGamma(QvlFlt alpha) {
        const qv::ModelSettings& ms = qv::modelSettings[0];
        const std::vector<QvlFlt> rates = gen_test::GammaRates(ms.numGammaCats, alpha);
        if (ms.shape != nullptr)
            for (int c = 0; c < qv::numLocalChains; c++)
                for (int s = 0; s < 2; s++) {
                    qv::GetParamVals(ms.shape, c, s)[0] = alpha;
                    std::copy(rates.begin(), rates.end(), qv::GetParamSubVals(ms.shape, c, s));
                }
        return rates;
    }

    // The frequencies of a standard division with estimated frequencies:
    // the beta-category pairs, then each multistate character's
    // frequencies, those of a character of k states being freqsOf(k). The
    // eigen systems are marked for a rebuild.
    template <class FreqsOf>
    static void SetStdFreqs(const std::vector<std::vector<QvlFlt>>& pairs, FreqsOf freqsOf) {
        qv::ModelSettings& ms = qv::modelSettings[0];
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                QvlFlt* v = qv::GetParamSubVals(ms.stateFreq, c, s);
                if (ms.isTiNeeded[0])
                    for (std::size_t b = 0; b < pairs.size(); b++) {
                        v[2 * b] = pairs[b][0];
                        v[2 * b + 1] = pairs[b][1];
                    }
                for (int x = 0; x < ms.numChars; x++)
                    if (qv::IsMultistateStdChar(ms, x)) {
                        const std::vector<QvlFlt> f = freqsOf(ms.stateSize[x]);
                        std::copy(f.begin(), f.end(), v + ms.bsIndex[x]);
                    }
                ms.upDateCijk[2 * c + s] = 1;
            }
    }

    void ExpectLnL(const std::vector<std_ref::Character>& chars, const std_ref::Model& m, Coding coding) {
        const QvlFlt got = FullLnL(0);
        const QvlFlt ref = std_ref::ReferenceLnL(ReferenceTree(0), chars, m, coding);
        EXPECT_NEAR(got, ref, nuc4_test::LnLTolerance(ref));
        // Without rescaling as well.
        EXPECT_NEAR(FullLnL(0, false), ref, nuc4_test::LnLTolerance(ref));
    }

    // The commands of a multistate test case: the coding, four gamma
    // categories or none, and with betaCats beta categories (0: none) the
    // estimated frequencies.
    static std::vector<std::string> MultistateCommands(const char* coding, bool gamma, int betaCats) {
        std::vector<std::string> commands = {std::string("lset coding=") + coding +
                                             (gamma ? " rates=gamma ngammacat=4;" : ";")};
        if (betaCats > 0) {
            commands.push_back("prset symdirihyperpr=fixed(1.5);");
            commands.push_back("lset nbetacat=" + std::to_string(betaCats) + ";");
        }
        return commands;
    }

    // The reference model of the run just built, set in the run as well:
    // gamma shape 0.5 and, with beta pairs given, the estimated
    // frequencies, those of a character of k states rising by `step` from
    // state to state.
    static std_ref::Model MultistateModel(const std::vector<std_ref::Character>& chars,
                                          const std::vector<std::vector<QvlFlt>>& betaPairs, QvlFlt step) {
        std_ref::Model m;
        m.catRates = SetGamma(0.5);
        if (betaPairs.empty()) return m;
        auto freqsOf = [step](int k) {
            std::vector<QvlFlt> f;
            QvlFlt sum = 0.0;
            for (int i = 0; i < k; i++) sum += 1.0 + step * i;
            for (int i = 0; i < k; i++) f.push_back((1.0 + step * i) / sum);
            return f;
        };
        m.betaFreqs = betaPairs;
        for (const std_ref::Character& c : chars)
            if (c.k > 2) m.charFreqs.push_back(freqsOf(c.k));
        EXPECT_EQ(qv::modelSettings[0].numBetaCats, static_cast<int>(betaPairs.size()));
        SetStdFreqs(m.betaFreqs, freqsOf);
        return m;
    }
};

// No beta pairs: equal frequencies.
const std::vector<std::vector<QvlFlt>> kEqualFreqs;

// The coding names of the multistate tests.
const CodingName kMultistateCodings[] = {{Coding::All, "all"},
                                         {Coding::Variable, "variable"},
                                         {Coding::NoAbsence, "noabsencesites"},
                                         {Coding::NoPresence, "nopresencesites"}};

TEST_F(StdSlots, RestrictionSitesEveryCodingWithAndWithoutGamma) {
    const std::vector<std::string> rows = Rows("lungfish_ry.nex");
    const std::vector<std_ref::Character> chars = std_ref::ReadRows(rows);
    for (const CodingName& c : kBinaryCodings) {
        for (bool gamma : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (gamma ? " +G" : ""));
            ASSERT_NO_FATAL_FAILURE(
                BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish_ry.nex")),
                         {std::string("lset coding=") + c.name + (gamma ? " rates=gamma ngammacat=4;" : ";")}, 0.15));
            const qv::ModelSettings& ms = qv::modelSettings[0];
            EXPECT_EQ(ms.CondLikeDown, qv::CondLikeDown_Bin);
            EXPECT_EQ(ms.CondLikeScaler, qv::CondLikeScaler_Bin);
            EXPECT_EQ(ms.Likelihood, qv::Likelihood_Res);
            EXPECT_EQ(ms.TiProbs, qv::TiProbs_Res);
            std_ref::Model m;
            m.catRates = SetGamma(0.4);
            m.betaFreqs = {{0.35, 0.65}};
            SetEigenModel({}, m.betaFreqs[0], 0.4, m.catRates, 0.0);
            ExpectLnL(chars, m, c.coding);
            Free();
        }
    }
}

// Binary characters in a standard division: every coding, with equal
// frequencies, then two and four beta categories, each with and without
// gamma.
TEST_F(StdSlots, BinaryStandardCharactersEveryCodingAndBetaCategories) {
    std::vector<std::string> rows = Rows("lungfish_ry.nex");
    for (std::string& r : rows) r = r.substr(0, 120);
    const std::vector<std_ref::Character> chars = std_ref::ReadRows(rows);
    const std::string data = runtest::DataBlock("datatype=standard missing=?", rows);
    const std::vector<std::vector<QvlFlt>> pairs4 = {{0.1, 0.9}, {0.35, 0.65}, {0.6, 0.4}, {0.85, 0.15}};
    for (int betas : {1, 2, 4}) {
        for (const CodingName& c : kBinaryCodings) {
            for (bool gamma : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (gamma ? " +G " : " ") + std::to_string(betas) + " beta");
                std::vector<std::string> commands = {std::string("lset coding=") + c.name +
                                                     (gamma ? " rates=gamma ngammacat=4;" : ";")};
                if (betas > 1) {
                    commands.push_back("prset symdirihyperpr=fixed(2.0);");
                    commands.push_back("lset nbetacat=" + std::to_string(betas) + ";");
                }
                ASSERT_NO_FATAL_FAILURE(BuildRun(data, commands, 0.15));
                const qv::ModelSettings& ms = qv::modelSettings[0];
                EXPECT_EQ(ms.CondLikeDown, qv::CondLikeDown_Std);
                EXPECT_EQ(ms.Likelihood, qv::Likelihood_Std);
                ASSERT_EQ(ms.numBetaCats, betas);
                std_ref::Model m;
                m.catRates = SetGamma(0.6);
                if (betas == 2) m.betaFreqs = {pairs4[0], pairs4[2]};
                if (betas == 4) m.betaFreqs = pairs4;
                if (betas > 1) SetStdFreqs(m.betaFreqs, [](int k) { return std_refs::EqualFreqs(k); });
                ExpectLnL(chars, m, c.coding);
                Free();
            }
        }
    }
}

// Characters of 2 to 6 states, unordered or ordered, equal or estimated
// frequencies, codings All, Variable, Noabsencesites and Nopresencesites
// (the patterns of state 0, or of state 1, in every taxon left out).
TEST_F(StdSlots, MultistateCharactersMkAndOrdered) {
    const std::vector<std::string> rows = Rows("stewart_classes.nex");
    const std::vector<std::vector<QvlFlt>> pairs = {{0.3, 0.7}, {0.45, 0.55}, {0.55, 0.45}, {0.7, 0.3}};
    for (bool ordered : {false, true}) {
        for (bool estimated : {false, true}) {
            for (const CodingName& c : kMultistateCodings) {
                for (bool gamma : {false, true}) {
                    SCOPED_TRACE(std::string(ordered ? "ordered" : "unordered") +
                                 (estimated ? " estimated " : " equal ") + c.name + (gamma ? " +G" : ""));
                    std::vector<std::string> commands = MultistateCommands(c.name, gamma, estimated ? 4 : 0);
                    if (ordered) commands.push_back("ctype ordered: all;");
                    ASSERT_NO_FATAL_FAILURE(
                        BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart_classes.nex")), commands, 0.3));
                    std::vector<std_ref::Character> chars = std_ref::ReadRows(rows);
                    for (std_ref::Character& ch : chars) ch.ordered = ordered;
                    const std::vector<std::vector<QvlFlt>> betaPairs = estimated ? pairs : kEqualFreqs;
                    ExpectLnL(chars, MultistateModel(chars, betaPairs, 0.3), c.coding);
                    Free();
                }
            }
        }
    }
}

// A standard matrix of characters of 2 to 10 states in no particular
// order, each showing all of its states, with missing cells and one taxon
// whose cells are partly ambiguous (so that it enters through its values
// and the other tips through their states): the text of the data block and
// the characters of the reference.
struct MixedStates {
    std::string nexus;
    std::vector<std_ref::Character> chars;
};

MixedStates MixedStateMatrix(unsigned seed) {
    const std::vector<int> sizes = {3, 2, 10, 4, 3, 7, 2, 5, 4, 9, 6, 8, 3, 4, 10, 2, 5, 4, 6, 3, 2, 4, 7, 8, 9};
    const int taxa = 12;
    std::mt19937 rng(seed);
    MixedStates out;
    std::vector<std::string> rows(static_cast<std::size_t>(taxa));
    for (std::size_t x = 0; x < sizes.size(); x++) {
        const int k = sizes[x];
        std_ref::Character c;
        c.k = k;
        // The first k taxa show the k states in a random order.
        std::vector<int> states(static_cast<std::size_t>(taxa));
        for (int t = 0; t < taxa; t++) states[static_cast<std::size_t>(t)] = t < k ? t : static_cast<int>(rng() % k);
        std::shuffle(states.begin(), states.begin() + k, rng);
        for (int t = 0; t < taxa; t++) {
            const int s = states[static_cast<std::size_t>(t)];
            std::string cell(1, static_cast<char>('0' + s));
            int set = 1 << s;
            if (t == taxa - 1 && x % 3 == 0) {
                // The last taxon: state s or the next one.
                const int other = (s + 1) % k;
                cell = "(" + std::to_string(std::min(s, other)) + std::to_string(std::max(s, other)) + ")";
                set |= 1 << other;
            } else if (t >= k && rng() % 5 == 0) {
                cell = "?";
                set = (1 << k) - 1;
            }
            rows[static_cast<std::size_t>(t)] += cell;
            c.sets.push_back(set);
        }
        out.chars.push_back(c);
    }
    out.nexus = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(taxa) +
                " nchar=" + std::to_string(sizes.size()) + ";\nformat datatype=standard missing=?;\nmatrix\n";
    for (int t = 0; t < taxa; t++)
        out.nexus += "t" + std::to_string(t + 1) + " " + rows[static_cast<std::size_t>(t)] + "\n";
    out.nexus += ";\nend;\n";
    return out;
}

// Characters of 2 to 10 states through every kernel variant the processor
// runs: the runs of characters of one size and matrix, the simple tips
// through their states, every coding but Informative, with and without
// gamma, equal and estimated frequencies.
TEST_F(StdSlots, CharactersOfTwoToTenStatesEveryKernelVariant) {
    const MixedStates data = MixedStateMatrix(11);
    const std::vector<std::vector<QvlFlt>> pairs = {{0.25, 0.75}, {0.5, 0.5}, {0.75, 0.25}};
    kernel_test::ForEachKernelVariant([&](const char* variant) {
        for (bool estimated : {false, true}) {
            for (const CodingName& c : kMultistateCodings) {
                for (bool gamma : {false, true}) {
                    SCOPED_TRACE(std::string(variant) + (estimated ? " estimated " : " equal ") + c.name +
                                 (gamma ? " +G" : ""));
                    ASSERT_NO_FATAL_FAILURE(
                        BuildRun(data.nexus, MultistateCommands(c.name, gamma, estimated ? 3 : 0), 0.3));
                    const std::vector<std::vector<QvlFlt>> betaPairs = estimated ? pairs : kEqualFreqs;
                    ExpectLnL(data.chars, MultistateModel(data.chars, betaPairs, 0.2), c.coding);
                    Free();
                }
            }
        }
    });
}

// After a full evaluation the up pass leaves the top node as it is, and at
// every node the values given all data give back the site likelihood.
TEST_F(StdSlots, UpPassOfBothFamiliesGivesTheSiteLikelihood) {
    ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish_ry.nex")),
                                     {"lset rates=gamma ngammacat=4;"}, 0.15));
    SetEigenModel({}, {0.5, 0.5}, 0.5, SetGamma(0.5), 0.0);
    FullLnL(0);
    ExpectUpPassGivesTheSiteLikelihood(qv::CondLikeUp_Bin, 7);
    Free();

    ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart_classes.nex")),
                                     {"lset rates=gamma ngammacat=3;"}, 0.3));
    SetGamma(0.5);
    FullLnL(0);
    qv::Tree* t = TreeOf(0);
    const qv::ModelSettings& ms = qv::modelSettings[0];
    for (int i = t->nIntNodes - 1; i >= 0; i--) ASSERT_EQ(qv::CondLikeUp_Std(t->intDownPass[i], 0, 0), qv::NO_ERROR);
    // The site likelihood from values of character x at `cl` (equal
    // frequencies, symmetric matrices).
    auto siteLikes = [&](const qv::CLFlt* cl) {
        std::vector<QvlFlt> likes;
        long at = 0;
        for (int x = 0; x < ms.numChars; x++) {
            const int size = ms.numGammaCats * ms.stateSize[x];
            QvlFlt like = 0.0;
            for (int i = 0; i < size; i++) like += cl[at + i] / ms.stateSize[x];
            likes.push_back(like);
            at += size;
        }
        return likes;
    };
    const qv::TreeNode* top = t->root->left;
    const std::vector<QvlFlt> want = siteLikes(qv::CurrentCondLikes(top, 0, 0));
    EXPECT_EQ(siteLikes(qv::CondLikesOf(top, 0, 0, 1 - qv::DivisionBit(top->clSpace, 0))), want);
    for (int i = 0; i < t->nIntNodes; i++) {
        const qv::TreeNode* p = t->intDownPass[i];
        const std::vector<QvlFlt> got = siteLikes(qv::CondLikesOf(p, 0, 0, 1 - qv::DivisionBit(p->clSpace, 0)));
        for (int x = 0; x < ms.numChars; x++)
            EXPECT_NEAR(got[static_cast<std::size_t>(x)] / want[static_cast<std::size_t>(x)], 1.0, 1e-5)
                << p->index << " " << x;
    }
}

}  // namespace

namespace {

// The Likelihood slots of both families on the values of the top node set
// by hand (every scaler 0, frequencies 1/2): the dummies' share of the
// probability decides pObs.
class ObservedCases : public liketest::LikeRunTest {};

TEST_F(ObservedCases, PObsOfBothLikelihoodSlots) {
    struct Case {
        const char* what;
        const char* datatype;
        const char* coding;
        std::vector<double> dummyLikes;  // like_x of the dummies
        int status;
        double pObs;  // 0: the state is impossible
        const char* message;
    };
    const char* pObsLine = "   WARNING: p(Observed) < LIKE_EPSILON - for division 0 p(Observed) = 0.";
    const Case cases[] = {
        {"restriction, no dummies", "restriction", "all", {}, qv::NO_ERROR, 1.0, nullptr},
        {"restriction, pObs 0.6", "restriction", "variable", {0.3, 0.1}, qv::NO_ERROR, 0.6, nullptr},
        {"restriction, pObs below the floor", "restriction", "variable", {0.5, 0.5}, qv::ERROR, 0.0, pObsLine},
        {"standard, no dummies", "standard", "all", {}, qv::NO_ERROR, 1.0, nullptr},
        {"standard, pObs 0.6", "standard", "variable", {0.3, 0.1}, qv::NO_ERROR, 0.6, nullptr},
        {"standard, pObs raised to the floor", "standard", "variable", {0.5, 0.5}, qv::NO_ERROR, 1e-300, nullptr},
    };
    const std::vector<std::string> rows = {"0110", "0101", "1100", "1010", "0011"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(BuildRun(runtest::DataBlock(std::string("datatype=") + c.datatype, rows),
                                         {std::string("lset coding=") + c.coding + ";"}));
        qv::ModelSettings& ms = qv::modelSettings[0];
        ASSERT_EQ(ms.numDummyChars, static_cast<int>(c.dummyLikes.size()));
        ASSERT_EQ(ms.numUncompressedChars, 4);
        for (int s = 0; s < 2; s++) {
            qv::QvlFlt* pi = qv::GetParamSubVals(ms.stateFreq, 0, s);
            pi[0] = pi[1] = 0.5;
        }
        qv::TreeNode* top = TreeOf(0)->root->left;
        qv::CLFlt* cl = qv::CurrentCondLikes(top, 0, 0);
        qv::CLFlt* scalers = qv::TreeScalersOf(0, 0);
        double observed = 0.0;
        for (int x = 0; x < ms.numChars; x++) {
            const bool dummy = x < ms.numDummyChars;
            const double like = dummy ? c.dummyLikes[static_cast<std::size_t>(x)] : 0.01 * (x + 1);
            cl[2 * x] = cl[2 * x + 1] = static_cast<qv::CLFlt>(like);
            scalers[x] = 0.0f;
            if (!dummy) observed += qv::numSitesOfPat[ms.compCharStart + x] * std::log(static_cast<qv::CLFlt>(like));
        }
        QvlFlt lnL = 0.0;
        qvtest::StdoutCapture capture;
        qv::echoQV = 1;
        const int status = ms.Likelihood(top, 0, 0, &lnL, 0);
        qv::echoQV = 0;
        const std::string out = capture.Text();
        EXPECT_EQ(status, c.status);
        if (c.message != nullptr) {
            EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
            EXPECT_EQ(lnL, -HUGE_VAL);
        } else {
            EXPECT_EQ(out, "");
            const double want = observed - 4 * std::log(c.pObs);
            EXPECT_NEAR(lnL, want, 1e-6 * std::fabs(want));
        }
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// Under Variable coding the observable patterns of a character, each
// conditioned on being observable, sum to 1 on a three-taxon tree: for a
// multistate character with its own constant patterns, with gamma categories
// and estimated frequencies.
TEST_F(ObservedCases, ObservablePatternsOfAMultistateCharacterSumToOne) {
    for (bool estimated : {false, true}) {
        SCOPED_TRACE(estimated ? "estimated frequencies" : "equal frequencies");
        // One character of four states and one binary character.
        std::vector<std::string> commands = {"lset coding=variable rates=gamma ngammacat=3;"};
        if (estimated) commands.push_back("prset symdirihyperpr=fixed(1.5);");
        ASSERT_NO_FATAL_FAILURE(BuildRun(runtest::DataBlock("datatype=standard", {"30", "21", "01"}), commands, 0.4));
        qv::ModelSettings& ms = qv::modelSettings[0];
        int four = -1;
        for (int x = ms.numDummyChars; x < ms.numChars; x++)
            if (ms.stateSize[x] == 4) four = x;
        ASSERT_GE(four, 0);
        const std::vector<QvlFlt> rates = gen_test::GammaRates(3, 0.7);
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                qv::GetParamVals(ms.shape, c, s)[0] = 0.7;
                std::copy(rates.begin(), rates.end(), qv::GetParamSubVals(ms.shape, c, s));
                if (estimated) {
                    QvlFlt* v = qv::GetParamSubVals(ms.stateFreq, c, s);
                    const QvlFlt f[4] = {0.1, 0.2, 0.3, 0.4};
                    std::copy(f, f + 4, v + ms.bsIndex[four]);
                    ms.upDateCijk[2 * c + s] = 1;
                }
            }
        // Every pattern of the four-state character written into its
        // column of the tip values and its tip state offsets (4 j for
        // state j); the sum of like / pObs over the observable ones.
        const int col = ms.condLikeStart;
        long at = 0;
        for (int x = 0; x < four; x++)
            at += static_cast<long>(ms.numGammaCats) * ms.stateSize[x] * (ms.stateSize[x] == 2 ? ms.numBetaCats : 1);
        const long stride = static_cast<long>(ms.numGammaCats) * 4;
        double sum = 0.0;
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                for (int d = 0; d < 4; d++) {
                    if (a == b && b == d) continue;
                    const int states[3] = {a, b, d};
                    for (int taxon = 0; taxon < 3; taxon++) {
                        qv::CLFlt* tip = qv::termCondLikes + static_cast<long>(taxon) * qv::condLikeRowSize + col + at;
                        for (long i = 0; i < stride; i++) tip[i] = (i % 4) == states[taxon] ? 1.0f : 0.0f;
                        qv::termState[static_cast<long>(taxon) * qv::numCompressedChars + ms.compCharStart + four] =
                            4 * states[taxon];
                    }
                    // The likelihood of that one character: the division's
                    // lnL with the other observed character's share removed
                    // by giving it weight 0 and the four-state one weight 1.
                    for (int x = ms.numDummyChars; x < ms.numChars; x++)
                        qv::numSitesOfPat[ms.compCharStart + x] = x == four ? 1.0f : 0.0f;
                    ms.numUncompressedChars = 1;
                    const QvlFlt lnL = FullLnL(0);
                    sum += std::exp(lnL);
                }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

}  // namespace
