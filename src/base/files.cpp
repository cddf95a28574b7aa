// The file helpers.
#include "base/files.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"

#include <climits>

namespace qv {

namespace {

// Opens, closes and probes files through C stdio. The four openers share one helper that reports a
// failure, so their callers need only test for null. ProbeLineEnds runs its scans one after the
// other on a single binary handle, which works because each scan rewinds when done.
FILE* OpenWithMode(const char* name, const char* fmode) {
    FILE* fp = std::fopen(name, fmode);
    if (fp == nullptr) QuorvelPrint("%s   Could not open file \"%s\"\n", spacer, name);
    return fp;
}

}  // namespace

// The handle is cleared even when fclose fails, so a second call returns -1 instead of closing
// twice.
int SafeFclose(FILE** fp) {
    int result = -1;
    if (fp != nullptr && *fp != nullptr) result = std::fclose(*fp);
    if (fp != nullptr) *fp = nullptr;
    return result;
}

FILE* OpenTextFileR(const char* name) { return OpenWithMode(name, "r"); }
FILE* OpenBinaryFileR(const char* name) { return OpenWithMode(name, "rb"); }
FILE* OpenTextFileA(const char* name) { return OpenWithMode(name, "a+"); }
FILE* OpenTextFileW(const char* name) { return OpenWithMode(name, "w+"); }

int LongestLine(FILE* fp) {
    int longest = 0, current = 0, ch;
    while ((ch = std::fgetc(fp)) != EOF) {
        // CR LF ends two lines, the second empty, which leaves the maximum alone: "abc\r\nde"
        // gives 3.
        if (ch == '\r' || ch == '\n') {
            if (current > longest) longest = current;
            current = 0;
        } else if (current < INT_MAX) {
            current++;  // a line beyond INT_MAX characters counts as INT_MAX
        }
    }
    // Counts a last line that has no line end.
    if (current > longest) longest = current;
    std::rewind(fp);
    return longest;
}

int LineTermType(FILE* fp) {
    int result = 0, ch;
    while ((ch = std::fgetc(fp)) != EOF) {
        if (ch == '\n') break;
        if (ch == '\r') {
            // Looks one byte past the CR: "a\r\nb" gives 2, "a\rb" or a CR at end of file gives 1.
            result = (std::fgetc(fp) == '\n') ? 2 : 1;
            break;
        }
    }
    std::rewind(fp);
    return result;
}

bool ProbeLineEnds(const char* name, bool measureLongest, LineEnds* ends) {
    FILE* probe = OpenBinaryFileR(name);
    if (probe == nullptr) return false;
    ends->term = LineTermType(probe);
    if (measureLongest) ends->longest = LongestLine(probe);
    SafeFclose(&probe);
    return true;
}

int PrintLineTermination(int term) {
    switch (term) {
        case 0: QuorvelPrint("%s   UNIX line termination\n", spacer); return NO_ERROR;
        case 1: QuorvelPrint("%s   Macintosh line termination\n", spacer); return NO_ERROR;
        case 2: QuorvelPrint("%s   DOS line termination\n", spacer); return NO_ERROR;
        default: QuorvelPrint("%s   Unknown line termination\n", spacer); return ERROR;
    }
}

}  // namespace qv
