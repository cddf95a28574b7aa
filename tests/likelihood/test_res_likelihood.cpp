// The log likelihood of restriction-site divisions: the site likelihoods
// over the categories, the correction for unobservable patterns and the
// floors of pObs and of each character.
#include "likelihood/res_likelihood.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;

// One division at its top node: per character the likelihood it should
// have (every value of the character set to it, so that any frequencies
// give it), its tree scaler and weight.
struct Char {
    double like;
    float scaler;
    float weight;
};

struct Case {
    std::string what;
    int numCats;
    int numDummy;
    int numUncompressed;
    std::vector<Char> chars;
    bool fails;
    bool pObsTooSmall;
    int failedChar;
    double pObs;  // expected when the division does not fail on pObs
};

struct Division {
    std::vector<CLFlt> cl, scaler, weight;
    QvlFlt freqs[2] = {0.3, 0.7};
    qv::SiteLikeArgs args;

    explicit Division(const Case& c) {
        for (const Char& x : c.chars) {
            // The scaled value whose restored likelihood is x.like.
            const float scaled = static_cast<float>(x.like / std::exp(static_cast<double>(x.scaler)));
            for (int i = 0; i < 2 * c.numCats; ++i) cl.push_back(scaled);
            scaler.push_back(x.scaler);
            weight.push_back(x.weight);
        }
        args.cl = cl.data();
        args.numChars = static_cast<int>(c.chars.size());
        args.numCats = c.numCats;
        args.freqs = freqs;
        args.treeScaler = scaler.data();
        args.weights = weight.data();
    }
};

const Case kCases[] = {
    {"no dummy patterns: no correction", 4, 0, 7, {{0.2, 0.0f, 3}, {0.05, -3.0f, 4}}, false, false, -1, 1.0},
    {"absent and present patterns of probability 0.3 and 0.1",
     2,
     2,
     9,
     {{0.3, 0.0f, 0}, {0.1, -2.0f, 0}, {0.01, 0.0f, 5}, {0.002, -1.5f, 4}},
     false,
     false,
     -1,
     0.6},
    {"a dummy pattern of probability 0 is no failure",
     1,
     1,
     2,
     {{0.0, 0.0f, 0}, {0.25, 0.0f, 2}},
     false,
     false,
     -1,
     1.0},
    {"dummy patterns take all the probability",
     4,
     2,
     3,
     {{0.5, 0.0f, 0}, {0.5, 0.0f, 0}, {0.25, 0.0f, 3}},
     true,
     true,
     -1,
     0.0},
    {"dummy patterns take more than all the probability",
     1,
     1,
     3,
     {{1.5, 0.0f, 0}, {0.25, 0.0f, 3}},
     true,
     true,
     -1,
     0.0},
    {"an observed character below the floor, dummies counted",
     2,
     1,
     4,
     {{0.2, 0.0f, 0}, {0.3, 0.0f, 2}, {0.0, 0.0f, 1}, {0.3, 0.0f, 1}},
     true,
     false,
     2,
     0.8},
};

TEST(ResLikelihood, CorrectsForUnobservablePatterns) {
    for (const Case& c : kCases) {
        const Division d(c);
        qv::ResLikeResult r;
        const int status = qv::ResSiteLikelihood(d.args, c.numDummy, c.numUncompressed, &r);
        ASSERT_EQ(status, c.fails ? qv::ERROR : qv::NO_ERROR) << c.what;
        EXPECT_EQ(r.pObsTooSmall, c.pObsTooSmall) << c.what;
        EXPECT_EQ(r.failedChar, c.failedChar) << c.what;
        if (!c.pObsTooSmall) {
            EXPECT_NEAR(r.pObs, c.pObs, 1e-7) << c.what;
        }
        if (c.fails) {
            // The state is impossible: no partial sum.
            EXPECT_EQ(r.lnL, -HUGE_VAL) << c.what;
            continue;
        }
        double want = 0.0;
        for (std::size_t x = static_cast<std::size_t>(c.numDummy); x < c.chars.size(); ++x)
            want += c.chars[x].weight * std::log(c.chars[x].like);
        want -= c.numUncompressed * std::log(c.pObs);
        EXPECT_NEAR(r.lnL, want, 1e-6 * std::fabs(want)) << c.what;
    }
}

// Each category counts 1 / numCats, each state its frequency.
TEST(ResLikelihood, AveragesCategoriesWithTheStateFrequencies) {
    const CLFlt cl[8] = {1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.25f, 0.75f};
    const CLFlt scaler[1] = {-1.0f}, weight[1] = {2.0f};
    const QvlFlt freqs[2] = {0.4, 0.6};
    qv::SiteLikeArgs a;
    a.cl = cl;
    a.numChars = 1;
    a.numCats = 4;
    a.freqs = freqs;
    a.treeScaler = scaler;
    a.weights = weight;
    qv::ResLikeResult r;
    ASSERT_EQ(qv::ResSiteLikelihood(a, 0, 2, &r), qv::NO_ERROR);
    const double like = (0.4 + 0.6 + 0.5 + (0.25 * 0.4 + 0.75 * 0.6)) / 4.0;
    EXPECT_NEAR(r.lnL, 2.0 * (std::log(like) - 1.0), 1e-12);
    EXPECT_EQ(r.pObs, 1.0);
}

}  // namespace
