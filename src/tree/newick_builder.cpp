// The node builder of Newick descriptions (see the header for the shapes).
#include "tree/newick_builder.h"

namespace qv {

// The node records stay in place; only the counters go back, and MakeNode resets each record when
// it is used again.
void NewickBuilder::Start(const NewickShape& shape) {
    shape_ = shape;
    count_ = 0;
    current_ = top_ = -1;
}

NewickStatus NewickBuilder::CanJoin() const {
    if (count_ > 0) {
        // Being full refuses a nested group under every basal rule. It also refuses a basal group
        // that already has a raised node above it, since anc is set then.
        const NewickNode& group = (*this)[current_];
        const bool full = shape_.binary && group.children >= 2;
        if (full && (group.anc >= 0 || shape_.basal == NewickBasal::Refuse)) return NewickStatus::NotBifurcating;
    }
    return HasRoom() ? NewickStatus::Ok : NewickStatus::NoRoom;
}

// Growing the vector can move the records, so a NewickNode reference taken before this call must
// not be used after it.
int NewickBuilder::MakeNode() {
    if (static_cast<std::size_t>(count_) == nodes_.size()) nodes_.emplace_back();
    NewickNode& n = At(count_);
    n.anc = n.first = n.next = n.last = n.taxon = -1;
    n.children = 0;
    n.isTip = n.raised = n.hasLength = false;
    n.length = 0.0;
    n.label.clear();
    return count_++;
}

NewickStatus NewickBuilder::Join(bool isTip) {
    const NewickStatus status = CanJoin();
    if (status != NewickStatus::Ok) return status;
    if (count_ == 0) {
        current_ = top_ = MakeNode();
        At(current_).isTip = isTip;
        return NewickStatus::Ok;
    }
    const int group = current_;
    const bool full = shape_.binary && (*this)[group].children >= 2;
    // Tested before MakeNode, so a refused group leaves the count and the links as they were.
    if (full && !isTip && shape_.basal == NewickBasal::TipAbove) return NewickStatus::Malformed;
    const int n = MakeNode();
    NewickNode& node = At(n);
    node.isTip = isTip;
    if (full) {
        // A member of the basal group beyond its two: raised above it.
        node.first = node.last = group;
        // The old group counts as the first child, so a raised group has room for one more member.
        // With Raise, (a,b,(c,d)) makes the inner group node 3 above node 0; c joins it as node 4,
        // and d, finding it full, becomes node 5 above node 3.
        node.children = 1;
        node.raised = true;
        At(group).anc = n;
        top_ = n;
    } else {
        NewickNode& g = At(group);
        if (g.last >= 0)
            At(g.last).next = n;
        else
            g.first = n;
        g.last = n;
        g.children++;
        node.anc = group;
    }
    current_ = n;
    return NewickStatus::Ok;
}

NewickStatus NewickBuilder::Open() { return Join(false); }

NewickStatus NewickBuilder::Tip(const std::string& label) {
    const NewickStatus status = Join(true);
    if (status == NewickStatus::Ok) At(current_).label = label;
    return status;
}

int NewickBuilder::Up(int i) const {
    // Node 0 is the outermost group: nothing lies below it, also when a
    // member was raised above it.
    if (i == 0) return -1;
    const NewickNode& n = (*this)[i];
    return n.raised ? n.first : n.anc;
}

void NewickBuilder::Length(double value) {
    if (current_ < 0) return;
    const NewickNode& n = (*this)[current_];
    // In (a,b,c:0.3) with c raised, 0.3 is stored on node 0, whose ancestor is now c.
    NewickNode& target = At(n.raised ? n.first : current_);
    target.length = value;
    target.hasLength = true;
}

NewickStatus NewickBuilder::Next() {
    const int up = current_ >= 0 ? Up(current_) : -1;
    if (up < 0) return NewickStatus::TooManyClosings;
    current_ = up;
    return NewickStatus::Ok;
}

NewickStatus NewickBuilder::Close() {
    const int up = current_ >= 0 ? Up(current_) : -1;
    if (up < 0) return NewickStatus::TooManyClosings;
    // The test comes before current_ moves, so a refused closing leaves the position unchanged.
    if (shape_.pairsOnly && (*this)[up].children < 2) return NewickStatus::SingleMember;
    current_ = up;
    return NewickStatus::Ok;
}

std::vector<int> NewickBuilder::Children(int i) const {
    std::vector<int> list;
    for (int c = (*this)[i].first; c >= 0; c = (*this)[c].next) list.push_back(c);
    return list;
}

}  // namespace qv
