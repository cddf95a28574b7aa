// The index beside a name list.
#include "interpreter/name_index.h"

#include "interpreter/namelist.h"

#include <cstring>

namespace qv {

namespace {

// The indices of the lists made by InitNameList, by the address of their
// buffer. A program holds about ten lists at a time. The table is never
// destroyed, so that a list released during the program's exit still finds it.
std::unordered_map<const char*, NameIndex>& Registry() {
    static auto* registry = new std::unordered_map<const char*, NameIndex>;
    return *registry;
}

}  // namespace

std::string LowerCase(const char* s, std::size_t len) {
    std::string lower(s, len);
    for (char& c : lower) c = static_cast<char>(ChangeCase(c));
    return lower;
}

void NameIndex::Rebuild(const char* list) {
    bars_.clear();
    first_.clear();
    reachable_ = true;
    stale_ = false;
    Scan(list, 0, std::strlen(list));
}

bool NameIndex::Matches(const char* list) const {
    if (stale_ || size_ == 0 || list[size_ - 1] != '\0') return false;
    return bars_.empty() || list[bars_.back()] == '|';
}

void NameIndex::Scan(const char* list, std::size_t from, std::size_t end) {
    std::size_t start = from;
    for (std::size_t i = from; i < end; i++) {
        if (list[i] != '|') continue;
        bars_.push_back(i);
        // A search stops at the first name that holds a blank.
        if (reachable_ && std::memchr(list + start, ' ', i - start) != nullptr) reachable_ = false;
        if (reachable_) first_.emplace(LowerCase(list + start, i - start), Count());
        start = i + 1;
    }
}

int NameIndex::Find(const char* name) const {
    auto it = first_.find(LowerCase(name, std::strlen(name)));
    return it == first_.end() ? 0 : it->second;
}

NameIndex* IndexOfNameList(const char* list) {
    auto& registry = Registry();
    auto it = registry.find(list);
    if (it == registry.end()) return nullptr;
    if (!it->second.Matches(list)) it->second.Rebuild(list);
    return &it->second;
}

void RegisterNameList(const char* list, std::size_t size) { Registry().insert_or_assign(list, NameIndex(size)); }

void UnregisterNameList(const char* list) { Registry().erase(list); }

}  // namespace qv
