// Start-up of the program's tables for the unit-test programs: the parameter
// table and every settings record are in place before any test runs, as they
// are when qv starts, and every test starts from that state again
// (ResetProgram). Each test process also gets a temporary folder of its own
// (testing::TempDir()), since ctest runs tests of one program in parallel.
#include "include/mem_allocs.h"
#include "base/files.h"
#include "base/settings.h"
#include "base/termination.h"
#include "interpreter/data.h"
#include "summary/consensus.h"
#include "summary/sample_files.h"
#include "summary/splits.h"
#include "mcmc/free_chain.h"
#include "mcmc/run_questions.h"
#include "app/command_table.h"
#include "app/qv.h"
#include "app/state.h"

#include "support/program_reset.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qvtest {
namespace {

// The start-up of the unit-test programs: the command table, fixed seeds
// (the program itself takes them from the clock) and the program's own
// initialisation, which leaves echo on.
void StartProgram() {
    qv::SetUpParms();
    qv::globalSeed = qv::swapSeed = qv::runIDSeed = 1;
    qv::InitializeQuorvel();
}

// Every block the program can hold, released by the program's own
// functions: the run (with its likelihood storage, trees, moves, split
// counters and output files), the summaries, the log file and, last, the
// data block the run was built from. The signal actions of before the runs
// come back too (an aborted or failed run leaves its interrupt handler).
void ReleaseEverything() {
    qv::RestoreInterruptHandler();
    qv::RestoreTerminationHandlers();
    qv::FreeChainMemory();
    qv::FreeBits();
    qv::FreeConNodes();
    qv::FreeSampleFileBuffers();
    qv::SafeFclose(&qv::logFileFp);
    qv::FreeMatrix();
    for (int slot : qv::kAllocSlots)
        if (qv::memAllocs[slot] != 0) ADD_FAILURE() << "memAllocs slot " << slot << " is still held after the reset";
}

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qv-unit-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) != nullptr) {
            dir_ = buf.data();
            ::setenv("TEST_TMPDIR", dir_.c_str(), 1);
        }
        StartProgram();
    }
    void TearDown() override {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};

// Every test starts from the program as at start-up, whatever the test
// before it left behind.
class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetProgram(); }
};

const ::testing::Environment* const programEnvironment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

const bool resetBeforeEachTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace

void ResetProgram() {
    qv::echoQV = 0;  // the releases print nothing
    ReleaseEverything();
    qv::ResetAllState();
    StartProgram();
}

}  // namespace qvtest

// gcc names AddressSanitizer with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_WITH_ASAN 1
#endif
#endif

#if defined(QV_TEST_WITH_ASAN)
// The tests of exhausted memory ask for blocks no machine has: under
// AddressSanitizer the allocator then returns null, as the C library does,
// instead of ending the test program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
