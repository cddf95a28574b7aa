// Name lists: a fixed-size character buffer in which each name is followed
// by "|"; and the string helpers of the command language.
#pragma once

namespace qv {

int AddToString(const char* name, char* list, int* count);
int GetNameFromString(const char* list, char* out, int n);
int CheckString(const char* name, const char* list, int* index);
// 1 equal ignoring case, 2 one is a proper prefix of the other, 0 otherwise.
int IsSame(const char* a, const char* b);
// Lower-case form of c (ASCII).
int ChangeCase(char c);

}  // namespace qv
