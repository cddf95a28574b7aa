// The index that a name list made by InitNameList keeps beside its buffer,
// so that adding, fetching and finding a name take a time that does not
// grow with the number of names in the list.
//
// The index records where every "|" of the list stands and, for the names
// that a search of the list can reach, a table from the name (in lower
// case) to the number of its first occurrence. It answers exactly as a walk
// over the buffer does (namelist.cpp): a search stops at the first name that
// holds a blank, names count from 1 by their "|".
//
// Only the functions of namelist.h write a list that has an index, except
// for RemoveLastFromString, which blanks the last "|". Every use checks
// first that the list still ends where the index recorded (its last "|" and
// its terminator) and reads the list afresh when it does not.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class NameIndex {
public:
    explicit NameIndex(std::size_t size) : size_(size) {}

    // Reads the whole list afresh, up to its terminator.
    void Rebuild(const char* list);
    // Whether the list still ends where the index recorded.
    bool Matches(const char* list) const;
    // Makes the next Matches fail, so that the next use reads the list.
    void Invalidate() { stale_ = true; }

    // The number of names (the "|" of the list).
    int Count() const { return static_cast<int>(bars_.size()); }
    // The position right after the last "|" (0 when there is none).
    std::size_t FreeRoomStart() const { return bars_.empty() ? 0 : bars_.back() + 1; }
    // Records the characters that AddToString wrote from the free room
    // start up to the "|" at position bar (included).
    void Extend(const char* list, std::size_t bar) { Scan(list, FreeRoomStart(), bar + 1); }

    // Start and length of name n (1 <= n <= Count()).
    std::size_t NameStart(int n) const { return n == 1 ? 0 : bars_[static_cast<std::size_t>(n) - 2] + 1; }
    std::size_t NameLength(int n) const { return bars_[static_cast<std::size_t>(n) - 1] - NameStart(n); }

    // The number (from 1) of the first reachable name equal to name
    // ignoring case; 0 when there is none.
    int Find(const char* name) const;

private:
    // Records the "|" among positions [from, end) of the list.
    void Scan(const char* list, std::size_t from, std::size_t end);

    std::size_t size_;               // bytes of the list, its terminator included
    std::vector<std::size_t> bars_;  // the position of every "|", in order
    bool reachable_ = true;          // no name so far holds a blank
    bool stale_ = false;
    std::unordered_map<std::string, int> first_;  // lower-case name -> number
};

// The index of list, brought up to date with it, when list was made by
// InitNameList and not released since; nullptr otherwise.
NameIndex* IndexOfNameList(const char* list);
// Starts an empty index for a list of size bytes at list (replacing any
// index kept for that address), and drops the index kept for list.
void RegisterNameList(const char* list, std::size_t size);
void UnregisterNameList(const char* list);

// The lower-case form of the first len characters of s (ChangeCase).
std::string LowerCase(const char* s, std::size_t len);

}  // namespace qv
