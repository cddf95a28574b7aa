// Running sumt in a test: a matrix of named taxa, tree files copied into a
// scratch folder, the command run as typed at the prompt, and the check
// that every block of the tree summaries was released afterwards.
#pragma once

#include "include/mem_allocs.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_block_support.h"
#include "interpreter/execute.h"
#include "summary/splits.h"
#include "summary/summary_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qvtest {

// The memAllocs slots of the tree summaries.
inline const int kSumtSlots[] = {qv::ALLOC_SUMTNODES,     qv::ALLOC_TREEBITS,     qv::ALLOC_TREEPARTS,
                                 qv::ALLOC_NUMOFPART,     qv::ALLOC_ABRLENS,      qv::ALLOC_SUMB,
                                 qv::ALLOC_TAXONMASK,     qv::ALLOC_SBRLENS,      qv::ALLOC_CONNODES,
                                 qv::ALLOC_OUTPART,       qv::ALLOC_SUMTAXAFOUND, qv::ALLOC_FULLTREEINFO,
                                 qv::ALLOC_PARTORIGORDER, qv::ALLOC_PRUNEINFO,    qv::ALLOC_RUNPARTCOUNTS,
                                 qv::ALLOC_AWITHINBRLENS, qv::ALLOC_SUMSQB,       qv::ALLOC_SWITHINBRLENS};

inline bool SumtSlotsFree() {
    for (int slot : kSumtSlots)
        if (qv::memAllocs[slot] != 0) return false;
    return true;
}

class SumtTest : public SummaryTest {
protected:
    void SetUp() override {
        SummaryTest::SetUp();
        qv::noWarn = 1;
        qv::autoOverwrite = 1;
    }

    // sumt releases every block of the tree summaries and leaves the trees
    // blocks it fed.
    void TearDown() override {
        EXPECT_TRUE(SumtSlotsFree());
        EXPECT_EQ(qv::inSumtBlock, 0);
        SummaryTest::TearDown();
    }

    // A DNA matrix of one character for the taxa named.
    static void LoadTaxa(const std::vector<std::string>& names) {
        // A matrix read earlier in the test goes first (with every setting).
        qv::echoQV = 0;
        qv::FreeMatrix();
        std::vector<std::string> lines = {"dimensions ntax=" + std::to_string(names.size()) + " nchar=1;",
                                          "format datatype=dna;", "matrix"};
        for (const std::string& n : names) lines.push_back(n + " A");
        lines.push_back(";");
        BlockResult r = ParseDataLines(lines);
        ASSERT_EQ(r.status, qv::NO_ERROR) << r.out;
        qv::inDataBlock = 0;
        qv::foundNewLine = 0;
        qv::spacer[0] = '\0';
        qv::echoQV = 1;
    }

    // Copies a fixture of tests/data into the scratch folder.
    void CopyFixture(const std::string& name) const {
        std::filesystem::copy_file(DataPath(name), File(name), std::filesystem::copy_options::overwrite_existing);
    }

    // Runs sumt with the settings given (without the closing ";").
    std::string Sumt(const std::string& settings, int* rc = nullptr) { return Run("sumt " + settings + ";", rc); }
    std::string SumtOk(const std::string& settings) { return RunOk("sumt " + settings + ";"); }
    std::string SumtFails(const std::string& settings) { return RunFails("sumt " + settings + ";"); }

    // The lines of a file of the scratch folder.
    std::vector<std::string> FileLines(const std::string& name) const { return qvtest::Lines(Read(name)); }
};

}  // namespace qvtest
