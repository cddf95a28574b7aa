// The props command: a question-and-answer dialogue that shows the move
// types the user may see and edits their relative proposal rates and tuning
// values in the move-type table. The next run copies the edited table.
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/console.h"
#include "moves/handlers.h"
#include "moves/move_types.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv {

namespace {

constexpr int kMaxPasses = 10;
constexpr int kMaxTries = 10;
constexpr std::size_t kMaxAnswerLength = 99;  // characters kept of one answer line

enum class Answer { LINE, END };

// Reads one answer line, keeping at most kMaxAnswerLength characters; the
// rest of a longer line is dropped with its line end, so it never answers
// the next question.
Answer ReadAnswer(std::string& line) {
    if (ReadAnswerLine(line) != ConsoleRead::LINE) return Answer::END;
    if (line.size() > kMaxAnswerLength) line.resize(kMaxAnswerLength);
    return Answer::LINE;
}

bool IsBlank(const std::string& line) {
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// The integer at the start of the line, if there is one.
bool LeadingInteger(const std::string& line, long& value) {
    const char* start = line.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtol(start, &end, 10);
    return end != start && errno == 0;
}

// The real number at the start of the line, if there is one.
bool LeadingReal(const std::string& line, double& value) {
    const char* start = line.c_str();
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start;
}

std::vector<MoveType*> VisibleRows() {
    std::vector<MoveType*> rows;
    for (int i = 0; i < numMoveTypes; i++)
        if (moveTypes[i].level <= userLevel) rows.push_back(&moveTypes[i]);
    return rows;
}

void PrintRows(const std::vector<MoveType*>& rows) {
    QuorvelPrint("%s   Available proposal mechanisms:\n\n", spacer);
    for (std::size_t k = 0; k < rows.size(); k++) {
        const MoveType& mt = *rows[k];
        QuorvelPrint("%s    %2d -- Change %s\n", spacer, static_cast<int>(k + 1), mt.name);
        QuorvelPrint("%s             proposal rate: %1.3lf\n", spacer, mt.relProposalProb);
        for (int j = 0; j < mt.numTuningParams; j++)
            QuorvelPrint("%s             %s: %1.3lf\n", spacer, mt.tuningName[j], mt.tuningParam[j]);
    }
    QuorvelPrint("\n");
}

// Asks for one value until an accepted number or a blank line; after
// kMaxTries refused answers the old value stays. END at the end of input.
Answer AskValue(bool isRate, const MoveType& mt, int j, QvlFlt& value) {
    for (int t = 0; t < kMaxTries; t++) {
        if (isRate)
            QuorvelPrint("%s      New proposal rate (<return> to keep old = %1.3lf):  ", spacer, value);
        else
            QuorvelPrint("%s      New %s (<return> to keep old = %1.3lf): ", spacer, mt.tuningName[j], value);
        std::string line;
        if (ReadAnswer(line) == Answer::END) return Answer::END;
        if (IsBlank(line)) return Answer::LINE;
        double x = 0.0;
        if (LeadingReal(line, x)) {
            const bool accepted = isRate ? (x > 0.0 && x < 1000.0) : (x >= mt.minimum[j] && x <= mt.maximum[j]);
            if (accepted) {
                value = x;
                return Answer::LINE;
            }
        }
        QuorvelPrint("%s      Incorrect value...try again\n", spacer);
    }
    return Answer::LINE;
}

Answer ChangeRow(int k, MoveType& mt) {
    QuorvelPrint("%s   Proposal %d: Change %s\n", spacer, k, mt.name);
    if (AskValue(true, mt, 0, mt.relProposalProb) == Answer::END) return Answer::END;
    for (int j = 0; j < mt.numTuningParams; j++)
        if (AskValue(false, mt, j, mt.tuningParam[j]) == Answer::END) return Answer::END;
    return Answer::LINE;
}

enum class PassEnd { NEXT, EXIT };

PassEnd OnePass() {
    const std::vector<MoveType*> rows = VisibleRows();
    const int n = static_cast<int>(rows.size());
    PrintRows(rows);
    for (int t = 0; t < kMaxTries; t++) {
        QuorvelPrint("%s   Select a parameter to change (1 - %d; 0 to exit; %d to zero all proposal rates): ", spacer,
                     n, n + 1);
        std::string line;
        // The end of input ends the dialogue as the answer 0 does.
        long k = 0;
        if (ReadAnswer(line) == Answer::LINE && !LeadingInteger(line, k)) continue;
        if (k < 0 || k > n + 1) continue;
        if (k == 0) {
            QuorvelPrint("%s   Exit props\n", spacer);
            return PassEnd::EXIT;
        }
        if (k == n + 1) {
            QuorvelPrint("%s   Setting all proposal rates to zero (this is very dangerous)\n", spacer);
            for (MoveType* mt : rows) mt->relProposalProb = 0.0;
            return PassEnd::NEXT;
        }
        if (ChangeRow(static_cast<int>(k), *rows[static_cast<std::size_t>(k - 1)]) == Answer::END) {
            QuorvelPrint("%s   Exit props\n", spacer);
            return PassEnd::EXIT;
        }
        return PassEnd::NEXT;
    }
    QuorvelPrint("%s      Too many invalid entries\n", spacer);
    return PassEnd::NEXT;
}

}  // namespace

int DoProps() {
    for (int pass = 0; pass < kMaxPasses; pass++)
        if (OnePass() == PassEnd::EXIT) break;
    return NO_ERROR;
}

}  // namespace qv
