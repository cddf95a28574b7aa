// Tests of the command table, the parameter table and the helpers of the
// handler protocol.
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/handlers.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/handlers.h"
#include "tree/handlers.h"
#include "moves/handlers.h"
#include "summary/handlers.h"
#include "mcmc/handlers.h"
#include "app/handlers.h"

#include "support/program_reset.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The layout of these tables carries meaning.
// clang-format off

namespace qv {
namespace {

// Checks the command table, the parameter table and the lookups over them against expectations
// written out by hand. Rows are matched by position, so a row added to or moved in a table needs
// the same change in the lists here. The lookups work through globals: FindValidCommand leaves its
// result in commandPtr, and FindValidParam searches the parameters of the command that commandPtr
// holds. The remaining tests cover sets of token kinds, which are ints with one bit per kind, as B
// builds them.
constexpr int B(int kind) { return 1 << kind; }

// Folds ASCII letters only and keeps other characters, such as the # of the first command, so the
// result does not depend on the locale. "Mcmcp" becomes "mcmcp".
std::string Lower(const char* s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The counterpart of Lower, used to give the lookup a name in capitals: "Lset" becomes "LSET".
std::string Upper(const char* s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Finds a row by its exact name, case included, and independently of FindValidCommand, which is
// itself under test. The loop ends before the closing row, whose null name strcmp could not take.
// An unknown name gives nullptr, and several callers dereference the result at once, so renaming a
// command means changing those calls too.
CommandEntry* Command(const char* name) {
    for (int i = 0; i < NUMCOMMANDS; i++)
        if (std::strcmp(commands[i].name, name) == 0) return &commands[i];
    return nullptr;
}

// The parameter rows of each command, in search order.
const std::vector<std::pair<const char*, std::vector<int>>> kParmLists = {
    {"#", {0}},
    {"Begin", {1, 2, 3}},
    {"Dimensions", {4, 5}},
    {"Format", {6, 7, 8, 9, 10}},
    {"Matrix", {11}},
    {"Execute", {12}},
    {"Set", {13, 14, 95, 146, 171}},
    {"Charset", {15}},
    {"Partition", {16}},
    {"Mcmc", {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 85, 99, 113, 114, 115, 116, 117, 133, 143, 144,
     145, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 167, 170, 172}},
    {"Mcmcp", {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 85, 99, 113, 114, 115, 116, 117, 133, 143, 144,
     145, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 167, 170, 172}},
    {"Lset", {28, 29, 30, 31, 32, 33, 34, 40, 51, 52, 53, 91, 92, 132}},
    {"Prset", {35, 36, 37, 38, 39, 41, 42, 43, 44, 54, 64, 67, 68, 69, 70, 71, 77, 101, 102, 103, 104, 105,
     111, 112, 118, 121, 122, 134, 169}},
    {"Exclude", {45}},
    {"Include", {46}},
    {"Delete", {47}},
    {"Restore", {48}},
    {"Outgroup", {79}},
    {"Taxset", {49}},
    {"Ctype", {65}},
    {"Pairs", {93}},
    {"Databreaks", {94}},
    {"Help", {50}},
    {"Link", {55, 56, 57, 58, 59, 60, 61, 62, 63, 72, 73, 74, 75, 76, 106, 119}},
    {"Unlink", {55, 56, 57, 58, 59, 60, 61, 62, 63, 72, 73, 74, 75, 76, 106, 119}},
    {"Constraint", {66}},
    {"Calibrate", {120}},
    {"Usertree", {78}},
    {"Tree", {80}},
    {"Translate", {84}},
    {"Sumt", {81, 82, 83, 96, 100, 147, 148, 164, 165, 166, 168}},
    {"Log", {86, 87, 88, 89, 90}},
    {"Sump", {97, 98, 138, 139, 140, 141, 142, 162, 163}},
    {"Plot", {107, 108, 109, 110}},
    {"Report", {123, 124, 125, 126, 135, 136, 137}},
    {"Manual", {127}},
    {"Comparetree", {128, 129, 130, 131}},
};

// The name of every row of the parameter table.
const char* const kRowNames[NUMPARAMS] = {
    "NEXUS", "Data", "Quorvel", "Xxxxxxxxxx", "Ntax", "Nchar", "Interleave", "Datatype", "Gap", "Missing",
    "Matchchar", "MatrixInfo", "Filename", "Autoclose", "Partition", "Xxxxxxxxxx", "Xxxxxxxxxx", "Seed",
    "Ngen", "Samplefreq", "Printfreq", "Nchains", "Temp", "Filename", "Burnin", "Startingtree", "Nperts",
    "Savebrlens", "Nucmodel", "Nst", "Aamodel", "Parsmodel", "Omegavar", "Code", "Coding", "Seqerror",
    "Tratiopr", "Revmatpr", "Omegapr", "Statefreqpr", "Ngammacat", "Shapepr", "Ratecorrpr", "Pinvarpr",
    "Covswitchpr", "Xxxxxxxxxx", "Xxxxxxxxxx", "Xxxxxxxxxx", "Xxxxxxxxxx", "Xxxxxxxxxx", "Xxxxxxxxxx",
    "Applyto", "Rates", "Covarion", "Applyto", "Tratio", "Revmat", "Omega", "Statefreq", "Shape", "Pinvar",
    "Correlation", "Ratemultiplier", "Switchrates", "Symdirihyperpr", "Xxxxxxxxxx", "Xxxxxxxxxx",
    "Topologypr", "Brlenspr", "Speciationpr", "Extinctionpr", "Thetapr", "Topology", "Brlens",
    "Speciationrate", "Extinctionrate", "Theta", "Ratepr", "Xxxxxxxxxx", "Xxxxxxxxxx", "Xxxxxxxxxx",
    "Filename", "Burnin", "Contype", "Xxxxxxxxxx", "Swapfreq", "Start", "Stop", "Filename", "Append",
    "Replace", "Nbetacat", "Augment", "Xxxxxxxxxx", "Xxxxxxxxxx", "Nowarnings", "Showtreeprobs", "Filename",
    "Burnin", "Reweight", "Displaygeq", "Ny98omega1pr", "Ny98omega3pr", "Codoncatfreqs", "Sampleprob",
    "Aamodelpr", "Aamodel", "Filename", "Parameter", "Match", "Burnin", "Brownscalepr", "Browncorrpr", "Pbf",
    "Pbfinitburnin", "Pbfsamplefreq", "Pbfsampletime", "Pbfsampleburnin", "Growthpr", "Growthrate",
    "Xxxxxxxxxx", "Calwaitpr", "M3omegapr", "Applyto", "Tratio", "Revmat", "Ratemult", "Filename",
    "Filename1", "Filename2", "Outputname", "Burnin", "Ploidy", "Swapadjacent", "Treeheightpr", "Ancstates",
    "Siterates", "Possel", "Plot", "Table", "Marglike", "Printtofile", "Outputname", "Redirect", "Swapseed",
    "Runidseed", "Quitonerror", "Printbrlens", "Brlensgeq", "Minpartfreq", "Allchains", "Mcmcdiagn",
    "Diagnfreq", "Nruns", "Stoprule", "Stopval", "Relburnin", "Burninfrac", "Allcomps", "Printall",
    "Printmax", "Data", "Nruns", "Allruns", "Nruns", "Ntrees", "Calctrprobs", "Ordertaxa", "Ordertaxa",
    "Aarevmatpr", "Nswaps", "Autooverwrite", "Swapdescendall",
};

// Rows whose value list is not "Yes|No|"; every other row not listed in
// kYesNoRows takes a free value.
const std::vector<std::pair<int, const char*>> kValueLists = {
    {0, "NEXUS|"},
    {7, "Dna|Rna|Protein|Restriction|Standard|Continuous|Mixed|"},
    {25, "Random|User|"},
    {28, "4by4|Doublet|Codon|"},
    {29, "1|2|6|Mixed|"},
    {30, "Poisson|Equalin|Jones|Dayhoff|Mtrev|Mtmam|Wag|Rtrev|Cprev|Vt|Blosum|"
         "Blossum|"},
    {32, "Equal|Ny98|M3|M10|"},
    {33, "Universal|Vertmt|Mycoplasma|Yeast|Ciliates|Metmt|"},
    {34, "All|Variable|Noabsencesites|Nopresencesites|Informative|"},
    {36, "Beta|Fixed|"},
    {37, "Dirichlet|Fixed|"},
    {38, "Dirichlet|Fixed|"},
    {39, "Dirichlet|Fixed|"},
    {41, "Uniform|Exponential|Fixed|"},
    {42, "Uniform|Fixed|"},
    {43, "Uniform|Fixed|"},
    {44, "Uniform|Exponential|Fixed|"},
    {52, "Equal|Gamma|Propinv|Invgamma|Adgamma|"},
    {64, "Uniform|Exponential|Fixed|"},
    {67, "Uniform|Constraints|"},
    {68, "Unconstrained|Clock|"},
    {69, "Uniform|Exponential|Fixed|"},
    {70, "Uniform|Exponential|Fixed|"},
    {71, "Uniform|Exponential|Fixed|"},
    {77, "Variable|Dirichlet|Fixed|"},
    {83, "Halfcompat|Allcompat|"},
    {101, "Beta|Fixed|"},
    {102, "Uniform|Exponential|Fixed|"},
    {103, "Dirichlet|Fixed|"},
    {105, "Fixed|Mixed|"},
    {109, "Perfect|Consistentwith|All|"},
    {111, "Uniform|Gamma|Gammamean|Fixed|"},
    {112, "Uniform|Fixed|"},
    {118, "Uniform|Exponential|Fixed|Normal|"},
    {120, "Uniform|Offsetexponential|Fixed|Unconstrained|"},
    {121, "Uniform|Exponential|Fixed|"},
    {122, "Exponential|Fixed|"},
    {124, "Dirichlet|Ratio|"},
    {125, "Dirichlet|Ratio|"},
    {126, "Dirichlet|Scaled|Ratio|"},
    {132, "Haploid|Diploid|"},
    {134, "Gamma|Exponential|"},
    {169, "Dirichlet|Fixed|"},
};
// The rows that take "Yes|No|", for example 6 (Interleave) and 13 (Autoclose). A row belongs in
// this list or in kValueLists, not in both: this one is applied second and would replace the other
// entry.
const std::vector<int> kYesNoRows = {
    6,   13,  27,  31,  53,  92,  95,  96,  113, 133, 135, 136, 137, 138, 139, 140, 141,
    143, 146, 147, 150, 151, 154, 156, 158, 159, 161, 163, 166, 167, 168, 171, 172,
};

class CommandTableTest : public ::testing::Test {
protected:
    // The lookups change program-wide state such as commandPtr, so the program is reset after each
    // test, including one that a failed ASSERT cut short.
    void TearDown() override { qvtest::ResetProgram(); }
};

TEST_F(CommandTableTest, RowsAreNumberedAndSortedForPrefixLookup) {
    for (int i = 0; i < NUMCOMMANDS; i++) {
        // A row's number must equal its index, so inserting a command means renumbering every row
        // after it.
        EXPECT_EQ(commands[i].number, i);
        // This check is fatal because the loops below build strings from the names, which a null
        // pointer does not allow.
        ASSERT_NE(commands[i].name, nullptr) << i;
    }
    EXPECT_STREQ(commands[0].name, "#");
    // The rows are sorted by their first letters, and a name that begins
    // another always comes first, so a whole name is met before its
    // extensions (Prset before Props is the table's one departure from
    // strict order, and it does not matter to the lookup).
    for (int i = 1; i + 1 < NUMCOMMANDS; i++)
        EXPECT_LE(Lower(commands[i].name).substr(0, 2), Lower(commands[i + 1].name).substr(0, 2)) << commands[i].name;
    // Compares each pair of rows once, with j after i. Searching backwards from position 0 can
    // match only at the start, so the result is 0 exactly when the later name begins the earlier
    // one. End before Endblock passes; the reverse order would fail, and so would two equal names.
    for (int i = 0; i < NUMCOMMANDS; i++) {
        for (int j = i + 1; j < NUMCOMMANDS; j++) {
            std::string earlier = Lower(commands[i].name), later = Lower(commands[j].name);
            EXPECT_NE(earlier.rfind(later, 0), 0u) << later << " begins " << earlier << " but comes after it";
        }
    }

    // The table holds one more row than NUMCOMMANDS counts. This closing row has no name and an
    // empty parameter list, and its number 999 is the one that does not equal its index.
    const CommandEntry& last = commands[NUMCOMMANDS];
    EXPECT_EQ(last.number, 999);
    EXPECT_EQ(last.name, nullptr);
    EXPECT_EQ(last.expect, B(TOKEN_SEMICOLON));
    EXPECT_EQ(last.numParms, 0);
    EXPECT_EQ(last.parmList[0], -1);
    EXPECT_EQ(last.shown, 0);
}

TEST_F(CommandTableTest, EveryRowHasItsHandlerAndExpectedKinds) {
    // The thirteen kinds that may open the data of a matrix. The same set is turned into words in
    // the last test, where the two braces add nothing to the text.
    const int kMatrixBits = B(TOKEN_SEMICOLON) | B(TOKEN_QUESTION) | B(TOKEN_DASH) | B(TOKEN_LPAREN) |
                            B(TOKEN_RPAREN) | B(TOKEN_WORD) | B(TOKEN_NUMBER) | B(TOKEN_ASTERISK) |
                            B(TOKEN_EXCLAMATION) | B(TOKEN_PERCENT) | B(TOKEN_OTHER_CHAR) | B(TOKEN_LBRACE) |
                            B(TOKEN_RBRACE);
    struct Row {
        const char* name;
        CmdFxn handler;
        int expect;
    };
    // The expected rows stand in table order, because they are compared by index. Only # and Begin
    // have no handler of their own, and End and Endblock share one.
    const std::vector<Row> rows = {
        {"#", nullptr, B(TOKEN_PARAMETER)},
        {"About", DoAbout, B(TOKEN_SEMICOLON)},
        {"Acknowledgments", DoAcknowledgments, B(TOKEN_SEMICOLON)},
        {"Begin", nullptr, B(TOKEN_PARAMETER)},
        {"Calibrate", DoCalibrate, B(TOKEN_PARAMETER)},
        {"Charset", DoCharset, B(TOKEN_PARAMETER)},
        {"Charstat", DoCharStat, B(TOKEN_SEMICOLON)},
        {"Citations", DoCitations, B(TOKEN_SEMICOLON)},
        {"Comparetree", DoCompareTree, B(TOKEN_PARAMETER) | B(TOKEN_SEMICOLON)},
        {"Constraint", DoConstraints, B(TOKEN_PARAMETER)},
        {"Ctype", DoCtype, B(TOKEN_PARAMETER)},
        {"Databreaks", DoBreaks, B(TOKEN_NUMBER)},
        {"Delete", DoDelete, B(TOKEN_WORD) | B(TOKEN_NUMBER)},
        {"Deroot", DoDeroot, B(TOKEN_SEMICOLON)},
        {"Dimensions", DoDimensions, B(TOKEN_PARAMETER)},
        {"Disclaimer", DoDisclaimer, B(TOKEN_SEMICOLON)},
        {"End", DoEndBlock, B(TOKEN_SEMICOLON)},
        {"Endblock", DoEndBlock, B(TOKEN_SEMICOLON)},
        {"Exclude", DoExclude, B(TOKEN_WORD) | B(TOKEN_NUMBER)},
        {"Execute", DoExecute, B(TOKEN_WORD)},
        {"Format", DoFormat, B(TOKEN_PARAMETER)},
        {"Help", DoHelp, B(TOKEN_SEMICOLON) | B(TOKEN_WORD)},
        {"Include", DoInclude, B(TOKEN_WORD) | B(TOKEN_NUMBER)},
        {"Link", DoLink, B(TOKEN_PARAMETER)},
        {"Log", DoLog, B(TOKEN_PARAMETER)},
        {"Lset", DoLset, B(TOKEN_PARAMETER)},
        {"Manual", DoManual, B(TOKEN_PARAMETER) | B(TOKEN_SEMICOLON)},
        {"Matrix", DoMatrix, kMatrixBits},
        {"Mcmc", DoMcmc, B(TOKEN_PARAMETER) | B(TOKEN_SEMICOLON)},
        {"Mcmcp", DoMcmcp, B(TOKEN_PARAMETER)},
        {"Outgroup", DoOutgroup, B(TOKEN_WORD) | B(TOKEN_NUMBER)},
        {"Pairs", DoPairs, B(TOKEN_NUMBER)},
        {"Partition", DoPartition, B(TOKEN_PARAMETER)},
        {"Plot", DoPlot, B(TOKEN_PARAMETER) | B(TOKEN_SEMICOLON)},
        {"Prset", DoPrset, B(TOKEN_PARAMETER)},
        {"Props", DoProps, B(TOKEN_SEMICOLON)},
        {"Quit", DoQuit, B(TOKEN_SEMICOLON)},
        {"Report", DoReport, B(TOKEN_PARAMETER)},
        {"Restore", DoRestore, B(TOKEN_WORD) | B(TOKEN_NUMBER)},
        {"Root", DoRoot, B(TOKEN_SEMICOLON)},
        {"Set", DoSet, B(TOKEN_PARAMETER)},
        {"Showmatrix", DoShowMatrix, B(TOKEN_SEMICOLON)},
        {"Showmodel", DoShowModel, B(TOKEN_SEMICOLON)},
        {"Showtree", DoShowtree, B(TOKEN_SEMICOLON)},
        {"Sump", DoSump, B(TOKEN_PARAMETER) | B(TOKEN_SEMICOLON)},
        {"Sumt", DoSumt, B(TOKEN_PARAMETER) | B(TOKEN_SEMICOLON)},
        {"Taxastat", DoTaxaStat, B(TOKEN_SEMICOLON)},
        {"Taxset", DoTaxaset, B(TOKEN_PARAMETER)},
        {"Translate", DoTranslate, B(TOKEN_WORD) | B(TOKEN_NUMBER)},
        {"Tree", DoTree, B(TOKEN_PARAMETER)},
        {"Unlink", DoUnlink, B(TOKEN_PARAMETER)},
        {"Usertree", DoUserTree, B(TOKEN_EQUALS)},
        {"Version", DoVersion, B(TOKEN_SEMICOLON)},
    };
    // The length is checked first and fatally, because the loop runs to NUMCOMMANDS and would read
    // past the end of a shorter list.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(NUMCOMMANDS));
    for (int i = 0; i < NUMCOMMANDS; i++) {
        EXPECT_STREQ(commands[i].name, rows[i].name);
        EXPECT_EQ(commands[i].handler, rows[i].handler) << rows[i].name;
        EXPECT_EQ(commands[i].expect, rows[i].expect) << rows[i].name;
    }
}

TEST_F(CommandTableTest, FlagsMarkTheRightCommands) {
    // Each set names the commands for which one flag departs from the usual value. A command in
    // none of the three sets is expected to have special 0, cmdUse 0 and shown 1. Matrix and
    // Translate are in both of the first two.
    const std::set<std::string> special = {"Databreaks", "Delete",  "Exclude", "Execute",   "Help",     "Include",
                                           "Matrix",     "Outgroup", "Pairs",   "Restore", "Translate", "Usertree"};
    const std::set<std::string> blockCommands = {"#",      "Begin",  "Dimensions", "End",  "Endblock",
                                                 "Format", "Matrix", "Translate",  "Tree"};
    const std::set<std::string> hidden = {"#", "Calibrate"};
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const CommandEntry& c = commands[i];
        EXPECT_EQ(c.special, special.count(c.name) ? 1 : 0) << c.name;
        EXPECT_EQ(c.cmdUse, blockCommands.count(c.name) ? 1 : 0) << c.name;
        // This set works the other way round from the two above: being listed means 0, not 1.
        EXPECT_EQ(c.shown, hidden.count(c.name) ? 0 : 1) << c.name;
        // Only a shown command must have a description. Of the two hidden ones, # is checked below
        // to have an empty one, and Calibrate is left open.
        if (c.shown == 1) {
            EXPECT_GT(std::strlen(c.description), 0u) << c.name;
        }
    }
    EXPECT_STREQ(Command("#")->description, "");
    EXPECT_STREQ(Command("Mcmcp")->description, "Sets the parameters of a chain (without starting analysis)");
    // Compares the text, not the pointers: the two commands must be described in the same words.
    EXPECT_STREQ(Command("Databreaks")->description, Command("Pairs")->description);
}

// A whole name must win over the longer names it begins. "mcmc" is also a prefix of Mcmcp and
// "end" of Endblock, yet each must give one match and its own row, whatever the case of the
// letters.
TEST_F(CommandTableTest, EveryCommandIsReachableByItsWholeNameInAnyCase) {
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const char* name = commands[i].name;
        for (const std::string& word : {std::string(name), Lower(name), Upper(name)}) {
            // Both results start from values that no successful lookup gives, so a lookup that
            // left them untouched would fail here instead of passing on the result of the previous
            // word.
            int n = -1;
            commandPtr = nullptr;
            EXPECT_EQ(FindValidCommand(word.c_str(), &n), 0) << word;
            EXPECT_EQ(n, 1) << word;
            EXPECT_EQ(commandPtr, &commands[i]) << word;
        }
    }
}

TEST_F(CommandTableTest, PrefixesFollowFromTheAlphabeticalOrder) {
    struct Case {
        const char* word;
        int matches;
        const char* command;  // the command found when there is one match
    };
    // The counts follow from the names in the table, so a new command can change them. "e" fits
    // End, Endblock, Exclude and Execute, hence 4; "ex" leaves two of these and "exe" one. "ca"
    // finds Calibrate although it is hidden, and "lsetx" finds nothing, because a word longer than
    // the name is no match.
    const std::vector<Case> cases = {
        {"ls", 1, "Lset"},     {"mcmc", 1, "Mcmc"},   {"MCMCP", 1, "Mcmcp"}, {"mcm", 2, nullptr},
        {"e", 4, nullptr},     {"end", 1, "End"},     {"endb", 1, "Endblock"}, {"en", 2, nullptr},
        {"exe", 1, "Execute"}, {"exc", 1, "Exclude"}, {"ex", 2, nullptr},    {"s", 6, nullptr},
        {"sh", 3, nullptr},    {"showm", 2, nullptr}, {"showma", 1, "Showmatrix"}, {"ca", 1, "Calibrate"},
        {"c", 7, nullptr},     {"q", 1, "Quit"},      {"#", 1, "#"},         {"p", 5, nullptr},
        {"xyz", 0, nullptr},   {"lsetx", 0, nullptr}, {"u", 2, nullptr},     {"us", 1, "Usertree"},
    };
    for (const Case& c : cases) {
        int n = -1;
        int rc = FindValidCommand(c.word, &n);
        EXPECT_EQ(n, c.matches) << c.word;
        // No match and several matches give the same return value 1; only the count in n tells
        // them apart.
        EXPECT_EQ(rc, c.matches == 1 ? 0 : 1) << c.word;
        // The flag is 1 after a command was found and 0 after a failed lookup, so here 1 means
        // success.
        EXPECT_EQ(inValidCommand, c.matches == 1 ? 1 : 0) << c.word;
        // The result is read only after a successful lookup. If the lookup failed, the checks
        // above have already reported it, and commandPtr may not point to a row.
        if (c.command != nullptr && rc == 0) {
            EXPECT_STREQ(commandPtr->name, c.command) << c.word;
        }
    }
}

TEST_F(CommandTableTest, ParameterTableRowsAreAllFilled) {
    for (int i = 0; i < NUMPARAMS; i++) {
        const ParamEntry& p = paramTable[i];
        ASSERT_NE(p.name, nullptr) << i;
        // A parameter with free values has an empty string here, not a null pointer. The next test
        // builds a std::string from every list, which a null pointer would make undefined.
        ASSERT_NE(p.valueList, nullptr) << i;
        EXPECT_NE(p.handler, nullptr) << i;
        // kRowNames is declared with NUMPARAMS elements, so too many names do not compile, while
        // missing ones become null pointers at the end and fail this comparison.
        EXPECT_STREQ(p.name, kRowNames[i]) << i;
    }
    // The array is allowed to be longer than the rows in use; what lies beyond NUMPARAMS must be
    // unset.
    for (int i = NUMPARAMS; i < PARAM_TABLE_SIZE; i++) {
        EXPECT_EQ(paramTable[i].name, nullptr) << i;
        EXPECT_EQ(paramTable[i].handler, nullptr) << i;
    }
}

TEST_F(CommandTableTest, ValueListsAreExactAndEveryValueEndsWithABar) {
    // Merges the two lists into one map from row to value list. A row absent from the map is
    // expected to have an empty list, so giving a free-valued parameter fixed values fails until
    // it is entered in one of the lists.
    std::map<int, std::string> expected;
    for (const auto& [row, list] : kValueLists) expected[row] = list;
    for (int row : kYesNoRows) expected[row] = "Yes|No|";
    for (int i = 0; i < NUMPARAMS; i++) {
        std::string list = paramTable[i].valueList;
        EXPECT_EQ(list, expected.count(i) ? expected[i] : std::string()) << "row " << i;
        // Free-valued rows stop here, because front() and back() are undefined on an empty string.
        if (list.empty()) continue;
        // The form is checked apart from the content, so a slip made both in the table and in the
        // expected list is still caught. "Yes|No|" passes; "Yes|No" lacks the closing bar, and
        // "Yes||No|" holds an empty value.
        EXPECT_EQ(list.back(), '|') << "row " << i;
        EXPECT_EQ(list.find("||"), std::string::npos) << "row " << i;
        EXPECT_NE(list.front(), '|') << "row " << i;
    }
}

// The vectors are compared element by element, so the right rows in another order fail too.
TEST_F(CommandTableTest, ParameterListsHoldTheirRowsInSearchOrder) {
    std::map<std::string, std::vector<int>> expected(kParmLists.begin(), kParmLists.end());
    // Runs one step past NUMCOMMANDS to take in the closing row. Its null name is replaced by a
    // text that is no key of the map, so it is expected to have no parameters, like a command
    // missing from kParmLists.
    for (int i = 0; i <= NUMCOMMANDS; i++) {
        const CommandEntry& c = commands[i];
        std::string name = c.name != nullptr ? c.name : "(closing row)";
        std::vector<int> want = expected.count(name) ? expected[name] : std::vector<int>();
        // Fatal, because numParms sets how far the copy below reads into parmList.
        ASSERT_EQ(c.numParms, static_cast<int>(want.size())) << name;
        ASSERT_LE(c.numParms, 39) << name;
        std::vector<int> got(c.parmList, c.parmList + c.numParms);
        EXPECT_EQ(got, want) << name;
        // An empty list is marked twice: numParms is 0 and the first entry is -1, which is no row
        // number.
        if (want.empty()) {
            EXPECT_EQ(c.parmList[0], -1) << name;
        }
    }
    // The two longest lists are also pinned by size, so a row dropped from both the table and
    // kParmLists is still noticed.
    EXPECT_EQ(Command("Mcmc")->numParms, 38);
    EXPECT_EQ(Command("Prset")->numParms, 29);
}

// Turns the lists around, from command to rows into row to commands, once from the table and once
// from kParmLists, and compares the two maps. Row 17, for example, must map to Mcmc and Mcmcp.
TEST_F(CommandTableTest, EachRowIsReachedFromExactlyItsCommands) {
    std::map<int, std::set<std::string>> reached;
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const CommandEntry& c = commands[i];
        std::set<int> seen;
        for (int k = 0; k < c.numParms; k++) {
            int row = c.parmList[k];
            // The range is checked fatally before the row is used as an index into paramTable
            // below.
            ASSERT_GE(row, 0) << c.name;
            ASSERT_LT(row, NUMPARAMS) << c.name;
            // insert reports false in second when the row is already in the set, which means this
            // command lists it twice.
            EXPECT_TRUE(seen.insert(row).second) << c.name << " lists row " << row << " twice";
            reached[row].insert(c.name);
            // One parameter handler serves all rows of a command.
            EXPECT_EQ(paramTable[row].handler, paramTable[c.parmList[0]].handler) << c.name << " row " << row;
        }
    }
    std::map<int, std::set<std::string>> want;
    for (const auto& [name, rows] : kParmLists)
        for (int row : rows) want[row].insert(name);
    for (int row = 0; row < NUMPARAMS; row++) {
        // Indexing a map creates an empty set for a missing row, so a row that no command lists
        // compares as empty on both sides.
        EXPECT_EQ(reached[row], want[row]) << "row " << row;
        // Needed besides the comparison above: a row missing from both the table's lists and
        // kParmLists would give two equal empty sets and pass there.
        EXPECT_FALSE(reached[row].empty()) << "row " << row;
    }
    // Only the two pairs of sibling commands share rows.
    const std::set<std::set<std::string>> sharing = {{"Mcmc", "Mcmcp"}, {"Link", "Unlink"}};
    // The whole set of names must be one of the two pairs. A row listed by Mcmc, Mcmcp and a third
    // command would fail, even though it contains a permitted pair.
    for (const auto& [row, names] : reached)
        if (names.size() > 1) {
            EXPECT_TRUE(sharing.count(names)) << "row " << row;
        }
}

TEST_F(CommandTableTest, ParametersAreFoundAmongTheirCommandsRowsOnly) {
    struct Case {
        const char* command;
        const char* word;
        int matches;
        const char* param;  // the row found when there is one match
    };
    // The same name can stand in several rows: Data is row 1 for Begin and row 161 for Mcmc. The
    // wildcard row accepts a word that fits no name, so "trees" finds it under Begin. With "d"
    // both Data and the wildcard match, which makes 2, while the whole word "data" counts once.
    // Ploidy is a parameter of Lset, so Mcmc must not find it.
    const std::vector<Case> cases = {
        {"Lset", "Ploidy", 1, "Ploidy"},        {"Lset", "nst", 1, "Nst"},
        {"Comparetree", "Burnin", 1, "Burnin"}, {"Report", "ratemult", 1, "Ratemult"},
        {"Mcmc", "Ploidy", 0, nullptr},          {"Prset", "Swapadjacent", 0, nullptr},
        {"Mcmcp", "swapadjacent", 1, "Swapadjacent"}, {"Unlink", "Growthrate", 1, "Growthrate"},
        {"Begin", "data", 1, "Data"},           {"Begin", "Quorvel", 1, "Quorvel"},
        {"Begin", "trees", 1, WILDCARD_PARAM},  {"Begin", "d", 2, nullptr},
        {"Charset", "x", 1, WILDCARD_PARAM},    {"#", "nexus", 1, "NEXUS"},
        {"Mcmc", "filename", 1, "Filename"},    {"Mcmc", "nrun", 1, "Nruns"},
        {"Mcmc", "Data", 1, "Data"},            {"Sumt", "nruns", 1, "Nruns"},
    };
    for (const Case& c : cases) {
        // Has to come before the lookup, because FindValidParam takes no command as an argument
        // and reads it from this global.
        commandPtr = Command(c.command);
        ASSERT_NE(commandPtr, nullptr) << c.command;
        int n = -1;
        int rc = FindValidParam(c.word, &n);
        EXPECT_EQ(n, c.matches) << c.command << " " << c.word;
        EXPECT_EQ(rc, c.matches == 1 ? 0 : 1) << c.command << " " << c.word;
        // Only the name is compared, so for a name held by several rows this does not show which
        // of them was found.
        if (c.param != nullptr && rc == 0) {
            EXPECT_STREQ(paramPtr->name, c.param) << c.command << " " << c.word;
        }
    }
}

// Walks through the kinds by number, so TOKEN_NONE must stay the first and TOKEN_RBRACE the last
// of them.
TEST(TokenKindBits, ExpectingGivesTheBitOfEachKind) {
    for (int kind = TOKEN_NONE; kind <= TOKEN_RBRACE; kind++) EXPECT_EQ(Expecting(kind), 1 << kind) << kind;
    // Kinds outside the range give an empty set. A plain shift by -1, or by 40 in a 32-bit int,
    // would be undefined.
    EXPECT_EQ(Expecting(-1), 0);
    EXPECT_EQ(Expecting(40), 0);
}

TEST(TokenKindBits, WhatVariableExpNamesTheExpectedKinds) {
    struct Case {
        int bits;
        const char* words;
    };
    // The text starts with a space, joins the words with " or " and follows an order of its own: a
    // number, a backslash and a right parenthesis come out as " ) or <number> or / or \". The
    // backslash kind brings both slashes, while the slash kind alone adds nothing. An empty set
    // reads " nothing", but a set of wordless kinds gives an empty string. The last entry sets
    // every bit up to TOKEN_RBRACE.
    const std::vector<Case> cases = {
        {0, " nothing"},
        {B(TOKEN_COMMAND), " command"},
        {B(TOKEN_PARAMETER) | B(TOKEN_SEMICOLON), " parameter or ;"},
        {B(TOKEN_WORD) | B(TOKEN_NUMBER), " <name> or <number>"},
        {B(TOKEN_BACKSLASH), " / or \\"},
        {B(TOKEN_NUMBER) | B(TOKEN_BACKSLASH) | B(TOKEN_RPAREN), " ) or <number> or / or \\"},
        {B(TOKEN_NEWLINE) | B(TOKEN_UNKNOWN), " return or no clue"},
        {B(TOKEN_OTHER_CHAR) | B(TOKEN_EQUALS), " = or <whatever>"},
        // These kinds have no word of their own.
        {B(TOKEN_NONE) | B(TOKEN_SLASH) | B(TOKEN_QUOTE) | B(TOKEN_LBRACE) | B(TOKEN_RBRACE), ""},
        {B(TOKEN_SLASH) | B(TOKEN_COLON), " :"},
        {Command("Matrix")->expect, " ; or ? or - or ( or ) or <name> or <number> or * or ! or % or <whatever>"},
        {(1 << (TOKEN_RBRACE + 1)) - 1,
         " command or parameter or = or : or ; or , or # or ? or - or ( or ) or [ or ] or <name> or <number>"
         " or return or * or / or \\ or ! or % or <whatever> or no clue"},
    };
    for (const Case& c : cases) {
        // The longest expected text has 158 characters, so 200 leave room for it and its
        // terminator. A new kind with a word of its own makes that text longer.
        char out[200];
        // Filling the buffer with a visible character shows whether the function starts the text
        // itself: appending to what is there, or leaving out the terminator, would not give the
        // expected string.
        std::memset(out, 'x', sizeof out);
        WhatVariableExp(c.bits, out);
        EXPECT_STREQ(out, c.words) << "bits " << c.bits;
    }
}

}  // namespace
}  // namespace qv
// clang-format on
