// Tables of prset commands: each case gives a partition, a command line,
// whether it succeeds, what it prints and what it leaves in the model
// records. The records are back at their defaults before every case.
#pragma once

#include "model_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace qvtest {

struct PrsetCase {
    std::vector<int> types;                  // data type of each division
    std::string command;                     // the whole line, ";" included
    bool ok;                                 // the command succeeds
    std::vector<std::string> out;            // the whole output, line by line; empty: not compared
    std::vector<std::string> contains;       // lines that must be printed
    std::function<void()> check = nullptr;   // tests of the records
    std::function<void()> before = nullptr;  // preparation after the partition is set
};

class PrsetTest : public ModelTest {
protected:
    void SetTypes(const std::vector<int>& types) {
        qv::defMatrix = 1;
        qv::numCurrentDivisions = static_cast<int>(types.size());
        for (std::size_t d = 0; d < types.size(); d++) {
            qv::ModelParams& m = qv::modelParams[d];
            m.dataType = types[d];
            m.nStates = qv::NumStates(static_cast<int>(d));
            if (types[d] == qv::STANDARD) qv::SetModelText(m.coding, "Variable");
            if (types[d] == qv::RESTRICTION) qv::SetModelText(m.coding, "Noabsencesites");
        }
    }

    void RunCases(const std::vector<PrsetCase>& cases) {
        for (const PrsetCase& c : cases) {
            SCOPED_TRACE(c.command);
            ModelTest::TearDown();
            SetTypes(c.types);
            if (c.before) c.before();
            int rc = -1;
            const std::string text = Run(c.command, &rc);
            EXPECT_EQ(rc, c.ok ? qv::NO_ERROR : qv::ERROR) << text;
            const std::vector<std::string> lines = Lines(text);
            if (!c.out.empty()) {
                EXPECT_EQ(lines, c.out) << text;
            }
            for (const std::string& line : c.contains) {
                bool found = false;
                for (const std::string& l : lines) found = found || l == line;
                EXPECT_TRUE(found) << "missing line \"" << line << "\" in:\n" << text;
            }
            if (c.check) c.check();
        }
    }
};

// Lines that the prset summaries print.
inline const std::string kDone = "   Successfully set prior model parameters";
inline const std::string kDoneAll1 = "   Successfully set prior model parameters to all";
inline const std::string kDoneAll2 = "   applicable data partitions ";

// The line the parser adds when a value token fails.
inline std::string ValueError(const std::string& parameter) {
    return "   Error when setting parameter \"" + parameter + "\" (2)";
}

// The parser's line for a token of a kind that was not expected.
inline std::string Unexpected(const std::string& token) {
    return "   Instead found '" + token + "' in command 'Prset'";
}

}  // namespace qvtest
