// A data block read through the parser, after which commands are run as
// typed at the prompt: the fixture of the partition, set, log, constraint,
// calibration and report tests.
#pragma once

#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_block_support.h"
#include "interpreter/execute.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include "support/capture.h"
#include "support/command_line.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace datacmdtest {

class DataCommandsTest : public qvtest::DataBlockTest {
protected:
    // Reads "dimensions", the format command and the matrix rows, then
    // leaves the block as "end;" does. Fails the test when the block fails.
    static void Load(int ntax, int nchar, const std::string& format, const std::vector<std::string>& rows) {
        std::vector<std::string> lines = {
            "dimensions ntax=" + std::to_string(ntax) + " nchar=" + std::to_string(nchar) + ";", format, "matrix"};
        lines.insert(lines.end(), rows.begin(), rows.end());
        lines.push_back(";");
        qvtest::BlockResult r = qvtest::ParseDataLines(lines);
        ASSERT_EQ(r.status, qv::NO_ERROR) << r.out;
        qv::inDataBlock = 0;
        qv::foundNewLine = 0;
        qv::spacer[0] = '\0';
    }

    // nchar DNA characters for ntax taxa t1, t2, ...
    static void LoadDna(int ntax, int nchar) {
        std::vector<std::string> rows;
        for (int i = 1; i <= ntax; i++)
            rows.push_back("t" + std::to_string(i) + " " + std::string(nchar, "ACGT"[i % 4]));
        Load(ntax, nchar, "format datatype=dna missing=? gap=-;", rows);
    }

    // Runs one line as typed at the prompt; what it prints goes to *out.
    static int Run(const std::string& line, std::string* out = nullptr) {
        const qvtest::LineRun r = qvtest::RunCommandLine(line, true);
        if (out != nullptr) *out = r.out;
        return r.status;
    }

    static void RunOk(const std::string& line) {
        std::string out;
        ASSERT_EQ(Run(line, &out), qv::NO_ERROR) << line << "\n" << out;
    }

    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

}  // namespace datacmdtest
