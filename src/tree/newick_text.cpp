// Reading a Newick description from text (see the header for the two forms):
// a scanner of the tokens of each form, and the reader that turns them into
// the events of the node builder.
#include "tree/newick_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

enum class Token { Open, Close, Comma, Colon, Semicolon, Label, End };

// The cast is needed because isspace is undefined for negative values other than EOF, which a
// plain char above 127 may give.
bool IsBlank(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// Keeps a reference to the text and one read position, so the text must outlive the scanner. The
// position only moves forward, and at the end of the text Next keeps returning End.
class Scanner {
public:
    Scanner(const std::string& text, NewickForm form) : s_(text), fileForm_(form == NewickForm::NewickFile) {}

    // Starts at the first "(", or reports that there is none.
    bool ToFirstGroup() {
        // Whatever stands before the first "(" is passed over, such as a tree name and an equals
        // sign.
        at_ = s_.find('(');
        return at_ != std::string::npos;
    }

    Token Next(std::string* label) {
        Skip();
        if (at_ >= s_.size()) return Token::End;
        switch (s_[at_]) {
            case '(': at_++; return Token::Open;
            case ')': at_++; return Token::Close;
            case ',': at_++; return Token::Comma;
            case ':': at_++; return Token::Colon;
            default: break;
        }
        // The label is written only on the way to a Label or Semicolon token; with the other
        // tokens it still holds the text of an earlier one.
        label->clear();
        if (fileForm_) {
            if (s_[at_] == ';') {
                at_++;
                return Token::Semicolon;
            }
            if (s_[at_] == '\'') {
                // Blanks, brackets and punctuation between the quotes belong to the label. Without
                // a closing quote the label runs to the end of the text.
                for (at_++; at_ < s_.size() && s_[at_] != '\''; at_++) label->push_back(s_[at_]);
                if (at_ < s_.size()) at_++;
                return Token::Label;
            }
            while (at_ < s_.size() && std::strchr("(),:;[", s_[at_]) == nullptr && !IsBlank(s_[at_]))
                label->push_back(s_[at_++]);
            return Token::Label;
        }
        // Blanks inside a label are dropped, not taken as its end: "a b" reads as "ab". A ";" or
        // "[" is an ordinary label character here.
        for (; at_ < s_.size() && std::strchr("(),:", s_[at_]) == nullptr; at_++)
            if (!IsBlank(s_[at_])) label->push_back(s_[at_]);
        return Token::Label;
    }

    // The branch length after a ":": its value (NewickFile), or its text read
    // over (TreeFileLine). False when a NewickFile length is no number.
    bool Length(double* value) {
        Skip();
        if (!fileForm_) {
            while (at_ < s_.size() && std::strchr("(),:", s_[at_]) == nullptr) at_++;
            return true;
        }
        // strtod finds the end of the number itself; an unmoved end pointer means that nothing
        // could be converted. It also accepts signs, "inf" and "nan", which the reader has to rule
        // out.
        const char* start = s_.c_str() + at_;
        char* end = nullptr;
        *value = std::strtod(start, &end);
        if (end == start) return false;
        at_ += static_cast<std::size_t>(end - start);
        return true;
    }

private:
    // Blanks, and in a NewickFile comments in square brackets.
    void Skip() {
        // Loops because blanks and comments may alternate. A comment ends at the first "]", so
        // comments do not nest, and an unclosed one takes the rest of the text.
        while (at_ < s_.size()) {
            if (IsBlank(s_[at_])) {
                at_++;
            } else if (fileForm_ && s_[at_] == '[') {
                while (at_ < s_.size() && s_[at_] != ']') at_++;
                if (at_ < s_.size()) at_++;
            } else {
                break;
            }
        }
    }

    const std::string& s_;
    bool fileForm_;
    std::size_t at_ = 0;
};

// A small state machine: Member expects a group or a tip, After expects what may follow a
// completed member, and Done accepts only the end of the text. The first error stops the reading,
// and the builder keeps the nodes made up to then.
class Reader {
public:
    Reader(const std::string& text, NewickForm form, NewickBuilder* builder, const NewickTipCheck& check)
        : scan_(text, form), fileForm_(form == NewickForm::NewickFile), b_(*builder), check_(check) {}

    NewickRead Run() {
        if (!fileForm_ && !scan_.ToFirstGroup()) return Error(NewickTextError::NoGroup);
        std::string label;
        for (;;) {
            const Token t = scan_.Next(&label);
            if (state_ == State::Done) return t == Token::End ? NewickRead{} : Error(NewickTextError::AfterTree);
            const NewickRead r = state_ == State::Member ? Member(t, label) : After(t);
            if (!r.ok() || finished_) return r;
        }
    }

private:
    enum class State { Member, After, Done };

    // The builder status is Ok in text errors; it tells something only together with
    // NewickTextError::Builder.
    static NewickRead Error(NewickTextError e) { return {e, NewickStatus::Ok}; }
    static NewickRead FromBuilder(NewickStatus s) {
        return s == NewickStatus::Ok ? NewickRead{} : NewickRead{NewickTextError::Builder, s};
    }

    // A tree file line asks before every member whether one may join.
    NewickRead MemberDue() { return fileForm_ ? NewickRead{} : FromBuilder(b_.CanJoin()); }

    // Clears what was noted about the previous member, so that the new one may take its own length
    // and label.
    void Completed() {
        state_ = State::After;
        hasLength_ = hasLabel_ = labelPending_ = false;
    }

    NewickRead Member(Token t, const std::string& label) {
        if (t == Token::Open) {
            const NewickRead r = FromBuilder(b_.Open());
            // The state stays Member, as the new group needs a first member. In a tree file line a
            // group that uses up the capacity is thus reported before its first member is read.
            return r.ok() ? MemberDue() : r;
        }
        if (t == Token::Label && !label.empty()) {
            const NewickRead r = FromBuilder(b_.Tip(label));
            if (!r.ok()) return r;
            Completed();
            // The check waits for the next token, so a label followed by something misplaced is
            // reported as that and not as a refused tip.
            tipPending_ = true;
            return r;
        }
        return Error(t == Token::End ? NewickTextError::EndInMember : NewickTextError::EmptyMember);
    }

    NewickRead After(Token t) {
        // A label after ")" in a tree file line stands until the next token.
        if (labelPending_) return Error(t == Token::End ? NewickTextError::EndInGroup : NewickTextError::InnerLabel);
        // In this state node 0 is current only when the whole tree is complete, be it the
        // outermost group after its ")" or a single tip.
        const bool top = b_.Current() == 0;
        const NewickTextError misplaced = top ? NewickTextError::AfterTree : NewickTextError::AfterMember;
        // Runs before the token is acted on, because Next and Close would move the current node
        // away from the tip. An empty check accepts every label.
        if (tipPending_ && (t == Token::Comma || t == Token::Close || t == Token::Colon || t == Token::Semicolon)) {
            tipPending_ = false;
            const int node = b_.Current();
            if (check_ && !check_(b_[node].label, node)) return Error(NewickTextError::TipRefused);
        }
        switch (t) {
            case Token::Colon: {
                if (hasLength_) return Error(misplaced);
                double value = 0.0;
                // Written as a negated condition so that NaN fails too: "nan", "inf" and "-1" are
                // refused, while 0 passes.
                if (!scan_.Length(&value) || (fileForm_ && !(value >= 0.0 && std::isfinite(value))))
                    return Error(NewickTextError::BadLength);
                // A tree file line's lengths are only read over, so its nodes keep hasLength
                // false.
                if (fileForm_) b_.Length(value);
                hasLength_ = true;
                return {};
            }
            case Token::Label:
                // Only a group may be labelled here, once and before its length: (a,b)x:1 passes,
                // (a,b):1 x does not. The label itself is not stored.
                if (b_[b_.Current()].isTip || hasLength_ || hasLabel_) return Error(misplaced);
                if (fileForm_)
                    hasLabel_ = true;
                else
                    labelPending_ = true;
                return {};
            case Token::Comma: {
                // Caught here before the builder would answer TooManyClosings, so a comma after
                // the complete tree is reported as AfterTree.
                if (top) return Error(misplaced);
                const NewickRead r = FromBuilder(b_.Next());
                if (!r.ok()) return r;
                state_ = State::Member;
                return MemberDue();
            }
            case Token::Close: {
                if (top) return Error(misplaced);
                const NewickRead r = FromBuilder(b_.Close());
                if (!r.ok()) return r;
                Completed();
                // A tree file line ends with its outermost ")", so even a length after it is an
                // error. A NewickFile stays in After, where the outermost group may still take a
                // label and a length before the ";".
                if (!fileForm_ && b_.Current() == 0) state_ = State::Done;
                return r;
            }
            // Run returns as soon as finished_ is set, so text behind the ";" is not looked at.
            case Token::Semicolon: finished_ = top; return top ? NewickRead{} : Error(misplaced);
            case Token::End: return Error(top ? NewickTextError::NoEnd : NewickTextError::EndInGroup);
            case Token::Open: break;
        }
        return Error(misplaced);
    }

    Scanner scan_;
    bool fileForm_;
    NewickBuilder& b_;
    const NewickTipCheck& check_;
    State state_ = State::Member;
    bool tipPending_ = false;    // a tip whose label has not been checked
    bool hasLength_ = false;     // the member just completed has its length
    bool hasLabel_ = false;      // the group just closed has its label (NewickFile)
    bool labelPending_ = false;  // a label after ")" (TreeFileLine)
    bool finished_ = false;      // the ";" after the tree
};

}  // namespace

// The caller must have called Start on the builder with the wanted shape, as the reader adds to
// whatever the builder holds.
NewickRead ReadNewickText(const std::string& text, NewickForm form, NewickBuilder* builder,
                          const NewickTipCheck& check) {
    Reader reader(text, form, builder, check);
    return reader.Run();
}

}  // namespace qv
