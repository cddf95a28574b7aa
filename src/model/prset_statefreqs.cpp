// The prior of the stationary state frequencies (Statefreqpr): a Dirichlet
// with one number (shared out evenly) or one per state, or fixed frequencies
// given one per state or by the word Equal or Empirical. The list is checked
// against the state count of each division at its ")".
#include "base/settings.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/prset.h"

#include <string>
#include <vector>

namespace qv {

namespace {

// Reads the state frequency prior one token per call and stores it in the divisions that take the
// setting. ReadStatefreqpr routes the tokens: the form word is stored at once and picks Dirichlet
// or fixed, the numbers gather in the shared state sf, and WriteStateFreqs checks them against
// each division's state count at the closing parenthesis. Each step also sets which tokens may
// come next, so the code relies on the order "=", form word, "(", list, ")".
constexpr QvlFlt kSumTolerance = 0.001;

// Parser state from the "=" to the ")".
struct StateFreqState {
    // Set by the form word; false sends the list to WriteFixed at the ")".
    bool isDirichlet = false;
    bool inParens = false;
    std::vector<QvlFlt> tempStateFreqs;  // the numbers of the list
};

// Lives at file scope because each call sees a single token, so the form and the numbers must
// survive between calls.
StateFreqState sf;

std::string ValueList(const char* form, const QvlFlt* values, int n) {
    std::string text = FormatString("Statefreqpr to %s(", form);
    for (int i = 0; i < n; i++) text += FormatString(i + 1 < n ? "%1.2lf," : "%1.2lf)", values[i]);
    return text;
}

int ReadStateFreqForm(const char* tkn) {
    char form[MODEL_TEXT_SIZE] = "";
    if (ReadPriorForm(tkn, "Invalid Statefreqpr argument", form) == ERROR) return ERROR;
    for (int d : TakingDivisions(PriorForNotContinuous)) SetModelText(modelParams[d].stateFreqPr, form);
    sf.isDirichlet = Is(form, "Dirichlet");
    expecting = Expecting(TOKEN_LPAREN);
    return NO_ERROR;
}

// Equal or Empirical inside the parentheses chooses the fixed frequencies.
int ReadFixedKind(const char* tkn) {
    const char* kind = nullptr;
    if (IsSame(tkn, "Equal") != 0)
        kind = "Equal";
    else if (IsSame(tkn, "Empirical") != 0)
        kind = "Empirical";
    // A kind word must stand alone in the parentheses: once a number has been gathered, Equal or
    // Empirical is refused.
    if (kind == nullptr || !sf.tempStateFreqs.empty()) {
        QuorvelPrint("%s   Invalid Statefreqpr argument\n", spacer);
        return ERROR;
    }
    for (int d : TakingDivisions(PriorForNotContinuous)) SetModelText(modelParams[d].stateFreqsFixType, kind);
    expecting = Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

int ReadStateFreqNumber(const char* tkn) {
    // Tested before the push, so the list never holds more than MAX_STATE_FREQS numbers.
    if (sf.tempStateFreqs.size() >= static_cast<std::size_t>(MAX_STATE_FREQS)) {
        QuorvelPrint("%s   Too many state frequencies (no division has more than %d states)\n", spacer,
                     MAX_STATE_FREQS);
        return ERROR;
    }
    const QvlFlt x = ReadPrsetNumber(tkn);
    // Single numbers are tested only for a Dirichlet that at least one division takes; fixed
    // frequencies are judged by their sum in WriteFixed.
    if (sf.isDirichlet && !TakingDivisions(PriorForNotContinuous).empty() && TestDirichletParameter(x) == ERROR)
        return ERROR;
    sf.tempStateFreqs.push_back(x);
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

int WriteDirichlet(int d, int numStates) {
    ModelParams& m = modelParams[d];
    const std::vector<QvlFlt>& list = sf.tempStateFreqs;
    const int n = static_cast<int>(list.size());
    if (n == 1) {
        // One number is the total, shared evenly: Dirichlet(4.0) on 4 states stores 1.0 in each
        // entry.
        for (int i = 0; i < numStates; i++) m.stateFreqsDir[i] = list[0] / numStates;
    } else if (n == numStates) {
        for (int i = 0; i < n; i++) m.stateFreqsDir[i] = list[i];
    } else {
        QuorvelPrint("%s   Found %d dirichlet parameters but expecting %d\n", spacer, n, m.nStates);
        return ERROR;
    }
    // The count is that of the states, even when the user gave a single number.
    m.numDirParams = numStates;
    PrintPriorSetting(ValueList("Dirichlet", m.stateFreqsDir, numStates), d);
    return NO_ERROR;
}

int WriteFixed(int d, int numStates) {
    ModelParams& m = modelParams[d];
    const std::vector<QvlFlt>& list = sf.tempStateFreqs;
    const int n = static_cast<int>(list.size());
    // An empty list means ReadFixedKind has already stored Equal or Empirical, so only the report
    // is left to print.
    if (n == 0) {
        PrintPriorSetting(FormatString("Statefreqpr to Fixed(%s)", m.stateFreqsFixType), d);
        return NO_ERROR;
    }
    if (n != numStates) {
        QuorvelPrint("%s   Found %d state frequencies but expecting %d\n", spacer, n, m.nStates);
        return ERROR;
    }
    QvlFlt sum = 0.0;
    for (QvlFlt x : list) sum += x;
    // The sum may miss 1 by rounding, but the values are stored as given, not rescaled: a sum of
    // 0.9999 passes and 0.99 is refused.
    if (sum < 1.0 - kSumTolerance || sum > 1.0 + kSumTolerance) {
        QuorvelPrint("%s   State frequencies do not sum to 1.0\n", spacer);
        return ERROR;
    }
    // Replaces an Equal or Empirical left by an earlier command, since the frequencies now come
    // from the list.
    SetModelText(m.stateFreqsFixType, "User");
    for (int i = 0; i < n; i++) m.stateFreqsFix[i] = list[i];
    PrintPriorSetting(ValueList("Fixed", m.stateFreqsFix, numStates), d);
    return NO_ERROR;
}

// Divisions are written in increasing order; the first that does not fit
// the list stops the command and the ones before it keep their new values.
int WriteStateFreqs() {
    for (int d : TakingDivisions(PriorForNotContinuous)) {
        int numStates = NumStates(d);
        // The loop that shares out a single number runs up to numStates, so a count outside the
        // range becomes 0 and that loop writes nothing.
        if (numStates < 0 || numStates > MAX_STATE_FREQS) numStates = 0;
        const int rc = sf.isDirichlet ? WriteDirichlet(d, numStates) : WriteFixed(d, numStates);
        if (rc == ERROR) return ERROR;
    }
    sf.inParens = false;
    ExpectNextParameter();
    return NO_ERROR;
}

}  // namespace

int ReadStatefreqpr(const char* tkn) {
    if (PrsetTokenIs(TOKEN_EQUALS)) {
        // A fresh state drops whatever an earlier command left behind, including one that stopped
        // on an error inside its parentheses.
        sf = StateFreqState{};
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    // The same token type has two meanings: before the "(" a word is the form, after it a fixed
    // kind.
    if (PrsetTokenIs(TOKEN_WORD)) return sf.inParens ? ReadFixedKind(tkn) : ReadStateFreqForm(tkn);
    if (PrsetTokenIs(TOKEN_LPAREN)) {
        sf.inParens = true;
        sf.tempStateFreqs.clear();
        expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_NUMBER)) return ReadStateFreqNumber(tkn);
    if (PrsetTokenIs(TOKEN_COMMA)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_RPAREN)) return WriteStateFreqs();
    return ERROR;
}

}  // namespace qv
