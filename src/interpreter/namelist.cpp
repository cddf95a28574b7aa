// Name lists and the string helpers of the command language.
//
// A name list is a fixed-size buffer, blank-filled and terminated in its
// last byte, in which each name is followed by "|". Names are numbered from
// 1 in the order in which they were added.
#include "interpreter/namelist.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"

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

}  // namespace

int AddToString(const char* name, char* list, int* count) {
    int numNames = CountNames(list);
    int pos = FreeRoomStart(list);
    if (list[pos] == '\0') {
        QuorvelPrint("%s   String is too full (1 %d)\n", spacer, pos);
        return ERROR;
    }
    for (const char* c = name; *c != '\0'; c++) {
        list[pos++] = *c;
        // The closing "|" needs a byte of its own.
        if (list[pos] == '\0') {
            QuorvelPrint("%s   String is too full (2 %d)\n", spacer, pos);
            return ERROR;
        }
    }
    list[pos] = '|';
    *count = numNames + 1;
    return NO_ERROR;
}

int GetNameFromString(const char* list, char* out, int n) {
    out[0] = '\0';
    if (n < 1 || CountNames(list) < n) return ERROR;

    const char* p = list;
    for (int seen = 0; seen < n - 1; p++)
        if (*p == '|') seen++;

    std::size_t len = 0;
    while (p[len] != '|') {
        if (p[len] == '\0') {
            out[len] = '\0';
            QuorvelPrint("%s   String is too full\n", spacer);
            return ERROR;
        }
        out[len] = p[len];
        len++;
    }
    out[len] = '\0';
    return NO_ERROR;
}

int CheckString(const char* name, const char* list, int* index) {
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
