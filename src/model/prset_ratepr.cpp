// The prior of the rate multipliers of the divisions (Ratepr): fixed, or a
// Dirichlet over the chosen divisions with one number per division.
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/prset.h"

#include <string>
#include <vector>

namespace qv {

namespace {

// Upper limit of one Dirichlet number; the limit itself is accepted.
constexpr QvlFlt kMaxRateDirichlet = 10000.0;

// numVars[d] is 1 once division d has received its Dirichlet number.
int numVars[MAX_NUM_DIVS];

void ClearReceived() {
    for (int& flag : numVars) flag = 0;
}

// There are three outcomes: Fixed, Dirichlet with a list to follow, and any other accepted form,
// which is stored as Dirichlet with every number left at 1.
int ReadRateForm(const char* tkn) {
    char form[MODEL_TEXT_SIZE] = "";
    if (ReadPriorForm(tkn, "Invalid Ratepr argument", form) == ERROR) return ERROR;
    const bool fixed = Is(form, "Fixed");
    const std::vector<int> divisions = TakingDivisions(PriorForNotContinuous);
    for (int d : divisions) {
        SetModelText(modelParams[d].ratePr, fixed ? "Fixed" : "Dirichlet");
        // Set for every form, so values from an earlier Ratepr do not survive a new form word.
        modelParams[d].rateDir = 1.0;
    }
    ClearReceived();
    // Only this form has a list, and its message waits for the ")". The other forms are complete
    // already and are reported below.
    if (Is(form, "Dirichlet")) {
        expecting = Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    const char* text = fixed ? "Ratepr to Fixed" : "Ratepr to Variable [Dirichlet(..,1,..)]";
    for (int d : divisions) PrintPriorSetting(text, d);
    ExpectNextParameter();
    return NO_ERROR;
}

// The first division that takes the prior and still waits for its number,
// or -1.
int NextWaitingDivision(const std::vector<int>& divisions) {
    for (int d : divisions)
        if (numVars[d] == 0) return d;
    return -1;
}

// Gives the number to the first waiting division and lets the remaining ones decide the next
// token. With divisions 1 and 3 chosen, the first number goes to 1 and a comma must follow; the
// second goes to 3 and a ")" must follow.
int ReadRateNumber(const char* tkn) {
    const std::vector<int> divisions = TakingDivisions(PriorForNotContinuous);
    const int d = NextWaitingDivision(divisions);
    // Reached when no chosen division takes the prior, or when each of them has its number.
    if (d < 0) {
        QuorvelPrint("%s   Could not find first ratemultiplier partition\n", spacer);
        return ERROR;
    }
    const QvlFlt x = ReadPrsetNumber(tkn);
    if (x < PRSET_MIN_POSITIVE || x > kMaxRateDirichlet) {
        QuorvelPrint("%s   Ratemultiplier Dirichlet parameter %lf out of range\n", spacer, x);
        return ERROR;
    }
    // Written at once, not at the ")": if a later number is refused, the earlier ones stay in
    // their divisions.
    modelParams[d].rateDir = x;
    numVars[d] = 1;
    expecting = NextWaitingDivision(divisions) >= 0 ? Expecting(TOKEN_COMMA) : Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

// One line for all divisions that received a number.
void PrintRateDirichlet() {
    std::vector<int> received;
    for (int d : TakingDivisions(PriorForNotContinuous))
        if (numVars[d] == 1) received.push_back(d);
    if (received.empty()) return;
    std::string line = FormatString("%s   Setting Ratepr to Dirichlet(", spacer);
    for (std::size_t i = 0; i < received.size(); i++)
        line += FormatString(i == 0 ? "%1.2f" : ",%1.2f", modelParams[received[i]].rateDir);
    // With a single division in the data there is no partition to name, so the line ends at the
    // parenthesis.
    if (numCurrentDivisions == 1) {
        line += ")\n";
    } else {
        line += received.size() > 1 ? ") for partitions" : ") for partition";
        for (std::size_t i = 0; i < received.size(); i++) {
            const bool last = i + 1 == received.size();
            // Three divisions read " 1, 2, and 3" and two read " 1, and 2"; the first is tested
            // before the last, so a lone division gets no "and".
            const char* format = i == 0 ? " %d" : (last ? ", and %d" : ", %d");
            // Divisions are indexed from 0 but shown to the user from 1.
            line += FormatString(format, received[i] + 1);
        }
        line += "\n";
    }
    QuorvelPrint("%s", line.c_str());
}

}  // namespace

// Takes one token per call and sets which tokens may follow. The progress through the list lives
// in numVars, which is cleared at "=" and again at the form word.
int ReadRatepr(const char* tkn) {
    if (PrsetTokenIs(TOKEN_EQUALS)) {
        ClearReceived();
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_WORD)) return ReadRateForm(tkn);
    if (PrsetTokenIs(TOKEN_LPAREN) || PrsetTokenIs(TOKEN_COMMA)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_NUMBER)) return ReadRateNumber(tkn);
    if (PrsetTokenIs(TOKEN_RPAREN)) {
        PrintRateDirichlet();
        ExpectNextParameter();
        return NO_ERROR;
    }
    return ERROR;
}

}  // namespace qv
