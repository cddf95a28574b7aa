// Parsing the lines of a data block the way the file reader does (a new
// line raises foundNewLine), with the printed text captured.
#pragma once

#include "include/mem_allocs.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include "support/capture.h"
#include "support/program_reset.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qvtest {

struct BlockResult {
    int status = qv::NO_ERROR;  // the first failure of a line, else NO_ERROR
    std::string out;            // everything printed

    bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
};

// Parses lines inside a data block (after "begin data;"): the indent is
// three blanks and each line begins with foundNewLine set.
inline BlockResult ParseDataLines(const std::vector<std::string>& lines) {
    BlockResult result;
    qv::inDataBlock = 1;
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    std::snprintf(qv::spacer, sizeof qv::spacer, "   ");
    qvtest::StdoutCapture capture;
    qv::echoQV = 1;
    for (const std::string& text : lines) {
        const std::string line = text + "\n";
        qv::foundNewLine = 1;
        if (qv::CheckStringValidity(line.c_str()) == 1) {
            result.status = qv::ERROR;
            break;
        }
        result.status = qv::ParseCommand(line.c_str());
        if (result.status != qv::NO_ERROR) break;
    }
    qv::echoQV = 0;
    result.out = capture.Text();
    return result;
}

// True when no data block is held any more: every block released and the
// data state reset.
inline bool DataReleased() {
    return qv::memAllocs[qv::ALLOC_MATRIX] == 0 && qv::memAllocs[qv::ALLOC_CHARINFO] == 0 &&
           qv::memAllocs[qv::ALLOC_TAXAINFO] == 0 && qv::memAllocs[qv::ALLOC_TAXANAMES] == 0 && qv::matrix == nullptr &&
           qv::defMatrix == 0 && qv::defTaxa == 0 && qv::dataType == 0;
}

// Echo off while the test runs; the program is reset afterwards.
class DataBlockTest : public ::testing::Test {
protected:
    void SetUp() override { qv::echoQV = 0; }
    void TearDown() override { ResetProgram(); }

    // The code of taxon i (from 0) in character j (from 0).
    static int Cell(int i, int j) { return qv::matrix[i * qv::numChar + j]; }
};

}  // namespace qvtest
