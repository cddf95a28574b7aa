// The prior of the topology (Topologypr): uniform, or restricted to the
// trees that obey a list of the constraints defined by the constraint
// command, given by number, range or name.
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/applyto.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/prset.h"

namespace qv {

namespace {

// The constraint list being read, from "(" to ")".
struct ConstraintListState {
    int foundEqual = 0;                   // the next word is the form word
    int flags[MAX_NUM_CONSTRAINTS] = {};  // flag k: constraint k+1 is listed
    int pending = -1;                     // a number that may start a range
    int foundDash = 0;
};

// Shared by all the functions below, since a list such as "1, 3-5" arrives over several calls.
ConstraintListState topo;

// Constraint numbers start at 1 and flags at 0, so callers must pass numbers from 1 to
// MAX_NUM_CONSTRAINTS. Both ends are included; if first is above last, nothing is flagged.
void FlagRange(int first, int last) {
    for (int c = first; c <= last; c++) topo.flags[c - 1] = 1;
}

// Turns a number that no dash followed into a range of one. With -1, meaning none waiting, it does
// nothing.
void FlushPending() {
    if (topo.pending != -1) FlagRange(topo.pending, topo.pending);
    topo.pending = -1;
}

int ReadTopologyForm(const char* tkn) {
    char form[MODEL_TEXT_SIZE] = "";
    if (ReadPriorForm(tkn, "Invalid Topologypr argument", form) == ERROR) return ERROR;
    const bool constrained = Is(form, "Constraints");
    for (int d : TakingDivisions(PriorForAllTypes)) {
        ModelParams& m = modelParams[d];
        SetModelText(m.topologyPr, form);
        // The old list is cleared as soon as the form is read; WriteConstraints fills in the new
        // one.
        if (constrained) {
            for (int& flag : m.activeConstraints) flag = 0;
            m.numActiveConstraints = 0;
        }
        PrintPriorSetting(FormatString("Topologypr to %s", form), d);
    }
    // From here on a word is a constraint name, not a form.
    topo.foundEqual = 0;
    if (constrained)
        expecting = Expecting(TOKEN_LPAREN);
    else
        ExpectNextParameter();
    return NO_ERROR;
}

int ReadConstraintName(const char* tkn) {
    int index = 0;
    // The bounds on index protect the flags array, which FlagRange does not check itself.
    if (constraintNames == nullptr || CheckString(tkn, constraintNames, &index) == ERROR || index < 1 ||
        index > MAX_NUM_CONSTRAINTS) {
        QuorvelPrint("%s   Could not find constraint named %s\n", spacer, tkn);
        return ERROR;
    }
    FlagRange(index, index);
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

int ReadConstraintNumber(const char* tkn) {
    if (numDefinedConstraints <= 0) {
        QuorvelPrint("%s   No constraints have been defined\n", spacer);
        return ERROR;
    }
    int c = 0;
    // A number that cannot be read gets this message too. Zero and negative values go on to the
    // next test.
    if (!ReadLeadingInt(tkn, &c) || c > numDefinedConstraints || c > MAX_NUM_CONSTRAINTS) {
        QuorvelPrint("%s   Constraint number is too large\n", spacer);
        return ERROR;
    }
    if (c < 1) {
        QuorvelPrint("%s   Constraint number is too small\n", spacer);
        return ERROR;
    }
    // For "2-4", 2 waits in pending, the dash sets foundDash, and 4 then flags constraints 2 to 4,
    // which are flags[1] to flags[3].
    if (topo.foundDash == 1) {
        if (topo.pending != -1) FlagRange(topo.pending, c);
        topo.pending = -1;
        topo.foundDash = 0;
    } else {
        // A second number without a dash shows the first one stood alone, so it is flagged before
        // pending is reused.
        FlushPending();
        topo.pending = c;
    }
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_DASH) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

int WriteConstraints() {
    // A list ending in a plain number still has it waiting; without this call the last entry would
    // be lost.
    FlushPending();
    int count = 0;
    // Flags are 0 or 1, so a constraint listed twice counts once.
    for (int flag : topo.flags) count += flag;
    for (int d : TakingDivisions(PriorForAllTypes)) {
        ModelParams& m = modelParams[d];
        for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++) m.activeConstraints[k] = topo.flags[k];
        m.numActiveConstraints = count;
    }
    if (count == 0) {
        QuorvelPrint("%s   No constraints have been defined\n", spacer);
        return ERROR;
    }
    ExpectNextParameter();
    return NO_ERROR;
}

}  // namespace

int ReadTopologypr(const char* tkn) {
    if (PrsetTokenIs(TOKEN_EQUALS)) {
        topo = ConstraintListState{};
        topo.foundEqual = 1;
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_WORD)) return topo.foundEqual == 1 ? ReadTopologyForm(tkn) : ReadConstraintName(tkn);
    if (PrsetTokenIs(TOKEN_LPAREN)) {
        // Each list starts empty, with no half-read range.
        for (int& flag : topo.flags) flag = 0;
        topo.pending = -1;
        topo.foundDash = 0;
        expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_NUMBER)) return ReadConstraintNumber(tkn);
    if (PrsetTokenIs(TOKEN_DASH)) {
        topo.foundDash = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    // A comma leaves pending alone; the next number or the ")" flushes it.
    if (PrsetTokenIs(TOKEN_COMMA)) {
        expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_RPAREN)) return WriteConstraints();
    return ERROR;
}

}  // namespace qv
