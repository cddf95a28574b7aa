// Opening an output file that may already exist.
#include "base/files.h"
#include "interpreter/output_file.h"
#include "summary/summary_fixture.h"

#include "support/capture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qv {
namespace {

using qvtest::Contains;

// Checks how OpenNewQVPrintFile chooses between overwriting and appending. OpenAndWrite swaps
// standard input for a pipe holding the scripted answers, captures the printed text while the file
// is opened, then writes "new", so the contents afterwards show which mode was used. With noWarn
// set, autoOverwrite decides; with it clear, the answers do. Both are globals, so the tests set
// the ones they depend on before opening.
class OutputFileTest : public qvtest::SummaryTest {
protected:
    // Opens name with answers on standard input, writes "new" and closes
    // it; returns what was printed.
    std::string OpenAndWrite(const std::string& name, const std::string& answers) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // The answers go in before anything reads them, so they must fit in the pipe's buffer or
        // this write would block. Closing the write end afterwards lets a reader that runs out of
        // answers see end of file instead of waiting.
        EXPECT_EQ(::write(fds[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
        ::close(fds[1]);
        const int savedStdin = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
        qvtest::StdoutCapture capture;
        FILE* fp = OpenNewQVPrintFile(File(name).c_str());
        std::string out = capture.Text();
        ::dup2(savedStdin, STDIN_FILENO);
        ::close(savedStdin);
        EXPECT_NE(fp, nullptr);
        if (fp != nullptr) {
            std::fputs("new", fp);
            SafeFclose(&fp);
        }
        return out;
    }
};

TEST_F(OutputFileTest, NewFileIsCreatedSilently) {
    // With no answers to read, a question asked here would show up as printed text and fail the
    // comparison.
    noWarn = 0;
    EXPECT_EQ(OpenAndWrite("a.stat", ""), "");
    EXPECT_EQ(Read("a.stat"), "new");
}

TEST_F(OutputFileTest, WithoutWarningsTheSettingDecides) {
    noWarn = 1;
    autoOverwrite = 1;
    Write("a.stat", "old");
    EXPECT_EQ(OpenAndWrite("a.stat", ""), "   Overwriting file \"" + File("a.stat") + "\"\n");
    EXPECT_EQ(Read("a.stat"), "new");
    autoOverwrite = 0;
    // The file already holds "new" from the overwrite, so appending gives "newnew".
    EXPECT_EQ(OpenAndWrite("a.stat", ""), "   Appending to file \"" + File("a.stat") + "\"\n");
    EXPECT_EQ(Read("a.stat"), "newnew");
}

struct AnswerCase {
    const char* answers;
    bool overwritten;
    int numRetries;         // "Enter Yes or No" prompts
    const char* lastWords;  // the line before the file is opened
};

TEST_F(OutputFileTest, TheUserIsAsked) {
    noWarn = 0;
    const AnswerCase cases[] = {
        {"YES\n", true, 0, "Overwriting file"},
        {"y\n", true, 0, "Overwriting file"},
        {"No\n", false, 0, "Appending to file"},
        {"yess\nmaybe\nye\n", true, 2, "Overwriting file"},
        {"x\nx\nx\nx\nx\nx\nx\nx\nx\nx\ny\n", false, 9, "Quorvel does not understand, file will be appended to"},
        {"", false, 0, "Failed to retrieve answer, file will be appended to"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.answers)));
        // Starting again from "old" makes the two outcomes distinct: "new" after overwriting,
        // "oldnew" after appending.
        Write("a.stat", "old");
        const std::string out = OpenAndWrite("a.stat", c.answers);
        EXPECT_TRUE(Contains(out, "\n   File \"" + File("a.stat") +
                                      "\" already exists\n"
                                      "   Overwrite information in this file (yes/no): "))
            << out;
        // Counts only the repeated prompts, not the first question. Ten "x" answers give nine of
        // them: the tenth ends the asking, so the "y" after it has no effect and the file is
        // appended to.
        std::size_t retries = 0;
        for (std::size_t at = out.find("Enter Yes or No"); at != std::string::npos;
             at = out.find("Enter Yes or No", at + 1))
            retries++;
        EXPECT_EQ(static_cast<int>(retries), c.numRetries);
        EXPECT_TRUE(Contains(out, c.lastWords)) << out;
        EXPECT_EQ(Read("a.stat"), c.overwritten ? "new" : "oldnew");
    }
}

}  // namespace
}  // namespace qv
