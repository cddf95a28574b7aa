// An independent reading of the trees of a tree file, for checking what
// the program reads from them.
#pragma once

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace qvtest {

// One tree: for each branch, the taxa (numbers from 1) on its side away
// from taxon 1, with the branch length.
using Splits = std::map<std::set<int>, double>;

class NewickSplits {
public:
    NewickSplits(const std::string& text, int numTaxa) : text_(text), numTaxa_(numTaxa) {}

    Splits Read() {
        Splits splits;
        std::set<int> all;
        Node(&splits, &all, true);
        return splits;
    }

private:
    double Length() {
        if (text_[pos_] != ':') return 0.0;
        char* end = nullptr;
        const double v = std::strtod(text_.c_str() + pos_ + 1, &end);
        pos_ = static_cast<std::size_t>(end - text_.c_str());
        return v;
    }

    void Add(Splits* splits, std::set<int> side, double length) const {
        if (side.count(1) == 1) {
            std::set<int> other;
            for (int t = 1; t <= numTaxa_; t++)
                if (side.count(t) == 0) other.insert(t);
            side = other;
        }
        if (!side.empty() && static_cast<int>(side.size()) < numTaxa_) (*splits)[side] += length;
    }

    void Node(Splits* splits, std::set<int>* taxa, bool top) {
        if (text_[pos_] == '(') {
            do {
                pos_++;
                std::set<int> child;
                Node(splits, &child, false);
                taxa->insert(child.begin(), child.end());
            } while (text_[pos_] == ',');
            pos_++;
        } else {
            char* end = nullptr;
            taxa->insert(static_cast<int>(std::strtol(text_.c_str() + pos_, &end, 10)));
            pos_ = static_cast<std::size_t>(end - text_.c_str());
        }
        const double length = Length();
        if (!top) Add(splits, *taxa, length);
    }

    std::string text_;
    std::size_t pos_ = 0;
    int numTaxa_;
};

// The split as the summaries show it for unrooted trees: "." for taxon 1.
inline std::string Pattern(const std::set<int>& side, int numTaxa) {
    std::string p;
    for (int t = 1; t <= numTaxa; t++) p += side.count(t) == 1 ? '*' : '.';
    return p;
}

}  // namespace qvtest
