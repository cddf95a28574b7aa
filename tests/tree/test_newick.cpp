// The Newick reader: the node builder driven by events one at a time (as the
// tree file replay of the summaries drives it from parser tokens), and the
// text reader in its two forms, on well-formed and malformed descriptions.
#include "tree/newick_builder.h"
#include "tree/newick_text.h"

#include "support/newick_test_support.h"

#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

using qvtest::BuiltTree;

NewickShape Shape(NewickBasal basal, bool binary = true, int capacity = 1000, bool pairsOnly = false) {
    NewickShape s;
    s.capacity = capacity;
    s.binary = binary;
    s.basal = basal;
    s.pairsOnly = pairsOnly;
    return s;
}

const NewickShape kRooted = Shape(NewickBasal::Refuse);
const NewickShape kRaise = Shape(NewickBasal::Raise);
const NewickShape kTipAbove = Shape(NewickBasal::TipAbove);
const NewickShape kAnyArity = Shape(NewickBasal::Refuse, false);

// Feeds a description to the builder event by event: "(" opens, a word is a
// tip, ":" and a number a branch length, "," and ")" move on, ";" ends.
// Returns the first status that is not Ok.
NewickStatus FeedTokens(const std::string& text, NewickBuilder* b) {
    std::size_t at = 0;
    bool length = false;
    while (at < text.size()) {
        const char ch = text[at];
        NewickStatus s = NewickStatus::Ok;
        if (std::isspace(static_cast<unsigned char>(ch))) {
            at++;
            continue;
        }
        if (ch == ';') break;
        if (ch == '(' || ch == ',' || ch == ')' || ch == ':') {
            at++;
            if (ch == '(') s = b->Open();
            if (ch == ',') s = b->Next();
            if (ch == ')') s = b->Close();
            length = ch == ':';
        } else {
            const std::size_t end = text.find_first_of("(),:; \n\t", at);
            const std::string word = text.substr(at, end - at);
            at = end;
            if (length)
                b->Length(std::strtod(word.c_str(), nullptr));
            else
                s = b->Tip(word);
            length = false;
        }
        if (s != NewickStatus::Ok) return s;
    }
    return NewickStatus::Ok;
}

NewickRead ReadText(const std::string& text, NewickForm form, const NewickShape& shape, NewickBuilder* b,
                    const NewickTipCheck& check = {}) {
    b->Start(shape);
    return ReadNewickText(text, form, b, check);
}

TEST(NewickReader, WellFormedDescriptionsBuildTheirTree) {
    const NewickForm file = NewickForm::NewickFile, line = NewickForm::TreeFileLine;
    struct Case {
        const char* text;
        NewickForm form;
        NewickShape shape;
        const char* built;
        bool events;  // fed as events too: the same tree
    };
    const Case cases[] = {
        {"((A,B),C);", file, kRooted, "0(1,4) 1(2,3) 2=A 3=B 4=C", true},
        {" ( ( A , B ) ,\n ( C , D ) ) ; ", file, kRooted, "0(1,4) 1(2,3) 2=A 3=B 4(5,6) 5=C 6=D", true},
        {"((1:0.5,2:1e-05):0.25,3:1E+02);", file, kRooted, "0(1,4) 1(2,3):0.25 2=1:0.5 3=2:1e-05 4=3:100", true},
        // A third member of the base: a tip becomes the root tip above it.
        {"(A,B,C);", file, kRaise, "0(1,2) 1=A 2=B 3=C^(0) top 3", true},
        {"((1,2),3,4);", file, kTipAbove, "0(1,4) 1(2,3) 2=1 3=2 4=3 5=4^(0) top 5", true},
        // A group as third member is raised too, and its second member
        // raises again; the lengths of raised nodes go to the group below.
        {"(A:1,B:2,(C:3,D:4):5);", file, kRaise, "0(1,2):5 1=A:1 2=B:2 3^(0,4):4 4=C:3 5=D^(3) top 5", true},
        {"(A,B,C,D);", file, kAnyArity, "0(1,2,3,4) 1=A 2=B 3=C 4=D", true},
        {"A:2;", file, kRooted, "0=A:2", true},
        // Comments, quoted labels and group labels; nothing after ";".
        {"[c]((A[x],'B c')[y]inner:0.5,C)[z]; (D", file, kRooted, "0(1,4) 1(2,3):0.5 2=A 3=B c 4=C", false},
        {"((A,B):[gap] 2 ,C);", file, kRooted, "0(1,4) 1(2,3):2 2=A 3=B 4=C", false},
        // The text before the first "(" is read over, blanks are dropped even
        // inside labels, and a length is read over up to the next mark.
        {"tree a = ((1 2,3:a;b[),4 ,5)", line, kTipAbove, "0(1,4) 1(2,3) 2=12 3=3 4=4 5=5^(0) top 5", false},
        {"((1,2),3,4:)", line, kTipAbove, "0(1,4) 1(2,3) 2=1 3=2 4=3 5=4^(0) top 5", false},
    };
    NewickBuilder text, events;  // one builder each for all cases: Start forgets the tree before
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NewickRead r = ReadText(c.text, c.form, c.shape, &text);
        ASSERT_TRUE(r.ok()) << static_cast<int>(r.error);
        EXPECT_EQ(BuiltTree(text), c.built);
        if (!c.events) continue;
        events.Start(c.shape);
        ASSERT_EQ(FeedTokens(c.text, &events), NewickStatus::Ok);
        EXPECT_EQ(BuiltTree(events), c.built);
    }
}

TEST(NewickReader, MalformedTextIsReportedByItsCode) {
    using E = NewickTextError;
    struct Case {
        const char* text;
        NewickForm form;
        E error;
    };
    const NewickForm file = NewickForm::NewickFile, line = NewickForm::TreeFileLine;
    const Case cases[] = {
        {"(A,B", file, E::EndInGroup},
        {"((1,2),3", line, E::EndInGroup},
        {"((1,2)", line, E::EndInGroup},
        {"(A,", file, E::EndInMember},
        {"", file, E::EndInMember},
        {"((1,2),", line, E::EndInMember},
        {"(A,,B);", file, E::EmptyMember},
        {"('',B);", file, E::EmptyMember},
        {"((,2),3,4)", line, E::EmptyMember},
        {"(A B);", file, E::AfterMember},
        {"(A(B,C));", file, E::AfterMember},
        {"(A:1:2,B);", file, E::AfterMember},
        {"((1:0.1:0.2,2),3,4)", line, E::AfterMember},
        {"((1,2)(3,4))", line, E::AfterMember},
        {"((1,2)x,3,4)", line, E::InnerLabel},
        {"((1,2)x", line, E::EndInGroup},
        {"(A:-1,B);", file, E::BadLength},
        {"(A:x,B);", file, E::BadLength},
        {"(A:nan,B);", file, E::BadLength},
        {"(A:inf,B);", file, E::BadLength},
        {"(A:1e999,B);", file, E::BadLength},  // no length that is not finite
        {"(A,B)", file, E::NoEnd},
        {"(A,B)x:1", file, E::NoEnd},
        {"(A,B));", file, E::AfterTree},
        {"(A,B),C;", file, E::AfterTree},
        {"((1,2),3,4);", line, E::AfterTree},
        {"((1,2),3,4):0.1", line, E::AfterTree},
        {"1,2,3,4", line, E::NoGroup},
    };
    NewickBuilder b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadText(c.text, c.form, kTipAbove, &b).error, c.error);
    }
}

TEST(NewickReader, TheBuilderRefusesWhatTheShapeDoesNotTake) {
    struct Case {
        const char* text;
        NewickShape shape;
        NewickStatus status;
        bool textToo;  // the text reader meets the same refusal
    };
    const Case cases[] = {
        {"(A,B,C);", kRooted, NewickStatus::NotBifurcating, true},
        {"((A,B,C),D);", kRaise, NewickStatus::NotBifurcating, true},
        {"(A,B,C,D);", kRaise, NewickStatus::NotBifurcating, true},
        {"(A,B,C,D);", kTipAbove, NewickStatus::NotBifurcating, true},
        {"((A,B),C,(D,E));", kTipAbove, NewickStatus::Malformed, true},
        {"((A),B);", Shape(NewickBasal::Refuse, true, 1000, true), NewickStatus::SingleMember, true},
        {"(((A,B),C),D);", Shape(NewickBasal::Refuse, true, 5), NewickStatus::NoRoom, true},
        // The text reader ends the tree at its base; events go on below it.
        {"(A,B));", kRooted, NewickStatus::TooManyClosings, false},
        {"(A,B),C);", kRaise, NewickStatus::TooManyClosings, false},
        // Nothing lies below the outermost group, also when a basal member
        // was raised above it: an even number of surplus ")" must not walk
        // to the raised node and back.
        {"((A,B),(C,D),E)));", kRaise, NewickStatus::TooManyClosings, false},
        {"((A,B),(C,D),E))));", kRaise, NewickStatus::TooManyClosings, false},
        {"(A,B,(C,D))));", kRaise, NewickStatus::TooManyClosings, false},
        {"(A,B,C),D);", kRaise, NewickStatus::TooManyClosings, false},
        {"((1,2),3,4)));", kTipAbove, NewickStatus::TooManyClosings, false},
    };
    NewickBuilder b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        b.Start(c.shape);
        EXPECT_EQ(FeedTokens(c.text, &b), c.status);
        if (!c.textToo) continue;
        const NewickRead r = ReadText(c.text, NewickForm::NewickFile, c.shape, &b);
        EXPECT_EQ(r.error, NewickTextError::Builder);
        EXPECT_EQ(r.status, c.status);
    }
}

// Which branches the description gave a length, a length of 0 among them;
// the length of a raised node is the branch of the group below it. A tree
// read before leaves no mark on the nodes of the next.
TEST(NewickBuilder, KnowsWhichBranchesHaveALength) {
    NewickBuilder b;
    b.Start(kRaise);
    ASSERT_EQ(FeedTokens("((A:1,B),C:0,D:2);", &b), NewickStatus::Ok);
    std::vector<int> given;
    for (int i = 0; i < b.Count(); i++)
        if (b[i].hasLength) given.push_back(i);
    EXPECT_EQ(given, (std::vector<int>{0, 2, 4}));  // A, C and, for the raised D, node 0
    EXPECT_EQ(b[0].length, 2.0);
    b.Start(kRaise);
    ASSERT_EQ(FeedTokens("((A,B),C,D);", &b), NewickStatus::Ok);
    for (int i = 0; i < b.Count(); i++) EXPECT_FALSE(b[i].hasLength) << i;
}

TEST(NewickReader, ATreeFileLineAsksBeforeEveryMember) {
    // Four taxa unrooted: six nodes. A member after the root tip is refused
    // at its ",", before the text ends; a Newick file only finds the end.
    const NewickShape fourTaxa = Shape(NewickBasal::TipAbove, true, 6, true);
    NewickBuilder b;
    NewickRead r = ReadText("((1,2),3,4,", NewickForm::TreeFileLine, fourTaxa, &b);
    EXPECT_EQ(r.error, NewickTextError::Builder);
    EXPECT_EQ(r.status, NewickStatus::NotBifurcating);
    EXPECT_EQ(ReadText("((1,2),3,4,", NewickForm::NewickFile, fourTaxa, &b).error, NewickTextError::EndInMember);
    // A seventh node is refused at the "(" that needs it.
    r = ReadText("((1,2),(3", NewickForm::TreeFileLine, Shape(NewickBasal::TipAbove, true, 5, true), &b);
    EXPECT_EQ(r.status, NewickStatus::NoRoom);
}

TEST(NewickReader, TheCheckSeesEachTipWhenItIsComplete) {
    std::vector<std::pair<std::string, int>> seen;
    const std::string refuse = "3";
    const NewickTipCheck check = [&](const std::string& label, int node) {
        seen.emplace_back(label, node);
        return label != refuse;
    };
    NewickBuilder b;
    // A label the text ends in is never complete.
    EXPECT_EQ(ReadText("((1,2),4", NewickForm::TreeFileLine, kTipAbove, &b, check).error, NewickTextError::EndInGroup);
    const std::vector<std::pair<std::string, int>> before = {{"1", 2}, {"2", 3}};
    EXPECT_EQ(seen, before);
    // A refusal stops the reading at that tip.
    seen.clear();
    EXPECT_EQ(ReadText("((1,2),3:0.5,4)", NewickForm::TreeFileLine, kTipAbove, &b, check).error,
              NewickTextError::TipRefused);
    const std::vector<std::pair<std::string, int>> refused = {{"1", 2}, {"2", 3}, {"3", 4}};
    EXPECT_EQ(seen, refused);
    EXPECT_EQ(b.Count(), 5);
}

}  // namespace
}  // namespace qv
