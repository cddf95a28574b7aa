// Building the first steps of a run from a small NEXUS data block, with the
// printed text captured. A data block is executed from a file, as the
// execute command reads it; commands run through the parser as typed at the
// prompt. Every test ends with the program reset.
#pragma once

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "include/param.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/partition.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "model/model_summary.h"
#include "run/chain_params.h"
#include "run/compress.h"
#include "run/dummy_chars.h"
#include "run/expanded_models.h"
#include "run/initial_values.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/std_chars.h"
#include "mcmc/free_chain.h"

#include "support/capture.h"
#include "support/command_line.h"
#include "support/program_reset.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace runtest {

// The build steps of a run before the trees, in their order.
enum class Step { Compress, Dummies, StdChars, Params, Values };

struct Captured {
    int status = qv::NO_ERROR;
    std::string out;
    bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
};

using qvtest::DataBlock;

class RunTest : public ::testing::Test {
protected:
    void SetUp() override { qv::echoQV = 0; }

    void TearDown() override {
        qvtest::ResetProgram();
        if (!file_.empty()) std::remove(file_.c_str());
    }

    // Executes a NEXUS text as a file; the data must be read.
    void Load(const std::string& nexus) {
        file_ = testing::TempDir() + "qv-run-test-" + std::to_string(::getpid()) + ".nex";
        {
            std::ofstream f(file_, std::ios::binary);
            f << nexus;
        }
        qv::echoQV = 0;
        qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
        const int rc = qv::ExecuteFile(file_.c_str());
        qv::spacer[0] = '\0';
        qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
        ASSERT_EQ(rc, qv::NO_ERROR);
        ASSERT_EQ(qv::defMatrix, 1);
    }

    // Runs one line as typed at the prompt.
    Captured Run(const std::string& line) {
        const qvtest::LineRun r = qvtest::RunCommandLine(line, true);
        Captured c;
        c.status = r.status;
        c.out = r.out;
        return c;
    }

    // Divides the characters into divisions (division of character j is
    // divisions[j], from 1) in the current partition.
    static void SetDivisions(const std::vector<int>& divisions) {
        for (std::size_t j = 0; j < divisions.size(); j++) qv::SetPartitionId(static_cast<int>(j), 0, divisions[j]);
        qv::numCurrentDivisions = qv::SetPartitionInfo(0);
        qv::InitializeLinks();
    }

    // Runs the checks of mcmc and the build steps up to and including last.
    Captured Build(Step last, int* seed = nullptr) {
        Captured c;
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        c.status = BuildSteps(last, seed);
        c.out = capture.Text();
        qv::echoQV = 0;
        return c;
    }

    static qv::Param* FindParam(int kind, int index = 0) {
        for (int i = 0; i < qv::numParams; i++)
            if (qv::params[i].paramType == kind && index-- == 0) return &qv::params[i];
        return nullptr;
    }

    // The names of a parameter's columns, split at the tabs.
    static std::vector<std::string> Names(const qv::Param* p) {
        std::vector<std::string> names;
        std::string cur;
        for (char ch : p->paramName) {
            if (ch == '\t') {
                names.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        if (!p->paramName.empty()) names.push_back(cur);
        return names;
    }

private:
    static int BuildSteps(Step last, int* seed) {
        int ownSeed = 1;
        if (seed == nullptr) seed = &ownSeed;
        qv::numLocalChains = qv::chainParams.nRuns * qv::chainParams.nChains;
        if (qv::CheckModel() == qv::ERROR || qv::CheckExpandedModels() == qv::ERROR) return qv::ERROR;
        qv::numLocalTaxa = qv::NumNonExcludedTaxa();
        if (qv::numLocalTaxa <= 0) return qv::ERROR;
        qv::numLocalChar = qv::NumNonExcludedChar();
        if (qv::CompressData() == qv::ERROR) return qv::ERROR;
        if (last == Step::Compress) return qv::NO_ERROR;
        if (qv::AddDummyChars() == qv::ERROR) return qv::ERROR;
        if (last == Step::Dummies) return qv::NO_ERROR;
        if (qv::ProcessStdChars() == qv::ERROR) return qv::ERROR;
        if (last == Step::StdChars) return qv::NO_ERROR;
        if (qv::SetChainParams() == qv::ERROR) return qv::ERROR;
        if (last == Step::Params) return qv::NO_ERROR;
        return qv::FillNormalParams(seed);
    }

    std::string file_;
};

}  // namespace runtest
