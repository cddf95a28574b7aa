// The text drawings of trees (cladogram in pieces, phylogram with scale
// bar), the Newick writer of the tree probabilities and the integer sort
// that ranks the topologies.
#include "base/settings.h"
#include "summary/consensus.h"
#include "summary/matrix_scope.h"
#include "summary/summary_fixture.h"
#include "summary/tree_drawings.h"
#include "summary/tree_probs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

// A tree of ConNode records from a description such as
// (A:0.1,(B,C)95:0.2): labels or inner supports (percent) with lengths.
class ConTreeText {
public:
    explicit ConTreeText(const std::string& text) : text_(text) {
        nodes_.reserve(text.size() + 1);
        root_ = Parse(nullptr);
    }
    ConNode* root() { return root_; }
    int size() const { return static_cast<int>(nodes_.size()); }

private:
    ConNode* NewNode(ConNode* anc) {
        nodes_.push_back(ConNode{});
        ConNode* n = &nodes_.back();
        n->anc = anc;
        return n;
    }

    ConNode* Parse(ConNode* anc) {
        ConNode* n = NewNode(anc);
        if (Peek() == '(') {
            ConNode* last = nullptr;
            do {
                pos_++;
                ConNode* child = Parse(n);
                if (last == nullptr)
                    n->left = child;
                else
                    last->sib = child;
                last = child;
            } while (Peek() == ',');
            pos_++;  // ')'
            n->support = Number();
        } else {
            const std::size_t end = TokenEnd();
            n->label = text_.substr(pos_, end - pos_);
            n->index = tips_++;
            pos_ = end;
        }
        if (Peek() == ':') {
            pos_++;
            n->length = Number();
        }
        return n;
    }

    // The character at the read position; '\0' at the end of the text.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    // The end of the label or number at the read position.
    std::size_t TokenEnd() const {
        const std::size_t end = text_.find_first_of(",():", pos_);
        return end == std::string::npos ? text_.size() : end;
    }

    double Number() {
        const std::size_t end = TokenEnd();
        const std::string s = text_.substr(pos_, end - pos_);
        pos_ = end;
        return s.empty() ? 0.0 : std::atof(s.c_str());
    }

    std::string text_;
    std::size_t pos_ = 0;
    int tips_ = 0;
    std::vector<ConNode> nodes_;
    ConNode* root_ = nullptr;
};

std::vector<std::string> Cladogram(ConTreeText& t, int showSupport = 1) {
    return qvtest::Lines(qvtest::PrintedTo(
        [&](FILE* fp) { EXPECT_EQ(ShowConTree(fp, t.size(), t.root(), 80, showSupport), NO_ERROR); }));
}

std::vector<std::string> Phylogram(ConTreeText& t) {
    return qvtest::Lines(
        qvtest::PrintedTo([&](FILE* fp) { EXPECT_EQ(ShowConPhylogram(fp, t.size(), t.root(), 80), NO_ERROR); }));
}

TEST(ConTreeDrawing, AFourTaxonTreeFitsInOnePiece) {
    ConTreeText t("(A,B,(C,D)95)");
    // Labels of one character: the tips stand in column 75 and their labels
    // start in column 77 (the label column is 3 wide for 7 nodes); the
    // inner node at depth 1 of 2 stands in column 38.
    const std::vector<std::string> expected = {
        "   /" + std::string(75, '-') + " A  ",
        "   |" + std::string(79, ' '),
        "   |" + std::string(75, '-') + " B  ",
        "   +" + std::string(79, ' '),
        "   |" + std::string(37, ' ') + "/" + std::string(37, '-') + " C  ",
        "   \\" + std::string(18, '-') + "95" + std::string(17, '-') + "+" + std::string(41, ' '),
        "   " + std::string(38, ' ') + "\\" + std::string(37, '-') + " D  ",
    };
    EXPECT_EQ(Cladogram(t), expected);
}

TEST(ConTreeDrawing, SupportsAreRoundedAndCentredOnTheirBranch) {
    ConTreeText t("(A,B,((C,D)99.5,E)50)");
    const std::vector<std::string> lines = Cladogram(t);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(all.find("-100-"), std::string::npos) << all;
    EXPECT_EQ(all.find("99"), std::string::npos) << all;
    // The support of 50 sits in the middle of the branch from the root.
    for (const std::string& l : lines) {
        const std::size_t at = l.find("50");
        if (at == std::string::npos) continue;
        const std::size_t plus = l.find('+', at);
        ASSERT_NE(plus, std::string::npos);
        EXPECT_LE(std::abs(static_cast<int>(at + 1) - static_cast<int>((3 + plus) / 2)), 1) << l;
    }
    ConTreeText plain("(A,B,((C,D)99.5,E)50)");
    for (const std::string& l : Cladogram(plain, 0)) EXPECT_EQ(l.find_first_of("0123456789"), std::string::npos) << l;
}

// A caterpillar of 30 tips with labels of 20 characters: the piece depth is
// (80 - 20 - 1) / 5 = 11, so the tree is drawn in pieces.
TEST(ConTreeDrawing, ADeepTreeIsDrawnInPieces) {
    std::string text = "t00_________________";
    for (int i = 1; i < 30; i++) {
        char label[32];
        std::snprintf(label, sizeof label, "t%02d_________________", i);
        text = "(" + text + "," + label + ")";
    }
    ConTreeText t(text);
    const std::vector<std::string> lines = Cladogram(t);
    std::vector<int> subtrees;
    std::set<int> referenced;
    std::vector<std::string> headings;
    int labels = 0;
    for (const std::string& l : lines) {
        int node = 0;
        if (std::sscanf(l.c_str(), "   Subtree rooted at node %d:", &node) == 1) {
            subtrees.push_back(node);
            headings.push_back("subtree");
        } else if (l == "   Root part of tree:") {
            headings.push_back("root");
        }
        const std::size_t open = l.find(" (");
        if (open != std::string::npos && l.back() != ':') {
            const int ref = std::atoi(l.c_str() + open + 2);
            // a subtree is shown collapsed only after it was drawn
            EXPECT_NE(std::find(subtrees.begin(), subtrees.end(), ref), subtrees.end()) << l;
            referenced.insert(ref);
        }
        if (l.find("_________________") != std::string::npos) labels++;
    }
    ASSERT_GE(subtrees.size(), 2u);
    EXPECT_EQ(headings.back(), "root");
    EXPECT_EQ(labels, 30);  // every tip is drawn exactly once
    EXPECT_EQ(referenced.size(), subtrees.size());
    for (const std::string& l : lines) EXPECT_LE(l.size(), 83u) << l;
}

TEST(ConTreeDrawing, LabelsLongerThanTheWidthWidenTheDrawing) {
    const std::string longName(120, 'n');
    ConTreeText t("(" + longName + ",B,(C,D)95)");
    const std::vector<std::string> lines = Cladogram(t);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(longName), std::string::npos);
    EXPECT_EQ(lines[0].compare(0, 5, "   /-"), 0) << lines[0];
}

TEST(ConPhylogram, ColumnsFollowTheBranchLengthsWithAScaleBar) {
    // The farthest tip, at 0.1 with a label of 10 characters, sets the scale
    // 0.1 / 68 per column: a bar of 10 / 5 ... 13 columns for 0.020.
    ConTreeText t("(aaaaaaaaaa:0.1,b:0.05,(c:0.025,d:0.025):0.025)");
    const std::vector<std::string> lines = Phylogram(t);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "   |-------------| 0.020 expected changes per site");
    EXPECT_EQ(lines.back(), "");
    // b, c and d lie at 0.05 from the root: their labels start in one column.
    std::vector<std::size_t> columns;
    for (const char* label : {" b", " c", " d"})
        for (const std::string& l : lines)
            if (l.size() > 3 && l.find(label) != std::string::npos && l.find("expected") == std::string::npos)
                columns.push_back(l.find(label));
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0], columns[1]);
    EXPECT_EQ(columns[1], columns[2]);
    EXPECT_EQ(lines[0].find("aaaaaaaaaa"), 3u + 70u);  // column 68 + 2
}

TEST(ConPhylogram, ATreeWithoutLengthsIsNotDrawn) {
    ConTreeText t("(A:0,B:0,(C:0,D:0):0)");
    EXPECT_TRUE(Phylogram(t).empty());
}

TEST(ConPhylogram, AVerticalLineJoinsTheFirstAndTheLastChild) {
    ConTreeText t("(A:0.2,B:0.2,(C:0.1,D:0.1):0.1)");
    const std::vector<std::string> lines = Phylogram(t);
    // rows: A 0, B 2, C 4, D 6, (C,D) 5, root 3
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0][3], '/');
    EXPECT_EQ(lines[1][3], '|');
    EXPECT_EQ(lines[2][3], '|');
    EXPECT_EQ(lines[3][3], '+');
    EXPECT_EQ(lines[5][3], '\\');
    EXPECT_EQ(lines[6][3], ' ');
}

TEST(TreeProbWriter, WritesTheTopologyWithTipRanks) {
    ConTreeText t("(a,(b,c),d)");
    EXPECT_EQ(qvtest::PrintedTo([&](FILE* fp) { WriteTree(t.root(), fp); }), "(1,(2,3),4)");
}

TEST(TopologyRanking, SortsIntegersWithTheirCompanions) {
    struct Case {
        int descending;
        std::vector<int> values, companion;
    };
    const Case cases[] = {
        // equal values end where the quicksort leaves them
        {1, {2, 2, 2, 1, 1}, {2, 4, 1, 0, 3}},
        {0, {1, 1, 2, 2, 2}, {3, 0, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<int> values = {1, 2, 2, 1, 2};
        std::vector<int> companion = {0, 1, 2, 3, 4};
        SortInts(values.data(), companion.data(), 5, c.descending);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(companion, c.companion);
    }
    std::vector<int> values = {3, 9, 1};
    SortInts2(values.data(), nullptr, 0, 2, 1);
    EXPECT_EQ(values, (std::vector<int>{9, 3, 1}));
}

}  // namespace
}  // namespace qv
