// The prset command: the frame that every prior parameter shares (choice of
// divisions, messages, shared tests) and the closing summary.
#include "model/prset.h"

#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/applyto.h"
#include "model/handlers.h"
#include "model/model.h"
#include "model/model_helpers.h"

#include <cstdio>
#include <cstring>

namespace qv {

namespace {

using PrsetReader = int (*)(const char* tkn);

// Ties a parameter name to the function that consumes its tokens. A new prior needs an entry in
// the table below, or DoPrsetParm refuses it.
struct PrsetParm {
    const char* name;  // as in the parameter table
    PrsetReader read;
};

// Seqerror is in the command's parameter list but sets nothing: it has no
// reader, so its "=" fails.
const PrsetParm kPrsetParms[] = {
    {"Tratiopr", ReadTratiopr},
    {"Revmatpr", ReadRevmatpr},
    {"Aarevmatpr", ReadAarevmatpr},
    {"Omegapr", ReadOmegapr},
    {"Ny98omega1pr", ReadNy98omega1pr},
    {"Ny98omega3pr", ReadNy98omega3pr},
    {"M3omegapr", ReadM3omegapr},
    {"Codoncatfreqs", ReadCodoncatfreqs},
    {"Shapepr", ReadShapepr},
    {"Pinvarpr", ReadPinvarpr},
    {"Ratecorrpr", ReadRatecorrpr},
    {"Browncorrpr", ReadBrowncorrpr},
    {"Ratepr", ReadRatepr},
    {"Covswitchpr", ReadCovswitchpr},
    {"Symdirihyperpr", ReadSymdirihyperpr},
    {"Statefreqpr", ReadStatefreqpr},
    {"Topologypr", ReadTopologypr},
    {"Brlenspr", ReadBrlenspr},
    {"Speciationpr", ReadSpeciationpr},
    {"Extinctionpr", ReadExtinctionpr},
    {"Sampleprob", ReadSampleprob},
    {"Treeheightpr", ReadTreeheightpr},
    {"Thetapr", ReadThetapr},
    {"Calwaitpr", ReadCalwaitpr},
    {"Growthpr", ReadGrowthpr},
    {"Aamodelpr", ReadAamodelpr},
    {"Brownscalepr", ReadBrownscalepr},
};

// The comparison is exact, case included, so the caller must pass the name spelled as in
// kPrsetParms, not as a user may have typed it.
PrsetReader FindPrsetReader(const char* name) {
    for (const PrsetParm& p : kPrsetParms)
        if (std::strcmp(p.name, name) == 0) return p.read;
    return nullptr;
}

}  // namespace

// ---- Token helpers ----------------------------------------------------------

bool PrsetTokenIs(int kind) { return expecting == Expecting(kind); }

// Replaces the mask instead of adding to it, so kinds allowed earlier are dropped. With two bits
// set, PrsetTokenIs is false for both kinds until expecting is narrowed to a single one again.
void ExpectNextParameter() { expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON); }

QvlFlt ReadPrsetNumber(const char* tkn) {
    // Scanned into a double because %lf writes one, then converted to QvlFlt on return. Reading
    // stops at the first character that does not fit, so "0.5x" gives 0.5.
    double x = 0.0;
    if (std::sscanf(tkn, "%lf", &x) != 1) x = 0.0;
    return x;
}

// ---- The divisions a prior goes to ------------------------------------------

bool PriorForAllTypes(int) { return true; }
// Complement of PriorForContinuous: a data type passes exactly one of the two.
bool PriorForNotContinuous(int dt) { return dt != CONTINUOUS; }
bool PriorForNucleotide(int dt) { return IsNucleotide(dt); }
bool PriorForProtein(int dt) { return dt == PROTEIN; }
bool PriorForNucleotideOrProtein(int dt) { return IsNucleotide(dt) || dt == PROTEIN; }
bool PriorForRestrictionOrStandard(int dt) { return dt == RESTRICTION || dt == STANDARD; }
bool PriorForContinuous(int dt) { return dt == CONTINUOUS; }

// Keeps the order of ChosenDivisions() and returns indexes into modelParams. If divisions 0, 1 and
// 2 are chosen and only 1 is PROTEIN, PriorForProtein yields {1}; with no match the result is
// empty, and it is up to the caller to handle that.
std::vector<int> TakingDivisions(TakesPrior takes) {
    std::vector<int> taking;
    for (int d : ChosenDivisions())
        if (takes(modelParams[d].dataType)) taking.push_back(d);
    return taking;
}

// ---- Messages ---------------------------------------------------------------

void PrintPriorSetting(const std::string& text, int division) {
    if (UseShortMessages())
        QuorvelPrint("%s   Setting %s\n", spacer, text.c_str());
    else
        QuorvelPrint("%s   Setting %s for partition %d\n", spacer, text.c_str(), division + 1);
}

int ReadPriorForm(const char* tkn, const char* invalid, char form[MODEL_TEXT_SIZE]) {
    // IsArgValid both checks the word and fills form, so form is meant to be used only after
    // NO_ERROR.
    if (IsArgValid(tkn, form) != 0) {
        QuorvelPrint("%s   %s\n", spacer, invalid);
        return ERROR;
    }
    return NO_ERROR;
}

// ---- Tests shared by the tables of the parameters ---------------------------

int TestRange(QvlFlt x, const char* noun, QvlFlt low, QvlFlt high) {
    if (x > high) {
        QuorvelPrint("%s   %s cannot be greater than %1.2lf\n", spacer, noun, high);
        return ERROR;
    }
    if (x < low) {
        QuorvelPrint("%s   %s cannot be less than %1.2lf\n", spacer, noun, low);
        return ERROR;
    }
    return NO_ERROR;
}

// Needs both numbers, lower first, so it can run only once the pair is complete. Equal bounds are
// refused: (0, 1) passes, (1, 1) does not.
int TestUniformOrder(const QvlFlt* values) {
    if (values[1] <= values[0]) {
        QuorvelPrint("%s   Upper value for uniform should be greater than the lower value\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

int TestExponentialRate(QvlFlt x) {
    // Zero is refused too, which also stops the 0.0 that ReadPrsetNumber gives for unreadable
    // text.
    if (x <= 0.0) {
        QuorvelPrint("%s   Exponential parameter should be greater than 0\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

int TestDirichletParameter(QvlFlt x) {
    if (x <= 0.0) {
        QuorvelPrint("%s   Dirichlet parameter should be greater than 0\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

int TestGammaParameter(QvlFlt x) {
    if (x <= 0.0) {
        QuorvelPrint("%s   Gamma parameter should be greater than 0\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

int TestGammaPair(const QvlFlt* values) {
    // Returning at the first failure keeps it to one message even when both numbers are bad.
    if (TestGammaParameter(values[0]) == ERROR) return ERROR;
    return TestGammaParameter(values[1]);
}

// ---- The command ------------------------------------------------------------

int DoPrsetParm(char* parmName, char* tkn) {
    // Comes before any reader, since the readers work on the divisions of a matrix that has to
    // exist.
    if (StartModelParm("A matrix must be specified before the model can be defined") == ERROR) return ERROR;
    // When this call takes the token as the parameter's name, there is no value to read yet; the
    // reader is looked up for the tokens that follow.
    if (AcceptParameterName()) return NO_ERROR;
    // Applyto chooses divisions instead of setting a prior, so it is dispatched here and has no
    // entry in kPrsetParms.
    if (std::strcmp(parmName, "Applyto") == 0) return ReadApplyto(tkn);
    PrsetReader read = FindPrsetReader(parmName);
    if (read == nullptr) return ERROR;
    // The reader is called once per token, so it has to keep its place in the value between calls,
    // partly through expecting.
    return read(tkn);
}

// The parameters were already handled token by token in DoPrsetParm, so only the summary remains
// to be printed here.
int DoPrset() {
    PrintModelCommandSummary("prior");
    return NO_ERROR;
}

}  // namespace qv
