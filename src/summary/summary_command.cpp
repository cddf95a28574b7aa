// The common ending of the summary commands and the number values of their
// parameters.
#include "summary/summary_command.h"

#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "summary/sample_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace qv {

// Gives the summary commands one way to end and one way to read integers: a successful command
// calls the release directly, a failing one reaches it through FailSummaryCommand, which also
// resets the parser state. Both files are passed by address so that the caller's own handles are
// handed to SafeFclose.
void ReleaseSummaryCommand(FILE** input, FILE** report) {
    FreeSampleFileBuffers();
    if (input != nullptr) SafeFclose(input);
    if (report != nullptr) SafeFclose(report);
}

int FailSummaryCommand(const char* command, FILE** input, FILE** report) {
    expecting = Expecting(TOKEN_COMMAND);
    ReleaseSummaryCommand(input, report);
    spacer[0] = '\0';
    int numMatches = 0;
    // The lookup is made for its effect on the parser; numMatches is required by the call but not
    // used afterwards.
    if (FindValidCommand(command, &numMatches) != 0) {
        std::string lower(command);
        for (char& c : lower) c = static_cast<char>(ChangeCase(c));
        QuorvelPrint("%s   Could not find %s\n", spacer, lower.c_str());
    }
    return ERROR;
}

int IntValueOf(const char* tkn) {
    errno = 0;
    const long value = std::strtol(tkn, nullptr, 10);
    // Where long has 64 bits, "3000000000" converts normally and the comparison clamps it to
    // INT_MAX. Where long has 32 bits, strtol saturates and only ERANGE tells, with the sign
    // choosing the end. errno is cleared first because strtol leaves it alone on success.
    if (value > INT_MAX || (errno == ERANGE && value > 0)) return INT_MAX;
    if (value < INT_MIN || (errno == ERANGE && value < 0)) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace qv
