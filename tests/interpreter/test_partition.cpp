// The partition command: divisions read from set expressions, the checks at
// the ";", the take-back of a refused partition and the capacity limits.
#include "include/qv_types.h"
#include "interpreter/namelist.h"
#include "interpreter/partition.h"
#include "model/model.h"

#include "data_commands_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace qv;
using datacmdtest::DataCommandsTest;

// Runs partition commands on small matrices and checks the division stored for each character, the
// list of partition names and the printed messages. Divisions reads a partition back as a vector,
// which the tests compare with patterns built by Repeat and Halves. "Default" exists as soon as a
// matrix is loaded, so the first partition a test defines is number 2. A refused command must
// leave both the names and the stored divisions as they were, and the last test follows a
// partition into the model settings.
class PartitionTest : public DataCommandsTest {
protected:
    // Division of every character in partition k (from 1).
    static std::vector<int> Divisions(int k) {
        std::vector<int> v;
        // PartitionId counts characters and partitions from 0, while the division it returns
        // counts from 1; 0 means that the character has no division.
        for (int j = 0; j < numChar; j++) v.push_back(PartitionId(j, k - 1));
        return v;
    }
    static std::vector<int> Repeat(std::vector<int> pattern, int n) {
        std::vector<int> v;
        // The pattern is cut off at n: {1, 2, 3} over 40 characters ends with a 1.
        for (int i = 0; i < n; i++) v.push_back(pattern[static_cast<std::size_t>(i) % pattern.size()]);
        return v;
    }
    static std::vector<int> Halves(int n1, int n2) {
        std::vector<int> v(static_cast<std::size_t>(n1), 1);
        v.insert(v.end(), static_cast<std::size_t>(n2), 2);
        return v;
    }
    // The partition list holds exactly the given names, in order.
    static void ExpectPartitionNames(const std::vector<std::string>& names) {
        EXPECT_EQ(numDefinedPartitions, static_cast<int>(names.size()));
        for (std::size_t k = 0; k < names.size(); k++) {
            int index = 0;
            EXPECT_EQ(CheckString(names[k].c_str(), partitionNames, &index), NO_ERROR) << names[k];
            // CheckString reports positions from 1, hence the added 1. Comparing the position as
            // well as the count catches names stored in the wrong order.
            EXPECT_EQ(index, static_cast<int>(k) + 1) << names[k];
        }
    }
};

TEST_F(PartitionTest, DefinesAPartitionWithoutMakingItCurrent) {
    LoadDna(4, 100);
    std::string out;
    EXPECT_EQ(Run("partition bygene = 2: 1-50, 51-100;", &out), NO_ERROR);
    EXPECT_EQ(out, "   Defining partition called bygene\n");
    ExpectPartitionNames({"Default", "bygene"});
    EXPECT_EQ(Divisions(2), Halves(50, 50));
    // Defining a second partition must not disturb the divisions of the first.
    EXPECT_EQ(Divisions(1), std::vector<int>(100, 1));
    EXPECT_EQ(GetNumPartDivisions(1), 1);
    EXPECT_EQ(GetNumPartDivisions(2), 2);
    // "Default" stays current, with its single division.
    EXPECT_EQ(partitionNum, 1);
    EXPECT_EQ(numCurrentDivisions, 1);
}

TEST_F(PartitionTest, SteppedRangesGiveCodonPositions) {
    LoadDna(4, 40);
    // The doubled backslash is a single one in the command, and the number after it is the step.
    // 1-40\3 takes 1, 4, 7 and so on up to 40, and the other two ranges fill the gaps, so the
    // divisions run 1, 2, 3 across the matrix.
    RunOk("partition p = 3: 1-40\\3, 2-40\\3, 3-40\\3;");
    EXPECT_EQ(Divisions(2), Repeat({1, 2, 3}, 40));
    EXPECT_EQ(GetNumPartDivisions(2), 3);
    // Names, "." and single numbers mix with ranges.
    RunOk("charset odd = 1-.\\2;");
    // The even range stops at 38, so character 40 gets its division only through the single number
    // after it.
    RunOk("partition q = 2: odd, 2-38\\2 40;");
    EXPECT_EQ(Divisions(3), Repeat({1, 2}, 40));
}

struct RefusedCase {
    const char* command;
    const char* message;  // the last line printed
};

// Some refusals depend on the sets defined first. cs reaches from 40 to 60, so it puts 51 to 60 in
// division 1 before "51-100" claims them again. "every" moves character 1 into division 2, which
// leaves division 1 empty. One division too many is reported by the final count, but a fourth one
// where two are expected is refused as too many.
TEST_F(PartitionTest, RefusedPartitionsLeaveNothingBehind) {
    LoadDna(4, 100);
    RunOk("charset cs = 40-60;");
    RunOk("charset every = 1-100;");
    // Every character must have a division before the divisions are counted.
    const RefusedCase cases[] = {
        {"partition p = 2: 1-50;", "Character 51 not included in partition"},
        {"partition p = 2: 1-100;", "Did not find correct number of partitions (expecting 2, found 1)"},
        {"partition p = 2: 1-30, 31-60, 61-100;", "Did not find correct number of partitions (expecting 2, found 3)"},
        {"partition p = 2: 1-30, 31-60, 61-80, 81-100;", "Too many partitions of the data (expecting 2)"},
        {"partition p = 2: 1-6, 8-100;", "Character 7 not included in partition"},
        {"partition p = 2: 1-50 cs, 51-100;", "Character 51 defined more than once"},
        {"partition p = 2: 1, every;", "Could not find a division for character division 1"},
        {"partition p = 0: 1-100;", "Did not find correct number of partitions (expecting 0, found 1)"},
        {"partition default = 1: 1-100;", "Partition name 'default' has been used previously"},
        {"partition p = 2: 1-50, nosuch;", "Could not find a character set called nosuch"},
        {"partition p = 2: 1-50, 51-101;", "Character number 101 is out of range (should be between 1 and 100)"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.command);
        std::string out;
        EXPECT_EQ(Run(c.command, &out), ERROR);
        EXPECT_TRUE(Has(out, std::string(c.message) + "\n")) << out;
        ExpectPartitionNames({"Default"});
        // The slot after "Default" must read 0 throughout; divisions left there could be mistaken
        // for those of the next partition defined.
        EXPECT_EQ(Divisions(2), std::vector<int>(100, 0));
    }
    // The name is free again.
    RunOk("partition p = 2: 1-50, 51-100;");
    ExpectPartitionNames({"Default", "p"});
    std::string out;
    // Names are compared without regard to case, so "P" clashes with "p", just as "default"
    // clashes with "Default" above.
    EXPECT_EQ(Run("partition P = 1: 1-100;", &out), ERROR);
    EXPECT_TRUE(Has(out, "Partition name 'P' has been used previously\n"));
}

TEST_F(PartitionTest, CharacterSetGivesItsMembersTheCurrentDivision) {
    LoadDna(4, 100);
    RunOk("charset cs = 40-60;");
    // cs takes 40 to 60 into division 1 over the range read before it.
    RunOk("partition p = 2: 1-39 cs, 61-100;");
    // The 39 characters of the range and the 21 of cs make up the 60 in division 1.
    EXPECT_EQ(Divisions(2), Halves(60, 40));
}

TEST_F(PartitionTest, DivisionsOfTwoDataTypesAreRefusedAndTakenBack) {
    std::vector<std::string> rows = {"a ACGTWY", "b ACGTWY", "c ACGTWY", "d ACGTWY"};
    Load(4, 6, "format datatype=mixed(dna:1-4,protein:5-6);", rows);
    // A mixed matrix is already divided by data type under "Default": one division for the DNA
    // characters and one for the protein characters.
    EXPECT_EQ(numCurrentDivisions, 2);
    std::string out;
    // Division 2 would join character 4, which is DNA, with the protein characters 5 and 6.
    EXPECT_EQ(Run("partition mix = 2: 1-3, 4-6;", &out), ERROR);
    EXPECT_EQ(out,
              "   Defining partition called mix\n"
              "   There are two different data types for partition division 2\n"
              "   Error in command \"Partition\"\n");
    ExpectPartitionNames({"Default"});
    EXPECT_EQ(Divisions(2), std::vector<int>(6, 0));
    // Splitting within a data type is allowed, so the DNA characters may form two divisions.
    RunOk("partition mix = 3: 1-2, 3-4, 5-6;");
    EXPECT_EQ(Divisions(2), (std::vector<int>{1, 1, 2, 2, 3, 3}));
}

TEST_F(PartitionTest, NamesAreChecked) {
    LoadDna(4, 10);
    std::string out;
    EXPECT_EQ(Run("partition " + std::string(100, 'n') + " = 1: 1-10;", &out), ERROR);
    EXPECT_EQ(out, "   Partition name is too long\n");
    // 99 characters is the longest name accepted, one fewer than the name refused above.
    RunOk("partition " + std::string(99, 'n') + " = 1: 1-10;");
    ExpectPartitionNames({"Default", std::string(99, 'n')});
}

TEST_F(PartitionTest, ThirtyPartitionsAtMost) {
    LoadDna(4, 10);
    // Counting starts at 2 because "Default" takes the first place, so 29 further partitions fill
    // the list.
    for (int k = 2; k <= MAX_NUM_PARTITIONS; k++) RunOk("partition p" + std::to_string(k) + " = 2: 1-5, 6-10;");
    EXPECT_EQ(numDefinedPartitions, MAX_NUM_PARTITIONS);
    std::string out;
    EXPECT_EQ(Run("partition extra = 2: 1-5, 6-10;", &out), ERROR);
    EXPECT_EQ(out, "   Cannot define more than 30 partitions\n");
    EXPECT_EQ(numDefinedPartitions, MAX_NUM_PARTITIONS);
    // The refused command must not have written over the last partition in the full list.
    EXPECT_EQ(GetNumPartDivisions(MAX_NUM_PARTITIONS), 2);
}

TEST_F(PartitionTest, OneHundredFiftyDivisionsAtMost) {
    LoadDna(4, 151);
    std::string list;
    // There is no comma between 150 and 151, so these two characters share the last division and
    // 151 characters make exactly 150 divisions.
    for (int j = 1; j <= 150; j++) list += std::to_string(j) + (j < 150 ? ", " : " 151");
    RunOk("partition most = 150: " + list + ";");
    EXPECT_EQ(GetNumPartDivisions(2), 150);
    // Index 150 is character 151, the one that shares division 150.
    EXPECT_EQ(PartitionId(150, 1), 150);

    std::string out;
    // The list itself has a single division, so it is the declared number, 151, that is refused.
    EXPECT_EQ(Run("partition toomany = 151: 1-151;", &out), ERROR);
    EXPECT_EQ(out,
              "   Defining partition called toomany\n"
              "   A partition cannot have more than 150 divisions\n");
    EXPECT_EQ(numDefinedPartitions, 2);
}

TEST_F(PartitionTest, NeedsAMatrix) {
    std::string out;
    EXPECT_EQ(Run("partition p = 1: 1;", &out), ERROR);
    EXPECT_EQ(out, "   A matrix must be specified before partitions can be defined\n");
}

TEST_F(PartitionTest, PartitionInfoGivesDivisionTypesAndCodings) {
    std::vector<std::string> rows = {"a 01AC", "b 10AC", "c 01CA", "d 11GT"};
    Load(4, 4, "format datatype=mixed(restriction:1,standard:2,dna:3-4);", rows);
    RunOk("partition types = 3: 1, 2, 3-4;");
    // The defaults are set before the partition information, which then fills in the data type and
    // coding of each division checked below.
    SetModelDefaults();
    EXPECT_EQ(SetPartitionInfo(1), 3);
    // The entries of modelParams follow the order of the divisions, counted from 0. The coding
    // differs by data type: restriction and standard divisions do not get the same one.
    EXPECT_EQ(modelParams[0].dataType, RESTRICTION);
    EXPECT_STREQ(modelParams[0].coding, "Noabsencesites");
    EXPECT_EQ(modelParams[1].dataType, STANDARD);
    EXPECT_STREQ(modelParams[1].coding, "Variable");
    EXPECT_EQ(modelParams[2].dataType, DNA);
    EXPECT_EQ(modelParams[2].nStates, 4);
}

}  // namespace
