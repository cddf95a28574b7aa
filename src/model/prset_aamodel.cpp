// The prior of the amino-acid model (Aamodelpr): one fixed model, or a
// mixture of the ten fixed-rate models with their prior probabilities.
#include "base/settings.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "model/prset.h"

#include <cmath>

namespace qv {

namespace {

// The models Fixed may name, in the order in which a word is matched
// against them; "Blossum" stands for "Blosum".
const char* const kAaModelNames[] = {"Poisson", "Equalin", "Jones", "Dayhoff", "Mtrev",   "Mtmam", "Wag",
                                     "Rtrev",   "Cprev",   "Vt",    "Blosum",  "Blossum", "Gtr"};

// At or below this a plain probability counts as zero, which keeps std::log away from zero and
// negative arguments.
constexpr QvlFlt kMinProbability = 1.0e-12;
// Stored as the log of a zero probability; it is finite, where std::log(0) would give minus
// infinity.
constexpr QvlFlt kLogOfZero = -1000000000.0;

// Parser state from the "=" to the end of the parameter.
struct AaModelState {
    int foundAaSetting = 0;  // the form word has been read
    int modelIsFixed = 0;    // the form is Fixed
    int foundExp = 0;        // an Exponential(...) entry is open
    int isNegative = 0;      // a "-" stands before the number of that entry
    // Entries stored so far, and so also the next free index in tempAaModelPrs.
    int numEntries = 0;
    // Holds log probabilities in list order. They reach the divisions only at the closing
    // parenthesis, so a refused list leaves aaModelPrProbs as it was.
    QvlFlt tempAaModelPrs[NUM_AA_MODELS] = {};
};

// Kept between calls because the parser hands over one token at a time; each "=" resets it as a
// whole.
AaModelState aa;

int TooManyEntries() {
    if (aa.numEntries < NUM_AA_MODELS) return NO_ERROR;
    QuorvelPrint("%s   Too many arguments in Aamodelpr\n", spacer);
    return ERROR;
}

// Writes the form into the divisions at once. For Fixed no message is printed here, since the
// model name is still to come and ReadFixedModel prints both together.
int ReadAaForm(const char* tkn) {
    char form[MODEL_TEXT_SIZE] = "";
    if (ReadPriorForm(tkn, "Invalid Aamodelpr argument", form) == ERROR) return ERROR;
    aa.foundAaSetting = 1;
    aa.modelIsFixed = Is(form, "Fixed") ? 1 : 0;
    for (int d : TakingDivisions(PriorForProtein)) {
        SetModelText(modelParams[d].aaModelPr, form);
        if (aa.modelIsFixed == 0) PrintPriorSetting(FormatString("Aamodelpr to %s", form), d);
    }
    // Fixed must be followed by a model name. The mixture form may end right here, in which case
    // aaModelPrProbs keeps its earlier values.
    if (aa.modelIsFixed == 1)
        expecting = Expecting(TOKEN_LPAREN);
    else
        expecting = Expecting(TOKEN_LPAREN) | Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

// The first name for which IsSame returns nonzero wins, so the order of kAaModelNames decides when
// a word fits several names.
int ReadFixedModel(const char* tkn) {
    const char* model = nullptr;
    for (const char* name : kAaModelNames) {
        if (IsSame(tkn, name) != 0) {
            model = name;
            break;
        }
    }
    if (model == nullptr) {
        QuorvelPrint("%s   Invalid amino acid model\n", spacer);
        return ERROR;
    }
    if (Is(model, "Blossum")) model = "Blosum";
    for (int d : TakingDivisions(PriorForProtein)) {
        SetModelText(modelParams[d].aaModel, model);
        PrintPriorSetting(FormatString("Aamodelpr to Fixed(%s)", model), d);
    }
    expecting = Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

// A word of the Mixed list: only Exponential, which opens an entry given as
// a log probability.
int ReadMixtureWord(const char* tkn) {
    if (IsSame(tkn, "Exponential") == 0) {
        QuorvelPrint("%s   Invalid argument \"%s\"\n", spacer, tkn);
        return ERROR;
    }
    // The room for this entry is checked before it is opened, which lets ReadMixtureNumber store
    // the number of an Exponential entry without a check of its own.
    if (TooManyEntries() == ERROR) return ERROR;
    aa.foundExp = 1;
    aa.isNegative = 0;
    expecting = Expecting(TOKEN_LPAREN);
    return NO_ERROR;
}

int ReadMixtureNumber(const char* tkn) {
    const QvlFlt x = ReadPrsetNumber(tkn);
    if (aa.foundExp == 1) {
        // The number is already a log and is stored with its sign: Exponential(-2.3) stores -2.3,
        // about what a plain 0.1 gives after std::log.
        aa.tempAaModelPrs[aa.numEntries++] = aa.isNegative == 1 ? -x : x;
        aa.isNegative = 0;
        expecting = Expecting(TOKEN_RPAREN);
        return NO_ERROR;
    }
    if (TooManyEntries() == ERROR) return ERROR;
    // A plain entry is a probability and is turned into its log: 0.5 becomes about -0.693, and 0
    // becomes kLogOfZero.
    aa.tempAaModelPrs[aa.numEntries++] = x > kMinProbability ? std::log(x) : kLogOfZero;
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

// A ")" may close the Fixed model name, one Exponential entry or the whole list; foundExp tells
// the last two apart.
int ReadAaRightParen() {
    if (aa.modelIsFixed == 1) {
        ExpectNextParameter();
        return NO_ERROR;
    }
    // Only the entry ends here. Clearing foundExp makes the next ")" close the list and the next
    // number count as a plain probability.
    if (aa.foundExp == 1) {
        aa.foundExp = 0;
        expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
        return NO_ERROR;
    }
    // TooManyEntries caps the count, so passing this test means there is exactly one entry per
    // model.
    if (aa.numEntries < NUM_AA_MODELS) {
        QuorvelPrint("%s   Too few arguments in Aamodelpr\n", spacer);
        return ERROR;
    }
    for (int d : TakingDivisions(PriorForProtein))
        for (int k = 0; k < NUM_AA_MODELS; k++) modelParams[d].aaModelPrProbs[k] = aa.tempAaModelPrs[k];
    ExpectNextParameter();
    return NO_ERROR;
}

}  // namespace

int ReadAamodelpr(const char* tkn) {
    if (PrsetTokenIs(TOKEN_EQUALS)) {
        aa = AaModelState{};
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_WORD)) {
        // The first word after "=" is the form; the meaning of later words depends on it.
        if (aa.foundAaSetting == 0) return ReadAaForm(tkn);
        if (aa.modelIsFixed == 1) return ReadFixedModel(tkn);
        return ReadMixtureWord(tkn);
    }
    if (PrsetTokenIs(TOKEN_LPAREN)) {
        if (aa.foundExp == 1)
            expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_DASH);
        else if (aa.modelIsFixed == 1)
            expecting = Expecting(TOKEN_WORD);
        else
            expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_DASH)) {
        aa.isNegative = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_NUMBER)) return ReadMixtureNumber(tkn);
    if (PrsetTokenIs(TOKEN_COMMA)) {
        expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (PrsetTokenIs(TOKEN_RPAREN)) return ReadAaRightParen();
    return ERROR;
}

}  // namespace qv
