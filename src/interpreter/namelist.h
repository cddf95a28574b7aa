// Name lists: a fixed-size character buffer in which each name is followed
// by "|"; and the string helpers of the command language.
#pragma once

#include <cstddef>
#include <string>

namespace qv {

// Makes the size bytes at list a fresh name list (blanks, the terminator in
// the last byte) that keeps an index beside it, so that adding, fetching and
// finding a name take the same time however many names the list holds.
// Call ReleaseNameList before the buffer is freed or moved. A list made any
// other way works the same, by walks over its buffer.
void InitNameList(char* list, std::size_t size);
void ReleaseNameList(const char* list);

int AddToString(const char* name, char* list, int* count);
int GetNameFromString(const char* list, char* out, int n);
// The same into a string, so that no buffer need be sized to the list.
int GetNameFromString(const char* list, std::string* out, int n);
int CheckString(const char* name, const char* list, int* index);
// 1 equal ignoring case, 2 one is a proper prefix of the other, 0 otherwise.
int IsSame(const char* a, const char* b);
// Lower-case form of c (ASCII).
int ChangeCase(char c);

}  // namespace qv
