// The data reports: showmatrix (the matrix), charstat (the status of every
// character) and taxastat (the status of every taxon). They change nothing.
//
// Each line is built in a string and printed in one piece, so that the
// screen and the log file receive the same text.
#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/console.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/handlers.h"
#include "interpreter/partition.h"
#include "interpreter/state_codes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

namespace {

constexpr int kColumnsPerBlock = 50;
// charstat pauses after this many characters unless autoClose is set.
constexpr int kCharactersPerPage = 100;

// The line is passed as an argument and not as the format, so a "%" inside a name is printed as it
// stands.
void PrintLine(const std::string& line) { QuorvelPrint("%s", line.c_str()); }

// ---- showmatrix ----

// Appends the state of taxon i in character j; false for an unknown type.
bool AppendState(std::string* line, int i, int j) {
    // The matrix is stored taxon by taxon, numChar codes each: with numChar 100, character 5 of
    // taxon 2 (both from 0) is at 205. The character's type decides how the code is turned into
    // text.
    const int code = matrix[i * numChar + j];
    switch (charInfo[j].charType) {
        case DNA:
        case RNA: line->push_back(WhichNuc(code)); return true;
        case PROTEIN: line->push_back(WhichAA(code)); return true;
        case STANDARD: line->push_back(WhichStand(code)); return true;
        case RESTRICTION: line->push_back(WhichRes(code)); return true;
        case CONTINUOUS: {
            // A value that is not negative gets a second blank where the minus sign would stand,
            // so 1.5 gives "  1.50" and -1.5 gives " -1.50", both six columns wide.
            const QvlFlt value = WhichCont(code);
            *line += value >= 0.0 ? FormatString("  %2.2lf", value) : FormatString(" %2.2lf", value);
            return true;
        }
        default: return false;
    }
}

// One block of the matrix: characters from first (from 0) to end (excluded).
int ShowBlock(int first, int end, int longest) {
    // The heading has the same three blanks, name width and two blanks as the rows below, so the
    // number of the block's first character starts right above its first state.
    PrintLine(
        FormatString("%s   %s  %d\n", spacer, std::string(static_cast<std::size_t>(longest), ' ').c_str(), first + 1));
    std::string name;
    for (int i = 0; i < numTaxa; i++) {
        if (NameFromList(taxaNames, i + 1, &name) == ERROR) {
            QuorvelPrint("%s   Could not find taxon %d\n", spacer, i + 1);
            return ERROR;
        }
        std::string line = FormatString("%s   %-*s  ", spacer, longest, name.c_str());
        for (int j = first; j < end; j++) {
            // The part of the row built so far is printed before the refusal, which shows the
            // taxon and how far its states could be read.
            if (!AppendState(&line, i, j)) {
                PrintLine(line);
                QuorvelPrint("%s   Unknown data type\n", spacer);
                return ERROR;
            }
        }
        PrintLine(line + "\n");
    }
    QuorvelPrint("\n");
    return NO_ERROR;
}

// ---- charstat ----

const char* TypeText(int type) {
    // Each text is six columns wide to keep the table aligned; an unknown type adds nothing and
    // shifts the rest of its line to the left.
    switch (type) {
        case DNA: return "   DNA";
        case RNA: return "   RNA";
        case PROTEIN: return "  Prot";
        case RESTRICTION: return "  Rest";
        case STANDARD: return " Stand";
        case CONTINUOUS: return "  Cont";
        default: return "";
    }
}

// Four columns wide. The number of states is taken from the record for standard characters; for
// the other types it follows from the type itself.
std::string StatesText(const CharInfo& info) {
    switch (info.charType) {
        case DNA:
        case RNA: return "   4";
        case PROTEIN: return "  20";
        case RESTRICTION: return "   2";
        case STANDARD: return FormatString("  %2d", info.numStates);
        case CONTINUOUS: return " Inf";
        default: return "";
    }
}

// Six columns wide, blanks included, to fit under "Order" in the heading.
const char* OrderText(int ctype) {
    switch (ctype) {
        case UNORDERED: return " Unord";
        case ORDERED: return "   Ord";
        case DOLLO: return " Dollo";
        case IRREVERSIBLE: return " Irrev";
        default: return "";
    }
}

// The partner of every paired character (from 0), or -1: the first other
// character with the same pair number.
std::vector<int> PairPartners() {
    std::vector<int> partner(static_cast<std::size_t>(numChar), -1);
    // Indexed by pair number, which runs from 1 to numChar, hence the extra entry.
    std::vector<int> firstOfPair(static_cast<std::size_t>(numChar) + 1, -1);
    std::vector<int> secondOfPair(static_cast<std::size_t>(numChar) + 1, -1);
    for (int j = 0; j < numChar; j++) {
        const int id = charInfo[j].pairsId;
        // Zero or less means unpaired, and a number above numChar would index past the end of the
        // vectors.
        if (id <= 0 || id > numChar) continue;
        if (firstOfPair[id] < 0)
            firstOfPair[id] = j;
        else if (secondOfPair[id] < 0)
            secondOfPair[id] = j;
    }
    // A second pass is needed because the first character of a pair is met before its partner is
    // known. If characters 3 and 8 share a number, 3 gets 8 and 8 gets 3; a third one with that
    // number would get 3, and a character alone with its number keeps -1.
    for (int j = 0; j < numChar; j++) {
        const int id = charInfo[j].pairsId;
        if (id <= 0 || id > numChar) continue;
        partner[j] = firstOfPair[id] != j ? firstOfPair[id] : secondOfPair[id];
    }
    return partner;
}

// The part before the partitions takes 50 columns, as in PrintCharacterHeader, as long as the
// character number has at most four digits. A change of width here needs the same change there.
std::string CharacterLine(int j, int partner) {
    const CharInfo& info = charInfo[j];
    std::string line = FormatString("%s   %4d -- ", spacer, j + 1);
    line += TypeText(info.charType);
    line += StatesText(info);
    line += info.isExcluded == 1 ? "  Excluded" : "  Included";
    line += info.isMissAmbig == 1 ? "  MissAmbig" : "       None";
    line += OrderText(info.ctype);
    line += "  ";
    // Partitions count from 0 in PartitionId but from 1 in the heading and in the name list. Each
    // takes three columns while its division number stays below 100.
    for (int k = 0; k < numDefinedPartitions; k++) line += FormatString(" %2d", PartitionId(j, k));
    if (info.pairsId > 0 && partner >= 0) line += FormatString(" (coupled with %d)", partner + 1);
    return line + "\n";
}

// The names are fetched before the table starts, so a name list that is too short stops charstat
// before any character line is printed.
int PrintPartitionSummary() {
    if (numDefinedPartitions == 1)
        QuorvelPrint("%s   1 character partition defined:\n", spacer);
    else
        QuorvelPrint("%s   %d character partitions defined:\n", spacer, numDefinedPartitions);
    std::string name;
    for (int k = 1; k <= numDefinedPartitions; k++) {
        if (NameFromList(partitionNames, k, &name) == ERROR) {
            QuorvelPrint("%s   Error getting partition names \n", spacer);
            return ERROR;
        }
        const int numDivs = GetNumPartDivisions(k);
        if (numDivs == 1)
            QuorvelPrint("%s      Partition %d (\"%s\") does not divide the characters\n", spacer, k, name.c_str());
        else
            QuorvelPrint("%s      Partition %d (\"%s\") divides the characters into %d parts\n", spacer, k,
                         name.c_str(), numDivs);
    }
    // partitionNum counts from 1, like the places in the name list, so it is passed on unchanged.
    if (NameFromList(partitionNames, partitionNum, &name) == ERROR) {
        QuorvelPrint("%s   Error getting current partition name \n", spacer);
        return ERROR;
    }
    QuorvelPrint("%s      Current partition is \"%s\"\n", spacer, name.c_str());
    QuorvelPrint("\n");
    return NO_ERROR;
}

void PrintCharacterHeader() {
    QuorvelPrint("%s   Showing character status:\n\n", spacer);
    QuorvelPrint("%s                                                    Partition(s)\n", spacer);
    std::string columns = FormatString("%s      #      Type      In/Out    Ambiguity Order  ", spacer);
    std::string rule = FormatString("%s   -----------------------------------------------", spacer);
    // Three columns for each partition, to match the division numbers that CharacterLine appends.
    for (int k = 1; k <= numDefinedPartitions; k++) {
        columns += FormatString(" %2d", k);
        rule += "---";
    }
    PrintLine(columns + "\n");
    PrintLine(rule + "\n");
}

// Waits for a line from the console; the end of input lets the report go on.
void WaitForReturnKey() {
    QuorvelPrint("%s   Hit return key to continue  ", spacer);
    std::string answer;
    // The answer is not looked at: whatever is typed, the report goes on.
    ReadAnswerLine(answer);
}

// ---- taxastat ----

int PrintConstraintLegend(int longest) {
    // The numbers given here are the ones that head the constraint columns of the taxon table,
    // which has no room for the names.
    std::string name;
    for (int k = 1; k <= numDefinedConstraints; k++) {
        if (NameFromList(constraintNames, k, &name) == ERROR) {
            QuorvelPrint("%s   Error getting constraint names \n", spacer);
            return ERROR;
        }
        QuorvelPrint("%s     %2d -- Trees with constraint \"%s\" are infinitely\n", spacer, k, name.c_str());
        QuorvelPrint("%s           more probable than those without \n", spacer);
    }
    PrintLine("\n" + std::string(static_cast<std::size_t>(longest), ' ') +
              "                             Constraints\n");
    return NO_ERROR;
}

// Heading and rows both take 27 columns plus the longest name before the first constraint, so this
// layout and that of TaxonLine must change together.
void PrintTaxonHeader(int longest) {
    const std::string blanks(static_cast<std::size_t>(longest), ' ');
    std::string columns = FormatString("%s     Taxon  %s   Inclusion   ", spacer, blanks.c_str());
    std::string rule = FormatString("%s   -------%s--------------", spacer,
                                    std::string(static_cast<std::size_t>(longest), '-').c_str());
    if (numDefinedConstraints > 0) rule += "----";
    for (int k = 1; k <= numDefinedConstraints; k++) {
        columns += FormatString(" %2d", k);
        rule += "---";
    }
    PrintLine(columns + "\n");
    PrintLine(rule + "\n");
}

// The arrow of the outgroup replaces two of the three leading blanks, so its row keeps the width
// of the others.
std::string TaxonLine(int i, const std::string& name, int longest) {
    std::string line =
        FormatString(i == outGroupNum ? "%s ->%4d (%s) " : "%s   %4d (%s) ", spacer, i + 1, name.c_str());
    const int padding = longest - static_cast<int>(name.size());
    // The test keeps a negative difference from becoming a huge count in the cast to size_t.
    if (padding > 0) line += std::string(static_cast<std::size_t>(padding), ' ');
    line += " -- ";
    // "Deleted " ends in a blank to be as wide as "Included".
    line += taxaInfo[i].isDeleted == 1 ? "Deleted " : "Included";
    line += "    ";
    for (int k = 0; k < numDefinedConstraints; k++) line += taxaInfo[i].constraints[k] == 1 ? "  *" : "  .";
    return line + "\n";
}

}  // namespace

int DoShowMatrix() {
    if (!HaveMatrix()) return ERROR;
    const int longest = LongestTaxonName();
    if (longest < 0) return ERROR;
    // 120 characters give the blocks 0 to 50, 50 to 100 and 100 to 120; the minimum keeps the last
    // block inside the matrix.
    for (int first = 0; first < numChar; first += kColumnsPerBlock) {
        if (ShowBlock(first, std::min(first + kColumnsPerBlock, numChar), longest) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

int DoCharStat() {
    if (!HaveMatrix()) return ERROR;
    if (PrintPartitionSummary() == ERROR) return ERROR;
    PrintCharacterHeader();
    // Worked out once for the whole table, so that no line has to search the other characters for
    // its partner.
    const std::vector<int> partner = PairPartners();
    for (int j = 0; j < numChar; j++) {
        PrintLine(CharacterLine(j, partner[j]));
        if (charInfo[j].breakAfter == 1)
            QuorvelPrint("%s   %s", spacer, "     - - - - - - - - - - - - - - - - - - - -  \n");
        // With 250 characters the report waits after 100 and after 200. The test does not look at
        // what is left, so a matrix of exactly 100 characters also waits after its last line.
        if (autoClose == 0 && (j + 1) % kCharactersPerPage == 0) WaitForReturnKey();
    }
    return NO_ERROR;
}

int DoTaxaStat() {
    if (!HaveMatrix()) return ERROR;
    // This reads the whole list of names, so a missing name ends the report before its heading is
    // printed.
    const int longest = LongestTaxonName();
    if (longest < 0) return ERROR;
    int numIncluded = 0;
    for (int i = 0; i < numTaxa; i++)
        if (taxaInfo[i].isDeleted == 0) numIncluded++;

    QuorvelPrint("%s   Showing taxon status:\n\n", spacer);
    if (numIncluded == numTaxa)
        QuorvelPrint("%s     Number of taxa        = %d (all of which are included)\n", spacer, numTaxa);
    else
        QuorvelPrint("%s     Number of taxa        = %d (of which %d are included)\n", spacer, numTaxa, numIncluded);
    QuorvelPrint("%s     Number of constraints = %d\n\n", spacer, numDefinedConstraints);
    // The legend is skipped without constraints; PrintTaxonHeader and TaxonLine then add no
    // constraint columns either.
    if (numDefinedConstraints > 0 && PrintConstraintLegend(longest) == ERROR) return ERROR;
    PrintTaxonHeader(longest);
    std::string name;
    for (int i = 0; i < numTaxa; i++) {
        if (NameFromList(taxaNames, i + 1, &name) == ERROR) {
            QuorvelPrint("%s   Could not find taxon %d\n", spacer, i + 1);
            return ERROR;
        }
        PrintLine(TaxonLine(i, name, longest));
    }
    QuorvelPrint("\n");
    QuorvelPrint("%s   Arrow indicates current outgroup\n", spacer);
    return NO_ERROR;
}

}  // namespace qv
