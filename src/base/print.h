// The print funnel of the system and the small helpers for memory and files
// that every subsystem uses.
#pragma once

#include <cstdio>
#include <cstddef>
#include <string>

namespace qv {

#define QV_PRINTF_LIKE(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// printf-style output of every message: screen when echo is on, log file when
// logging is on, nothing while the chain settings redirect output.
// 1 while a run redirects its information away from the screen and the
// log: QuorvelPrint then prints nothing. Set by the run settings.
extern int printRedirected;

void QuorvelPrint(const char* format, ...) QV_PRINTF_LIKE(1, 2);
// Formats to an open file and flushes it (data and summary files).
void QuorvelPrintf(FILE* fp, const char* format, ...) QV_PRINTF_LIKE(2, 3);
// Formats into a std::string (no fixed buffer, any length).
std::string FormatString(const char* format, ...) QV_PRINTF_LIKE(1, 2);

// A zero-filled block of size bytes, or nullptr when memory is exhausted.
void* SafeMalloc(std::size_t size);
// Closes the file if one is open and sets the handle to nullptr; returns the
// close result, or -1 when no file was open.
int SafeFclose(FILE** fp);

// File openers ("r", "rb", "a+", "w+"); on failure they print
// "Could not open file" and return nullptr.
FILE* OpenTextFileR(const char* name);
FILE* OpenBinaryFileR(const char* name);
FILE* OpenTextFileA(const char* name);
FILE* OpenTextFileW(const char* name);

// Length of the longest line; a CR and an LF each end a line. Rewinds.
int LongestLine(FILE* fp);
// 0 LF (or no line end), 1 CR alone, 2 CR LF, judged by the first line end
// from the current position. Rewinds.
int LineTermType(FILE* fp);

// Owns a FILE* and closes it when it goes out of scope.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(FILE* fp) : fp_(fp) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : fp_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) { reset(other.release()); }
        return *this;
    }
    ~FileHandle() { reset(); }
    FILE* get() const { return fp_; }
    explicit operator bool() const { return fp_ != nullptr; }
    FILE* release() { FILE* f = fp_; fp_ = nullptr; return f; }
    void reset(FILE* fp = nullptr) { if (fp_) std::fclose(fp_); fp_ = fp; }
private:
    FILE* fp_ = nullptr;
};

}  // namespace qv
