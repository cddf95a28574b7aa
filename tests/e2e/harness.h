// Runs the real qv binary in a fresh temporary folder and captures what it
// prints and writes. The helpers for reading texts and files
// (support/capture.h: Lines, LinesFrom, ReadFile, DataBlock) come with it.
#pragma once

#include "support/capture.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qvtest {

struct RunResult {
    int exitStatus = -1;
    std::string out;  // standard output and standard error, interleaved
    std::vector<std::string> lines() const;
    bool hasLine(const std::string& line) const;
    // Index of the first line equal to line at or after from, or -1.
    int findLine(const std::string& line, int from = 0) const;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    void copyIn(const std::string& source, const std::string& name) const;

private:
    std::string path_;
};

// Gives an environment variable of the test process, and so of every qv it
// runs, a value while the object lives; a null value leaves it as it is.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    bool changed_ = false;
    std::optional<std::string> saved_;  // the value before, if it had one
};

// The harness's bound, in seconds, for a run a test expects to take at most
// `seconds` on an idle machine in a release build: generous, and scaled for
// the sanitizer build (unoptimised, many times slower) and by the factor in
// $QV_TEST_TIME_SCALE when it is set. Every wait of the harness goes through
// it. The bound catches hangs; it does not time runs.
int HangBound(int seconds);
// True in the sanitizer build. That suite looks for memory errors: its long
// statistical runs are cut short (Generations) and their statistics are
// checked only in the release build.
bool SanitizerBuild();
// The generations of a statistical run: n in the release build, n / 40 (at
// least minimum) in the sanitizer build.
long long Generations(long long n, long long minimum = 1000);

// Exit statuses of a run that was stopped.
inline constexpr int kTimedOut = -2;
inline constexpr int kOutputCapped = -3;
// The screen output a run may print before it is stopped as a runaway.
inline constexpr long long kDefaultOutputCap = 64LL << 20;

// Runs qv with args in dir, feeding stdinText on standard input (closed
// after it), with the likelihood self-check on (QV_CHECK_LNL). Gives up
// after timeoutSeconds (exit status kTimedOut) or as soon as it has printed
// more than maxOutputBytes (kOutputCapped); out then holds what it printed.
RunResult RunQv(const TempDir& dir, const std::vector<std::string>& args, const std::string& stdinText = "",
                int timeoutSeconds = 60, long long maxOutputBytes = kDefaultOutputCap);

// RunQv with the memory of qv bounded by limitBytes: its address space
// (setrlimit), or under the address sanitizer, which reserves far more
// address space than it uses, each single allocation (an allocation beyond
// the limit then fails as it would on a machine without the memory).
RunResult RunQvWithMemoryLimit(const TempDir& dir, const std::vector<std::string>& args, std::size_t limitBytes,
                               const std::string& stdinText = "", int timeoutSeconds = 60);

// qv running while the test talks to it: standard input is a pipe the test
// writes to, the output goes to a file of dir that the test can poll, and
// signals can be sent to it. Every wait gives up after its seconds (the
// harness's bound; the tests add none of their own). The process is killed
// if it still runs when the object goes.
class LiveQv {
public:
    LiveQv(const TempDir& dir, const std::vector<std::string>& args);
    ~LiveQv();
    LiveQv(const LiveQv&) = delete;
    LiveQv& operator=(const LiveQv&) = delete;

    void Send(const std::string& text);
    void Signal(int sig);
    void Interrupt();
    // What qv has printed so far.
    std::string Out() const;
    // Waits until the output holds text count times; false when qv ended or
    // the time ran out first.
    bool WaitFor(const std::string& text, int count = 1, int seconds = 60);
    // Waits until ready() holds; false when qv ended or the time ran out.
    bool WaitUntil(const std::function<bool()>& ready, int seconds = 60);
    // Waits for the end with the input left open; the wait status, or -1
    // when the time ran out.
    int Wait(int seconds = 60);
    // Closes the input and waits for the end, as Wait.
    int Finish(int seconds = 60);

private:
    const TempDir& dir_;
    pid_t pid_ = -1;
    int in_ = -1;
    bool finished_ = false;
};

// True when all of text is one finite number.
bool IsFiniteNumber(const std::string& text);
// The fields of line between the separators (an empty field where two meet).
std::vector<std::string> Split(const std::string& line, char sep);
// A file of the data block followed by a command block with commands.
std::string WithCommands(const std::string& data, const std::string& commands);

}  // namespace qvtest
