// The prset command: the priors of the model parameters of the divisions of
// the current partition. This header joins the frame of the command
// (prset.cpp) with the files that read the parameters of each concern.
//
// Every parameter reader takes the current token; its kind is the one bit
// left in expecting, and the reader sets expecting to the kinds it accepts
// next. It returns ERROR after its own message (or without one where the
// parser's message explains the failure).
#pragma once

#include "include/model_params.h"
#include "include/qv_types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// ---- Token helpers ----------------------------------------------------------

// The current token is of this kind (expecting holds its kind alone).
bool PrsetTokenIs(int kind);
// The parameter is complete: the next parameter or ";" may follow.
void ExpectNextParameter();
// A number token read as "%lf" reads it (0.0 when nothing can be read).
QvlFlt ReadPrsetNumber(const char* tkn);

// ---- Bounds shared by several priors ----------------------------------------

// Lower bounds kept in single precision, as the defaults of the record are.
inline const QvlFlt PRSET_MIN_POSITIVE = static_cast<QvlFlt>(1.0e-4f);
inline const QvlFlt PRSET_MIN_BRLEN = static_cast<QvlFlt>(1.0e-6f);
// Numbers this close to 0 count as 0.
inline constexpr QvlFlt PRSET_ZERO = 1.0e-30;

// ---- The divisions a prior goes to ------------------------------------------

using TakesPrior = bool (*)(int dataType);
bool PriorForAllTypes(int dataType);
bool PriorForNotContinuous(int dataType);
bool PriorForNucleotide(int dataType);
bool PriorForProtein(int dataType);
bool PriorForNucleotideOrProtein(int dataType);
bool PriorForRestrictionOrStandard(int dataType);
bool PriorForContinuous(int dataType);

// The chosen divisions (0-based, ascending) whose data type takes the prior.
std::vector<int> TakingDivisions(TakesPrior takes);

// ---- Messages ---------------------------------------------------------------

// Prints "Setting <text> for partition <d+1>", or "Setting <text>" alone
// when no division is marked and the partition has a single division.
void PrintPriorSetting(const std::string& text, int division);

// Checks a form word against the parameter's value list. On refusal prints
// the list's own message, then "<invalid>", and returns ERROR; else writes
// the form, spelled as in the list, into form (MODEL_TEXT_SIZE characters).
int ReadPriorForm(const char* tkn, const char* invalid, char form[MODEL_TEXT_SIZE]);

// ---- Priors with a fixed count of numbers per form --------------------------

// Tests one number before it is accepted, or a complete group; ERROR after a
// message.
using NumberTest = int (*)(QvlFlt x);
using GroupTest = int (*)(const QvlFlt* values);
using StoreGroup = void (*)(ModelParams& mp, const QvlFlt* values);

inline constexpr int MAX_FORM_NUMBERS = 3;

struct PriorFormSpec {
    const char* name;          // the form as spelled in the value list
    int count;                 // numbers in its parentheses, 0 to MAX_FORM_NUMBERS
    NumberTest testNumber;     // nullptr: no bound of its own
    GroupTest testGroup;       // nullptr: no test of the group
    StoreGroup store;          // writes the group; nullptr for a form without numbers
    const char* setting;       // "Tratiopr to Beta(%1.2lf,%1.2lf)": the values fill it
    const char* shortSetting;  // another text for the short message, or nullptr
    bool ignoresMinus;         // a minus sign before its number is dropped
};

enum class MinusSign {
    None,        // numbers cannot be negative
    Anywhere,    // "-" may stand before every number
    FirstNumber  // "-" may stand before the first number of a group only
};

struct FormPriorSpec {
    const char* name;     // the parameter as in the parameter table
    const char* invalid;  // message for a refused form word
    TakesPrior takes;
    void (*setForm)(ModelParams& mp, const char* form);
    void (*resetAtForm)(ModelParams& mp);  // values reset by the form word, or nullptr
    MinusSign minus;
    const PriorFormSpec* forms;
    int numForms;
    // A word inside the parentheses (Symdirihyperpr Infinity), or nullptr.
    int (*readWord)(const char* tkn, const std::vector<int>& divisions);
};

template <std::size_t N>
constexpr int NumForms(const PriorFormSpec (&)[N]) {
    return static_cast<int>(N);
}

// Reads one token of a prior with a fixed count of numbers per form, from its
// "=" to its ")".
int ReadFormPrior(const FormPriorSpec& spec, const char* tkn);

// Starts the number group of one form of spec without a form word (Brlenspr
// chooses its form after a colon); its "(" and numbers follow.
void StartFormGroup(const FormPriorSpec& spec, int formIndex);

// Formats the setting text of a form with its values.
std::string FormatPriorSetting(const char* text, const QvlFlt* values);

// ---- Readers of the parameters ----------------------------------------------

// Substitution model (prset_substitution.cpp).
int ReadTratiopr(const char* tkn);
int ReadOmegapr(const char* tkn);
int ReadNy98omega1pr(const char* tkn);
int ReadNy98omega3pr(const char* tkn);
int ReadM3omegapr(const char* tkn);
int ReadCodoncatfreqs(const char* tkn);
int ReadSymdirihyperpr(const char* tkn);
// Rate lists (prset_revmat.cpp).
int ReadRevmatpr(const char* tkn);
int ReadAarevmatpr(const char* tkn);
// Amino-acid model (prset_aamodel.cpp) and state frequencies (prset_statefreqs.cpp).
int ReadAamodelpr(const char* tkn);
int ReadStatefreqpr(const char* tkn);
// Rate variation and continuous characters (prset_rates.cpp); rate
// multipliers (prset_ratepr.cpp).
int ReadShapepr(const char* tkn);
int ReadPinvarpr(const char* tkn);
int ReadRatecorrpr(const char* tkn);
int ReadBrowncorrpr(const char* tkn);
int ReadCovswitchpr(const char* tkn);
int ReadBrownscalepr(const char* tkn);
int ReadRatepr(const char* tkn);
// Trees, branch lengths and clocks (prset_trees.cpp, prset_topology.cpp).
int ReadTopologypr(const char* tkn);
int ReadBrlenspr(const char* tkn);
int ReadSpeciationpr(const char* tkn);
int ReadExtinctionpr(const char* tkn);
int ReadSampleprob(const char* tkn);
int ReadTreeheightpr(const char* tkn);
int ReadThetapr(const char* tkn);
int ReadCalwaitpr(const char* tkn);
int ReadGrowthpr(const char* tkn);

// ---- Tests shared by the tables of the parameters ---------------------------

// A number within low to high (both accepted); outside prints "<noun> cannot
// be greater than <high>" or "<noun> cannot be less than <low>".
int TestRange(QvlFlt x, const char* noun, QvlFlt low, QvlFlt high);
// Uniform pair: the upper value must be above the lower one.
int TestUniformOrder(const QvlFlt* values);
// The parameter of an Exponential prior (its rate) must be above 0.
int TestExponentialRate(QvlFlt x);
// A Dirichlet parameter must be above 0.
int TestDirichletParameter(QvlFlt x);
// A parameter of a Gamma prior must be above 0.
int TestGammaParameter(QvlFlt x);
// Both parameters of a Gamma prior must be above 0.
int TestGammaPair(const QvlFlt* values);

// Writes the two numbers of a pair form.
inline void StorePair(QvlFlt (&field)[2], const QvlFlt* values) {
    field[0] = values[0];
    field[1] = values[1];
}

}  // namespace qv
