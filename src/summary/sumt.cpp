// The sumt command: its parameters, the summary of every tree number (split
// table, branch lengths, consensus tree, tree probabilities) and its files.
#include "summary/sumt.h"

#include "include/mem_allocs.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/execute.h"
#include "interpreter/output_file.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "run/run_output.h"
#include "summary/consensus.h"
#include "summary/handlers.h"
#include "summary/splits.h"
#include "summary/summary_command.h"
#include "summary/summary_params.h"
#include "summary/tree_file_reader.h"
#include "summary/tree_probs.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

namespace {

// A Yes/No setting of sumt.
struct SumtSwitch {
    const char* name;
    // Pointing at a member of SumtParams lets SetSwitch store the value for any row of the table.
    // The setting holds 1 for yes and 0 for no.
    int SumtParams::*field;
    const char* lower;  // the name in the messages
};

const SumtSwitch kSwitches[] = {
    {"Calctrprobs", &SumtParams::calcTrprobs, "calctrprobs"},
    {"Showtreeprobs", &SumtParams::showTreeProbs, "showtreeprobs"},
    {"Printbrlens", &SumtParams::printBrlens, "printbrlens"},
    {"Ordertaxa", &SumtParams::orderTaxa, "ordertaxa"},
};

const SumtSwitch* FindSwitch(const char* name) {
    for (const SumtSwitch& s : kSwitches)
        if (std::strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

bool Is(const char* parmName, const char* name) { return std::strcmp(parmName, name) == 0; }

// Decides which kind of token DoSumtParm asks for after the equals sign, and so which names reach
// SetNumber.
bool TakesNumber(const char* name) {
    return Is(name, "Displaygeq") || Is(name, "Burnin") || Is(name, "Nruns") || Is(name, "Ntrees") ||
           Is(name, "Brlensgeq");
}

// IsArgValid fills value with the accepted word, and an accepted word other than "Yes" counts as
// no. A rejected word returns ERROR before the setting is touched.
int SetSwitch(const SumtSwitch& s, const char* tkn) {
    char value[100] = "";
    if (IsArgValid(tkn, value) != NO_ERROR) {
        QuorvelPrint("%s   Invalid argument for %s\n", spacer, s.lower);
        return ERROR;
    }
    const int on = std::strcmp(value, "Yes") == 0 ? 1 : 0;
    sumtParams.*s.field = on;
    QuorvelPrint("%s   Setting %s to %s\n", spacer, s.lower, on == 1 ? "yes" : "no");
    return NO_ERROR;
}

// The lower bound matters to the loops over runs and tree numbers and to the tests for the last
// run: with a count of 0 no file would be read. A rejected value leaves the field unchanged.
int SetCount(const char* label, const char* tkn, int* field) {
    const int n = IntValueOf(tkn);
    if (n < 1) {
        QuorvelPrint("%s   %s must be at least 1\n", spacer, label);
        return ERROR;
    }
    *field = n;
    return NO_ERROR;
}

// The final else stands for Brlensgeq and is reached by elimination, so a name added to
// TakesNumber without a branch of its own here would overwrite brlensGeq.
int SetNumber(const char* parmName, const char* tkn) {
    if (Is(parmName, "Displaygeq")) {
        sumtParams.displayGeq = std::strtod(tkn, nullptr);
        QuorvelPrint("%s   Showing partitions with probability greater than or equal to %lf\n", spacer,
                     sumtParams.displayGeq);
    } else if (Is(parmName, "Burnin")) {
        sumtParams.burnin = IntValueOf(tkn);
        QuorvelPrint("%s   Setting sumt burnin to %d\n", spacer, sumtParams.burnin);
    } else if (Is(parmName, "Nruns")) {
        if (SetCount("Nruns", tkn, &sumtParams.numRuns) == ERROR) return ERROR;
        QuorvelPrint("%s   Setting sumt nruns to %d\n", spacer, sumtParams.numRuns);
    } else if (Is(parmName, "Ntrees")) {
        if (SetCount("Ntrees", tkn, &sumtParams.numTrees) == ERROR) return ERROR;
        QuorvelPrint("%s   Setting sumt ntrees to %d\n", spacer, sumtParams.numTrees);
    } else {
        sumtParams.brlensGeq = std::strtod(tkn, nullptr);
        QuorvelPrint("%s   Printing branch lengths to file for partitions with probability >= %lf\n", spacer,
                     sumtParams.brlensGeq);
    }
    return NO_ERROR;
}

void SetContype(const char* tkn) {
    char value[100] = "";
    // A word that matches nothing leaves the setting as it was.
    if (IsArgValid(tkn, value) != NO_ERROR) return;
    sumtParams.conType = value;
    QuorvelPrint("%s   Setting sumt contype to %s\n", spacer, sumtParams.conType.c_str());
}

// The names shown repeat the pattern of SumtTreeFileName, so the two have to change together. For
// the stem "data" and 3 runs the message gives data.run1.t and data.run2.t, then "etc".
void AnnounceTreeNumber(const std::string& stem) {
    const char* s = stem.c_str();
    if (sumtParams.numRuns == 1)
        QuorvelPrint("%s   Summarizing trees in file \"%s.t\"\n", spacer, s);
    else if (sumtParams.numRuns == 2)
        QuorvelPrint("%s   Summarizing trees in files \"%s.run1.t\" and \"%s.run2.t\"\n", spacer, s, s);
    else
        QuorvelPrint("%s   Summarizing trees in files \"%s.run1.t\", \"%s.run2.t\", etc\n", spacer, s, s);
}

// The summary of the tree number whose files have just been read.
int SummarizeTreeNumber(SumtRead& s) {
    // The order follows the data: reading has left the split counts, which are sorted and
    // reordered before anything prints, and the output files must be open before the split table,
    // which goes to ".parts" as well as to the screen. An ERROR leaves tables and files for
    // FailSumt to release.
    if (AllocPartOrigOrder("partOrigOrder not free in DoSumt") == ERROR) return ERROR;
    if (SortParts(numFoundOfThisPart, numTreePartsFound) == ERROR) return ERROR;
    if (ReorderParts() == ERROR) return ERROR;
    if (OpenSumtFiles(s.treeNo) == ERROR) return ERROR;
    if (s.treeNo == 0 && PrintSumtExplanation() == ERROR) return ERROR;
    if (PrintSplitTable(s) == ERROR) return ERROR;
    // Runs only if the trees carry lengths and Printbrlens is on. It replays the tree files, so it
    // has to come while the split tables still exist.
    if (sumtBrlensDef == 1 && sumtParams.printBrlens == 1 && BrlensVals(s.treeNo, s) == ERROR) return ERROR;
    if (ConTree() == ERROR) return ERROR;
    if (TreeProb() == ERROR) return ERROR;
    // Handles and tables belong to one tree number: for the next one OpenSumtFiles assigns the
    // handles again and ReadRunFile allocates the tables again.
    CloseSumtFiles();
    FreePartOrigOrder();
    FreeBits();
    return NO_ERROR;
}

// The error exit: releases everything the command holds, closes its files
// and makes sumt the parser's current command again.
int FailSumt(SumtRead& s) {
    FreePartOrigOrder();
    FreeBits();
    FreeConNodes();
    // A flag left at 1 would make DoSumt refuse every later sumt, since that is how it detects a
    // nested call.
    inSumtBlock = 0;
    printingBrlens = 0;
    brlens = nullptr;
    SafeFclose(&fpCon);
    SafeFclose(&fpTrees);
    SafeFclose(&fpBrlens);
    // fpParts is missing from the closes above because it is handed over here, together with the
    // tree file that a failed read leaves open.
    return FailSummaryCommand("Sumt", &s.treeFile, &fpParts);
}

}  // namespace

void PrintIdLine(FILE* fp) {
    if (stamp.size() < 2)
        QuorvelPrintf(fp, "[ID: None Available]\n");
    else
        QuorvelPrintf(fp, "[ID: %s]\n", stamp.c_str());
}

void CloseSumtFiles() {
    SafeFclose(&fpParts);
    SafeFclose(&fpCon);
    SafeFclose(&fpTrees);
    SafeFclose(&fpBrlens);
}

// A failure partway closes the files already opened. The ".brlens" file is not created here: its
// header needs numBrlens, which BrlensVals works out later.
int OpenSumtFiles(int treeNo) {
    const std::string stem = SumtStem(treeNo);
    fpParts = OpenNewQVPrintFile((stem + ".parts").c_str());
    if (fpParts == nullptr) return ERROR;
    fpCon = OpenNewQVPrintFile((stem + ".con").c_str());
    if (fpCon == nullptr) {
        CloseSumtFiles();
        return ERROR;
    }
    if (sumtParams.calcTrprobs == 1) {
        fpTrees = OpenNewQVPrintFile((stem + ".trprobs").c_str());
        if (fpTrees == nullptr) {
            CloseSumtFiles();
            return ERROR;
        }
    }
    QuorvelPrintf(fpCon, "#NEXUS\n\n");
    if (fpTrees != nullptr) QuorvelPrintf(fpTrees, "#NEXUS\n\n");
    PrintIdLine(fpParts);
    PrintIdLine(fpCon);
    if (fpTrees != nullptr) PrintIdLine(fpTrees);
    return NO_ERROR;
}

// Called once per token, with expecting as the state between calls. For "burnin=250" the name
// moves it to the equals sign, the equals sign moves it to a number, and 250 goes to SetNumber,
// after which another parameter or the semicolon may follow. An unknown name or a token out of
// turn gives ERROR.
int DoSumtParm(char* parmName, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before sumt can be used\n", spacer);
        return ERROR;
    }
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    if (Is(parmName, WILDCARD_PARAM)) {
        expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
        return NO_ERROR;
    }
    const SumtSwitch* sw = FindSwitch(parmName);
    const bool number = TakesNumber(parmName);
    const bool fileName = Is(parmName, "Filename");
    const bool contype = Is(parmName, "Contype");
    if (sw == nullptr && !number && !fileName && !contype) return ERROR;

    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(number ? TOKEN_NUMBER : TOKEN_WORD);
        if (fileName) readWord = 1;
        return NO_ERROR;
    }
    if (number && expecting == Expecting(TOKEN_NUMBER)) {
        if (SetNumber(parmName, tkn) == ERROR) return ERROR;
    } else if (expecting == Expecting(TOKEN_WORD)) {
        if (fileName) {
            sumtParams.fileName = tkn;
            QuorvelPrint("%s   Setting sumt filename to %s\n", spacer, sumtParams.fileName.c_str());
        } else if (contype) {
            // Unlike a bad Yes/No word, an unmatched Contype word does not stop the command, as
            // SetContype has no result to test.
            SetContype(tkn);
        } else if (sw != nullptr && SetSwitch(*sw, tkn) == ERROR) {
            return ERROR;
        }
    } else {
        return ERROR;
    }
    expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

int DoSumt() {
    // A sumt line inside a replayed tree file would release the tables of
    // the sumt that reads the file.
    if (inSumtBlock == 1) {
        // Returns directly rather than through FailSumt, which would free the tables of the
        // running sumt and clear its inSumtBlock.
        QuorvelPrint("%s   Sumt cannot be used inside a tree file\n", spacer);
        return ERROR;
    }
    // Declared outside the loop because the line termination and the pruned and absent taxa of the
    // very first file are compared with files of later tree numbers.
    SumtRead s;
    comparingFiles = 0;
    printingBrlens = 0;
    fpParts = fpCon = fpTrees = fpBrlens = nullptr;
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before sumt can be used\n", spacer);
        return FailSumt(s);
    }
    for (int k = 0; k < sumtParams.numTrees; k++) {
        s.treeNo = k;
        s.stem = SumtStem(k);
        AnnounceTreeNumber(s.stem);
        if (ReadSumtTreeFiles(s) == ERROR) return FailSumt(s);
        if (SummarizeTreeNumber(s) == ERROR) return FailSumt(s);
    }
    FreePartOrigOrder();
    FreeBits();
    expecting = Expecting(TOKEN_COMMAND);
    return NO_ERROR;
}

}  // namespace qv
