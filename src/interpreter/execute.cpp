// The execute command: runs the commands of a text file through the parser,
// line by line; and the NEXUS block structure (#NEXUS, begin, end).
#include "interpreter/execute.h"

#include "include/mem_allocs.h"
#include "include/qv_types.h"
#include "base/files.h"
#include "base/settings.h"
#include "base/termination.h"
#include "interpreter/data.h"
#include "interpreter/handlers.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qv {

namespace {

void SetSpacer(const char* s) { std::snprintf(spacer, sizeof spacer, "%s", s); }

// Leaves a file that ended normally or by quit: back to the calling file, or
// to the top level.
void LeaveFile() {
    numOpenExeFiles--;
    if (numOpenExeFiles > 0) {
        inQuorvelBlock = 1;
        SetSpacer("   ");
    } else {
        SetSpacer("");
    }
}

bool IsReadingMatrix() {
    return commandPtr != nullptr && commandPtr->name != nullptr && std::strcmp(commandPtr->name, "Matrix") == 0 &&
           defMatrix == 0 && memAllocs[ALLOC_MATRIX] == 1;
}

int FailureExit() {
    // A matrix cut short by a refused line leaves no half-read data behind.
    if (IsReadingMatrix()) FreeMatrix();
    numOpenExeFiles--;
    if (inComment == 1) {
        QuorvelPrint("%s   ERROR: Reached end of file while in comment.\n", spacer);
        inComment = 0;
        numComments = 0;
    }
    if (numOpenExeFiles > 0) {
        inQuorvelBlock = 1;
        SetSpacer("   ");
        // While the files are abandoned, the calling file stops as well.
        if (abandoningFiles == 1) return ERROR;
        QuorvelPrint("\n   Returning execution to calling file ...\n");
        return NO_ERROR;
    }
    abandoningFiles = 0;
    SetSpacer("");
    int numMatches = 0;
    FindValidCommand("Execute", &numMatches);
    return ERROR;
}

enum class LineEnd { NEWLINE, END_OF_FILE };

// Reads one whole line, of any length, into line, with a line feed in place
// of whatever ended it.
LineEnd ReadLine(FILE* fp, std::string& line) {
    line.clear();
    int ch;
    LineEnd end = LineEnd::END_OF_FILE;
    while ((ch = std::fgetc(fp)) != EOF) {
        if (ch == '\r' || ch == '\n') {
            end = LineEnd::NEWLINE;
            break;
        }
        line.push_back(static_cast<char>(ch));
    }
    line.push_back('\n');
    return end;
}

}  // namespace

int DoExecute() {
    numOpenExeFiles++;
    if (numOpenExeFiles > 1)
        QuorvelPrint("\n%s   Executing file \"%s\"\n", spacer, inputFileName.c_str());
    else
        QuorvelPrint("%s   Executing file \"%s\"\n", spacer, inputFileName.c_str());

    if (numOpenExeFiles > MAX_OPEN_EXE_FILES) {
        QuorvelPrint("%s   Too many nested files: at most %d files can be executed one inside another\n", spacer,
                     MAX_OPEN_EXE_FILES);
        // Going on in the calling file would let a file that executes
        // itself more than once open files without end; every open file
        // stops here instead.
        abandoningFiles = 1;
        return FailureExit();
    }

    LineEnds ends;
    if (!ProbeLineEnds(inputFileName.c_str(), true, &ends)) return FailureExit();
    SetSpacer("");

    PrintLineTermination(ends.term);
    QuorvelPrint("%s   Longest line length = %d\n", spacer, ends.longest);

    FileHandle fp(std::fopen(inputFileName.c_str(), "r"));
    if (!fp) {
        QuorvelPrint("%s   Could not open file \"%s\"\n", spacer, inputFileName.c_str());
        return FailureExit();
    }

    QuorvelPrint("%s   Parsing file\n", spacer);
    inSumtBlock = 0;
    inForeignBlock = 0;
    inDataBlock = 0;
    inQuorvelBlock = 0;
    foundNewLine = 0;
    expecting = Expecting(TOKEN_COMMAND);

    // Lines are read whole, whatever their length: no command is ever run
    // from part of a line.
    std::string line;
    for (;;) {
        LineEnd end = ReadLine(fp.get(), line);
        foundNewLine = 1;
        if (line[0] != '\n') {
            if (CheckStringValidity(line.c_str()) == 1) return FailureExit();
            int rc = ParseCommand(line.c_str());
            if (rc == ERROR) return FailureExit();
            if (rc == QUIT_REQUESTED) {
                LeaveFile();
                return QUIT_REQUESTED;
            }
            // A run stopped by a termination signal: the program ends, and
            // the rest of the file is not run.
            if (TerminationRequested()) {
                LeaveFile();
                return NO_ERROR;
            }
        }
        if (end == LineEnd::END_OF_FILE) {
            QuorvelPrint("%sReached end of file\n", spacer);
            if (inComment == 1) return FailureExit();
            if (IsReadingMatrix() && expecting != Expecting(TOKEN_COMMAND)) {
                QuorvelPrint("%s   The file ended inside the matrix\n", spacer);
                return FailureExit();
            }
            LeaveFile();
            if (numOpenExeFiles > 0) {
                QuorvelPrint("\n   Returning execution to calling file ...\n");
            }
            return NO_ERROR;
        }
    }
}

int ExecuteFile(const char* fileName) {
    inputFileName = fileName;
    int numMatches = 0;
    FindValidCommand("Execute", &numMatches);
    int rc = DoExecute();
    if (rc == ERROR)
        QuorvelPrint("%s   Error in command \"%s\"\n", spacer, commandPtr != nullptr ? commandPtr->name : "Execute");
    if (commandPtr != nullptr && std::strcmp(commandPtr->name, "Quit") == 0) return QUIT_REQUESTED;
    expecting = Expecting(TOKEN_COMMAND);
    return rc;
}

int DoExecuteParm(char* /*parmName*/, char* tkn) {
    inputFileName = tkn;
    expecting = Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

int DoNexusParm(char* /*parmName*/, char* /*tkn*/) {
    QuorvelPrint("%s   Expecting NEXUS formatted file\n", spacer);
    expecting = Expecting(TOKEN_COMMAND);
    return NO_ERROR;
}

int DoBeginParm(char* parmName, char* tkn) {
    if (std::strcmp(parmName, "Data") == 0) {
        if (FreeMatrix() == ERROR) return ERROR;
        QuorvelPrint("   Reading data block\n");
        inDataBlock = 1;
        SetSpacer("   ");
    } else if (std::strcmp(parmName, "Quorvel") == 0) {
        QuorvelPrint("   Reading Quorvel block\n");
        inQuorvelBlock = 1;
        SetSpacer("   ");
    } else {
        QuorvelPrint("   Skipping \"%s\" block\n", tkn);
        inForeignBlock = 1;
        SetSpacer("");
    }
    expecting = Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

int DoEndBlock() {
    if (inQuorvelBlock == 1) {
        QuorvelPrint("   Exiting Quorvel block\n");
        inQuorvelBlock = 0;
    } else if (inDataBlock == 1) {
        QuorvelPrint("   Exiting data block\n");
        inDataBlock = 0;
    } else if (inForeignBlock == 1) {
        QuorvelPrint("   Exiting foreign block\n");
        inForeignBlock = 0;
    } else {
        QuorvelPrint("   Unknown \"end\" statement\n");
        return ERROR;
    }
    return NO_ERROR;
}

}  // namespace qv
