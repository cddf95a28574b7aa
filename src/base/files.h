// The file helpers of every subsystem: openers that report failure, a
// closing handle, and the probes of a text file's lines.
#pragma once

#include <cstdio>

namespace qv {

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

// What a probe of a file's lines learns.
struct LineEnds {
    int term = 0;     // as LineTermType
    int longest = 0;  // as LongestLine (only when asked for)
};
// Opens the file in binary mode, takes its line termination (and, when
// measureLongest is true, its longest line) and closes it again. false
// after the opener's message when the file cannot be opened.
bool ProbeLineEnds(const char* name, bool measureLongest, LineEnds* ends);
// Prints "UNIX", "Macintosh" or "DOS line termination" for a LineTermType
// value and returns NO_ERROR; any other value prints "Unknown line
// termination" and returns ERROR.
int PrintLineTermination(int term);

// Owns a FILE* and closes it when it goes out of scope.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(FILE* fp) : fp_(fp) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : fp_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~FileHandle() { reset(); }
    FILE* get() const { return fp_; }
    explicit operator bool() const { return fp_ != nullptr; }
    FILE* release() {
        FILE* f = fp_;
        fp_ = nullptr;
        return f;
    }
    void reset(FILE* fp = nullptr) {
        if (fp_) std::fclose(fp_);
        fp_ = fp;
    }

private:
    FILE* fp_ = nullptr;
};

}  // namespace qv
