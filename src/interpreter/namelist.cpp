// Name lists and the string helpers of the command language.
//
// A name list is a fixed-size buffer, blank-filled and terminated in its
// last byte, in which each name is followed by "|". Names are numbered from
// 1 in the order in which they were added. A list made by InitNameList is
// answered from its index (name_index.h); any other list by a walk over its
// buffer, which is what the index reproduces.
#include "interpreter/namelist.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/name_index.h"

#include <cstring>

namespace qv {

namespace {

// Number of names in the list (its "|" characters).
int CountNames(const char* list) {
    int n = 0;
    for (const char* p = list; *p != '\0'; p++)
        if (*p == '|') n++;
    return n;
}

// Position right after the last "|" (0 when the list has none).
int FreeRoomStart(const char* list) {
    int start = 0;
    for (int i = 0; list[i] != '\0'; i++)
        if (list[i] == '|') start = i + 1;
    return start;
}

// 1 when the first len characters of a and b are equal ignoring case.
bool SameIgnoringCase(const char* a, const char* b, std::size_t len) {
    for (std::size_t i = 0; i < len; i++)
        if (ChangeCase(a[i]) != ChangeCase(b[i])) return false;
    return true;
}

// Where name n (from 1) stands: NAME_FOUND with its start and length,
// FEWER_NAMES when the list holds fewer than n names, NOT_CLOSED when the
// terminator comes before its "|" (len then counts what stands before it).
enum NameSpan { NAME_FOUND, FEWER_NAMES, NOT_CLOSED };

NameSpan FindName(const char* list, int n, const char** start, std::size_t* len) {
    *start = list;
    *len = 0;
    if (const NameIndex* index = IndexOfNameList(list)) {
        if (n < 1 || n > index->Count()) return FEWER_NAMES;
        *start = list + index->NameStart(n);
        *len = index->NameLength(n);
        return NAME_FOUND;
    }
    if (n < 1 || CountNames(list) < n) return FEWER_NAMES;
    const char* p = list;
    for (int seen = 0; seen < n - 1; p++)
        if (*p == '|') seen++;
    *start = p;
    while (p[*len] != '|') {
        if (p[*len] == '\0') return NOT_CLOSED;
        (*len)++;
    }
    return NAME_FOUND;
}

int CheckStringByWalk(const char* name, const char* list, int* index) {
    if (list[0] == '\0' || list[0] == ' ') return ERROR;

    std::size_t nameLen = std::strlen(name);
    const char* p = list;
    for (int number = 1;; number++) {
        std::size_t len = 0;
        while (p[len] != '|') {
            if (p[len] == '\0' || p[len] == ' ') return ERROR;
            len++;
        }
        if (len == nameLen && SameIgnoringCase(p, name, len)) {
            *index = number;
            return NO_ERROR;
        }
        p += len + 1;
    }
}

}  // namespace

void InitNameList(char* list, std::size_t size) {
    std::memset(list, ' ', size - 1);
    list[size - 1] = '\0';
    RegisterNameList(list, size);
}

void ReleaseNameList(const char* list) { UnregisterNameList(list); }

int AddToString(const char* name, char* list, int* count) {
    NameIndex* index = IndexOfNameList(list);
    int numNames = index != nullptr ? index->Count() : CountNames(list);
    int pos = static_cast<int>(index != nullptr ? index->FreeRoomStart() : FreeRoomStart(list));
    if (list[pos] == '\0') {
        QuorvelPrint("%s   String is too full (1 %d)\n", spacer, pos);
        return ERROR;
    }
    for (const char* c = name; *c != '\0'; c++) {
        list[pos++] = *c;
        // The closing "|" needs a byte of its own.
        if (list[pos] == '\0') {
            QuorvelPrint("%s   String is too full (2 %d)\n", spacer, pos);
            // What was written may hold a "|" of its own.
            if (index != nullptr) index->Invalidate();
            return ERROR;
        }
    }
    list[pos] = '|';
    if (index != nullptr) index->Extend(list, static_cast<std::size_t>(pos));
    *count = numNames + 1;
    return NO_ERROR;
}

int GetNameFromString(const char* list, char* out, int n) {
    out[0] = '\0';
    const char* start = nullptr;
    std::size_t len = 0;
    const NameSpan span = FindName(list, n, &start, &len);
    if (span == FEWER_NAMES) return ERROR;
    std::memcpy(out, start, len);
    out[len] = '\0';
    if (span == NOT_CLOSED) {
        QuorvelPrint("%s   String is too full\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

int GetNameFromString(const char* list, std::string* out, int n) {
    out->clear();
    const char* start = nullptr;
    std::size_t len = 0;
    const NameSpan span = FindName(list, n, &start, &len);
    if (span == FEWER_NAMES) return ERROR;
    out->assign(start, len);
    if (span == NOT_CLOSED) {
        QuorvelPrint("%s   String is too full\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

int CheckString(const char* name, const char* list, int* index) {
    const NameIndex* names = IndexOfNameList(list);
    if (names == nullptr) return CheckStringByWalk(name, list, index);
    const int number = names->Find(name);
    if (number == 0) return ERROR;
    *index = number;
    return NO_ERROR;
}

int IsSame(const char* a, const char* b) {
    std::size_t lenA = std::strlen(a);
    std::size_t lenB = std::strlen(b);
    if (!SameIgnoringCase(a, b, lenA < lenB ? lenA : lenB)) return 0;
    return lenA == lenB ? 1 : 2;
}

int ChangeCase(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    return c;
}

}  // namespace qv
