// The manual command: writes the command list and the help text of every
// command into a command reference file. An existing file is never
// overwritten.
#include "include/qv_types.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "app/handlers.h"
#include "app/help.h"
#include "app/help_frame.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace qv {

namespace {

constexpr int kCentreWidth = 70;
constexpr const char* kBoxEdge = "   ***************************************************************************   \n";
constexpr const char* kBoxSide = "   *                                                                         *   \n";

enum class CreateResult { CREATED, EXISTS, FAILED };

// Creates the file only when no file of that name exists, in one step, so
// that a file made by someone else in the meantime is never overwritten.
CreateResult CreateNewFile(const std::string& name, FILE** fp) {
    *fp = nullptr;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return errno == EEXIST ? CreateResult::EXISTS : CreateResult::FAILED;
    *fp = ::fdopen(fd, "w");
    if (*fp == nullptr) {
        ::close(fd);
        return CreateResult::FAILED;
    }
    return CreateResult::CREATED;
}

void PrintCentred(const char* text) {
    const int len = static_cast<int>(std::strlen(text));
    const int left = (kCentreWidth - len) / 2;
    const int right = kCentreWidth - len - left;
    QuorvelPrint("      %*c%s%*c      \n", left, ' ', text, right, ' ');
}

void PrintBox(const char* title) {
    QuorvelPrint("%s", kBoxEdge);
    QuorvelPrint("%s", kBoxSide);
    QuorvelPrint("%s", title);
    QuorvelPrint("%s", kBoxSide);
    QuorvelPrint("%s", kBoxEdge);
}

// The help texts of the listed commands of one group; ERROR when one of
// them has no help text.
int PrintGroupHelp(int cmdUse) {
    for (int i = 1; i < NUMCOMMANDS; i++) {
        const CommandEntry& c = commands[i];
        if (c.cmdUse != cmdUse || c.shown != 1) continue;
        if (GetUserHelp(c.name) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

// The contents of the reference file, printed while the output goes to it.
int PrintReference() {
    for (int i = 0; i < 4; i++) PrintEmptyTextLine();
    const std::string title = FormatString("Command Reference for Quorvel ver. %s", VERSION_NUMBER);
    PrintCentred(title.c_str());
    PrintEmptyTextLine();
    PrintCentred("written by the Quorvel development teams");
    for (int i = 0; i < 3; i++) PrintEmptyTextLine();
    PrintBox("   *  1. Command summary                                                     *   \n");
    PrintEmptyTextLine();
    foundFirst = 0;
    if (DoHelp() == ERROR) {
        QuorvelPrint("%s   Could not produce command reference summary\n", spacer);
        return ERROR;
    }
    PrintEmptyTextLine();
    PrintBox("   *  2. Quorvel commands                                                    *   \n");
    PrintEmptyTextLine();
    if (PrintGroupHelp(0) == ERROR) return ERROR;
    PrintEmptyTextLine();
    PrintBox("   *  3. 'Data' or 'tree' block commands (in #NEXUS file)                    *   \n");
    PrintEmptyTextLine();
    return PrintGroupHelp(1);
}

}  // namespace

int DoManual() {
    FILE* fp = nullptr;
    const CreateResult created = CreateNewFile(manFileName, &fp);
    if (created == CreateResult::EXISTS) {
        QuorvelPrint("%s   File \"%s\" already exists \n", spacer, manFileName.c_str());
        return ERROR;
    }
    if (created == CreateResult::FAILED) {
        QuorvelPrint("%s   Could not open file for writing\n", spacer);
        return ERROR;
    }
    QuorvelPrint("%s   Producing command reference file \"%s\"\n", spacer, manFileName.c_str());

    // Everything printed from here on goes into the reference file only.
    const int savedLogToFile = logToFile;
    FILE* const savedLogFileFp = logFileFp;
    echoQV = 0;
    logToFile = 1;
    logFileFp = fp;

    int result = PrintReference();
    if (std::ferror(fp) != 0) result = ERROR;

    const bool closed = SafeFclose(&fp) == 0;
    logToFile = savedLogToFile;
    logFileFp = savedLogFileFp;
    echoQV = 1;
    if (result == ERROR || !closed) {
        QuorvelPrint("%s   Could not produce command reference file \"%s\"\n", spacer, manFileName.c_str());
        return ERROR;
    }
    QuorvelPrint("%s   Successfully produced command reference file \"%s\"\n", spacer, manFileName.c_str());
    return NO_ERROR;
}

int DoManualParm(char* parmName, char* tkn) {
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    if (std::strcmp(parmName, "Filename") != 0) {
        QuorvelPrint("%s   Unknown parameter in Manual\n", spacer);
        return ERROR;
    }
    return ReadFileNameValue(tkn, &manFileName, Expecting(TOKEN_SEMICOLON));
}

}  // namespace qv
