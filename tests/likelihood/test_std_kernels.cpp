// The standard-character kernels on a hand-made division mixing characters
// of 2 to 10 states with beta categories, in runs that share their matrices
// and runs that do not: down, root (with simple tips), scaler, up pass and
// the site likelihoods against plain double-precision sums, under every
// kernel variant the processor runs.
#include "likelihood/kernels/std_kernels.h"

#include "kernel_variants.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;

TEST(StdRunsOf, OneRunPerStretchOfCharactersWithOneSizeAndOneMatrix) {
    const std::vector<int> sizes = {2, 2, 3, 3, 4, 4, 2};
    const std::vector<int> ti = {0, 0, 24, 24, 60, 124, 0};
    qv::StdShape s;
    s.numChars = static_cast<int>(sizes.size());
    s.stateSize = sizes.data();
    s.tiIndex = ti.data();
    s.numGammaCats = 2;
    s.numBetaCats = 3;
    struct Want {
        int first, count, k, cats, ti;
        long at;
    };
    // Binary characters have 3 x 2 blocks; the two four-state characters
    // have matrices of their own.
    const Want want[] = {
        {0, 2, 2, 6, 0, 0}, {2, 2, 3, 2, 24, 24}, {4, 1, 4, 2, 60, 36}, {5, 1, 4, 2, 124, 44}, {6, 1, 2, 6, 0, 52}};
    const std::vector<qv::StdRun> runs = qv::StdRunsOf(s);
    ASSERT_EQ(runs.size(), std::size(want));
    for (std::size_t r = 0; r < runs.size(); r++) {
        SCOPED_TRACE(r);
        EXPECT_EQ(runs[r].firstChar, want[r].first);
        EXPECT_EQ(runs[r].numChars, want[r].count);
        EXPECT_EQ(runs[r].numStates, want[r].k);
        EXPECT_EQ(runs[r].numCats, want[r].cats);
        EXPECT_EQ(runs[r].tiIndex, want[r].ti);
        EXPECT_EQ(runs[r].clOffset, want[r].at);
    }
    EXPECT_EQ(qv::StdNodeSize(s), 64);
}

class StdKernels : public ::testing::Test {
protected:
    void SetUp() override {
        shape_.numChars = static_cast<int>(sizes_.size());
        shape_.stateSize = sizes_.data();
        shape_.numGammaCats = 2;
        shape_.numBetaCats = 3;
        // Characters next to one another with the same size share their
        // matrices, except where newMatrix says otherwise.
        int ti = 0;
        for (std::size_t x = 0; x < sizes_.size(); x++) {
            const int k = sizes_[x];
            if (x > 0 && sizes_[x - 1] == k && !newMatrix_[x]) {
                tiIndex_.push_back(tiIndex_.back());
                continue;
            }
            tiIndex_.push_back(ti);
            ti += qv::StdBlocksOf(shape_, k) * k * k;
        }
        shape_.tiIndex = tiIndex_.data();
        tiSize_ = ti;
        size_ = qv::StdNodeSize(shape_);
        runs_ = qv::StdRunsOf(shape_);
    }

    // The shape with its runs given, or found by the kernels.
    qv::StdShape Shape(bool withRuns) const {
        qv::StdShape s = shape_;
        if (withRuns) {
            s.runs = runs_.data();
            s.numRuns = static_cast<int>(runs_.size());
        }
        return s;
    }

    // Values in (0, 1] and row-stochastic matrices.
    std::vector<CLFlt> Values(unsigned seed) const {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.01f, 1.0f);
        std::vector<CLFlt> v(static_cast<std::size_t>(size_));
        for (CLFlt& x : v) x = u(rng);
        return v;
    }
    std::vector<CLFlt> Matrices(unsigned seed) const {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.01f, 1.0f);
        std::vector<CLFlt> t(static_cast<std::size_t>(tiSize_));
        for (std::size_t x = 0; x < sizes_.size(); x++) {
            if (x > 0 && tiIndex_[x] == tiIndex_[x - 1]) continue;  // shared with the character before
            const int k = sizes_[x], blocks = qv::StdBlocksOf(shape_, k);
            for (int b = 0; b < blocks; b++)
                for (int i = 0; i < k; i++) {
                    CLFlt* row = t.data() + tiIndex_[x] + (b * k + i) * k;
                    float sum = 0.0f;
                    for (int j = 0; j < k; j++) sum += row[j] = u(rng);
                    for (int j = 0; j < k; j++) row[j] /= sum;
                }
        }
        return t;
    }

    // A simple tip: each character in one state or (state k) in all of
    // them, its values and its state offsets.
    struct Tip {
        std::vector<CLFlt> cl;
        std::vector<int> states;
    };
    Tip SimpleTip(unsigned seed) const {
        std::mt19937 rng(seed);
        Tip t;
        for (std::size_t x = 0; x < sizes_.size(); x++) {
            const int k = sizes_[x], blocks = qv::StdBlocksOf(shape_, k);
            const int j = static_cast<int>(rng() % (k + 1));
            t.states.push_back(j * k);
            for (int b = 0; b < blocks; b++)
                for (int i = 0; i < k; i++) t.cl.push_back(j == k || i == j ? 1.0f : 0.0f);
        }
        return t;
    }

    // The product over the operands of sum_j P[i][j] cl[j], in double.
    std::vector<double> Reference(const std::vector<qv::StdOperand>& ops) const {
        std::vector<double> out;
        long at = 0;
        for (std::size_t x = 0; x < sizes_.size(); x++) {
            const int k = sizes_[x], blocks = qv::StdBlocksOf(shape_, k);
            for (int b = 0; b < blocks; b++)
                for (int i = 0; i < k; i++) {
                    double r = 1.0;
                    for (const qv::StdOperand& o : ops) {
                        double s = 0.0;
                        for (int j = 0; j < k; j++)
                            s += static_cast<double>(o.tiP[tiIndex_[x] + (b * k + i) * k + j]) * o.cl[at + b * k + j];
                        r *= s;
                    }
                    out.push_back(r);
                }
            at += static_cast<long>(blocks) * k;
        }
        return out;
    }

    static void ExpectClose(const std::vector<CLFlt>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-5 * want[i] + 1e-30) << i;
    }

    // Runs of binary, 3-, 4- (one run of two, then one of its own matrix)
    // and 5-state characters between single characters of 10 and 2 states,
    // longer than a vector of any instruction set.
    const std::vector<int> sizes_ = {2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 10, 4, 4, 4, 2, 5, 5,
                                     5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  5, 5, 5, 5, 7};
    const std::vector<bool> newMatrix_ = [this] {
        std::vector<bool> v(sizes_.size(), false);
        v[14] = true;
        return v;
    }();
    std::vector<int> tiIndex_;
    std::vector<qv::StdRun> runs_;
    qv::StdShape shape_;
    int tiSize_ = 0;
    long size_ = 0;
};

TEST_F(StdKernels, DownAndRootAgainstDoubleSums) {
    const std::vector<CLFlt> a = Values(1), b = Values(2), c = Values(3);
    const std::vector<CLFlt> pa = Matrices(4), pb = Matrices(5), pc = Matrices(6);
    const Tip tip = SimpleTip(12), rootTip = SimpleTip(13);
    kernel_test::ForEachKernelVariant([&](const char* variant) {
        for (bool withRuns : {true, false}) {
            SCOPED_TRACE(std::string(variant) + (withRuns ? " runs given" : " runs found"));
            const qv::StdShape s = Shape(withRuns);
            const qv::StdOperand oa{a.data(), pa.data()}, ob{b.data(), pb.data()}, oc{c.data(), pc.data()};
            std::vector<CLFlt> out(static_cast<std::size_t>(size_));
            qv::StdCondLikeDown(oa, ob, s, out.data());
            ExpectClose(out, Reference({oa, ob}));
            qv::StdCondLikeRoot(oa, ob, oc, s, out.data());
            ExpectClose(out, Reference({oa, ob, oc}));
            // Simple tips through their states: the same values as through
            // their rows (the binary runs take the rows).
            const qv::StdOperand ta{tip.cl.data(), pa.data(), tip.states.data()};
            const qv::StdOperand tc{rootTip.cl.data(), pc.data(), rootTip.states.data()};
            qv::StdCondLikeDown(ta, ob, s, out.data());
            ExpectClose(out, Reference({ta, ob}));
            qv::StdCondLikeDown(ob, ta, s, out.data());
            ExpectClose(out, Reference({ob, ta}));
            qv::StdCondLikeRoot(oa, ta, tc, s, out.data());
            ExpectClose(out, Reference({oa, ta, tc}));
        }
    });
}

TEST_F(StdKernels, ScalerDividesEachCharacterByItsOwnLargestValue) {
    std::vector<CLFlt> cl = Values(7);
    // Characters far apart in size, also within a run: the scaler of one
    // must not touch another. Character 3 has underflowed to 0.
    long at = 0;
    std::vector<long> starts;
    for (std::size_t x = 0; x < sizes_.size(); x++) {
        starts.push_back(at);
        const long n = static_cast<long>(qv::StdBlocksOf(shape_, sizes_[x])) * sizes_[x];
        const float factor = x == 3 ? 0.0f : std::pow(10.0f, -3.0f * static_cast<float>(x % 12));
        for (long i = 0; i < n; i++) cl[static_cast<std::size_t>(at + i)] *= factor;
        at += n;
    }
    starts.push_back(at);
    const std::vector<CLFlt> before = cl;
    kernel_test::ForEachKernelVariant([&](const char* variant) {
        SCOPED_TRACE(variant);
        cl = before;
        std::vector<CLFlt> nodeScaler(sizes_.size()), treeScaler(sizes_.size(), 1.5f);
        qv::StdCondLikeScale(cl.data(), Shape(true), nodeScaler.data(), treeScaler.data());
        for (std::size_t x = 0; x < sizes_.size(); x++) {
            float big = 0.0f;
            for (long i = starts[x]; i < starts[x + 1]; i++) big = std::max(big, before[static_cast<std::size_t>(i)]);
            if (big == 0.0f) {
                EXPECT_EQ(nodeScaler[x], 0.0f) << x;
                EXPECT_EQ(treeScaler[x], 1.5f) << x;
                for (long i = starts[x]; i < starts[x + 1]; i++) EXPECT_EQ(cl[static_cast<std::size_t>(i)], 0.0f);
                continue;
            }
            EXPECT_FLOAT_EQ(nodeScaler[x], std::log(big)) << x;
            EXPECT_FLOAT_EQ(treeScaler[x], 1.5f + std::log(big)) << x;
            float scaledMax = 0.0f;
            for (long i = starts[x]; i < starts[x + 1]; i++) {
                scaledMax = std::max(scaledMax, cl[static_cast<std::size_t>(i)]);
                EXPECT_EQ(cl[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)] / big) << x;
            }
            EXPECT_EQ(scaledMax, 1.0f) << x;
        }
    });
}

// One category: binary characters of two values, a three-state character
// of three, runs of odd length; a character that underflowed to 0, and one
// with a value that is not a number, whose state must be refused later: that
// value stays not a number, and the scalers stay finite, M being the other
// value or 0 as the vector maxima order their operands.
TEST(StdScaler, CharactersOfTwoAndThreeValues) {
    const std::vector<int> sizes = {2, 2, 2, 2, 2, 3, 2, 2, 2, 2};
    const std::vector<int> ti = {0, 0, 0, 0, 0, 4, 0, 0, 0, 0};
    qv::StdShape s;
    s.numChars = static_cast<int>(sizes.size());
    s.stateSize = sizes.data();
    s.tiIndex = ti.data();
    std::vector<CLFlt> before = {0.5f, 0.25f, 1e-20f, 3e-20f, 0.0f, 0.0f,   2.0f,   0.5f, 0.1f, 0.7f, 0.2f,
                                 0.9f, 0.3f,  4.0f,   NAN,    0.6f, 1e-30f, 1e-31f, 0.0f, 0.0f, 0.8f};
    ASSERT_EQ(static_cast<long>(before.size()), qv::StdNodeSize(s));
    const std::vector<float> largest = {0.5f, 3e-20f, 0.0f, 2.0f, 0.7f, 0.9f, 4.0f, 0.6f, 1e-31f, 0.8f};
    constexpr std::size_t kNotANumber = 6;
    kernel_test::ForEachKernelVariant([&](const char* variant) {
        SCOPED_TRACE(variant);
        std::vector<CLFlt> cl = before;
        std::vector<CLFlt> nodeScaler(sizes.size()), treeScaler(sizes.size(), -2.0f);
        qv::StdCondLikeScale(cl.data(), s, nodeScaler.data(), treeScaler.data());
        long at = 0;
        for (std::size_t x = 0; x < sizes.size(); x++) {
            if (x == kNotANumber) {
                EXPECT_TRUE(std::isnan(cl[static_cast<std::size_t>(at + 1)]));
                EXPECT_TRUE(nodeScaler[x] == 0.0f || std::fabs(nodeScaler[x] - std::log(4.0f)) < 1e-6f)
                    << nodeScaler[x];
                EXPECT_EQ(treeScaler[x], -2.0f + nodeScaler[x]);
                at += sizes[x];
                continue;
            }
            const float big = largest[x], log = big > 0.0f ? std::log(big) : 0.0f;
            EXPECT_FLOAT_EQ(nodeScaler[x], log) << x;
            EXPECT_FLOAT_EQ(treeScaler[x], -2.0f + log) << x;
            for (int i = 0; i < sizes[x]; i++, at++) {
                const float v = before[static_cast<std::size_t>(at)], want = big > 0.0f ? v / big : v;
                if (std::isnan(want))
                    EXPECT_TRUE(std::isnan(cl[static_cast<std::size_t>(at)])) << x;
                else
                    EXPECT_EQ(cl[static_cast<std::size_t>(at)], want) << x << " " << i;
            }
        }
    });
}

TEST_F(StdKernels, UpPassAgainstDoubleSums) {
    const std::vector<CLFlt> cur = Values(8), anc = Values(9), p = Matrices(10);
    std::vector<CLFlt> up(static_cast<std::size_t>(size_));
    qv::StdCondLikeUp(cur.data(), anc.data(), p.data(), Shape(true), up.data());
    // up[j] = cur[j] sum_i P[j][i] anc[i] / (sum_l P[i][l] cur[l]): the
    // ancestor's states weighed by the reverse transition probabilities.
    long at = 0;
    for (std::size_t x = 0; x < sizes_.size(); x++) {
        const int k = sizes_[x], blocks = qv::StdBlocksOf(shape_, k);
        for (int b = 0; b < blocks; b++) {
            const CLFlt* P = p.data() + tiIndex_[x] + b * k * k;
            const long base = at + static_cast<long>(b) * k;
            for (int j = 0; j < k; j++) {
                double sum = 0.0;
                for (int i = 0; i < k; i++) {
                    double below = 0.0;
                    for (int l = 0; l < k; l++)
                        below += static_cast<double>(P[i * k + l]) * cur[static_cast<std::size_t>(base + l)];
                    sum += P[j * k + i] * anc[static_cast<std::size_t>(base + i)] / below;
                }
                const double want = cur[static_cast<std::size_t>(base + j)] * sum;
                EXPECT_NEAR(up[static_cast<std::size_t>(base + j)], want, 1e-5 * want) << x << " " << b << " " << j;
            }
        }
        at += static_cast<long>(blocks) * k;
    }
}

TEST_F(StdKernels, SiteLikesAverageTheBlocksWithTheFrequenciesOfEachBetaCategory) {
    const std::vector<CLFlt> cl = Values(11);
    // Sub-values: three beta pairs, then each multistate character's
    // frequencies.
    std::vector<QvlFlt> freqs = {0.2, 0.8, 0.5, 0.5, 0.9, 0.1};
    std::vector<int> bsIndex(sizes_.size(), 0);
    for (std::size_t x = 0; x < sizes_.size(); x++) {
        if (sizes_[x] == 2) continue;
        bsIndex[x] = static_cast<int>(freqs.size());
        for (int j = 0; j < sizes_[x]; j++) freqs.push_back((1.0 + j) / (sizes_[x] * (sizes_[x] + 1) / 2.0));
    }
    std::vector<QvlFlt> likes(sizes_.size());
    qv::StdSiteLikes(cl.data(), Shape(true), bsIndex.data(), freqs.data(), likes.data());
    long at = 0;
    for (std::size_t x = 0; x < sizes_.size(); x++) {
        const int k = sizes_[x], betas = k == 2 ? 3 : 1;
        double want = 0.0;
        for (int b = 0; b < betas; b++)
            for (int g = 0; g < 2; g++)
                for (int j = 0; j < k; j++)
                    want += cl[static_cast<std::size_t>(at + (b * 2 + g) * k + j)] *
                            freqs[static_cast<std::size_t>(bsIndex[x] + b * k + j)] / (betas * 2.0);
        EXPECT_NEAR(likes[x], want, 1e-12) << x;
        at += static_cast<long>(betas) * 2 * k;
    }
}

}  // namespace
