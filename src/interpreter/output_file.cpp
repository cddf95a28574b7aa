// Opening output files with the overwrite dialogue.
#include "interpreter/output_file.h"

#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/console.h"
#include "interpreter/namelist.h"

#include <string>

namespace qv {

namespace {

// Counts the answers read, the last one included: an unclear tenth answer brings no new question,
// and the file is appended to.
constexpr int kMaxAnswers = 10;

FILE* Overwrite(const char* name) {
    QuorvelPrint("%s   Overwriting file \"%s\"\n", spacer, name);
    return OpenTextFileW(name);
}

FILE* Append(const char* name) {
    QuorvelPrint("%s   Appending to file \"%s\"\n", spacer, name);
    return OpenTextFileA(name);
}

bool FileExists(const char* name) {
    FILE* fp = std::fopen(name, "r");
    if (fp == nullptr) return false;
    std::fclose(fp);
    return true;
}

// The answer in lower case, without a trailing carriage return.
std::string Lowered(std::string answer) {
    // Blanks are kept here, so "YES" with a carriage return becomes "yes", while "yes " with a
    // blank would match no accepted answer.
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    for (char& c : answer) c = static_cast<char>(ChangeCase(c));
    return answer;
}

}  // namespace

FILE* OpenNewQVPrintFile(const char* name) {
    if (!FileExists(name)) return OpenTextFileW(name);
    // With noWarn at 1 nobody is asked, and autoOverwrite alone chooses between replacing the file
    // and adding to it.
    if (noWarn == 1) return autoOverwrite == 1 ? Overwrite(name) : Append(name);

    QuorvelPrint("\n");
    QuorvelPrint("%s   File \"%s\" already exists\n", spacer, name);
    QuorvelPrint("%s   Overwrite information in this file (yes/no): ", spacer);
    for (int i = 1; i <= kMaxAnswers; i++) {
        std::string line;
        // Any result but a line ends the dialogue at once instead of using up the remaining tries.
        if (ReadAnswerLine(line) != ConsoleRead::LINE) {
            QuorvelPrint("%s   Failed to retrieve answer, file will be appended to\n", spacer);
            break;
        }
        const std::string answer = Lowered(line);
        if (answer == "y" || answer == "ye" || answer == "yes") return Overwrite(name);
        if (answer == "n" || answer == "no") break;
        if (i < kMaxAnswers)
            QuorvelPrint("%s   Enter Yes or No: ", spacer);
        else
            QuorvelPrint("%s   Quorvel does not understand, file will be appended to\n", spacer);
    }
    // Reached by a no, a failed read or ten unclear answers: without a clear yes the old contents
    // stay.
    return Append(name);
}

}  // namespace qv
