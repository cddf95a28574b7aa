// The command table and the parameter table of the command language: every
// command of every subsystem with its handler.
#include "app/command_table.h"

#include "interpreter/command_table.h"
#include "interpreter/handlers.h"
#include "interpreter/tokenizer.h"
#include "model/handlers.h"
#include "tree/handlers.h"
#include "moves/handlers.h"
#include "summary/handlers.h"
#include "mcmc/handlers.h"
#include "app/handlers.h"

#include <cstddef>
#include <cstring>
#include <string>

// The layout of these tables carries meaning.
// clang-format off

namespace qv {

namespace {

// Builds the two tables that drive the command language and publishes them for the parser. A
// command row joins a name to a handler, a list of parameter numbers and a mask with one bit for
// each kind of token that may follow the name. The parameter numbers are positions in kParamRows,
// where a row gives the parameter's name, its allowed values and its own handler. The Row
// overloads assemble the command rows, and SetUpParms makes both tables reachable through commands
// and paramTable, so it has to run before any command is parsed.
constexpr int Bit(int kind) { return 1 << kind; }

// Largest number of parameters one command may list.
constexpr std::size_t kMaxParmsPerCommand = 39;

// A command row with parameters: numParms and parmList come from parms.
template <std::size_t N>
constexpr CommandEntry Row(int number, const char* name, int special, CmdFxn handler, const short (&parms)[N],
                           int expect, const char* description, int cmdUse, int shown) {
    // Rejects an overlong list at compile time, before the loop below could write past the end of
    // parmList. The limit must therefore never exceed the length of parmList. The longest list at
    // present is kMcmcParms with 38 numbers, so Mcmc and Mcmcp have room for one more parameter
    // before the limit has to grow.
    static_assert(N <= kMaxParmsPerCommand, "too many parameters for one command");
    // The values go in by position and must follow the field order of CommandEntry. N is deduced
    // from the list, so numParms cannot disagree with it: {4, 5} for Dimensions gives 2. The empty
    // braces zero the rest of parmList, and 0 is itself a valid parameter number, so only numParms
    // tells where the list ends. In the table, rows with special set to 1 list a single parameter
    // and leave TOKEN_PARAMETER out of expect, while rows with parameters and special 0 include
    // it; a new row should keep to that pattern.
    CommandEntry row{number, name, special, handler, static_cast<short>(N), {}, expect, description, cmdUse, shown};
    // Each row gets its own copy, in the order written, even where two commands name the same
    // list. The numbers are not checked against NUMPARAMS or against the handler they lead to, so
    // a mistyped one still compiles and attaches another command's parameter. For Dimensions, 4
    // and 5 lead to Ntax and Nchar, both handled by DoDimensionsParm.
    for (std::size_t i = 0; i < N; i++) row.parmList[i] = parms[i];
    // The number passed in is stored as given and not compared with the row's place in
    // commandRows. Rows 0 to 52 stand at the index they carry, so a command inserted in
    // alphabetical order means renumbering the rows after it. The order matters for names that
    // begin alike: End is row 16 and Endblock row 17, Mcmc is row 28 and Mcmcp row 29. The closing
    // row, 999, is the exception: it has a null name and no handler, so its name must not be read
    // as text.
    return row;
}

// A command row without parameters.
constexpr CommandEntry Row(int number, const char* name, int special, CmdFxn handler, int expect,
                           const char* description, int cmdUse, int shown) {
    // This overload is chosen by its argument count, one fewer than the other because there is no
    // list. The rows that use it expect only TOKEN_SEMICOLON, since with no parameters nothing but
    // the end of the command can follow its name. A command that gains its first parameter has to
    // move to the other overload and widen its mask as well, usually with TOKEN_PARAMETER.
    CommandEntry row{number, name, special, handler, 0, {}, expect, description, cmdUse, shown};
    // Zero would be misleading in the first slot, because parameter 0 is a real row, NEXUS, which
    // the "#" command lists. No row has the number -1, so the slot cannot be taken for a
    // parameter. The slots after it stay 0 and carry no meaning, as numParms is 0.
    row.parmList[0] = -1;
    return row;
}

// Parameter lists shared by two commands.
constexpr short kMcmcParms[] = {17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  85,  99,
                                113, 114, 115, 116, 117, 133, 143, 144, 145, 149, 150, 151, 152,
                                153, 154, 155, 156, 157, 158, 159, 160, 161, 167, 170, 172};
// These are all the rows of kParamRows handled by DoLinkParm. Link and Unlink share them, so the
// parameter handler is the same for both and the commands differ in their own handlers, DoLink and
// DoUnlink. The gaps are rows of other commands: 64 and 67 to 71 belong to Prset, 65 to Ctype and
// 66 to Constraint. A name may occur elsewhere under another number, as Aamodel does: 30 is the
// Lset parameter and 106 the one to link. A new parameter that can be linked needs its own
// DoLinkParm row and its number here, which gives it to both commands.
constexpr short kLinkParms[] = {55, 56, 57, 58, 59, 60, 61, 62, 63, 72, 73, 74, 75, 76, 106, 119};

// What follows Matrix is the data itself and not the name of a parameter, so the mask admits the
// kinds of token that taxon names and character states can begin with, and leaves out
// TOKEN_PARAMETER and TOKEN_EQUALS. Brackets and braces are in it because a cell may hold a group
// of states. A kind missing here would not be expected directly after the command name, so a
// matrix starting with such a token could not be read.
constexpr int kMatrixExpect = Bit(TOKEN_SEMICOLON) | Bit(TOKEN_QUESTION) | Bit(TOKEN_DASH) | Bit(TOKEN_LPAREN) |
                              Bit(TOKEN_RPAREN) | Bit(TOKEN_WORD) | Bit(TOKEN_NUMBER) | Bit(TOKEN_ASTERISK) |
                              Bit(TOKEN_EXCLAMATION) | Bit(TOKEN_PERCENT) | Bit(TOKEN_OTHER_CHAR) |
                              Bit(TOKEN_LBRACE) | Bit(TOKEN_RBRACE);

}  // namespace

// Rows 1 to 52 are in alphabetical order, so that a word spelling a whole
// name is met before any longer name that begins with it.
static CommandEntry commandRows[NUMCOMMANDS + 1] = {
    Row(0, "#", 0, nullptr, {0}, Bit(TOKEN_PARAMETER),
        "", 1, 0),
    Row(1, "About", 0, DoAbout, Bit(TOKEN_SEMICOLON),
        "Describes the program", 0, 1),
    Row(2, "Acknowledgments", 0, DoAcknowledgments, Bit(TOKEN_SEMICOLON),
        "Shows program acknowledgments", 0, 1),
    Row(3, "Begin", 0, nullptr, {1, 2, 3}, Bit(TOKEN_PARAMETER),
        "Denotes beginning of block in file", 1, 1),
    Row(4, "Calibrate", 0, DoCalibrate, {120}, Bit(TOKEN_PARAMETER),
        "Assigns dates to terminals or constrained nodes", 0, 0),
    Row(5, "Charset", 0, DoCharset, {15}, Bit(TOKEN_PARAMETER),
        "Assigns a group of sites to a set", 0, 1),
    Row(6, "Charstat", 0, DoCharStat, Bit(TOKEN_SEMICOLON),
        "Shows status of characters", 0, 1),
    Row(7, "Citations", 0, DoCitations, Bit(TOKEN_SEMICOLON),
        "Appropriate citation of program", 0, 1),
    Row(8, "Comparetree", 0, DoCompareTree, {128, 129, 130, 131}, Bit(TOKEN_PARAMETER) | Bit(TOKEN_SEMICOLON),
        "Compares the trees from two tree files", 0, 1),
    Row(9, "Constraint", 0, DoConstraints, {66}, Bit(TOKEN_PARAMETER),
        "Defines a constraint on tree topology", 0, 1),
    Row(10, "Ctype", 0, DoCtype, {65}, Bit(TOKEN_PARAMETER),
        "Assigns ordering for the characters", 0, 1),
    Row(11, "Databreaks", 1, DoBreaks, {94}, Bit(TOKEN_NUMBER),
        "Defines nucleotide pairs (doublets) for stem models", 0, 1),
    Row(12, "Delete", 1, DoDelete, {47}, Bit(TOKEN_WORD) | Bit(TOKEN_NUMBER),
        "Deletes taxa from the analysis", 0, 1),
    Row(13, "Deroot", 0, DoDeroot, Bit(TOKEN_SEMICOLON),
        "Deroots user tree", 0, 1),
    Row(14, "Dimensions", 0, DoDimensions, {4, 5}, Bit(TOKEN_PARAMETER),
        "Defines size of character matrix", 1, 1),
    Row(15, "Disclaimer", 0, DoDisclaimer, Bit(TOKEN_SEMICOLON),
        "Describes program disclaimer", 0, 1),
    Row(16, "End", 0, DoEndBlock, Bit(TOKEN_SEMICOLON),
        "Denotes end of a block in file", 1, 1),
    Row(17, "Endblock", 0, DoEndBlock, Bit(TOKEN_SEMICOLON),
        "Alternative way of denoting end of a block", 1, 1),
    Row(18, "Exclude", 1, DoExclude, {45}, Bit(TOKEN_WORD) | Bit(TOKEN_NUMBER),
        "Excludes sites from the analysis", 0, 1),
    Row(19, "Execute", 1, DoExecute, {12}, Bit(TOKEN_WORD),
        "Executes a file", 0, 1),
    Row(20, "Format", 0, DoFormat, {6, 7, 8, 9, 10}, Bit(TOKEN_PARAMETER),
        "Defines character format in data block", 1, 1),
    Row(21, "Help", 1, DoHelp, {50}, Bit(TOKEN_SEMICOLON) | Bit(TOKEN_WORD),
        "Provides detailed description of commands", 0, 1),
    Row(22, "Include", 1, DoInclude, {46}, Bit(TOKEN_WORD) | Bit(TOKEN_NUMBER),
        "Includes sites", 0, 1),
    Row(23, "Link", 0, DoLink, kLinkParms, Bit(TOKEN_PARAMETER),
        "Links parameters across character partitions", 0, 1),
    Row(24, "Log", 0, DoLog, {86, 87, 88, 89, 90}, Bit(TOKEN_PARAMETER),
        "Logs screen output to a file", 0, 1),
    Row(25, "Lset", 0, DoLset, {28, 29, 30, 31, 32, 33, 34, 40, 51, 52, 53, 91, 92, 132}, Bit(TOKEN_PARAMETER),
        "Sets the parameters of the likelihood model", 0, 1),
    Row(26, "Manual", 0, DoManual, {127}, Bit(TOKEN_PARAMETER) | Bit(TOKEN_SEMICOLON),
        "Prints a command reference to a text file", 0, 1),
    Row(27, "Matrix", 1, DoMatrix, {11}, kMatrixExpect,
        "Defines matrix of characters in data block", 1, 1),
    Row(28, "Mcmc", 0, DoMcmc, kMcmcParms, Bit(TOKEN_PARAMETER) | Bit(TOKEN_SEMICOLON),
        "Starts Markov chain Monte Carlo analysis", 0, 1),
    Row(29, "Mcmcp", 0, DoMcmcp, kMcmcParms, Bit(TOKEN_PARAMETER),
        "Sets the parameters of a chain (without starting analysis)", 0, 1),
    Row(30, "Outgroup", 1, DoOutgroup, {79}, Bit(TOKEN_WORD) | Bit(TOKEN_NUMBER),
        "Changes outgroup taxon", 0, 1),
    Row(31, "Pairs", 1, DoPairs, {93}, Bit(TOKEN_NUMBER),
        "Defines nucleotide pairs (doublets) for stem models", 0, 1),
    Row(32, "Partition", 0, DoPartition, {16}, Bit(TOKEN_PARAMETER),
        "Assigns a character partition", 0, 1),
    Row(33, "Plot", 0, DoPlot, {107, 108, 109, 110}, Bit(TOKEN_PARAMETER) | Bit(TOKEN_SEMICOLON),
        "Plots parameters from MCMC analysis", 0, 1),
    Row(34, "Prset", 0, DoPrset, {35, 36, 37, 38, 39, 41, 42, 43, 44, 54, 64, 67, 68, 69, 70,
                                     71, 77, 101, 102, 103, 104, 105, 111, 112, 118, 121, 122, 134, 169},
        Bit(TOKEN_PARAMETER),
        "Sets the priors for the parameters", 0, 1),
    Row(35, "Props", 0, DoProps, Bit(TOKEN_SEMICOLON),
        "Set proposal probabilities", 0, 1),
    Row(36, "Quit", 0, DoQuit, Bit(TOKEN_SEMICOLON),
        "Quits the program", 0, 1),
    Row(37, "Report", 0, DoReport, {123, 124, 125, 126, 135, 136, 137}, Bit(TOKEN_PARAMETER),
        "Controls how model parameters are reported", 0, 1),
    Row(38, "Restore", 1, DoRestore, {48}, Bit(TOKEN_WORD) | Bit(TOKEN_NUMBER),
        "Restores taxa", 0, 1),
    Row(39, "Root", 0, DoRoot, Bit(TOKEN_SEMICOLON),
        "Roots user tree", 0, 1),
    Row(40, "Set", 0, DoSet, {13, 14, 95, 146, 171}, Bit(TOKEN_PARAMETER),
        "Sets run conditions and defines active data partition", 0, 1),
    Row(41, "Showmatrix", 0, DoShowMatrix, Bit(TOKEN_SEMICOLON),
        "Shows current character matrix", 0, 1),
    Row(42, "Showmodel", 0, DoShowModel, Bit(TOKEN_SEMICOLON),
        "Shows model settings", 0, 1),
    Row(43, "Showtree", 0, DoShowtree, Bit(TOKEN_SEMICOLON),
        "Shows user tree", 0, 1),
    Row(44, "Sump", 0, DoSump, {97, 98, 138, 139, 140, 141, 142, 162, 163}, Bit(TOKEN_PARAMETER) | Bit(TOKEN_SEMICOLON),
        "Summarizes parameters from MCMC analysis", 0, 1),
    Row(45, "Sumt", 0, DoSumt, {81, 82, 83, 96, 100, 147, 148, 164, 165, 166, 168},
        Bit(TOKEN_PARAMETER) | Bit(TOKEN_SEMICOLON),
        "Summarizes trees from MCMC analysis", 0, 1),
    Row(46, "Taxastat", 0, DoTaxaStat, Bit(TOKEN_SEMICOLON),
        "Shows status of taxa", 0, 1),
    Row(47, "Taxset", 0, DoTaxaset, {49}, Bit(TOKEN_PARAMETER),
        "Assigns a group of taxa to a set", 0, 1),
    Row(48, "Translate", 1, DoTranslate, {84}, Bit(TOKEN_WORD) | Bit(TOKEN_NUMBER),
        "Defines alternative names for taxa", 1, 1),
    Row(49, "Tree", 0, DoTree, {80}, Bit(TOKEN_PARAMETER),
        "Defines a tree from MCMC analysis", 1, 1),
    Row(50, "Unlink", 0, DoUnlink, kLinkParms, Bit(TOKEN_PARAMETER),
        "Unlinks parameters across character partitions", 0, 1),
    Row(51, "Usertree", 1, DoUserTree, {78}, Bit(TOKEN_EQUALS),
        "Defines a single user tree", 0, 1),
    Row(52, "Version", 0, DoVersion, Bit(TOKEN_SEMICOLON),
        "Shows program version", 0, 1),
    Row(999, nullptr, 0, nullptr, Bit(TOKEN_SEMICOLON), "", 0, 0),
};


namespace {

// Allowed values are written one after another, each closed by its own bar, the last one included.
// A value added to any list below needs that closing bar too, as in "1|2|6|Mixed|". Sharing one
// string keeps the two words spelled alike in every switch that uses it.
constexpr const char* kYesNo = "Yes|No|";
// Used as the name of rows where the user supplies the word, such as the name of a character set
// or a taxon. Many rows carry it, so the name alone does not identify a row; the list of the
// current command does. Begin is the one command that mixes it with fixed names: its list {1, 2,
// 3} puts Data and Quorvel first and the wildcard last, for a block of any other name. A wildcard
// row may still restrict the values after the word, as row 120 does for Calibrate.
constexpr const char* kWildcard = WILDCARD_PARAM;  // takes any word

// Rows 0 to NUMPARAMS - 1 of paramTable: name, allowed values, handler.
const ParamEntry kParamRows[NUMPARAMS] = {
    /*   0 */ {"NEXUS", "NEXUS|", DoNexusParm},
    /*   1 */ {"Data", "", DoBeginParm},
    /*   2 */ {"Quorvel", "", DoBeginParm},
    /*   3 */ {kWildcard, "", DoBeginParm},
    /*   4 */ {"Ntax", "", DoDimensionsParm},
    /*   5 */ {"Nchar", "", DoDimensionsParm},
    /*   6 */ {"Interleave", kYesNo, DoFormatParm},
    /*   7 */ {"Datatype", "Dna|Rna|Protein|Restriction|Standard|Continuous|Mixed|", DoFormatParm},
    /*   8 */ {"Gap", "", DoFormatParm},
    /*   9 */ {"Missing", "", DoFormatParm},
    /*  10 */ {"Matchchar", "", DoFormatParm},
    /*  11 */ {"MatrixInfo", "", DoMatrixParm},
    /*  12 */ {"Filename", "", DoExecuteParm},
    /*  13 */ {"Autoclose", kYesNo, DoSetParm},
    /*  14 */ {"Partition", "", DoSetParm},
    /*  15 */ {kWildcard, "", DoCharsetParm},
    /*  16 */ {kWildcard, "", DoPartitionParm},
    /*  17 */ {"Seed", "", DoMcmcParm},
    /*  18 */ {"Ngen", "", DoMcmcParm},
    /*  19 */ {"Samplefreq", "", DoMcmcParm},
    /*  20 */ {"Printfreq", "", DoMcmcParm},
    /*  21 */ {"Nchains", "", DoMcmcParm},
    /*  22 */ {"Temp", "", DoMcmcParm},
    /*  23 */ {"Filename", "", DoMcmcParm},
    /*  24 */ {"Burnin", "", DoMcmcParm},
    /*  25 */ {"Startingtree", "Random|User|", DoMcmcParm},
    /*  26 */ {"Nperts", "", DoMcmcParm},
    /*  27 */ {"Savebrlens", kYesNo, DoMcmcParm},
    /*  28 */ {"Nucmodel", "4by4|Doublet|Codon|", DoLsetParm},
    /*  29 */ {"Nst", "1|2|6|Mixed|", DoLsetParm},
    /*  30 */ {"Aamodel", "Poisson|Equalin|Jones|Dayhoff|Mtrev|Mtmam|Wag|Rtrev|Cprev|Vt|Blosum|Blossum|",
              DoLsetParm},
    /*  31 */ {"Parsmodel", kYesNo, DoLsetParm},
    /*  32 */ {"Omegavar", "Equal|Ny98|M3|M10|", DoLsetParm},
    /*  33 */ {"Code", "Universal|Vertmt|Mycoplasma|Yeast|Ciliates|Metmt|", DoLsetParm},
    /*  34 */ {"Coding", "All|Variable|Noabsencesites|Nopresencesites|Informative|", DoLsetParm},
    /*  35 */ {"Seqerror", "", DoPrsetParm},
    /*  36 */ {"Tratiopr", "Beta|Fixed|", DoPrsetParm},
    /*  37 */ {"Revmatpr", "Dirichlet|Fixed|", DoPrsetParm},
    /*  38 */ {"Omegapr", "Dirichlet|Fixed|", DoPrsetParm},
    /*  39 */ {"Statefreqpr", "Dirichlet|Fixed|", DoPrsetParm},
    /*  40 */ {"Ngammacat", "", DoLsetParm},
    /*  41 */ {"Shapepr", "Uniform|Exponential|Fixed|", DoPrsetParm},
    /*  42 */ {"Ratecorrpr", "Uniform|Fixed|", DoPrsetParm},
    /*  43 */ {"Pinvarpr", "Uniform|Fixed|", DoPrsetParm},
    /*  44 */ {"Covswitchpr", "Uniform|Exponential|Fixed|", DoPrsetParm},
    /*  45 */ {kWildcard, "", DoExcludeParm},
    /*  46 */ {kWildcard, "", DoIncludeParm},
    /*  47 */ {kWildcard, "", DoDeleteParm},
    /*  48 */ {kWildcard, "", DoRestoreParm},
    /*  49 */ {kWildcard, "", DoTaxasetParm},
    /*  50 */ {kWildcard, "", DoHelpParm},
    /*  51 */ {"Applyto", "", DoLsetParm},
    /*  52 */ {"Rates", "Equal|Gamma|Propinv|Invgamma|Adgamma|", DoLsetParm},
    /*  53 */ {"Covarion", kYesNo, DoLsetParm},
    /*  54 */ {"Applyto", "", DoPrsetParm},
    /*  55 */ {"Tratio", "", DoLinkParm},
    /*  56 */ {"Revmat", "", DoLinkParm},
    /*  57 */ {"Omega", "", DoLinkParm},
    /*  58 */ {"Statefreq", "", DoLinkParm},
    /*  59 */ {"Shape", "", DoLinkParm},
    /*  60 */ {"Pinvar", "", DoLinkParm},
    /*  61 */ {"Correlation", "", DoLinkParm},
    /*  62 */ {"Ratemultiplier", "", DoLinkParm},
    /*  63 */ {"Switchrates", "", DoLinkParm},
    /*  64 */ {"Symdirihyperpr", "Uniform|Exponential|Fixed|", DoPrsetParm},
    /*  65 */ {kWildcard, "", DoCtypeParm},
    /*  66 */ {kWildcard, "", DoConstraintsParm},
    /*  67 */ {"Topologypr", "Uniform|Constraints|", DoPrsetParm},
    /*  68 */ {"Brlenspr", "Unconstrained|Clock|", DoPrsetParm},
    /*  69 */ {"Speciationpr", "Uniform|Exponential|Fixed|", DoPrsetParm},
    /*  70 */ {"Extinctionpr", "Uniform|Exponential|Fixed|", DoPrsetParm},
    /*  71 */ {"Thetapr", "Uniform|Exponential|Fixed|", DoPrsetParm},
    /*  72 */ {"Topology", "", DoLinkParm},
    /*  73 */ {"Brlens", "", DoLinkParm},
    /*  74 */ {"Speciationrate", "", DoLinkParm},
    /*  75 */ {"Extinctionrate", "", DoLinkParm},
    /*  76 */ {"Theta", "", DoLinkParm},
    /*  77 */ {"Ratepr", "Variable|Dirichlet|Fixed|", DoPrsetParm},
    /*  78 */ {kWildcard, "", DoUserTreeParm},
    /*  79 */ {kWildcard, "", DoOutgroupParm},
    /*  80 */ {kWildcard, "", DoTreeParm},
    /*  81 */ {"Filename", "", DoSumtParm},
    /*  82 */ {"Burnin", "", DoSumtParm},
    /*  83 */ {"Contype", "Halfcompat|Allcompat|", DoSumtParm},
    /*  84 */ {kWildcard, "", DoTranslateParm},
    /*  85 */ {"Swapfreq", "", DoMcmcParm},
    /*  86 */ {"Start", "", DoLogParm},
    /*  87 */ {"Stop", "", DoLogParm},
    /*  88 */ {"Filename", "", DoLogParm},
    /*  89 */ {"Append", "", DoLogParm},
    /*  90 */ {"Replace", "", DoLogParm},
    /*  91 */ {"Nbetacat", "", DoLsetParm},
    /*  92 */ {"Augment", kYesNo, DoLsetParm},
    /*  93 */ {kWildcard, "", DoPairsParm},
    /*  94 */ {kWildcard, "", DoBreaksParm},
    /*  95 */ {"Nowarnings", kYesNo, DoSetParm},
    /*  96 */ {"Showtreeprobs", kYesNo, DoSumtParm},
    /*  97 */ {"Filename", "", DoSumpParm},
    /*  98 */ {"Burnin", "", DoSumpParm},
    /*  99 */ {"Reweight", "", DoMcmcParm},
    /* 100 */ {"Displaygeq", "", DoSumtParm},
    /* 101 */ {"Ny98omega1pr", "Beta|Fixed|", DoPrsetParm},
    /* 102 */ {"Ny98omega3pr", "Uniform|Exponential|Fixed|", DoPrsetParm},
    /* 103 */ {"Codoncatfreqs", "Dirichlet|Fixed|", DoPrsetParm},
    /* 104 */ {"Sampleprob", "", DoPrsetParm},
    /* 105 */ {"Aamodelpr", "Fixed|Mixed|", DoPrsetParm},
    /* 106 */ {"Aamodel", "", DoLinkParm},
    /* 107 */ {"Filename", "", DoPlotParm},
    /* 108 */ {"Parameter", "", DoPlotParm},
    /* 109 */ {"Match", "Perfect|Consistentwith|All|", DoPlotParm},
    /* 110 */ {"Burnin", "", DoPlotParm},
    /* 111 */ {"Brownscalepr", "Uniform|Gamma|Gammamean|Fixed|", DoPrsetParm},
    /* 112 */ {"Browncorrpr", "Uniform|Fixed|", DoPrsetParm},
    /* 113 */ {"Pbf", kYesNo, DoMcmcParm},
    /* 114 */ {"Pbfinitburnin", "", DoMcmcParm},
    /* 115 */ {"Pbfsamplefreq", "", DoMcmcParm},
    /* 116 */ {"Pbfsampletime", "", DoMcmcParm},
    /* 117 */ {"Pbfsampleburnin", "", DoMcmcParm},
    /* 118 */ {"Growthpr", "Uniform|Exponential|Fixed|Normal|", DoPrsetParm},
    /* 119 */ {"Growthrate", "", DoLinkParm},
    /* 120 */ {kWildcard, "Uniform|Offsetexponential|Fixed|Unconstrained|", DoCalibrateParm},
    /* 121 */ {"Calwaitpr", "Uniform|Exponential|Fixed|", DoPrsetParm},
    /* 122 */ {"M3omegapr", "Exponential|Fixed|", DoPrsetParm},
    /* 123 */ {"Applyto", "", DoReportParm},
    /* 124 */ {"Tratio", "Dirichlet|Ratio|", DoReportParm},
    /* 125 */ {"Revmat", "Dirichlet|Ratio|", DoReportParm},
    /* 126 */ {"Ratemult", "Dirichlet|Scaled|Ratio|", DoReportParm},
    /* 127 */ {"Filename", "", DoManualParm},
    /* 128 */ {"Filename1", "", DoCompareTreeParm},
    /* 129 */ {"Filename2", "", DoCompareTreeParm},
    /* 130 */ {"Outputname", "", DoCompareTreeParm},
    /* 131 */ {"Burnin", "", DoCompareTreeParm},
    /* 132 */ {"Ploidy", "Haploid|Diploid|", DoLsetParm},
    /* 133 */ {"Swapadjacent", kYesNo, DoMcmcParm},
    /* 134 */ {"Treeheightpr", "Gamma|Exponential|", DoPrsetParm},
    /* 135 */ {"Ancstates", kYesNo, DoReportParm},
    /* 136 */ {"Siterates", kYesNo, DoReportParm},
    /* 137 */ {"Possel", kYesNo, DoReportParm},
    /* 138 */ {"Plot", kYesNo, DoSumpParm},
    /* 139 */ {"Table", kYesNo, DoSumpParm},
    /* 140 */ {"Marglike", kYesNo, DoSumpParm},
    /* 141 */ {"Printtofile", kYesNo, DoSumpParm},
    /* 142 */ {"Outputname", "", DoSumpParm},
    /* 143 */ {"Redirect", kYesNo, DoMcmcParm},
    /* 144 */ {"Swapseed", "", DoMcmcParm},
    /* 145 */ {"Runidseed", "", DoMcmcParm},
    /* 146 */ {"Quitonerror", kYesNo, DoSetParm},
    /* 147 */ {"Printbrlens", kYesNo, DoSumtParm},
    /* 148 */ {"Brlensgeq", "", DoSumtParm},
    /* 149 */ {"Minpartfreq", "", DoMcmcParm},
    /* 150 */ {"Allchains", kYesNo, DoMcmcParm},
    /* 151 */ {"Mcmcdiagn", kYesNo, DoMcmcParm},
    /* 152 */ {"Diagnfreq", "", DoMcmcParm},
    /* 153 */ {"Nruns", "", DoMcmcParm},
    /* 154 */ {"Stoprule", kYesNo, DoMcmcParm},
    /* 155 */ {"Stopval", "", DoMcmcParm},
    /* 156 */ {"Relburnin", kYesNo, DoMcmcParm},
    /* 157 */ {"Burninfrac", "", DoMcmcParm},
    /* 158 */ {"Allcomps", kYesNo, DoMcmcParm},
    /* 159 */ {"Printall", kYesNo, DoMcmcParm},
    /* 160 */ {"Printmax", "", DoMcmcParm},
    /* 161 */ {"Data", kYesNo, DoMcmcParm},
    /* 162 */ {"Nruns", "", DoSumpParm},
    /* 163 */ {"Allruns", kYesNo, DoSumpParm},
    /* 164 */ {"Nruns", "", DoSumtParm},
    /* 165 */ {"Ntrees", "", DoSumtParm},
    /* 166 */ {"Calctrprobs", kYesNo, DoSumtParm},
    /* 167 */ {"Ordertaxa", kYesNo, DoMcmcParm},
    /* 168 */ {"Ordertaxa", kYesNo, DoSumtParm},
    /* 169 */ {"Aarevmatpr", "Dirichlet|Fixed|", DoPrsetParm},
    /* 170 */ {"Nswaps", "", DoMcmcParm},
    /* 171 */ {"Autooverwrite", kYesNo, DoSetParm},
    /* 172 */ {"Swapdescendall", kYesNo, DoMcmcParm},
};

}  // namespace

// Has to run before a file or command is executed, since until then the parser has no tables from
// this file; the callers in bench and fuzz do it even before InitializeQuorvel. It allocates
// nothing and can be repeated: a second call writes the parameter rows afresh, but leaves
// commandRows as it stands, because that table is only pointed to.
void SetUpParms() {
    // No copy is made. commandRows is visible only in this file, so other code reaches it through
    // this pointer, which stays valid until the program ends because the array is static.
    commands = commandRows;
    // Row i must land at index i, because the numbers in every parmList are such indices; the
    // numbers in the comments beside the rows are only an aid. Inserting a row in the middle would
    // shift all later ones and make the lists point at the wrong parameters, so a new row goes at
    // the end and NUMPARAMS grows with it. Repeated names are intended: Burnin is row 98 for Sump
    // and row 82 for Sumt, and the command's own list decides whether DoSumpParm or DoSumtParm
    // gets the value.
    for (int i = 0; i < NUMPARAMS; i++) paramTable[i] = kParamRows[i];
}

}  // namespace qv
// clang-format on
