// Division lists of the model commands and the choice of divisions.
#include "model/applyto.h"

#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"

#include <climits>
#include <string>

namespace qv {

namespace {

// Compares the whole mask, not one bit of it, so this is true only once expecting has been
// narrowed to the single kind of the current token.
bool TokenIs(int kind) { return expecting == Expecting(kind); }

// Marks divisions first to last (numbered from 1); nothing when last < first.
void MarkRange(int marks[MAX_NUM_DIVS], int first, int last) {
    // List numbers start at 1 and marks at 0: first 2 and last 4 set marks[1] to marks[3].
    for (int d = first; d <= last; d++) marks[d - 1] = 1;
}

// A division number of the list: from 1 to numCurrentDivisions.
int ReadDivisionNumber(const char* tkn, int* division) {
    int n = 0;
    // Tested before the conversion so that ReadLeadingInt can fail below only because the number
    // does not fit an int, which is then reported as too large.
    if (tkn[0] < '0' || tkn[0] > '9') {
        QuorvelPrint("%s   Do not understand delimiter \"%s\"\n", spacer, tkn);
        return ERROR;
    }
    if (!ReadLeadingInt(tkn, &n) || n > numCurrentDivisions || n > MAX_NUM_DIVS) {
        QuorvelPrint("%s   Partition delimiter is too large\n", spacer);
        return ERROR;
    }
    if (n < 1) {
        QuorvelPrint("%s   Partition delimiter is too small\n", spacer);
        return ERROR;
    }
    *division = n;
    return NO_ERROR;
}

// Handles the one word a list may hold. A zero result of IsSame refuses the word.
int ReadListWord(const char* tkn, int marks[MAX_NUM_DIVS]) {
    if (IsSame(tkn, "All") == 0) {
        QuorvelPrint("%s   Do not understand delimiter \"%s\"\n", spacer, tkn);
        return ERROR;
    }
    MarkRange(marks, 1, numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS);
    // Only the closing parenthesis may follow All. No number is pending in fromI then, so closing
    // the list adds no further mark.
    expecting = Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

// Works one number behind: a number waits in fromI until the next token shows whether it stands
// alone or starts a range. In "1, 3-5" the 1 waits, the 3 marks division 1 and waits in turn, the
// dash sets foundDash, and the 5 marks 3 to 5.
int ReadListNumber(const char* tkn, int marks[MAX_NUM_DIVS]) {
    int n = 0;
    if (ReadDivisionNumber(tkn, &n) == ERROR) return ERROR;
    if (fromI == -1) {
        fromI = n;
    } else if (foundDash == 1) {
        MarkRange(marks, fromI, n);
        // Back to -1, meaning no number is waiting; otherwise the next number or the closing
        // parenthesis would mark the start of the range again.
        fromI = -1;
        foundDash = 0;
    } else {
        // No dash came in between, so the waiting number was an item of its own.
        MarkRange(marks, fromI, fromI);
        fromI = n;
    }
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_DASH) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

}  // namespace

int ReadDivisionListToken(const char* tkn, int marks[MAX_NUM_DIVS]) {
    if (TokenIs(TOKEN_LPAREN)) {
        // Marks are only ever added while the list is read, so those of an earlier list have to go
        // first.
        for (int d = 0; d < MAX_NUM_DIVS; d++) marks[d] = 0;
        fromI = -1;
        foundDash = 0;
        expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (TokenIs(TOKEN_WORD)) return ReadListWord(tkn, marks);
    if (TokenIs(TOKEN_NUMBER)) return ReadListNumber(tkn, marks);
    if (TokenIs(TOKEN_COMMA)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (TokenIs(TOKEN_DASH)) {
        foundDash = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (TokenIs(TOKEN_RPAREN)) {
        // A last single number is still waiting here: for "(2)" nothing is marked before this
        // line.
        if (fromI != -1) MarkRange(marks, fromI, fromI);
        fromI = -1;
        foundDash = 0;
        expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
        return NO_ERROR;
    }
    return ERROR;
}

int StartModelParm(const char* noMatrix) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   %s\n", spacer, noMatrix);
        return ERROR;
    }
    // The flag stands for "no parameter seen yet in this command". Lowering it makes the clearing
    // happen once, so the marks set by Applyto survive the parameters after it.
    if (inValidCommand == 1) {
        for (int& flag : activeParts) flag = 0;
        inValidCommand = 0;
    }
    return NO_ERROR;
}

bool AcceptParameterName() {
    if (!TokenIs(TOKEN_PARAMETER)) return false;
    expecting = Expecting(TOKEN_EQUALS);
    return true;
}

int ReadApplyto(const char* tkn) {
    if (TokenIs(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    return ReadDivisionListToken(tkn, activeParts);
}

std::vector<int> ChosenDivisions() {
    const int n = numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS;
    const bool all = NumActiveParts() == 0;
    std::vector<int> chosen;
    for (int d = 0; d < n; d++)
        if (all || activeParts[d] == 1) chosen.push_back(d);
    return chosen;
}

// Applyto=(1) on a single division still gives the long form, because a mark is set.
bool UseShortMessages() { return NumActiveParts() == 0 && numCurrentDivisions == 1; }

void PrintSettingLine(const char* what, const char* value, int division, bool shortForm) {
    if (shortForm)
        QuorvelPrint("%s   Setting %s to %s\n", spacer, what, value);
    else
        QuorvelPrint("%s   Setting %s to %s for partition %d\n", spacer, what, value, division + 1);
}

std::string JoinDivisionNumbers(const std::vector<int>& numbers) {
    std::string text;
    const std::size_t c = numbers.size();
    for (std::size_t i = 0; i < c; i++) {
        // The pair is tested first; otherwise two numbers would fall into the next case and read
        // "1, and 3".
        if (i > 0 && c == 2)
            text += " and ";
        else if (i > 0 && i + 1 == c)
            text += ", and ";
        else if (i > 0)
            text += ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

bool ReadLeadingInt(const char* text, int* value) {
    if (text[0] < '0' || text[0] > '9') return false;
    long long v = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        // Checked after each digit: v is at most INT_MAX before the next multiplication, so the
        // long long cannot overflow however long the text is. On failure *value keeps its old
        // content.
        if (v > INT_MAX) return false;
    }
    *value = static_cast<int>(v);
    return true;
}

void PrintModelCommandSummary(const char* what) {
    const int n = numCurrentDivisions;
    std::vector<int> marked;
    for (int d = 0; d < n && d < MAX_NUM_DIVS; d++)
        if (activeParts[d] == 1) marked.push_back(d + 1);
    const std::size_t k = marked.size();
    if (n == 1) {
        // A single division is never named, even when Applyto marked it. With four divisions and 1
        // and 3 marked, the last branch prints "partitions 1 and 3".
        QuorvelPrint("%s   Successfully set %s model parameters\n", spacer, what);
    } else if (k == 0 || static_cast<int>(k) == n) {
        QuorvelPrint("%s   Successfully set %s model parameters to all\n", spacer, what);
        QuorvelPrint("%s   applicable data partitions \n", spacer);
    } else {
        QuorvelPrint("%s   Successfully set %s model parameters to\n", spacer, what);
        QuorvelPrint("%s   %s %s (if applicable)\n", spacer, k == 1 ? "partition" : "partitions",
                     JoinDivisionNumbers(marked).c_str());
    }
}

}  // namespace qv
