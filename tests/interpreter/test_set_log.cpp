// The set command (run conditions and the current partition) and the log
// command (a copy of the screen output in a file).
#include "include/qv_types.h"
#include "base/files.h"
#include "model/model.h"

#include "data_commands_fixture.h"
#include "support/capture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace qv;
using datacmdtest::DataCommandsTest;
using qvtest::Lines;
using qvtest::ReadFile;

// ---- set: run conditions ----

using SetTest = DataCommandsTest;

// One row of the yes/no test: the word typed after set, and the address of the global that word is
// expected to change. Going through the pointer lets one loop run and check each setting.
struct YesNoCase {
    const char* parm;
    int* value;
};

TEST_F(SetTest, YesNoSettingsTakePrefixesOfTheirValues) {
    const YesNoCase cases[] = {
        {"autoclose", &autoClose},
        {"nowarnings", &noWarn},
        {"quitonerror", &quitOnError},
        {"autooverwrite", &autoOverwrite},
    };
    // Each setting goes through the same three steps: a short yes, an upper-case no with spaces
    // around the equals sign, and a value that is neither.
    for (const YesNoCase& c : cases) {
        SCOPED_TRACE(c.parm);
        const std::string parm = c.parm;
        std::string out;
        // A single y is enough to mean yes, and the message still spells out the whole value.
        EXPECT_EQ(Run("set " + parm + "=y;", &out), NO_ERROR);
        EXPECT_EQ(out, "   Setting " + parm + " to yes\n");
        EXPECT_EQ(*c.value, 1);
        EXPECT_EQ(Run("set " + parm + " = NO;", &out), NO_ERROR);
        EXPECT_EQ(out, "   Setting " + parm + " to no\n");
        EXPECT_EQ(*c.value, 0);

        *c.value = 1;
        // The NO above left the setting at 0, so it is put to 1 by hand before the bad value. A
        // refused command that still wrote a 0 would then be caught by the last check of the loop.
        EXPECT_EQ(Run("set " + parm + "=maybe;", &out), ERROR);
        EXPECT_TRUE(Has(out, "   Invalid argument for " + parm + "\n"));
        // The closing error line writes the parameter with a capital first letter. Taking 32 from
        // a lower-case ASCII letter gives its capital, as 'a' is 97 and 'A' is 65, so autoclose
        // becomes Autoclose. This works because the names in the table begin with a lower-case
        // letter.
        EXPECT_EQ(Lines(out).back(), "   Error when setting parameter \"" +
                                         std::string(1, static_cast<char>(parm[0] - 32)) + parm.substr(1) + "\" (2)");
        EXPECT_EQ(*c.value, 1);
    }
}

TEST_F(SetTest, SeveralSettingsInOneCommand) {
    std::string out;
    // The settings are carried out and reported one by one, in the order typed, under a single
    // return code.
    EXPECT_EQ(Run("set autoclose=yes nowarnings=yes quitonerror=no;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Setting autoclose to yes\n"
              "   Setting nowarnings to yes\n"
              "   Setting quitonerror to no\n");
    EXPECT_EQ(autoClose, 1);
    EXPECT_EQ(noWarn, 1);
    EXPECT_EQ(quitOnError, 0);
}

// ---- set: the current partition ----

TEST_F(SetTest, ChoosingAPartitionResetsTheModel) {
    LoadDna(4, 12);
    // The three divisions start at characters 1, 2 and 3 and take every third one up to the last,
    // so the first holds 1, 4, 7 and 10. The partition is defined here but not yet chosen.
    RunOk("partition bycodon = 3: 1-.\\3, 2-.\\3, 3-.\\3;");
    RunOk("lset nst=6;");
    // The model has to differ from its defaults before the partition changes, or the reset could
    // not be seen. The assertion ends the test here if lset had no effect.
    ASSERT_STREQ(modelParams[0].nst, "6");
    // A link value that differs from the 0 expected after the reset, written straight into the
    // table.
    linkTable[PARAM_SHAPE][0] = 7;

    std::string out;
    EXPECT_EQ(Run("set partition=2;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Setting bycodon as the partition, dividing characters into 3 parts.\n"
              "   Resetting model values to defaults\n"
              "   Reinitializing link table (linking all parameters)\n");
    // Partitions are numbered from 1 with the default one first, so the first user partition is
    // number 2.
    EXPECT_EQ(partitionNum, 2);
    EXPECT_EQ(numCurrentDivisions, 3);
    // The reset has to reach each division of the new partition, not just the first, since one
    // model record is used per division.
    for (int d = 0; d < 3; d++) {
        EXPECT_EQ(modelParams[d].dataType, DNA);
        EXPECT_EQ(modelParams[d].nStates, 4);
        EXPECT_STREQ(modelParams[d].nst, "1");
    }
    // The 7 written above is gone, which shows that the link table was really rebuilt and not just
    // announced.
    EXPECT_EQ(linkTable[PARAM_SHAPE][0], 0);

    // Partitions can be chosen by name as well as by number. Going back to Default leaves a single
    // division, and the reset message has a different wording from the one for a partition that
    // divides the characters.
    EXPECT_EQ(Run("set partition=Default;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Setting Default as the partition (does not divide up characters).\n"
              "   Resetting model values to defaults (NB! Any existing model settings will be deleted!)\n"
              "   Reinitializing link table (linking all parameters)\n");
    EXPECT_EQ(partitionNum, 1);
    EXPECT_EQ(numCurrentDivisions, 1);
    // A name is written in the messages as it was typed.
    EXPECT_EQ(Run("set partition=BYCODON;", &out), NO_ERROR);
    // The first line is enough here, as it holds the typed name. The lookup ignores case, since
    // the partition was defined in lower case.
    EXPECT_EQ(Lines(out)[0], "   Setting BYCODON as the partition, dividing characters into 3 parts.");
}

struct RefusedPartitionCase {
    const char* command;
    const char* output;
};

TEST_F(SetTest, PartitionsThatDoNotExistAreRefused) {
    LoadDna(4, 12);
    // Together with the default this makes two partitions, so 3 is the first number too high and 0
    // the first too low.
    RunOk("partition halves = 2: 1-6, 7-12;");
    const RefusedPartitionCase cases[] = {
        {"set partition=3;",
         "   Partition number 3 is not a valid parition. Only 2 partitions\n"
         "   have been defined.\n"
         "   Error when setting parameter \"Partition\" (2)\n"},
        {"set partition=0;",
         "   Partition number 0 is not a valid parition. Must be between 1 and 2.\n"
         "   Error when setting parameter \"Partition\" (2)\n"},
        {"set partition=thirds;",
         "   Could not find \"thirds\" as a defined partition\n"
         "   Error when setting parameter \"Partition\" (2)\n"},
    };
    for (const RefusedPartitionCase& c : cases) {
        SCOPED_TRACE(c.command);
        std::string out;
        EXPECT_EQ(Run(c.command, &out), ERROR);
        EXPECT_EQ(out, c.output);
        // A refused choice leaves the default partition current, so the cases do not depend on
        // each other.
        EXPECT_EQ(partitionNum, 1);
    }
}

TEST_F(SetTest, PartitionNeedsAMatrix) {
    std::string out;
    // Partition 1 would be the default one, so the number itself is valid and the missing matrix
    // is the reason for the refusal.
    EXPECT_EQ(Run("set partition=1;", &out), ERROR);
    EXPECT_EQ(out,
              "   A character matrix must be defined first\n"
              "   Error when setting parameter \"Partition\" (2)\n");
}

TEST_F(SetTest, StandardAndRestrictionDivisionsGetTheirCodings) {
    // In each row the first column after the name is restriction data, the second is standard data
    // and the last two are DNA, matching the mixed format given to Load.
    std::vector<std::string> rows = {"a 01AC", "b 10AC", "c 01CA", "d 11GT"};
    Load(4, 4, "format datatype=mixed(restriction:1,standard:2,dna:3-4);", rows);
    // One division per data type, so that each gets settings fit for its own type when the
    // partition is chosen.
    RunOk("partition types = 3: 1, 2, 3-4;");
    RunOk("set partition=types;");
    EXPECT_EQ(numCurrentDivisions, 3);
    EXPECT_EQ(modelParams[0].dataType, RESTRICTION);
    EXPECT_STREQ(modelParams[0].coding, "Noabsencesites");
    EXPECT_EQ(modelParams[1].dataType, STANDARD);
    EXPECT_STREQ(modelParams[1].coding, "Variable");
    EXPECT_EQ(modelParams[2].dataType, DNA);
}

// ---- log ----

class LogTest : public DataCommandsTest {
protected:
    // The base fixture is set up first, then each test gets a directory of its own, so log files
    // from different tests or runs cannot meet.
    void SetUp() override {
        DataCommandsTest::SetUp();
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/qv_log_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // The base class is torn down first because that closes the log, and the directory is removed
    // after it.
    void TearDown() override {
        DataCommandsTest::TearDown();  // closes the log file
        // The single quotes keep the path one word for the shell.
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // Builds a name inside the test's directory without creating anything there.
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(LogTest, CopiesTheScreenInReplaceAndAppendModes) {
    const std::string path = Path("run.log");
    std::string out;
    EXPECT_EQ(Run("log start filename=" + path + ";", &out), NO_ERROR);
    // This line goes to the screen and is also the first line of the log, so it serves as the
    // expected text for both.
    const std::string opened = "   Logging screen output to file \"" + path + "\"\n";
    EXPECT_EQ(out, opened);
    EXPECT_EQ(logToFile, 1);
    RunOk("set autoclose=no;");
    EXPECT_EQ(Run("log stop;", &out), NO_ERROR);
    EXPECT_EQ(out, "   Terminating log output\n");
    EXPECT_EQ(logFileFp, nullptr);
    // The log starts with its own opening message and ends before the terminating one, which went
    // to the screen alone.
    EXPECT_EQ(ReadFile(path), opened + "   Setting autoclose to no\n");

    // Nothing reaches the file while logging is off.
    RunOk("set autoclose=no;");
    // No file name is given, so the one from the first start is used again. The file then holds
    // the first session followed by a new opening line, without the setting made in between.
    RunOk("log append start;");
    EXPECT_EQ(ReadFile(path), opened + "   Setting autoclose to no\n" + opened);

    // Replace truncates when the file is opened again.
    RunOk("log replace;");
    // Logging is still on, so replace takes effect by opening the file again without a start. The
    // file is read while the log is open, so logged text must reach it without waiting for log
    // stop.
    EXPECT_EQ(ReadFile(path), opened);
}

TEST_F(LogTest, StartAndStopTwice) {
    const std::string path = Path("twice.log");
    RunOk("log start filename=" + path + ";");
    std::string out;
    // A second start is not an error: it prints a notice and logging stays on.
    EXPECT_EQ(Run("log start;", &out), NO_ERROR);
    EXPECT_EQ(Lines(out)[0], "   Logging to file is already on");
    EXPECT_EQ(logToFile, 1);
    RunOk("log stop;");
    // A second stop also succeeds, and the usual terminating message follows the notice.
    EXPECT_EQ(Run("log stop;", &out), NO_ERROR);
    EXPECT_EQ(out,
              "   Logging to file is already off\n"
              "   Terminating log output\n");
}

TEST_F(LogTest, AFileNameAloneOnlyRecordsTheName) {
    const std::string path = Path("later.log");
    std::string out;
    // Without start nothing is opened, and the command prints the same terminating message as a
    // stop.
    EXPECT_EQ(Run("log filename=" + path + ";", &out), NO_ERROR);
    EXPECT_EQ(out, "   Terminating log output\n");
    EXPECT_EQ(logFileName, path);
    // access returns -1 when the file does not exist, so recording the name has not created it.
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

TEST_F(LogTest, FileThatCannotBeOpenedLeavesLoggingOff) {
    // The directories in this path are never made, so opening the file has to fail.
    const std::string path = Path("missing/dir/x.log");
    std::string out;
    EXPECT_EQ(Run("log start filename=" + path + ";", &out), ERROR);
    EXPECT_EQ(out, "   Could not open log file \"" + path +
                       "\"\n"
                       "   Error in command \"Log\"\n");
    // The flag and the file pointer have to agree after a failure, as a flag left on would go with
    // a file that was never opened.
    EXPECT_EQ(logToFile, 0);
    EXPECT_EQ(logFileFp, nullptr);
}

TEST_F(LogTest, LongFileNamesAreKeptWhole) {
    // The directory takes 23 characters and the slash one more, so the whole path has 224. The
    // name itself stays below the usual limit of 255 for one path component.
    const std::string name(200, 'L');
    const std::string path = Path(name);
    RunOk("log start filename=" + path + ";");
    EXPECT_EQ(logFileName, path);
    RunOk("log stop;");
    EXPECT_EQ(ReadFile(path), "   Logging screen output to file \"" + path + "\"\n");
}

}  // namespace
