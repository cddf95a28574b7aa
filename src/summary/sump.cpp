// The sump command: summaries of the parameter samples of one or more runs.
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/output_file.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "run/run_output.h"
#include "summary/handlers.h"
#include "summary/summary_command.h"
#include "summary/summary_params.h"
#include "summary/sump_read.h"
#include "summary/sump_sections.h"

#include <cstring>
#include <string>

namespace qv {

namespace {

// A Yes/No setting of sump.
struct SumpSwitch {
    // Compared exactly, case included, with the parameter name that DoSumpParm receives.
    const char* name;
    // A pointer to member, so that one function can set any of the switches; the target must be an
    // int field of SumpParams.
    int SumpParams::*field;
    const char* invalid;  // message after an invalid value, or nullptr
    const char* yes;      // confirmation of Yes
    const char* no;       // confirmation of No
};

// A new Yes/No parameter needs only a row here to be handled by DoSumpParm, since FindSwitch
// searches this table and SetSwitch takes the field and messages from the row.
const SumpSwitch kSwitches[] = {
    {"Allruns", &SumpParams::allRuns, "Invalid argument for allruns (valid arguments are 'yes' and 'no')",
     "Setting sump to print information for each run", "Setting sump to print only summary information for all runs"},
    {"Plot", &SumpParams::plot, "Invalid argument for plot (valid arguments are 'yes' and 'no')",
     "Setting sump to print likelihood generation plot", "Setting sump not to print likelihood generation plot"},
    {"Table", &SumpParams::table, "Invalid argument for 'table' (valid arguments are 'yes' and 'no')",
     "Setting sump to print parameter table", "Setting sump not to print parameter table"},
    {"Marglike", &SumpParams::margLike, nullptr, "Setting sump to print marginal likelihood estimates",
     "Setting sump not to print marginal likelihood estimates"},
    {"Printtofile", &SumpParams::printToFile, "Invalid argument for printtofile (valid arguments are 'yes' and 'no')",
     "Setting sump to print output to file", "Setting sump not to print output to file"},
};

// Null is a normal answer: DoSumpParm uses it to tell the switches from parameters that take a
// number or a file name.
const SumpSwitch* FindSwitch(const char* name) {
    for (const SumpSwitch& s : kSwitches)
        if (std::strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

// An invalid value leaves the setting as it was, since the field is written only after IsArgValid
// has accepted the token.
int SetSwitch(const SumpSwitch& s, const char* tkn) {
    char value[100] = "";
    if (IsArgValid(tkn, value) != NO_ERROR) {
        if (s.invalid != nullptr) QuorvelPrint("%s   %s\n", spacer, s.invalid);
        return ERROR;
    }
    // The test is on what IsArgValid put in value, not on the token as typed. Any accepted value
    // other than "Yes" turns the switch off.
    const int on = std::strcmp(value, "Yes") == 0 ? 1 : 0;
    sumpParams.*s.field = on;
    QuorvelPrint("%s   %s\n", spacer, on == 1 ? s.yes : s.no);
    return NO_ERROR;
}

// The value of a parameter that takes a number or a file name.
int SetValue(const char* parmName, const char* tkn) {
    if (std::strcmp(parmName, "Filename") == 0) {
        sumpParams.fileName = tkn;
        QuorvelPrint("%s   Setting sump filename to %s\n", spacer, sumpParams.fileName.c_str());
        // Setting Filename replaces the report name too, so an Outputname given earlier in the
        // same command is lost; it has to follow Filename to take effect. Filename "a" gives
        // "a.stat".
        sumpParams.outputName = sumpParams.fileName + ".stat";
        QuorvelPrint("%s   Setting sump output file to %s\n", spacer, sumpParams.outputName.c_str());
    } else if (std::strcmp(parmName, "Outputname") == 0) {
        // The first blank-free part of the word.
        const char* start = tkn;
        while (*start == ' ' || *start == '\t') start++;
        // strcspn stops at the first blank, tab or line end: "  out.txt x" gives "out.txt", and a
        // word of blanks alone gives an empty name.
        sumpParams.outputName = std::string(start, std::strcspn(start, " \t\r\n"));
        QuorvelPrint("%s   Setting sump output file name to \"%s\"\n", spacer, sumpParams.outputName.c_str());
    } else if (std::strcmp(parmName, "Burnin") == 0) {
        sumpParams.burnin = IntValueOf(tkn);
        QuorvelPrint("%s   Setting sump burnin to %d\n", spacer, sumpParams.burnin);
    } else {
        // This branch is Nruns by elimination: DoSumpParm lets through only the names accepted by
        // TakesFileName and TakesNumber, and the other three are handled above. A name added to
        // those helpers needs its own branch before this one.
        const int n = IntValueOf(tkn);
        // Catches 0, negative numbers and tokens without digits, which IntValueOf reads as 0. The
        // earlier run count stays in force.
        if (n < 1) {
            QuorvelPrint("%s   Nruns must be at least 1\n", spacer);
            return ERROR;
        }
        sumpParams.numRuns = n;
        QuorvelPrint("%s   Setting sump nruns to %d\n", spacer, sumpParams.numRuns);
    }
    return NO_ERROR;
}

bool TakesFileName(const char* name) {
    return std::strcmp(name, "Filename") == 0 || std::strcmp(name, "Outputname") == 0;
}

bool TakesNumber(const char* name) { return std::strcmp(name, "Burnin") == 0 || std::strcmp(name, "Nruns") == 0; }

// Spells out the names that the reader will build for itself: no run number for a single run,
// ".run1.p" onwards for several. The two must be kept in step or the message names files that are
// not read.
void AnnounceInput(const SumpFiles& s) {
    const char* base = s.base.c_str();
    if (s.numRuns == 1) {
        QuorvelPrint("%s   Summarizing parameters in file %s.p\n", spacer, base);
    } else if (s.numRuns == 2) {
        QuorvelPrint("%s   Summarizing parameters in files %s.run1.p and %s.run2.p\n", spacer, base, base);
    } else {
        QuorvelPrint("%s   Summarizing parameters in %d files (%s.run1.p,\n", spacer, s.numRuns, base);
        QuorvelPrint("%s      %s.run2.p, etc)\n", spacer, base);
    }
}

// The report is opened only once every sample file has been read, so that
// a sump that fails on its input leaves an earlier report as it was.
int OpenReport(SumpFiles& s) {
    // s.report doubles as the on/off switch of the report: while it is null, the printing sections
    // write to the screen only.
    s.report = OpenNewQVPrintFile(sumpParams.outputName.c_str());
    if (s.report == nullptr) return ERROR;
    // A stamp of fewer than two characters counts as no ID.
    if (stamp.size() < 2)
        QuorvelPrintf(s.report, "[ID: None Available]\n");
    else
        QuorvelPrintf(s.report, "[ID: %s]\n", stamp.c_str());
    return NO_ERROR;
}

}  // namespace

// Handles one token per call, with expecting as the memory between calls. For "Burnin=100" the
// name moves it to the equals sign, the equals sign moves it to a number, and the number is stored
// by SetValue, after which another parameter or the semicolon may follow. The tests compare for
// equality, so expecting must hold a single token kind on entry, not the pair left by the previous
// value.
int DoSumpParm(char* parmName, char* tkn) {
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    if (std::strcmp(parmName, WILDCARD_PARAM) == 0) {
        expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
        return NO_ERROR;
    }
    const SumpSwitch* sw = FindSwitch(parmName);
    const bool fileName = TakesFileName(parmName);
    const bool number = TakesNumber(parmName);
    if (sw == nullptr && !fileName && !number) return ERROR;

    if (expecting == Expecting(TOKEN_EQUALS)) {
        if (number) {
            expecting = Expecting(TOKEN_NUMBER);
        } else {
            expecting = Expecting(TOKEN_WORD);
            // Only the file-name parameters set readWord; the switches wait for a word without it.
            if (fileName) readWord = 1;
        }
        return NO_ERROR;
    }
    // Starts as ERROR so that a token of the wrong kind, such as a word where Burnin needs a
    // number, fails without a branch of its own.
    int rc = ERROR;
    if (sw != nullptr && expecting == Expecting(TOKEN_WORD))
        rc = SetSwitch(*sw, tkn);
    else if ((fileName && expecting == Expecting(TOKEN_WORD)) || (number && expecting == Expecting(TOKEN_NUMBER)))
        rc = SetValue(parmName, tkn);
    // On failure expecting is left unchanged here.
    if (rc == ERROR) return ERROR;
    expecting = Expecting(TOKEN_PARAMETER) | Expecting(TOKEN_SEMICOLON);
    return NO_ERROR;
}

// Runs the whole command: read all files into the sample matrix, open the report if wanted, print
// the chosen sections, then release everything. Each failure after the first message leaves
// through FailSummaryCommand, which closes whichever of the two files is open.
int DoSump() {
    // With no section chosen the command ends successfully before any file is opened.
    if (sumpParams.plot == 0 && sumpParams.margLike == 0 && sumpParams.table == 0) {
        QuorvelPrint("%s   Nothing to do for sump. Try setting Plot, Marglike or Table to yes.\n", spacer);
        return NO_ERROR;
    }
    // The input name, run count and burn-in are copied, and reading and printing take them from s.
    // The report name and allRuns are still read from sumpParams.
    SumpFiles s;
    s.base = sumpParams.fileName;
    s.numRuns = sumpParams.numRuns;
    s.burnin = sumpParams.burnin;
    AnnounceInput(s);

    if (sumpParams.printToFile == 1)
        QuorvelPrint("%s   Writing output to file %s\n", spacer, sumpParams.outputName.c_str());
    else
        QuorvelPrint("%s   Writing output to screen but not to file ('Printtofile = No')\n", spacer);

    // The report has not been opened yet, so only the input file can be open on this exit.
    if (ReadSumpFiles(s) == ERROR) return FailSummaryCommand("Sump", &s.input, &s.report);
    if (sumpParams.printToFile == 1 && OpenReport(s) == ERROR) return FailSummaryCommand("Sump", &s.input, &s.report);
    // The plots need the log likelihoods in generation order; the marginal
    // likelihood sorts them, and the tables leave them out.
    if (sumpParams.plot == 1 && PrintSumpPlots(s) == ERROR) return FailSummaryCommand("Sump", &s.input, &s.report);
    if (sumpParams.margLike == 1 && PrintSumpMarginalLikelihoods(s) == ERROR)
        return FailSummaryCommand("Sump", &s.input, &s.report);
    if (sumpParams.table == 1 && PrintSumpTables(s) == ERROR) return FailSummaryCommand("Sump", &s.input, &s.report);

    // Must come after the last section, since the sections read the sample matrix that this
    // releases.
    ReleaseSummaryCommand(&s.input, &s.report);
    expecting = Expecting(TOKEN_COMMAND);
    return NO_ERROR;
}

}  // namespace qv
