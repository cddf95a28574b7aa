// The log command: a copy of everything the program prints, in a text file.
//
// The parameters only change the settings (on or off, replace or append,
// the file name); the command itself then opens or closes the file to
// match them, so every log command reopens the file or closes it.
#include "include/qv_types.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/handlers.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include <cstdio>
#include <cstring>

namespace qv {

namespace {

constexpr int kNextParameter = (1 << TOKEN_PARAMETER) | (1 << TOKEN_SEMICOLON);

// A parameter without a value: Start, Stop, Replace or Append.
int ReadSwitch(const char* parmName) {
    if (std::strcmp(parmName, "Start") == 0) {
        if (logToFile == 1)
            QuorvelPrint("%s   Logging to file is already on\n", spacer);
        else
            logToFile = 1;
    } else if (std::strcmp(parmName, "Stop") == 0) {
        if (logToFile == 1)
            logToFile = 0;
        else
            QuorvelPrint("%s   Logging to file is already off\n", spacer);
    } else if (std::strcmp(parmName, "Replace") == 0) {
        replaceLogFile = 1;
    } else if (std::strcmp(parmName, "Append") == 0) {
        replaceLogFile = 0;
    }
    expecting = kNextParameter;
    return NO_ERROR;
}

}  // namespace

int DoLogParm(char* parmName, char* tkn) {
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        if (std::strcmp(parmName, "Filename") == 0) {
            expecting = Expecting(TOKEN_EQUALS);
            return NO_ERROR;
        }
        return ReadSwitch(parmName);
    }
    if (std::strcmp(parmName, "Filename") != 0) {
        QuorvelPrint("%s   Unknown parameter in Log\n", spacer);
        return ERROR;
    }
    return ReadFileNameValue(tkn, &logFileName, kNextParameter);
}

int DoLog() {
    SafeFclose(&logFileFp);
    if (logToFile == 0) {
        QuorvelPrint("%s   Terminating log output\n", spacer);
        return NO_ERROR;
    }
    logFileFp = std::fopen(logFileName.c_str(), replaceLogFile == 1 ? "w" : "a");
    if (logFileFp == nullptr) {
        // Off before the message, so that it is not sent to a missing file.
        logToFile = 0;
        QuorvelPrint("%s   Could not open log file \"%s\"\n", spacer, logFileName.c_str());
        return ERROR;
    }
    QuorvelPrint("%s   Logging screen output to file \"%s\"\n", spacer, logFileName.c_str());
    return NO_ERROR;
}

}  // namespace qv
