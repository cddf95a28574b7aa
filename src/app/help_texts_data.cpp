// Help texts of the NEXUS block structure, the data block and the data
// commands: sets, partitions, exclusion, deletion, constraints, user trees
// and the data reports.
#include "app/help.h"

// The layout of these tables carries meaning.
// clang-format off

namespace qv {

namespace {

// Stores the help texts of the block and data commands as constant arrays of lines, one array per
// command. An empty string in an array is a blank line of the text, while nullptr marks its end;
// the arrays are handed on as bare pointers without a length, so that last entry must stay. The
// table kDataTexts ties each command name to its array, and DataHelpTexts returns that table with
// its size. A new text therefore needs both an array and a table entry. Everything here has static
// storage, so the pointers remain valid for the whole run.
const char* const kBegin[] = {
    "This command is used in a NEXUS file to mark the beginning of a block.",
    "The correct usage is",
    "",
    "   begin data",
    "",
    "for the data block, which holds the dimensions, format and matrix",
    "commands, or",
    "",
    "   begin quorvel",
    "",
    "for a block of this program's own commands. A data block first releases",
    "the data in memory and sets every setting back to its default. Blocks",
    "of any other name, those of other programs and trees blocks, are",
    "skipped up to their end; sumt and comparetree read the trees blocks of",
    "tree files themselves. Every block ends with \"end;\" or \"endblock;\".",
    nullptr};

// The remark on skipped blocks goes with the Begin text, which says which blocks are skipped; the
// two should change together.
const char* const kEnd[] = {
    "This command is used in a NEXUS file to mark the end of a block. The",
    "correct usage is",
    "",
    "   end",
    "",
    "It closes the data block, this program's own block, or a skipped block",
    "of another program. Endblock does the same.",
    nullptr};

// Kept short because the details are in the End text, to which it refers.
const char* const kEndblock[] = {
    "This command is used in a NEXUS file to mark the end of a block, in the",
    "same way as end. The correct usage is",
    "",
    "   endblock",
    nullptr};

// The required order, dimensions before format and matrix, is stated again from the other side at
// the end of the Format text. A change of that rule touches both.
const char* const kDimensions[] = {
    "This command is used in a data block to give the size of the matrix.",
    "The correct usage is",
    "",
    "   dimensions ntax=<number> nchar=<number>",
    "",
    "For example,",
    "",
    "   dimensions ntax=12 nchar=898",
    "",
    "announces a matrix of 12 taxa and 898 characters. Both numbers must be",
    "given, inside a data block, before the format and matrix commands.",
    nullptr};

// The descriptions are lined up by hand: names are padded to the ten letters of Interleave, and
// continuation lines are indented by 17 spaces. A longer parameter name would mean shifting the
// whole list. The mixed example covers 150 characters, 1 to 100 as DNA and 101 to 150 as protein,
// and so gives a default partition of two divisions; the Partition text relies on the same rule.
const char* const kFormat[] = {
    "This command is used in a data block to describe the matrix that",
    "follows. The correct usage is",
    "",
    "   format datatype=<type> interleave=<yes/no> gap=<symbol>",
    "          missing=<symbol> matchchar=<symbol>",
    "",
    "For example,",
    "",
    "   format datatype=dna gap=- missing=?",
    "",
    "The parameters are:",
    "",
    "   Datatype   -- The type of the characters: Dna, Rna, Protein,",
    "                 Restriction, Standard, Continuous or Mixed. Mixed",
    "                 gives the type of every group of characters, as in",
    "                 datatype=mixed(dna:1-100,protein:101-150), and makes",
    "                 each group a division of the default partition. The",
    "                 data type must be given.",
    "   Interleave -- Yes: the matrix comes in blocks, each with a part of",
    "                 the characters of every taxon and the names repeated",
    "                 in the same order. The word interleave alone means",
    "                 Yes. The default is No.",
    "   Gap        -- The symbol of a gap (an inserted or deleted position).",
    "   Missing    -- The symbol of a missing state.",
    "   Matchchar  -- The symbol that stands for the state of the first",
    "                 taxon in the same character.",
    "",
    "Each symbol is a single character, and the three symbols must differ.",
    "The dimensions must have been given earlier in the same data block.",
    nullptr};

// The symbols for gap, missing and match are left to the Format text, and only the state codes of
// each data type are listed here. The two bracket styles are described separately although they
// are read alike: (AG) and {AG} both become an ambiguity of A and G.
const char* const kMatrix[] = {
    "This command is used in a data block to give the states of the",
    "characters of every taxon. The correct usage is",
    "",
    "   matrix",
    "      <taxon name> <states>",
    "      ...",
    "   ;",
    "",
    "Every row begins on a new line with the name of its taxon, followed by",
    "its states. DNA and RNA data take A, C, G and T (or U) and the ambiguity",
    "codes M, R, W, S, Y, K, V, H, D, B and N; protein data the one-letter",
    "codes of the 20 amino acids, with X for a missing state; restriction",
    "data 0 and 1; standard data the digits 0 to 9; continuous data numbers.",
    "Uncertain states are written in parentheses, (AG), and polymorphisms in",
    "braces, {AG}; both are read as an ambiguity. In a matrix that is not",
    "interleaved a row may run over several lines. The gap, missing and",
    "match symbols are those of the format command. A matrix with an error",
    "is discarded as a whole. Once the matrix is read, the name of its file",
    "is the default name of the output files of mcmc and of the files read",
    "by sumt, sump, plot and comparetree.",
    nullptr};

// The doubled backslash is a C++ escape and prints as one, so the source line is a character wider
// than the shown one. In the example the step of 3 from 1 ends at 718, the last value not above
// 720, which makes 240 characters. The limit of 150 sets is plain text, not taken from a constant,
// and has to be edited by hand if the limit changes.
const char* const kCharset[] = {
    "This command defines a character set. The correct usage is",
    "",
    "   charset <name> = <characters>",
    "",
    "For example,",
    "",
    "   charset first_pos = 1-720\\3",
    "",
    "defines the set \"first_pos\" as the characters 1, 4, 7 and so on up to",
    "720. Characters are named by numbers from 1, \".\" for the last",
    "character, ranges (1-10), ranges with a step (1-10\\3 for every third",
    "character) and the names of character sets defined before, whose",
    "characters are copied. A character may be named only once in one",
    "command. The name of the set must not be a number, nor the name of an",
    "earlier set. Character sets can be named by exclude, include, ctype,",
    "partition and charset. A matrix must have been read; up to 150",
    "character sets can be defined.",
    nullptr};

// The ways of naming taxa listed here recur in the Delete, Restore and Constraint texts, with
// small differences: all is offered by Delete and Restore, but not here. The limit of 30 is typed
// into the text.
const char* const kTaxset[] = {
    "This command defines a set of taxa. The correct usage is",
    "",
    "   taxset <name> = <taxa>",
    "",
    "For example,",
    "",
    "   taxset apes = human chimp gorilla orang",
    "",
    "defines the set \"apes\" as the four taxa named. Taxa are named by",
    "numbers from 1, \".\" for the last taxon, ranges, ranges with a step,",
    "taxon names and the names of taxon sets defined before. The name of the",
    "set must not be that of an earlier set. Taxon sets can be named by",
    "delete, restore, constraint and taxset. A matrix must have been read;",
    "up to 30 taxon sets can be defined.",
    nullptr};

// In the example the range 8-11 includes both ends, so six characters become ordered: 1, 3, 8, 9,
// 10 and 11. The list of orderings is padded to the twelve letters of Irreversible, with
// continuation lines set under the descriptions.
const char* const kCtype[] = {
    "This command sets the ordering of standard (morphological) characters.",
    "The correct usage is",
    "",
    "   ctype <ordering>: <characters>",
    "",
    "For example,",
    "",
    "   ctype ordered: 1 3 8-11",
    "",
    "makes the characters 1, 3 and 8 to 11 ordered. The orderings are:",
    "",
    "   Unordered    -- A state can change into any other state in one",
    "                   step. This is the default.",
    "   Ordered      -- A state can change only into a neighbouring state:",
    "                   0 into 1, 1 into 0 or 2, and so on.",
    "   Dollo        -- A derived state can arise only once, but may be lost",
    "                   many times.",
    "   Irreversible -- A state can change only into a higher state.",
    "",
    "Characters are named by numbers, ranges, ranges with a step, character",
    "set names and the word all. One command sets one ordering. Only",
    "standard characters can be ordered: nucleotide, amino-acid,",
    "restriction-site and continuous characters stay unordered. A matrix",
    "must have been read.",
    nullptr};

// The example shows a stem folding back on itself: as the left number rises the right one falls,
// so each pair adds up to 86. A failed command also loses the pairs defined before it, which is
// why the text says that no pair is left.
const char* const kPairs[] = {
    "This command pairs nucleotide characters, the two sides of a stem, for",
    "the doublet model (lset nucmodel=doublet). The correct usage is",
    "",
    "   pairs <number>:<number>, ..., <number>:<number>",
    "",
    "For example,",
    "",
    "   pairs 30:56, 31:55, 32:54",
    "",
    "pairs character 30 with character 56, 31 with 55 and 32 with 54. Only",
    "DNA and RNA characters can be paired, and each character can be in one",
    "pair only. A pairs command replaces all earlier pairs; a pairs command",
    "that fails leaves no pair at all. A matrix must have been read.",
    nullptr};

// A break falls after the character named, so the example cuts the data into three runs: 1 to 456,
// 457 to 892, and 893 to the end. Rates are correlated within a run but not across its borders.
// Unlike pairs, where a new command replaces the old list, breaks accumulate.
const char* const kDatabreaks[] = {
    "This command puts breaks between characters, for instance between",
    "genes. At a break the autocorrelated gamma model (lset rates=adgamma)",
    "starts afresh, so the rates on the two sides are not correlated. The",
    "correct usage is",
    "",
    "   databreaks <numbers>",
    "",
    "For example,",
    "",
    "   databreaks 456 892",
    "",
    "puts a break after character 456 and one after character 892. Breaks",
    "add up over commands; a databreaks command that fails removes them all.",
    "A matrix must have been read.",
    nullptr};

// The number before the colon must agree with the comma-separated groups, three in the example.
// Because choosing a partition resets the model of every division, set partition has to come
// before the lset and prset commands meant for it; settings made earlier would be lost. Both
// limits, 30 partitions and 150 divisions, are written out by hand.
const char* const kPartition[] = {
    "This command defines a partition: a division of the characters into",
    "groups (divisions), each of which can have a model of its own. The",
    "correct usage is",
    "",
    "   partition <name> = <number of divisions>: <characters>, ...,",
    "                      <characters>",
    "",
    "For example,",
    "",
    "   partition by_codon = 3: 1st_pos, 2nd_pos, 3rd_pos",
    "",
    "divides the characters into three divisions, those of the three",
    "character sets named. Characters are named as in charset. Every",
    "character must be in exactly one division, the characters of a",
    "division must have the same data type, and the number of divisions must",
    "be the number given. A partition is used only after it is chosen with",
    "",
    "   set partition=by_codon",
    "",
    "which sets the model of every division back to the defaults. The",
    "partition \"Default\" is made by the format command: it has one division,",
    "or one division per data type of a mixed matrix. Up to 30 partitions",
    "can be defined, each with up to 150 divisions.",
    nullptr};

// The escaped step 1-9\2 stands for 1, 3, 5, 7 and 9. Set names take precedence over the words all
// and missambig, which matters for a set whose name begins like one of them. Since an excluded
// character keeps its division, it still has to be placed when a partition is defined.
const char* const kExclude[] = {
    "This command excludes characters from the analysis. The correct usage",
    "is",
    "",
    "   exclude <characters>",
    "",
    "For example,",
    "",
    "   exclude 4 17 1-9\\2 codon3",
    "",
    "excludes the characters 4 and 17, the odd characters from 1 to 9 and",
    "the characters of the set \"codon3\". Characters are named by numbers",
    "from 1, \".\" for the last character, ranges, ranges with a step,",
    "character set names, the word all, and the word missambig for every",
    "character with a missing or ambiguous state. A word that is the name",
    "of a character set names that set, also when it begins all or",
    "missambig. The data of an excluded character stay in memory and keep",
    "their division in every partition; an analysis leaves them out.",
    "Include brings characters back.",
    nullptr};

// Mirrors the Exclude text and repeats its list of ways to name characters, so a new way has to be
// added to both.
const char* const kInclude[] = {
    "This command includes characters that were excluded. The correct usage",
    "is",
    "",
    "   include <characters>",
    "",
    "For example,",
    "",
    "   include all",
    "",
    "includes every character. Characters are named as in exclude: numbers,",
    "\".\", ranges, ranges with a step, character set names, all and",
    "missambig.",
    nullptr};

// The example deletes seven taxa: 1, 2 and the five from 6 to 10. The case of the taxon named A is
// spelled out because a could otherwise be taken for the beginning of all and delete every taxon.
const char* const kDelete[] = {
    "This command deletes taxa from the analysis. The correct usage is",
    "",
    "   delete <taxa>",
    "",
    "For example,",
    "",
    "   delete 1 2 6-10",
    "",
    "deletes the taxa 1, 2 and 6 to 10. Taxa are named by numbers from 1,",
    "\".\" for the last taxon, ranges, taxon names, taxon set names and the",
    "word all. A word that is the name of a taxon or a taxon set names it,",
    "also when it begins all: with a taxon named A, delete A deletes that",
    "taxon. The data of a deleted taxon stay in memory; an analysis leaves",
    "the taxon out. Restore brings taxa back.",
    nullptr};

// Uses the same taxa as the Delete example, so the two commands shown undo each other.
const char* const kRestore[] = {
    "This command restores taxa that were deleted. The correct usage is",
    "",
    "   restore <taxa>",
    "",
    "For example,",
    "",
    "   restore 1 2 6-10",
    "",
    "brings the taxa 1, 2 and 6 to 10 back into the analysis. Taxa are",
    "named as in delete: numbers, \".\", ranges, taxon names, taxon set names",
    "and all.",
    nullptr};

// A name wins over a number: if the seventh taxon is called 4, outgroup 4 chooses the seventh. The
// choice also affects root and deroot, whose texts refer to the outgroup.
const char* const kOutgroup[] = {
    "This command chooses the outgroup taxon. The correct usage is",
    "",
    "   outgroup <taxon name or number>",
    "",
    "For example,",
    "",
    "   outgroup 4",
    "",
    "makes the fourth taxon the outgroup, unless a taxon is named \"4\". The",
    "outgroup decides where trees are rooted when they are shown and",
    "written. It is a single taxon, by default the first one. An unrooted",
    "user tree is moved onto the new outgroup.",
    nullptr};

// Defining a constraint has no effect on an analysis by itself; the prset line in the text is what
// puts it to use. The probability is required by the syntax, yet the group is enforced whatever
// its value. The four taxa of the example need a matrix of at least five, since a constraint may
// not hold all of them. The table of prset settings shows active constraints by number, not by
// these names.
const char* const kConstraint[] = {
    "This command defines a constraint on the tree topology: a group of taxa",
    "that forms a clade in every tree of an analysis that uses the",
    "constraint. The correct usage is",
    "",
    "   constraint <name> <probability> = <taxa>",
    "",
    "For example,",
    "",
    "   constraint apes 100 = human chimp gorilla orang",
    "",
    "defines the constraint \"apes\" as the group of the four taxa named. The",
    "probability must be given; exp(<number>) gives it by its logarithm.",
    "Trees without the group are never sampled, whatever the probability.",
    "Taxa are named by numbers from 1, \".\" for the last taxon, ranges,",
    "ranges with a step, taxon names and taxon set names. A constraint must",
    "hold some taxa but not all of them. An analysis obeys a constraint when",
    "the topology prior names it, as in",
    "",
    "   prset topologypr=constraints(apes)",
    "",
    "Up to 30 constraints can be defined, each with a name of its own. A",
    "matrix must have been read.",
    nullptr};

// Rooting is read from the number of groups at the top level: (A,B,(C,D)) has three and is
// unrooted, ((A,B),(C,D)) has two and is rooted. The two lengths quoted, 0.05 and 5e-2, are the
// same value, and just the first spelling is accepted. The Tree text states the same limit on
// exponents.
const char* const kUsertree[] = {
    "This command defines a single user tree. The correct usage is",
    "",
    "   usertree = <tree in parenthetical notation>",
    "",
    "For example,",
    "",
    "   usertree = (A,B,(C,D))",
    "",
    "defines an unrooted tree of four taxa; a tree with two groups at the",
    "top, as ((A,B),(C,D)), is rooted. Taxa are named by their names or",
    "numbers, and a branch length may follow a \":\", written as a decimal",
    "number such as 0.05 (not in exponent form, as 5e-2). Apart from the",
    "three groups at the top of an unrooted tree the tree must be",
    "bifurcating, and each taxon may appear once. The user tree is the",
    "starting tree of an analysis run with",
    "",
    "   mcmc startingtree=user",
    "",
    "Showtree draws it, root roots it and deroot takes its root away. A new",
    "usertree command replaces the tree. A matrix must have been read.",
    nullptr};

// Defines nothing itself, so the text points to usertree, which has to come first.
const char* const kShowtree[] = {
    "This command draws the user tree as a text diagram and says whether it",
    "is rooted. The correct usage is",
    "",
    "   showtree",
    "",
    "The user tree is defined with usertree.",
    nullptr};

// The root splits the outgroup's branch in half: a branch of length 0.2 becomes two of 0.1.
const char* const kRoot[] = {
    "This command roots the user tree midway on the branch between the",
    "outgroup and the rest of the tree. The correct usage is",
    "",
    "   root",
    "",
    "The user tree is defined with usertree; deroot takes the root away",
    "again.",
    nullptr};

// Counterpart of the Root text; each names the other as its reverse.
const char* const kDeroot[] = {
    "This command takes the root away from the user tree, which is then",
    "unrooted and held at the outgroup. The correct usage is",
    "",
    "   deroot",
    "",
    "The user tree is defined with usertree; root roots it again.",
    nullptr};

// With the 898 characters of the Dimensions example, blocks of 50 make 18: seventeen full ones and
// a last one of 48.
const char* const kShowmatrix[] = {
    "This command shows the character matrix in memory, in blocks of 50",
    "characters. The correct usage is",
    "",
    "   showmatrix",
    "",
    "A matrix must have been read.",
    nullptr};

// Brings together the results of several commands described above: exclude, ctype, partition,
// pairs and databreaks. The pause matters for unattended runs, since with Autoclose set to No a
// matrix of more than 100 characters waits for a key.
const char* const kCharstat[] = {
    "This command shows the status of every character: its data type and",
    "number of states, whether it is excluded, whether some taxon has a",
    "missing or ambiguous state in it, its ordering, its division in each",
    "defined partition, the character it is paired with, and the breaks in",
    "the data. It first lists the defined partitions and names the current",
    "one. With Autoclose set to No, the list stops every 100 characters",
    "until the return key is hit. The correct usage is",
    "",
    "   charstat",
    "",
    "A matrix must have been read.",
    nullptr};

// The counterpart of charstat for taxa, showing what delete, constraint and outgroup have set.
const char* const kTaxastat[] = {
    "This command shows the status of every taxon: whether it is deleted and",
    "the constraints it belongs to. An arrow marks the outgroup. The correct",
    "usage is",
    "",
    "   taxastat",
    "",
    "A matrix must have been read.",
    nullptr};

// The label comes first and the taxon name second. The labels 1, 2 and 3 defined here are those
// used in the example of the Tree text, so the two examples can be read as one trees block.
const char* const kTranslate[] = {
    "This command is used in a trees block to give short labels to the",
    "names of the taxa in the trees that follow. The correct usage is",
    "",
    "   translate <label> <taxon name>, ..., <label> <taxon name>",
    "",
    "For example,",
    "",
    "   translate 1 human, 2 chimp, 3 gorilla",
    "",
    "lets the trees of the block name the three taxa 1, 2 and 3. The command",
    "is read only in the trees block of a file that sumt or comparetree",
    "summarizes; the tree files written by mcmc begin with such a table.",
    nullptr};

// With the labels of the Translate example, human and chimp form a group on a branch of 0.05 and
// gorilla stands apart. Human is then 0.1 + 0.05 = 0.15 from the top of the tree and gorilla 0.3.
// Two groups at the top make it a rooted tree by the rule given under usertree.
const char* const kTree[] = {
    "This command is used in a trees block to give one tree. The correct",
    "usage is",
    "",
    "   tree <name> = <tree in parenthetical notation>",
    "",
    "For example,",
    "",
    "   tree rep.1 = ((1:0.1,2:0.2):0.05,3:0.3)",
    "",
    "Branch lengths follow a \":\", as decimal numbers (not in exponent",
    "form). The command is read only in the trees block of a file that",
    "sumt or comparetree summarizes.",
    nullptr};

// Entries are in alphabetical order, unlike the arrays above, which are grouped by subject. Each
// needs the command name and its array; the last two fields are null throughout this table. An
// array without an entry compiles but is not part of the group that DataHelpTexts returns.
const HelpText kDataTexts[] = {
    {"Begin", {kBegin}, nullptr, nullptr},
    {"Charset", {kCharset}, nullptr, nullptr},
    {"Charstat", {kCharstat}, nullptr, nullptr},
    {"Constraint", {kConstraint}, nullptr, nullptr},
    {"Ctype", {kCtype}, nullptr, nullptr},
    {"Databreaks", {kDatabreaks}, nullptr, nullptr},
    {"Delete", {kDelete}, nullptr, nullptr},
    {"Deroot", {kDeroot}, nullptr, nullptr},
    {"Dimensions", {kDimensions}, nullptr, nullptr},
    {"End", {kEnd}, nullptr, nullptr},
    {"Endblock", {kEndblock}, nullptr, nullptr},
    {"Exclude", {kExclude}, nullptr, nullptr},
    {"Format", {kFormat}, nullptr, nullptr},
    {"Include", {kInclude}, nullptr, nullptr},
    {"Matrix", {kMatrix}, nullptr, nullptr},
    {"Outgroup", {kOutgroup}, nullptr, nullptr},
    {"Pairs", {kPairs}, nullptr, nullptr},
    {"Partition", {kPartition}, nullptr, nullptr},
    {"Restore", {kRestore}, nullptr, nullptr},
    {"Root", {kRoot}, nullptr, nullptr},
    {"Showmatrix", {kShowmatrix}, nullptr, nullptr},
    {"Showtree", {kShowtree}, nullptr, nullptr},
    {"Taxastat", {kTaxastat}, nullptr, nullptr},
    {"Taxset", {kTaxset}, nullptr, nullptr},
    {"Translate", {kTranslate}, nullptr, nullptr},
    {"Tree", {kTree}, nullptr, nullptr},
    {"Usertree", {kUsertree}, nullptr, nullptr},
};

}  // namespace

HelpGroup DataHelpTexts() {
    // The count is worked out from the array itself, so an added entry is included without further
    // change. This works because the full array type is visible here; applied to a pointer, sizeof
    // would give the size of the pointer instead.
    return {kDataTexts, static_cast<int>(sizeof kDataTexts / sizeof kDataTexts[0])};
}

}  // namespace qv
// clang-format on
