// Coverage-guided fuzz target (libFuzzer) for the tokenizer, the parser and
// the readers of a data block.
//
// Each input is written to a file and executed as a NEXUS file, exactly as
// "qv file.nex" would; afterwards the data are released and the parser put
// back to its state at the prompt. Everything runs in a private temporary
// folder, because commands such as execute, log and manual use files.
#include "include/mem_allocs.h"
#include "include/qv_types.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "app/command_table.h"
#include "app/qv.h"
#include "interpreter/tokenizer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// A name no input is likely to spell: a file that executes itself twice
// would run 2^64 times through the nesting limit.
const char* const kInputName = "qv_fuzz_input_7c1e.nex";

void QuietSettings() {
    qv::echoQV = 0;
    qv::logToFile = 0;
    qv::mode = qv::NONINTERACTIVE;
    qv::quitOnError = 1;
    qv::autoClose = 1;
    qv::noWarn = 1;
}

// The temporary folder goes when the fuzzer ends normally (after a crash it
// stays, with the files the input made).
std::string& WorkFolder() {
    static std::string folder;
    return folder;
}

void RemoveWorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder(), ignored);
}

bool StartOnce() {
    char folder[] = "/tmp/qv_fuzz_XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        std::perror("qv fuzz: temporary folder");
        std::abort();
    }
    WorkFolder() = folder;
    std::atexit(RemoveWorkFolder);
    qv::nBitsInALong = 32;
    qv::SetUpParms();
    qv::globalSeed = qv::swapSeed = qv::runIDSeed = 1;
    QuietSettings();
    qv::InitializeQuorvel();
    return true;
}

// Puts the program back to its state at the prompt with no data.
void ResetAfterInput() {
    qv::FreeMatrix();
    qv::inDataBlock = qv::inQuorvelBlock = qv::inSumtBlock = 0;
    qv::inForeignBlock = 0;
    qv::inComment = qv::numComments = 0;
    qv::numOpenExeFiles = 0;
    qv::readWord = 0;
    qv::foundNewLine = 0;
    qv::commandPtr = nullptr;
    qv::paramPtr = nullptr;
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    qv::spacer[0] = '\0';
    QuietSettings();
    for (int i = 0; i < qv::NUM_ALLOCS; i++) {
        if (qv::memAllocs[i] != 0) {
            std::fprintf(stderr, "qv fuzz: allocation slot %d still held after the input\n", i);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = StartOnce();
    (void)started;

    FILE* fp = std::fopen(kInputName, "wb");
    if (fp == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
    std::fclose(fp);

    qv::ExecuteFile(kInputName);
    ResetAfterInput();
    return 0;
}
