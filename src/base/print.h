// The print funnel of the system: every message goes through QuorvelPrint.
#pragma once

#include "base/state.h"

#include <cstdio>
#include <string>

namespace qv {

#define QV_PRINTF_LIKE(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// printf-style output of every message: screen when echo is on, log file when
// logging is on, nothing while the chain settings redirect output
// (printRedirected, base/state.h).
void QuorvelPrint(const char* format, ...) QV_PRINTF_LIKE(1, 2);
// Formats to an open file and flushes it (data and summary files).
void QuorvelPrintf(FILE* fp, const char* format, ...) QV_PRINTF_LIKE(2, 3);
// Writes text to an open file as it is and flushes it: QuorvelPrintf(fp,
// "%s", text) without the formatting pass over a long text.
void QuorvelWrite(FILE* fp, const std::string& text);
// Formats into a std::string (no fixed buffer, any length).
std::string FormatString(const char* format, ...) QV_PRINTF_LIKE(1, 2);

}  // namespace qv
