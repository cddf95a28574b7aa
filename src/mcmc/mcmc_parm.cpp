// The parameter handler shared by mcmc and mcmcp: every chain setting with
// its checks and confirmation.
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "run/chain_params.h"
#include "mcmc/handlers.h"
#include "mcmc/mcmc_command.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// After a complete value the command either names another parameter or ends. Token kinds are bits,
// so a state that allows two kinds is the OR of both. The setters below compare expecting for
// equality, so they rely on it holding just the kind of the token that arrived, even where the
// state set before allowed two.
int AfterValue() { return Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON); }

// The leading integer of a number token, as "%d" reads it; false when it
// does not fit an int.
bool ReadInteger(const char* tkn, long long* value) {
    // strtoll reports overflow through errno and never clears it, so a value left by an earlier
    // call would look like an overflow of this number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(tkn, &end, 10);
    *value = end == tkn ? 0 : v;
    // ERANGE only covers the range of long long; the limits of int and of seeds are left to
    // SetInteger. For example, 3000000000 returns true here and is refused there.
    return errno != ERANGE;
}

// Reads the leading real number and ignores what follows it; a token that does not start with a
// number gives 0.0. Nothing is reported, so range checks are up to the callers.
QvlFlt ReadReal(const char* tkn) {
    char* end = nullptr;
    const double v = std::strtod(tkn, &end);
    return end == tkn ? 0.0 : v;
}

// One row of the integer table, which lets SetInteger serve every integer setting. belowMinimum is
// plain text, printed through Refuse, which adds the spacer and the line end. aboveMaximum and
// confirmation are whole formats that must start with %s for the spacer, followed by one number.
struct IntParm {
    const char* name;
    int* field;
    bool seed;    // 1 .. 2147483646, confirmed as a long
    int minimum;  // INT_MIN: no lower bound
    const char* belowMinimum;
    int maximum;               // INT_MAX: no upper bound
    const char* aboveMaximum;  // with the maximum as its argument
    const char* confirmation;  // with the value as its argument
    bool changesFileNames;
};

// One row of the table of real settings. Both limits are inclusive, and both limit messages are
// plain text for Refuse, while confirmation is a format that takes the spacer and the value.
struct RealParm {
    const char* name;
    QvlFlt* field;
    QvlFlt minimum;
    const char* belowMinimum;
    QvlFlt maximum;
    const char* aboveMaximum;
    const char* confirmation;  // nullptr: none
};

// One row of the Yes/No table. The field receives 1 or 0, and all three messages are plain text
// without spacer or line end.
struct YesNoParm {
    const char* name;
    int* field;
    const char* invalid;
    const char* yes;
    const char* no;
};

// The tables take the addresses of members through this reference, so a write through a row's
// field changes chainParams itself.
ChainParams& cp = chainParams;

// Seed rows leave their limits open because SetInteger checks seeds against MIN_SEED and MAX_SEED
// instead. Their confirmations must use %ld and those of the other rows %d, to match the argument
// type SetInteger passes.
const IntParm kIntParms[] = {
    {"Seed", &cp.seed, true, INT_MIN, nullptr, INT_MAX, nullptr, "%s   Setting chain seed to %ld\n", false},
    {"Ngen", &cp.ngen, false, 1, "Too few generations", INT_MAX, nullptr, "%s   Setting number of generations to %d\n",
     false},
    {"Samplefreq", &cp.sampleFreq, false, 1, "Sampling chain too infrequently", INT_MAX, nullptr,
     "%s   Setting sample frequency to %d\n", false},
    {"Printfreq", &cp.printFreq, false, 1, "Printing to screen too infrequently", INT_MAX, nullptr,
     "%s   Setting print frequency to %d\n", false},
    {"Nchains", &cp.nChains, false, 1, "Too few chains (minimum of 1 chain)", MAX_CHAINS_PER_RUN,
     "%s   Too many chains (maximum of %d chains)\n", "%s   Setting number of chains to %d\n", false},
    {"Burnin", &cp.burnin, false, INT_MIN, nullptr, INT_MAX, nullptr, "%s   Setting chain burn-in to %d\n", false},
    {"Nperts", &cp.nPerts, false, INT_MIN, nullptr, INT_MAX, nullptr,
     "%s   Setting number of perturbations to start tree to %d\n", false},
    {"Swapfreq", &cp.swapFreq, false, 1, "Swapping states too infrequently", INT_MAX, nullptr,
     "%s   Setting swap frequency to %d\n", false},
    {"Swapseed", &swapSeed, true, INT_MIN, nullptr, INT_MAX, nullptr, "%s   Setting swapseed to %ld\n", false},
    {"Runidseed", &runIDSeed, true, INT_MIN, nullptr, INT_MAX, nullptr,
     "%s   Setting run ID [stamp] seed to %ld [for GRID use]\n", false},
    {"Diagnfreq", &cp.diagnFreq, false, 1, "Diagnosing MCMC behavior too infrequently", INT_MAX, nullptr,
     "%s   Setting diagnosing frequency to %d\n", false},
    {"Nruns", &cp.nRuns, false, 1, "Too few runs (minimum of 1 run)", MAX_RUNS,
     "%s   Too many runs (maximum of %d runs)\n", "%s   Setting number of runs to %d\n", true},
    {"Printmax", &cp.printMax, false, 1, "You need to print at least one chain", INT_MAX, nullptr,
     "%s   Setting maximum number of chains to print to screen to %d\n", false},
    {"Nswaps", &cp.nSwaps, false, 1, "There must be at least one swap per swapping cycle", INT_MAX, nullptr,
     "%s   Setting number of swaps per swapping cycle to %d\n", false},
};

// The limits are written out again in the messages, so a changed limit needs its text changed too.
const RealParm kRealParms[] = {
    {"Minpartfreq", &cp.minPartFreq, 0.01, "Minimum partition frequency too low (< 0.01)", 0.8,
     "Minimum partition frequency too high (> 0.8)", "%s   Setting minimum partition frequency to %.2f\n"},
    {"Stopval", &cp.stopVal, 0.000001, "Stop value too low (< 0.000001)", 0.20, "Stop value too high (> 0.20)",
     nullptr},
    {"Burninfrac", &cp.burninFrac, 0.01, "Burnin fraction too low (< 0.01)", 0.50, "Burnin fraction too high (> 0.50)",
     "%s   Setting burnin fraction to %.2f\n"},
};

// The Redirect row has an extra effect in SetYesNo, which recognises it by the address of its
// field.
const YesNoParm kYesNoParms[] = {
    {"Savebrlens", &cp.saveBrlens, "Invalid argument for saving branch lengths",
     "Setting program to save branch length information", "Setting program to not save branch lengths"},
    {"Swapadjacent", &cp.swapAdjacent, "Invalid argument for Swapadjacent",
     "Setting program to attempt swaps only between chains of adjacent temperatures",
     "Setting program to attempt all possible swaps between chains"},
    {"Redirect", &cp.redirect, "Invalid argument for redirecting output", "Setting program to redirect information",
     "Setting program not to redirect information"},
    {"Allchains", &cp.allChains, "Invalid argument for Allchains", "Calculating MCMC diagnostics for all chains",
     "Calculating MCMC diagnostics only for cold chain(s)"},
    {"Mcmcdiagn", &cp.mcmcDiagn, "Invalid argument for mcmc diagnostics", "Calculating MCMC diagnostics",
     "Not calculating MCMC diagnostics"},
    {"Stoprule", &cp.stopRule, "Invalid argument for Stoprule", "Using stopping rule.", "Not using stopping rule."},
    {"Relburnin", &cp.relBurnin, "Invalid argument for Relburnin",
     "Using relative burnin (a fraction of samples discarded).",
     "Using absolute burnin (a fixed number of samples discarded)."},
    {"Allcomps", &cp.allComps, "Invalid argument for Allcomps",
     "Calculating MCMC diagnostics for all pairwise run comparisons", "Only calculating overall MCMC diagnostics"},
    {"Printall", &cp.printAll, "Invalid argument for Printall", "Printing all chains to screen",
     "Printing only cold chains to screen"},
    {"Data", &cp.data, "Invalid argument for Data", "Running with data (standard analysis).",
     "Running without data (only for checking priors!)."},
    {"Ordertaxa", &cp.orderTaxa, "Invalid argument for ordertaxa", "Setting ordertaxa to yes",
     "Setting ordertaxa to no"},
    {"Swapdescendall", &cp.swapDescendAll, "Invalid argument for Swapdescendall",
     "Setting program to attempt swaps descending order",
     "Setting program to attempt all possible swaps between chains"},
};

// The array size is deduced, so one function searches all three tables. The match is exact and
// case-sensitive: "ngen" does not find "Ngen", so the caller must pass the name as the table
// spells it.
template <typename T, std::size_t N>
const T* FindParm(const T (&table)[N], const char* name) {
    for (const T& p : table)
        if (std::strcmp(p.name, name) == 0) return &p;
    // Null tells DoMcmcParm to go on to the next table.
    return nullptr;
}

// Returns ERROR so that a caller can print and leave in one statement. It does not touch
// expecting.
int Refuse(const char* message) {
    QuorvelPrint("%s   %s\n", spacer, message);
    return ERROR;
}

// Runs once per token: for Ngen=1000 the first call sees the equals sign and asks for a number,
// and the second checks and stores 1000. The field is written only after every test has passed, so
// a refused number leaves the old setting in place.
int SetInteger(const IntParm& p, const char* tkn) {
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting != Expecting(TOKEN_NUMBER)) return ERROR;
    long long value = 0;
    const bool fits = ReadInteger(tkn, &value);
    if (p.seed) {
        // Both ends are inclusive: 1 and 2147483646 pass, while 0 and 2147483647 are refused.
        if (!fits || value < MIN_SEED || value > MAX_SEED) {
            QuorvelPrint("%s   The seed must be between %d and %d\n", spacer, MIN_SEED, MAX_SEED);
            return ERROR;
        }
    } else if (!fits || value > INT_MAX) {
        // The token is printed as text because the number may not fit even a long long.
        QuorvelPrint("%s   The number %s is too large (maximum %d)\n", spacer, tkn, INT_MAX);
        return ERROR;
    }
    if (value < p.minimum) return Refuse(p.belowMinimum);
    // Values above INT_MAX were refused earlier, so only rows with a smaller maximum get here and
    // the null format of the others is never used. Nchains=300, for instance, prints the maximum
    // of 256.
    if (value > p.maximum) {
        QuorvelPrint(p.aboveMaximum, spacer, p.maximum);
        return ERROR;
    }
    *p.field = static_cast<int>(value);
    // The cast matters: the format is chosen at run time, and a %ld must receive a long.
    if (p.seed)
        QuorvelPrint(p.confirmation, spacer, static_cast<long>(*p.field));
    else
        QuorvelPrint(p.confirmation, spacer, *p.field);
    // The file names depend on the number of runs; SetSummaryFileNames sees this flag when the
    // command is carried out, derives the names anew and clears it.
    if (p.changesFileNames) fileNameChanged = 1;
    expecting = AfterValue();
    return NO_ERROR;
}

// Takes the equals sign and then the number, as SetInteger does, and stores only a value within
// the limits. A token that reads as 0.0 for want of digits falls below the minimum of every row in
// the table.
int SetReal(const RealParm& p, const char* tkn) {
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting != Expecting(TOKEN_NUMBER)) return ERROR;
    const QvlFlt value = ReadReal(tkn);
    if (value < p.minimum) return Refuse(p.belowMinimum);
    if (value > p.maximum) return Refuse(p.aboveMaximum);
    *p.field = value;
    if (p.confirmation != nullptr) QuorvelPrint(p.confirmation, spacer, value);
    expecting = AfterValue();
    return NO_ERROR;
}

// Takes the equals sign and then a word. The comparison uses the spelling IsArgValid leaves in
// value, not the raw token, and any accepted argument other than "Yes" stores 0.
int SetYesNo(const YesNoParm& p, const char* tkn) {
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (expecting != Expecting(TOKEN_WORD)) return ERROR;
    char value[100] = "";
    if (IsArgValid(tkn, value) != 0) return Refuse(p.invalid);
    *p.field = std::strcmp(value, "Yes") == 0 ? 1 : 0;
    // The setting alone does not silence anything; printRedirected is the switch that printing
    // obeys, so it has to follow at once. With Redirect=No it is cleared in time for the
    // confirmation to appear.
    if (p.field == &cp.redirect) printRedirected = cp.redirect;
    // Redirect=Yes silences QuorvelPrint before its own confirmation.
    QuorvelPrint("%s   %s\n", spacer, *p.field == 1 ? p.yes : p.no);
    expecting = AfterValue();
    return NO_ERROR;
}

// Follows the same steps as SetYesNo but keeps the word itself, in the spelling IsArgValid wrote
// to value.
int SetStartingTree(const char* tkn) {
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_WORD);
        return NO_ERROR;
    }
    if (expecting != Expecting(TOKEN_WORD)) return ERROR;
    char value[100] = "";
    if (IsArgValid(tkn, value) != 0) return Refuse("Invalid starting tree argument");
    cp.startingTree = value;
    QuorvelPrint("%s   Setting starting tree to \"%s\"\n", spacer, value);
    expecting = AfterValue();
    return NO_ERROR;
}

int SetFileName(const char* tkn) {
    // Noted before the call, because ReadFileNameValue is handed the state that follows the value
    // and expecting may have moved on when it returns.
    const bool isValue = expecting == Expecting(TOKEN_WORD);
    if (ReadFileNameValue(tkn, &cp.fileName, AfterValue()) == ERROR) return ERROR;
    // Only the call that read a name marks the names as changed; the one for the equals sign does
    // not.
    if (isValue) fileNameChanged = 1;
    return NO_ERROR;
}

// Temp=0.2, or a list of heats Temp=(1.0,0.8,...).
int SetTemp(const char* tkn) {
    if (expecting == Expecting(TOKEN_EQUALS)) {
        // Each new Temp starts its list at the first heat again.
        tempIndex = 0;
        expecting = Expecting(TOKEN_NUMBER) | Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_LPAREN)) {
        // The parenthesis is what marks a list; the number branch looks at this flag to tell a
        // heat of the list from the single heating parameter.
        cp.userDefinedTemps = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_NUMBER)) {
        const QvlFlt value = ReadReal(tkn);
        if (cp.userDefinedTemps == 0) {
            cp.temp = value;
            QuorvelPrint("%s   Setting heating parameter to %lf\n", spacer, value);
            expecting = AfterValue();
            return NO_ERROR;
        }
        // Tested before the write, so tempIndex never indexes past the end of userTemps. Heats
        // stored before the refusal stay.
        if (tempIndex >= MAX_USER_TEMPS) {
            QuorvelPrint("%s   Too many user-defined temperatures (%d maximum)\n", spacer, MAX_USER_TEMPS);
            return ERROR;
        }
        // Temp=(1.0,0.8) stores 1.0 at index 0 and 0.8 at index 1. A first heat other than 1.0 is
        // accepted here and refused by CheckTemperature when mcmc starts.
        cp.userTemps[tempIndex++] = value;
        expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COMMA)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_RPAREN)) {
        QuorvelPrint("%s   Setting user-defined temperatures\n", spacer);
        expecting = AfterValue();
        return NO_ERROR;
    }
    return ERROR;
}

// SetReweight stores each number before checking it, so a refusal must overwrite it: both
// percentages go to 0 and the increment to 1. The setting from before the command is not restored.
int RefuseReweight(const char* message) {
    cp.reweight[0] = cp.reweight[1] = 0.0;
    cp.reweight[2] = 1.0;
    return Refuse(message);
}

// Reweight=(decrease, increase[, increment]).
int SetReweight(const char* tkn) {
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_LPAREN)) {
        // Restarts the position at the decrease. If the list ends after two numbers, the increment
        // keeps the value it had.
        whichReweightNum = 0;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_NUMBER)) {
        // Positions 0 to 2 are the only elements of the list; this keeps the store below inside
        // them.
        if (whichReweightNum > 2) return ERROR;
        const QvlFlt value = ReadReal(tkn);
        cp.reweight[whichReweightNum] = value;
        if (whichReweightNum < 2 && (value < 0.0 || value > 100.0))
            return RefuseReweight("The reweighting parameter must be between 0 and 100");
        // The sum can be tested only once the second number is stored: (60,40) gives 100 and
        // passes, (60,50) gives 110 and is refused.
        if (whichReweightNum == 1 && cp.reweight[0] + cp.reweight[1] > 100.0)
            return RefuseReweight("The sum of the reweighting parameters cannot exceed 100 %");
        // Zero is excluded and 1 is allowed.
        if (whichReweightNum == 2 && (value <= 0.0 || value > 1.0))
            return RefuseReweight("The reweighting increment must be between 0 and 1");
        // The position decides what may follow: a comma must come after the first number, so a
        // single number is not a full list; the second may end it, and the third must.
        if (whichReweightNum == 0)
            expecting = Expecting(TOKEN_COMMA);
        else if (whichReweightNum == 1)
            expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
        else
            expecting = Expecting(TOKEN_RPAREN);
        whichReweightNum++;
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COMMA)) {
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_RPAREN)) {
        // A decrease of 100 passes the earlier tests, since (100,0) is within range and sums to
        // 100, so it is caught here at the end of the list.
        if (cp.reweight[0] >= 100.0) return RefuseReweight("Cannot decrease weight of all characters");
        QuorvelPrint("%s   Setting reweighting parameter to (%1.2lf v, %1.2lf ^) increment = %1.2lf\n", spacer,
                     cp.reweight[0], cp.reweight[1], cp.reweight[2]);
        expecting = AfterValue();
        return NO_ERROR;
    }
    return ERROR;
}

}  // namespace

// Called once per token, with expecting telling which kind has arrived; each setter moves
// expecting on to what may follow. A name found in no table and matched by no comparison below
// ends in ERROR without a message.
int DoMcmcParm(char* parmName, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A character matrix must be defined first\n", spacer);
        return ERROR;
    }
    // The name itself needs no work beyond asking for the equals sign. It is not looked up yet, so
    // an unknown name fails only at the next token.
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    // No name occurs in two tables, so the order of the lookups does not affect the result.
    if (const IntParm* p = FindParm(kIntParms, parmName)) return SetInteger(*p, tkn);
    if (const RealParm* p = FindParm(kRealParms, parmName)) return SetReal(*p, tkn);
    if (const YesNoParm* p = FindParm(kYesNoParms, parmName)) return SetYesNo(*p, tkn);
    if (std::strcmp(parmName, "Startingtree") == 0) return SetStartingTree(tkn);
    if (std::strcmp(parmName, "Filename") == 0) return SetFileName(tkn);
    if (std::strcmp(parmName, "Temp") == 0) return SetTemp(tkn);
    if (std::strcmp(parmName, "Reweight") == 0) return SetReweight(tkn);
    // Pbf, Pbfinitburnin, Pbfsamplefreq, Pbfsampletime, Pbfsampleburnin.
    return ERROR;
}

}  // namespace qv
