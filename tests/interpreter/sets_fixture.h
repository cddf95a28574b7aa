// A small matrix held in memory for the tests of the set commands: 6 taxa
// (taxon_1 to taxon_5, and a sixth taxon named "3") and 12 DNA characters.
// Commands are run through the parser as typed at the prompt.
#pragma once

#include "include/qv_types.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include "support/capture.h"
#include "support/command_line.h"
#include "support/program_reset.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace setstest {

// Runs one line as typed at the prompt; what it prints goes to *out.
inline int RunLine(const std::string& line, std::string* out = nullptr) {
    const qvtest::LineRun r = qvtest::RunCommandLine(line, true);
    if (out != nullptr) *out = r.out;
    return r.status;
}

class SetsTest : public ::testing::Test {
protected:
    static constexpr int kTaxa = 6;
    static constexpr int kChars = 12;

    void SetUp() override {
        qv::echoQV = 0;
        qv::numTaxa = kTaxa;
        qv::numChar = kChars;
        ASSERT_EQ(qv::AllocMatrix(), qv::NO_ERROR);
        int count = 0;
        for (const char* name : {"taxon_1", "taxon_2", "taxon_3", "taxon_4", "taxon_5", "3"})
            ASSERT_EQ(qv::AddToString(name, qv::taxaNames, &count), qv::NO_ERROR);
        for (int j = 0; j < kChars; j++) qv::charInfo[j].charType = qv::DNA;
        qv::dataType = qv::DNA;
        qv::defMatrix = 1;
    }

    void TearDown() override { qvtest::ResetProgram(); }

    static int Run(const std::string& line, std::string* out = nullptr) { return RunLine(line, out); }

    // Runs a line that must succeed.
    static void RunOk(const std::string& line) {
        std::string out;
        ASSERT_EQ(Run(line, &out), qv::NO_ERROR) << line << "\n" << out;
    }

    // Numbers (from 1) of the characters or taxa for which has(index) holds.
    template <typename Pred>
    static std::vector<int> Numbers(int n, Pred has) {
        std::vector<int> v;
        for (int i = 0; i < n; i++)
            if (has(i)) v.push_back(i + 1);
        return v;
    }

    static std::vector<int> CharSetMembers(int k) {
        return Numbers(qv::numChar, [k](int j) { return qv::CharSet(j, k) == 1; });
    }
    static std::vector<int> TaxonSetMembers(int k) {
        return Numbers(qv::numTaxa, [k](int i) { return qv::taxaInfo[i].taxaSet[k] == 1; });
    }
    static std::vector<int> Excluded() {
        return Numbers(qv::numChar, [](int j) { return qv::charInfo[j].isExcluded == 1; });
    }
    static std::vector<int> Deleted() {
        return Numbers(qv::numTaxa, [](int i) { return qv::taxaInfo[i].isDeleted == 1; });
    }
    static std::vector<int> Range(int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; i++) v.push_back(i);
        return v;
    }
};

}  // namespace setstest
