// Start-up of the program's tables for the unit-test programs: the parameter
// table and every settings record are in place before any test runs, as they
// are when qv starts, and every test starts from that state again
// (ResetProgram). Each test process also gets a temporary folder of its own
// (testing::TempDir()), since ctest runs tests of one program in parallel.
#include "support/program_reset.h"

#include "include/mem_allocs.h"
#include "interpreter/command_table.h"
#include "interpreter/constraints.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/matrix_read.h"
#include "interpreter/matrix_state.h"
#include "interpreter/parser.h"
#include "interpreter/partition.h"
#include "interpreter/set_expression.h"
#include "interpreter/tokenizer.h"
#include "app/command_table.h"
#include "app/qv.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "base/termination.h"
#include "likelihood/eigen_systems.h"
#include "likelihood/gen_kernels.h"
#include "likelihood/like_storage.h"
#include "likelihood/nuc4_kernels.h"
#include "mcmc/diagnostics.h"
#include "mcmc/free_chain.h"
#include "mcmc/mcmc_command.h"
#include "mcmc/output_files.h"
#include "mcmc/run_interrupt.h"
#include "mcmc/run_questions.h"
#include "mcmc/split_counter.h"
#include "model/model.h"
#include "moves/move_list.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/compress.h"
#include "run/initial_values.h"
#include "run/model_info.h"
#include "run/run_output.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/std_chars.h"
#include "summary/consensus.h"
#include "summary/sample_files.h"
#include "summary/splits.h"
#include "summary/summary_params.h"
#include "summary/sumt.h"
#include "summary/tree_file_reader.h"
#include "tree/run_trees.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace qvtest {
namespace {

// The values some variables had when they were added; Restore puts them
// back.
class Snapshot {
public:
    template <typename T>
    void Add(T& var) {
        if constexpr (std::is_array_v<T>) {
            static_assert(std::is_trivially_copyable_v<T>);
            std::vector<unsigned char> bytes(sizeof(T));
            std::memcpy(bytes.data(), &var, sizeof(T));
            restore_.push_back([&var, bytes] { std::memcpy(&var, bytes.data(), sizeof(T)); });
        } else {
            restore_.push_back([&var, saved = std::remove_cv_t<T>(var)] { var = saved; });
        }
    }
    template <typename... T>
    void AddAll(T&... vars) {
        (Add(vars), ...);
    }
    void Restore() const {
        for (const auto& restore : restore_) restore();
    }

private:
    std::vector<std::function<void()>> restore_;
};

// What the program's own reset (InitializeQuorvel) leaves alone, on purpose:
// the program sets it while it reads a file, parses a command, builds or
// runs an analysis, and every such step sets it afresh; tests set it by
// hand. Taken once, right after the start-up, and never destroyed (the
// globals it refers to may be gone when the process ends).
Snapshot& StartUpState() {
    static Snapshot* const state = new Snapshot;
    return *state;
}

void TakeStartUpState() {
    Snapshot& s = StartUpState();
    // The parser and tokenizer between commands, and the files being read.
    s.AddAll(qv::expecting, qv::commandPtr, qv::paramPtr, qv::inForeignBlock, qv::inValidCommand, qv::foundFirst,
             qv::isFirstMatrixRead, qv::token, qv::tokenP, qv::readWord, qv::inputFileName, qv::inDataBlock,
             qv::inQuorvelBlock, qv::inSumtBlock, qv::foundNewLine, qv::abandoningFiles);
    // The data commands: counts the data block sets, ranges and sets being
    // read, and records the data block owns (a test may point them at its own).
    s.AddAll(qv::numTaxa, qv::numChar, qv::numTaxaSets, qv::fromI, qv::toJ, qv::everyK, qv::foundDash,
             qv::foundSlash, qv::taxonCount, qv::isFirstInterleavedBlock, qv::isNegative, qv::theAmbigChar,
             qv::whichPartition, qv::tempSetName, qv::charOrdering, qv::pairId, qv::firstPair, qv::foundExp,
             qv::calibrationPtr, qv::nodeName, qv::isTaxon, qv::constraintCalibration, qv::relConstraintProbs);
    s.AddAll(qv::matrix, qv::charInfo, qv::taxaInfo, qv::taxaNames, qv::charSetNames, qv::taxaSetNames,
             qv::partitionNames, qv::constraintNames, qv::transFrom, qv::transTo, qv::tempSet);
    // The model commands: the divisions a command applies to and the links
    // it builds. SetModelDefaults keeps each division's state count (the data
    // block sets it).
    s.AddAll(qv::tempLinkUnlink, qv::tempLinkUnlinkVec, qv::activeParams, qv::activeParts);
    for (qv::ModelParams& m : qv::modelParams) s.Add(m.nStates);
    // The run: its taxa, characters, chains, parameters, trees, moves and
    // chain state, and the settings of its divisions.
    s.AddAll(qv::numLocalTaxa, qv::localTaxonNames, qv::localTaxonCalibration, qv::localOutGroup,
             qv::numLocalChains, qv::state, qv::stamp, qv::numLocalChar, qv::compMatrix, qv::compMatrixRowSize,
             qv::numCompressedChars, qv::numSitesOfPat, qv::origChar, qv::compCharPos, qv::compColPos,
             qv::sympiIndex, qv::empiricalFreqs, qv::modelSettings, qv::stdType, qv::stateSize, qv::tiIndex,
             qv::bsIndex);
    s.AddAll(qv::params, qv::numParams, qv::relevantParts, qv::numTrees, qv::numCalibratedTrees,
             qv::chainHasAdgamma, qv::paramValues, qv::paramValsRowSize, qv::curLnL, qv::curLnPr, qv::maxLnL0,
             qv::chainId, qv::swapInfo, qv::mcmcTree, qv::mcmcNodes, qv::mcmcNodePtrs, qv::subParamPtrs,
             qv::moves, qv::numMoves, qv::abortMove);
    // The fields of the mcmc settings that last as long as a run.
    s.AddAll(qv::chainParams.stat, qv::chainParams.utree, qv::chainParams.rtree);
    // The likelihood storage of a run, and the seams of the eigen systems.
    s.AddAll(qv::parsMatrix, qv::parsMatrixRowSize, qv::termState, qv::isPartAmbig, qv::termCondLikes,
             qv::invCondLikes, qv::condLikeRowSize, qv::tiProbRowSize, qv::cijkRowSize, qv::rateProbRowSize,
             qv::chainCondLikes, qv::chainCLPtrSpace, qv::condLikePtr, qv::nodeScalerSpace, qv::nodeScaler,
             qv::treeScalerSpace, qv::treeScaler, qv::tiProbSpace, qv::tiProbs, qv::preLikeL, qv::preLikeR,
             qv::preLikeA, qv::cijkSpace, qv::cijks, qv::rateProbSpace, qv::rateProbs, qv::ancStateCondLikes,
             qv::siteJump, qv::hasMarkovTi, qv::markovTi, qv::markovTiN, qv::parsSets, qv::parsPtrSpace,
             qv::parsPtr, qv::parsNodeLengthSpace, qv::parsNodeLen, qv::parsNodeLenRowSize, qv::getEigensTestSeam,
             qv::getReversibleEigensTestSeam);
    // The sampling, diagnostics and questions of the chain loop.
    s.AddAll(qv::nLongsNeeded, qv::partition, qv::partFreqTreeRoot, qv::tempIndex, qv::whichReweightNum,
             qv::fpParm, qv::fpTree, qv::fpCal, qv::fpMcmc, qv::printString, qv::confirmAbortRun,
             qv::terminationSignal);
    // The summaries: sump keeps its per-run switch across resets; the rest
    // is the state of the sample and tree files being read and of the splits
    // counted.
    s.AddAll(qv::sumpParams.allRuns, qv::plotToken, qv::plotTokenP, qv::sumpToken, qv::sumpTokenP, qv::sumtToken,
             qv::sumtTokenP, qv::parameterValues, qv::numRows, qv::numColumns, qv::headerNames,
             qv::headerNameList);
    s.AddAll(qv::numTreesInLastBlock, qv::numTranslates, qv::whichTranslate, qv::sumtBuilder,
             qv::numSumtTaxa, qv::foundSumtColon, qv::numSumtTrees,
             qv::numSumTreesSampled, qv::numAsterices, qv::fpBrlens, qv::fpParts, qv::fpCon, qv::fpTrees);
    s.AddAll(qv::sumtNodes, qv::sumtRoot, qv::isSumtTreeRooted, qv::taxonLongsNeeded, qv::taxonMask, qv::treeBits,
             qv::treePartNums, qv::treePartLengths, qv::numTreeParts, qv::treePartsFound, qv::numFoundOfThisPart,
             qv::numFoundInRunOfPart, qv::numRunsCounted, qv::aBrlens, qv::sBrlens, qv::aWithinBrlens,
             qv::sWithinBrlens, qv::sumB, qv::sumsqB, qv::partOrigOrder, qv::numTreePartsFound,
             qv::numPartsAllocated, qv::fullTreePartIds, qv::numPartsOfFullTree, qv::numOfThisFullTree,
             qv::numFullTreesFound, qv::numFullTreesAllocated, qv::sumTaxaFound, qv::prunedTaxa, qv::absentTaxa,
             qv::numIncludedTaxa, qv::runIndex, qv::sumtBrlensDef, qv::printingBrlens, qv::brlens, qv::numBrlens);
    s.AddAll(qv::conNodes, qv::conRoot, qv::outgroupPartition, qv::ingroupPartition, qv::allTaxaPartition);
}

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
        TakeStartUpState();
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

const ::testing::Environment* const programEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

const bool resetBeforeEachTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace

void ResetProgram() {
    qv::echoQV = 0;  // the releases print nothing
    ReleaseEverything();
    StartProgram();
    StartUpState().Restore();
    // The kernels the program picked at start-up (a test may force others).
    qv::SelectNuc4KernelsFromEnvironment();
    qv::SelectGenKernelsFromEnvironment();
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
