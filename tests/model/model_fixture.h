// A partition of divisions with chosen data types, as the data block would
// leave it, and a way to run model commands at the prompt and capture what
// they print. Every test ends with the program reset.
#pragma once

#include "include/qv_types.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"

#include "support/capture.h"
#include "support/command_line.h"
#include "support/program_reset.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

class ModelTest : public ::testing::Test {
protected:
    // Gives the partition one division per data type, with the state count
    // and coding the data commands give them; a matrix counts as read.
    void SetDivisions(std::initializer_list<int> dataTypes) {
        qv::defMatrix = 1;
        qv::numCurrentDivisions = static_cast<int>(dataTypes.size());
        int d = 0;
        for (int dt : dataTypes) {
            qv::ModelParams& m = qv::modelParams[d];
            m.dataType = dt;
            m.nStates = qv::NumStates(d);
            if (dt == qv::STANDARD) qv::SetModelText(m.coding, "Variable");
            if (dt == qv::RESTRICTION) qv::SetModelText(m.coding, "Noabsencesites");
            d++;
        }
    }

    // Runs one line at the prompt; returns what it printed.
    std::string Run(const std::string& line, int* rc = nullptr) {
        const LineRun r = RunCommandLine(line, false);
        if (rc != nullptr) *rc = r.status;
        return r.out;
    }

    // Runs a line that must succeed.
    std::string RunOk(const std::string& line) {
        int rc = -1;
        std::string out = Run(line, &rc);
        EXPECT_EQ(rc, qv::NO_ERROR) << line << "\n" << out;
        return out;
    }

    void TearDown() override { ResetProgram(); }
};

}  // namespace qvtest
