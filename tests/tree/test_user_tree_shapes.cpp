// The trees usertree defines, node by node, against a record: for each case
// of the table, what the commands print and, once the tree is defined, every
// node of the array (number, links, length, mark, label), the root and both
// down passes. The record (tests/data/user_tree_shapes.txt) holds what the
// reader gave when the table was written; a change of the reader that keeps
// every tree keeps the record. After a change that alters the trees on
// purpose, QV_RECORD_USER_TREES=<file> writes the record anew.
#include "interpreter/data.h"
#include "tree/tree_utils.h"
#include "tree/user_tree_fixture.h"

#include "support/capture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace usertreetest {
namespace {

// One entry of the table: the matrix to load and the commands to run on it. The commands alone
// identify the case in the record; the taxa are not part of the key.
struct ShapeCase {
    std::vector<std::string> taxa;
    std::vector<std::string> lines;  // run in turn; the last one is described
};

const std::vector<std::string> kFive = {"A", "B", "C", "D", "E"};
// The first taxon is named 4 while D is the fourth, so a 4 in a tree could mean either; the record
// fixes which one the reader takes.
const std::vector<std::string> kNumbered = {"4", "B", "C", "D"};

// Position i holds the name t(i+1), so t[0] is t1 and t[11] is t12.
std::vector<std::string> Twelve() {
    std::vector<std::string> names;
    for (int i = 1; i <= 12; i++) names.push_back("t" + std::to_string(i));
    return names;
}

// No two cases may have the same lines, even with different taxa: their blocks would share one
// key, and the later would replace the earlier when the record is read. A new or changed case also
// needs a new record.
std::vector<ShapeCase> Cases() {
    std::vector<ShapeCase> cases = {
        // rooted
        {kFive, {"usertree = (A,B);"}},
        {kFive, {"usertree = ((A,B),C);"}},
        {kFive, {"usertree = ((A,B),(C,(D,E)));"}},
        {kFive, {"usertree = (((A,B),C),(D,E));"}},
        {kFive, {"usertree = (A,(B,(C,(D,E))));"}},
        {kFive, {"usertree = (E,(D,(C,(B,A))));"}},
        {kFive, {"usertree = (A);"}},
        {kFive, {"usertree = (B,(C,D));"}},
        // unrooted: a third basal member, tip or group, raised above the base
        {kFive, {"usertree = (A,B,C);"}},
        {kFive, {"usertree = (A,B,(C,(D,E)));"}},
        {kFive, {"usertree = ((A,B),(C,D),E);"}},
        {kFive, {"usertree = ((A,B),C,(D,E));"}},
        {kFive, {"usertree = (E,(A,B),(C,D));"}},
        {kFive, {"usertree = (C,(A,B),D);"}},
        {kFive, {"usertree = (B,C,D);"}},
        {kFive, {"usertree = (B,(C,D),E);"}},
        // lengths, some branches without one
        {kFive, {"usertree = (A:0.1,B:0.2,(C:0.3,D:0.4):0.5);"}},
        {kFive, {"usertree = ((A:1,B):0.25,(C:0,D:2));"}},
        {kFive, {"usertree = (A:1,B:2,C:3);"}},
        {kFive, {"usertree = ((A:1e-3,B:2.5E1):0.125,C:7,(D:.5,E:3));"}},
        {kFive, {"usertree = ((A,B):1,(C,D));"}},
        {kFive, {"usertree = ((A,B):1,(C,D):2,E:3);"}},
        {kFive, {"usertree = (A:0,B:0);"}},
        {kFive, {"usertree = ((A:0.1,B:0.2):0.3,(C:0.4,(D:0.5,E:0.6):0.7):0.8);"}},
        // held at the outgroup
        {kFive, {"outgroup C;", "usertree = (A,B,(C,(D,E)));"}},
        {kFive, {"outgroup E;", "usertree = ((A,B),(C,D),E);"}},
        {kFive, {"outgroup D;", "usertree = (A:1,B:2,(C:3,D:4):5);"}},
        {kFive, {"outgroup C;", "usertree = ((A,B),(C,D));"}},
        {kFive, {"outgroup E;", "usertree = (A,B,C);"}},
        {kFive, {"usertree = (A,B,(C,(D,E)));", "outgroup D;"}},
        // taxa by number
        {kFive, {"usertree = (1,2,(3,5));"}},
        {kFive, {"usertree = ((1,2),3);"}},
        {kFive, {"usertree = (A,2,(3:0.5,E));"}},
        {kNumbered, {"usertree = ((4,3),B);"}},
        {kNumbered, {"usertree = (4,B,(3,D));"}},
        {kNumbered, {"usertree = (4,1);"}},
        {kNumbered, {"usertree = (1,4);"}},
        {kNumbered, {"usertree = (2,B);"}},
        // one tree after another
        {kFive, {"usertree = (A,B,C);", "usertree = ((A,B),(C,D));"}},
        {kFive, {"usertree = ((A,B),(C,D));", "usertree = (A,B,(C,D));"}},
        {kFive, {"usertree = (A,A);", "usertree = (A,(B,C));"}},
        {kFive, {"usertree = (A:1,B);", "usertree = (A,B);"}},
        // refused
        {kFive, {"usertree = (A,(B,C,D));"}},
        {kFive, {"usertree = (A,(B,C,(D,E)));"}},
        {kFive, {"usertree = (A,B,C,D);"}},
        {kFive, {"usertree = (A,B,(C,D),E);"}},
        {kFive, {"usertree = (A,B,C,(D,E));"}},
        {kFive, {"usertree = ((A,B),(C,D),(E));"}},
        {kFive, {"usertree = (A,A,B);"}},
        {kFive, {"usertree = (A,X);"}},
        {kFive, {"usertree = (1,6);"}},
        {kFive, {"usertree = (0,1);"}},
        {kFive, {"usertree = (A,1);"}},
        {kFive, {"usertree = (A,B));"}},
        {kFive, {"usertree = (A,B),C;"}},
        {kFive, {"usertree = (A,B,C)),D;"}},
        {kFive, {"usertree = ((A,B),C,D)),E;"}},
        {kFive, {"usertree = (A,(B,C);"}},
        {kFive, {"usertree = (A,B,(C));"}},
        {kFive, {"usertree = ((A),B,C);"}},
        {kFive, {"usertree = (B,((C,D)));"}},
        {kFive, {"usertree = ((A,B));"}},
        {kFive, {"usertree = ((A));"}},
        {kFive, {"usertree = ((((((((((A))))))))));"}},
        {kFive, {"usertree = (((((A,B),C),D),E),(A,B));"}},
        {kFive, {"usertree = (A,B,C):0.5;"}},
        {kFive, {"usertree = ((A,B):1,C):2;"}},
        {kFive, {"usertree = (A:1:2,B);"}},
        {kFive, {"usertree = (A,);"}},
        {kFive, {"usertree = (A:x,B);"}},
        {kFive, {"usertree = (A:-1,B);"}},
        {kFive, {"usertree = ((A,B)C,D);"}},
        {kFive, {"usertree = A;"}},
        {kFive, {"usertree = (A,B)(C,D);"}},
    };
    // A larger tree: twelve taxa, unrooted, with lengths, held at t1.
    const std::vector<std::string> t = Twelve();
    std::string text = "(";
    // Opens nine nested groups, from t12 down to t4. The loop number is pasted in as digits, so i
    // = 11 gives t12:0.11, i = 10 gives t11:0.10 and i = 9 gives t10:0.9.
    for (int i = 11; i >= 3; i--) text += "(" + t[static_cast<std::size_t>(i)] + ":0." + std::to_string(i) + ",";
    // Nine parentheses close the nine groups, and 0.05 belongs to the outermost. With t2 and t1
    // beside it the base has three members, which makes the tree unrooted.
    text += t[2] + ":1.5" + std::string(9, ')') + ":0.05," + t[1] + ":2," + t[0] + ":3);";
    cases.push_back({t, {"usertree = " + text}});
    // The same tree text again; the outgroup line in front is what gives this case a key of its
    // own.
    cases.push_back({t, {"outgroup t7;", "usertree = " + text}});
    return cases;
}

// Turns each case into a block of text and compares it with the block stored under the same
// commands. Describe writes the format that Record and Key read back, so the three have to change
// together: leading "> " lines form the key, "| " marks printed output, and an empty line ends a
// block.
class UserTreeShapes : public UserTreeTest {
protected:
    // Nodes are named by their place in the array rather than by address, so the text is the same
    // from run to run; a null link is written as "-".
    static std::string Position(const qv::TreeNode* p) { return p == nullptr ? "-" : std::to_string(p->memoryIndex); }

    // What the case's lines print and the tree they leave.
    static std::string Describe(const ShapeCase& c) {
        // The whole table runs inside one test, so the reset is done here for each case. An
        // outgroup or tree left by one case would otherwise show up in the next.
        qvtest::ResetProgram();
        LoadTaxa(c.taxa);
        std::ostringstream s;
        // The commands are written ahead of any output because Key stops at the first line that
        // does not begin with "> ".
        for (const std::string& line : c.lines) s << "> " << line << "\n";
        for (const std::string& line : c.lines) {
            std::string out;
            const int rc = Run(line, &out);
            s << "rc " << rc << "\n";
            // The prefix keeps an empty printed line from looking like the end of a block, and a
            // printed line that begins with "> " from being taken into the key.
            for (const std::string& l : qvtest::Lines(out)) s << "| " << l << "\n";
        }
        s << "defined " << qv::isUserTreeDefined << " brlens " << qv::userBrlensDef << "\n";
        // Without a defined tree the block ends here, and the nodes are not read.
        if (qv::isUserTreeDefined != 1) return s.str();
        const qv::Tree* t = qv::userTree;
        s << "rooted " << t->isRooted << " nodes " << t->nNodes << " interior " << t->nIntNodes << " root "
          << Position(t->root) << "\n";
        // Runs over the capacity of the array, not nNodes, so nodes outside the tree are recorded
        // too and a change in what they hold shows up as a difference.
        for (int i = 0; i < qv::TreeNodeCapacity(t); i++) {
            const qv::TreeNode* p = &t->nodes[i];
            char length[40];
            // Nine significant digits are enough to tell single-precision values apart: 0.1
            // rounded to single precision prints as 0.100000001, while a double 0.1 prints as 0.1.
            std::snprintf(length, sizeof length, "%.9g", static_cast<double>(p->length));
            s << "node " << i << ": index " << p->index << " left " << Position(p->left) << " right "
              << Position(p->right) << " anc " << Position(p->anc) << " length " << length << " marked " << p->marked
              << " label '" << p->label << "'\n";
        }
        s << "down";
        // Unlike the node array, the down passes are listed just up to their counts in use, nNodes
        // here and nIntNodes below.
        for (int i = 0; i < t->nNodes; i++) s << " " << Position(t->allDownPass[i]);
        s << "\ninterior";
        for (int i = 0; i < t->nIntNodes; i++) s << " " << Position(t->intDownPass[i]);
        s << "\n";
        return s.str();
    }

    // The recorded blocks, each keyed by its lines of commands.
    static std::map<std::string, std::string> Record(const std::string& path) {
        std::map<std::string, std::string> blocks;
        // If the file cannot be opened the loop reads nothing and the map stays empty, which the
        // size check in the test then reports with the path.
        std::ifstream in(path);
        std::string block;
        std::string key;
        auto keep = [&] {
            // An empty block is ignored, so several blank lines in a row or one at the end of the
            // file do no harm.
            if (!block.empty()) blocks[key] = block;
            block.clear();
            key.clear();
        };
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) {
                keep();
                continue;
            }
            // Searching from position 0 backwards can match only at the start, so this is a prefix
            // test. The key keeps the "> " and the newline, exactly as Key builds it.
            if (line.rfind("> ", 0) == 0) key += line + "\n";
            // getline drops the newline; putting it back makes the block equal to Describe's text
            // character for character.
            block += line + "\n";
        }
        // Stores the last block when the file ends without a blank line after it.
        keep();
        return blocks;
    }

    static std::string Key(const std::string& description) {
        std::string key;
        std::istringstream in(description);
        // Stops at the first other line, normally "rc". For the case with outgroup t7 the key is
        // two lines, the outgroup and then the tree.
        for (std::string line; std::getline(in, line) && line.rfind("> ", 0) == 0;) key += line + "\n";
        return key;
    }
};

TEST_F(UserTreeShapes, EveryTreeAsRecorded) {
    const std::string path = std::string(QV_TEST_DATA_DIR) + "/user_tree_shapes.txt";
    std::vector<std::string> descriptions;
    // The descriptions are made before the choice between recording and comparing, so both use the
    // same text.
    for (const ShapeCase& c : Cases()) descriptions.push_back(Describe(c));

    if (const char* target = std::getenv("QV_RECORD_USER_TREES")) {
        std::ofstream out(target);
        // A description already ends in a newline, so the extra one makes the blank line at which
        // Record splits the blocks.
        for (const std::string& d : descriptions) out << d << "\n";
        // Leaves the test here: a recording run compares nothing and is reported as skipped, not
        // passed.
        GTEST_SKIP() << "recorded in " << target;
    }
    const std::map<std::string, std::string> record = Record(path);
    // Finds blocks left over from deleted cases, which the loop below would not notice, and cases
    // sharing a key, since the map then holds fewer entries than there are descriptions.
    ASSERT_EQ(record.size(), descriptions.size()) << path;
    for (const std::string& d : descriptions) {
        const std::string key = Key(d);
        SCOPED_TRACE(key);
        const auto found = record.find(key);
        // Has to be an ASSERT, as the next line dereferences the iterator. A case without a block
        // ends the test, whereas a differing block lets the loop go on to the other cases.
        ASSERT_NE(found, record.end()) << path;
        EXPECT_EQ(d, found->second);
    }
}

}  // namespace
}  // namespace usertreetest
