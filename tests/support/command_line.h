// One command line run as typed at the prompt, for the unit tests of the
// commands: the parser expects a command before the line and again after it,
// and what the line printed is captured.
#pragma once

#include "include/qv_types.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include "support/capture.h"

#include <string>

namespace qvtest {

struct LineRun {
    int status = qv::NO_ERROR;
    std::string out;  // what the line printed
};

// Runs line at the prompt. With echo, the print funnel prints while it runs
// (echoQV 1, and 0 after); without, echoQV stays as it is.
inline LineRun RunCommandLine(const std::string& line, bool echo) {
    LineRun r;
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    if (echo) qv::echoQV = 1;
    StdoutCapture capture;
    r.status = qv::ParseCommand(line.c_str());
    r.out = capture.Text();
    if (echo) qv::echoQV = 0;
    qv::expecting = qv::Expecting(qv::TOKEN_COMMAND);
    return r;
}

}  // namespace qvtest
