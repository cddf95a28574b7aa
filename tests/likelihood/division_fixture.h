// A hand-made run of one division for the tests of the rate matrices and
// eigen systems: the division's ModelSettings and ModelParams records,
// parameters whose values live in rows of a local block (one row per chain
// and slot, as paramValues), and the eigen-system and transition-probability
// storage of the chains. The program is reset afterwards.
#pragma once

#include "include/model_params.h"
#include "include/model_settings.h"
#include "include/param.h"
#include "include/tree.h"
#include "model/model.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "likelihood/storage/like_storage.h"

#include "support/program_reset.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace divtest {

using qv::CLFlt;
using qv::QvlFlt;

class DivisionFixture : public ::testing::Test {
protected:
    static constexpr int kChains = 2;
    static constexpr int kRowSize = 2048;

    // Division 0 of one category of everything and no fixed amino-acid
    // model; the rest of its record is zero, as at start-up.
    void SetUp() override {
        qv::modelSettings[0].aaModelId = -1;
        qv::modelSettings[0].numGammaCats = qv::modelSettings[0].numBetaCats = 1;
        qv::modelSettings[0].numOmegaCats = qv::modelSettings[0].numTiCats = 1;
        qv::modelSettings[0].nCijkParts = 1;
        qv::paramValsRowSize = kRowSize;
        values_.assign(static_cast<std::size_t>(2 * kChains * kRowSize), 0.0);
    }

    void TearDown() override { qvtest::ResetProgram(); }

    qv::ModelSettings& M() { return qv::modelSettings[0]; }

    // A parameter of the division with room for its values and sub-values.
    qv::Param* AddParam(int nValues, int nSubValues) {
        params_.emplace_back();
        qv::Param& p = params_.back();
        p.values = values_.data() + used_;
        p.subValues = p.values + nValues;
        p.nValues = nValues;
        p.nSubValues = nSubValues;
        relParts_.push_back(0);
        p.relParts = &relParts_.back();
        p.nRelParts = 1;
        used_ += nValues + nSubValues;
        EXPECT_LE(used_, kRowSize);
        return &p;
    }

    // The same values in every chain and slot, or in one of them.
    static void SetValues(qv::Param* p, std::initializer_list<QvlFlt> v, bool sub = false) {
        for (int c = 0; c < kChains; c++)
            for (int s = 0; s < 2; s++) SetValuesIn(p, c, s, v, sub);
    }
    static void SetValues(qv::Param* p, const std::vector<QvlFlt>& v, bool sub = false) {
        for (int c = 0; c < kChains; c++)
            for (int s = 0; s < 2; s++) SetValuesIn(p, c, s, v, sub);
    }
    template <class Range>
    static void SetValuesIn(qv::Param* p, int chain, int slot, const Range& v, bool sub) {
        QvlFlt* dst = sub ? qv::GetParamSubVals(p, chain, slot) : qv::GetParamVals(p, chain, slot);
        int i = 0;
        for (QvlFlt x : v) dst[i++] = x;
    }

    // Eigen-system storage for the division (cijkLength from the settings)
    // and transition-probability storage for node index 0 and 1, all
    // chains.
    void AllocateStorage() {
        qv::cijkRowSize = M().cijkLength;
        cijkSpace_.assign(static_cast<std::size_t>(2 * kChains * qv::cijkRowSize), 0.0);
        cijkPtrs_.clear();
        for (int c = 0; c < kChains; c++) cijkPtrs_.push_back(cijkSpace_.data() + 2 * c * qv::cijkRowSize);
        qv::cijks = cijkPtrs_.data();
        const int n = M().numModelStates;
        qv::tiProbRowSize = n * n * M().numTiCats;
        tiSpace_.assign(static_cast<std::size_t>(kChains * 2 * 2 * qv::tiProbRowSize), -7.0f);
        tiPtrs_.clear();
        for (int c = 0; c < kChains; c++) tiPtrs_.push_back(tiSpace_.data() + c * 2 * 2 * qv::tiProbRowSize);
        qv::tiProbs = tiPtrs_.data();
        for (int i = 0; i < qv::MAX_CHAIN_COPIES; i++) M().upDateCijk[i] = 1;
    }

    // Node index 0 with the given branch length, transition probabilities
    // in copy 0.
    qv::TreeNode* Node(QvlFlt length) {
        std::memset(&node_, 0, sizeof node_);
        node_.index = 0;
        node_.length = length;
        return &node_;
    }

    std::vector<CLFlt> Matrices(int chain) const {
        const CLFlt* t = qv::CurrentTiProbs(&node_, 0, chain);
        return std::vector<CLFlt>(t, t + qv::tiProbRowSize);
    }

    std::vector<QvlFlt> values_;
    std::deque<qv::Param> params_;
    std::deque<int> relParts_;
    int used_ = 0;
    std::vector<QvlFlt> cijkSpace_;
    std::vector<QvlFlt*> cijkPtrs_;
    std::vector<CLFlt> tiSpace_;
    std::vector<CLFlt*> tiPtrs_;
    qv::TreeNode node_{};
};

}  // namespace divtest
