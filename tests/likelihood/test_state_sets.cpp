// The state-set matrix of a run: the coding of every data type from the
// compressed matrix, the per-division word ranges and the refusal of a
// matrix that is still held.
#include "include/mem_allocs.h"
#include "include/model_params.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "model/model.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "run/run_steps.h"
#include "likelihood/storage/like_storage.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::SafeLong;

constexpr int A = 1, C = 2, G = 4, T = 8;

// One division per entry, each with one character per row of cols (its
// columns), over the taxa of the rows; the globals of a run point at them.
struct Division {
    int dataType;
    int nucModelId;
    int nStates;
    int nCharsPerSite;
};

class StateSets : public ::testing::Test {
protected:
    void SetUp() override { qv::echoQV = 0; }

    void TearDown() override { qvtest::ResetProgram(); }

    // rows[t] holds the columns of every division of taxon t, in order.
    int Build(const std::vector<Division>& divs, const std::vector<std::vector<int>>& rows) {
        qv::numCurrentDivisions = static_cast<int>(divs.size());
        qv::numLocalTaxa = static_cast<int>(rows.size());
        int col = 0;
        for (std::size_t d = 0; d < divs.size(); d++) {
            qv::ModelSettings& m = qv::modelSettings[d];
            m.dataType = divs[d].dataType;
            m.nucModelId = divs[d].nucModelId;
            m.nCharsPerSite = divs[d].nCharsPerSite;
            m.numChars = 1;
            m.compMatrixStart = col;
            m.compCharStart = static_cast<int>(d);
            col += divs[d].nCharsPerSite;
            m.compMatrixStop = col;
            qv::modelParams[d].dataType = divs[d].dataType;
            qv::modelParams[d].nStates = divs[d].nStates;
        }
        cells_.clear();
        for (const auto& r : rows) cells_.insert(cells_.end(), r.begin(), r.end());
        qv::compMatrix = cells_.data();
        qv::compMatrixRowSize = col;
        qvtest::StdoutCapture capture;
        qv::echoQV = 1;
        const int rc = qv::CreateParsMatrix();
        qv::echoQV = 0;
        out_ = capture.Text();
        return rc;
    }

    static const SafeLong* Set(int taxon, int division) {
        return qv::parsMatrix + taxon * qv::parsMatrixRowSize + qv::modelSettings[division].parsMatrixStart;
    }

    std::vector<int> cells_;
    std::string out_;
};

const Division kDna = {qv::DNA, qv::NUCMODEL_4BY4, 4, 1};
const Division kProtein = {qv::PROTEIN, qv::NUCMODEL_4BY4, 20, 1};
const Division kDoublet = {qv::DNA, qv::NUCMODEL_DOUBLET, 16, 2};
const Division kCodon = {qv::DNA, qv::NUCMODEL_CODON, 61, 3};
const Division kContinuous = {qv::CONTINUOUS, qv::NUCMODEL_4BY4, 0, 1};

TEST_F(StateSets, OneWordDataKeepTheirSetsAndUnknownCellsGetAllStates) {
    ASSERT_EQ(Build({kDna, kProtein}, {{A | G, 1 << 7}, {qv::GAP, qv::MISSING}, {qv::MISSING, 1 << 19}}), qv::NO_ERROR);
    EXPECT_EQ(out_,
              "   Creating parsimony (bitset) matrix for division 1\n"
              "   Creating parsimony (bitset) matrix for division 2\n");
    EXPECT_EQ(qv::parsMatrixRowSize, 2);
    EXPECT_EQ(qv::modelSettings[1].parsMatrixStart, 1);
    EXPECT_EQ(qv::modelSettings[1].parsMatrixStop, 2);
    EXPECT_EQ(Set(0, 0)[0], static_cast<SafeLong>(A | G));
    EXPECT_EQ(Set(1, 0)[0], 15u);
    EXPECT_EQ(Set(2, 0)[0], 15u);
    EXPECT_EQ(Set(0, 1)[0], 1u << 7);
    EXPECT_EQ(Set(1, 1)[0], 0xFFFFFu);  // all twenty amino acids
    EXPECT_EQ(Set(2, 1)[0], 1u << 19);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_PARSMATRIX], 1);
}

TEST_F(StateSets, DoubletsHoldEveryPairOfTheirColumns) {
    ASSERT_EQ(Build({kDoublet}, {{A, C | G}, {qv::GAP, T}, {C, qv::MISSING}}), qv::NO_ERROR);
    EXPECT_EQ(qv::modelSettings[0].nParsIntsPerSite, 1);
    EXPECT_EQ(Set(0, 0)[0], (1u << 1) | (1u << 2));                            // AC, AG
    EXPECT_EQ(Set(1, 0)[0], (1u << 3) | (1u << 7) | (1u << 11) | (1u << 15));  // AT, CT, GT, TT
    EXPECT_EQ(Set(2, 0)[0], (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7));    // CA ... CT
}

// Under the universal code the stop codons TAA, TAG and TGA have no state:
// ATG is state 14, TTT the last (60).
TEST_F(StateSets, CodonsTakeTwoWordsAndSkipTheStopCodons) {
    ASSERT_EQ(Build({kCodon}, {{A, T, G}, {A, T, qv::GAP}, {T, A, A | G}, {T, T, T}}), qv::NO_ERROR);
    EXPECT_EQ(qv::modelSettings[0].nParsIntsPerSite, 2);
    EXPECT_EQ(qv::parsMatrixRowSize, 2);
    EXPECT_EQ(Set(0, 0)[0], 1u << 14);
    EXPECT_EQ(Set(0, 0)[1], 0u);
    EXPECT_EQ(Set(1, 0)[0], 0xFu << 12);  // ATA, ATC, ATG, ATT
    EXPECT_EQ(Set(2, 0)[0], 0u);          // TAA and TAG are stops
    EXPECT_EQ(Set(2, 0)[1], 0u);
    EXPECT_EQ(Set(3, 0)[0], 0u);
    EXPECT_EQ(Set(3, 0)[1], 1u << (60 - 32));
}

TEST_F(StateSets, ContinuousValuesAreCodedByThirds) {
    ASSERT_EQ(Build({kContinuous}, {{500}, {800}, {100}}), qv::NO_ERROR);
    EXPECT_EQ(qv::modelSettings[0].nParsIntsPerSite, 2);
    const SafeLong expected[3][2] = {{1, 2}, {1, 1}, {2, 2}};
    for (int t = 0; t < 3; t++) {
        EXPECT_EQ(Set(t, 0)[0], expected[t][0]) << t;
        EXPECT_EQ(Set(t, 0)[1], expected[t][1]) << t;
    }
}

TEST_F(StateSets, AHeldMatrixOrAnUnknownLayoutIsRefused) {
    ASSERT_EQ(Build({kDna}, {{A}, {C}}), qv::NO_ERROR);
    EXPECT_EQ(Build({kDna}, {{A}, {C}}), qv::ERROR);
    EXPECT_NE(out_.find("   parsMatrix not free in CreateParsMatrix\n"), std::string::npos) << out_;
    qv::FreeParsMatrix();
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_PARSMATRIX], 0);
    Division odd = kDna;
    odd.nCharsPerSite = 2;  // two columns per character of a four-state division
    EXPECT_EQ(Build({odd}, {{A, C}, {C, G}}), qv::ERROR);
    EXPECT_NE(out_.find("   Unrecognized data format during bitset compression\n"), std::string::npos) << out_;
}

}  // namespace
