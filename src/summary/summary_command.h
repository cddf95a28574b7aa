// What the summary commands share: their common ending and the reading of
// number values of their parameters.
#pragma once

#include <cstdio>

namespace qv {

// Releases the reading buffers and the sample matrix (by their memAllocs
// slots) and closes the files given (null handles are skipped).
void ReleaseSummaryCommand(FILE** input, FILE** report);
// The common failure exit: releases as above, sets expecting to the command
// kind, empties spacer and makes command the parser's current command again
// (printing "Could not find <lower-case command>" when that fails).
// Returns ERROR.
int FailSummaryCommand(const char* command, FILE** input, FILE** report);
// The integer value of a number token, as "%d" reads it; clamped to the
// range of int, 0 when the token holds no digits.
int IntValueOf(const char* tkn);

}  // namespace qv
