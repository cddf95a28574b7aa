/*
 * Starts the qv binary as a child process with its output sent to a file in the test's folder,
 * then polls the child and that file until it ends or a time bound passes. One-shot runs go
 * through RunLimited, which feeds the input from a file and hands back a RunResult; LiveQv keeps a
 * pipe open instead, so a test can send input and wait for output in turn. Both use files in a
 * TempDir, which has to exist for as long as the child does. Settings for the child travel in the
 * environment, so they must be in place before the fork.
 */
#include "e2e/harness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qvtest {

namespace {

// Every run checks its incremental log likelihood against a full
// recomputation at every generation (QV_CHECK_LNL), unless the environment
// of the tests already sets the variable.
constexpr const char* kCheckLnLEvery = "1";

}  // namespace

std::vector<std::string> RunResult::lines() const { return Lines(out); }

// The output is split anew on each call, and a from beyond the last line gives -1. A negative from
// is not checked and must not be passed.
int RunResult::findLine(const std::string& line, int from) const {
    auto all = lines();
    for (int i = from; i < static_cast<int>(all.size()); i++)
        if (all[i] == line) return i;
    return -1;
}

bool RunResult::hasLine(const std::string& line) const { return findLine(line) >= 0; }

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qv-e2e-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a
    // null byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
    std::ofstream f(file(name), std::ios::binary);
    f << text;
}

std::string TempDir::read(const std::string& name) const { return ReadFile(file(name)); }

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

void TempDir::copyIn(const std::string& source, const std::string& name) const {
    std::filesystem::copy_file(source, file(name), std::filesystem::copy_options::overwrite_existing);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (value == nullptr) return;
    // The old value is copied before setenv, because the pointer from getenv may not survive the
    // change. When value is null, changed_ stays false and the destructor leaves the variable
    // alone.
    if (const char* old = std::getenv(name)) saved_ = old;
    changed_ = ::setenv(name, value, 1) == 0;
}

ScopedEnvironment::~ScopedEnvironment() {
    if (!changed_) return;
    if (saved_)
        ::setenv(name_.c_str(), saved_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check for __has_feature stands in an #if of its own because a preprocessor without it could
// not parse the call, even behind a defined() test on the same line.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A busy machine runs a test several times slower than an idle one, and an
// unoptimised sanitizer build ten times slower again.
constexpr int kReleaseScale = 4;
constexpr int kSanitizerScale = 20;

}  // namespace

// In a release build 60 seconds become 240, and with QV_TEST_TIME_SCALE=2 they become 480; the
// sanitizer build starts from 1200.
int HangBound(int seconds) {
    double scale = kAddressSanitizer ? kSanitizerScale : kReleaseScale;
    if (const char* extra = std::getenv("QV_TEST_TIME_SCALE")) {
        char* end = nullptr;
        const double f = std::strtod(extra, &end);
        // Text that is not a number, zero and negative factors are ignored, so a bad setting
        // cannot shrink the bound to nothing.
        if (end != extra && f > 0.0) scale *= f;
    }
    // The cap of one day is applied before the cast, which keeps a huge factor from overflowing
    // the int.
    return static_cast<int>(std::min(seconds * scale, 86400.0));
}

bool SanitizerBuild() { return kAddressSanitizer; }

long long Generations(long long n, long long minimum) {
    if (!kAddressSanitizer) return n;
    // The outer min keeps a short run from growing: with a minimum of 1000, n = 100000 gives 2500,
    // n = 20000 gives 1000 and n = 300 stays 300.
    return std::min(n, std::max(n / 40, minimum));
}

namespace {

// limitBytes 0: no limit on the address space.
RunResult RunLimited(const TempDir& dir, const std::vector<std::string>& args, const std::string& stdinText,
                     int timeoutSeconds, std::size_t limitBytes, long long maxOutputBytes) {
    const std::string inPath = dir.file(".stdin");
    const std::string outPath = dir.file(".stdout");
    dir.write(".stdin", stdinText);

    std::vector<std::string> argvStore;
    argvStore.push_back(QV_BINARY);
    for (const auto& a : args) argvStore.push_back(a);
    // The pointers are taken only once argvStore is complete, since a later push_back could move
    // the strings they point into.
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    ::setenv("QV_CHECK_LNL", kCheckLnLEvery, 0);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A failure in the child leaves through _exit with 127, so the copied test process neither
        // runs its exit handlers nor flushes buffered output a second time.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        if (limitBytes > 0 && !kAddressSanitizer) {
            const rlimit limit{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        }
        int in = ::open(inPath.c_str(), O_RDONLY);
        // Standard output and standard error become duplicates of this one descriptor and share
        // its offset, so neither overwrites the other.
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) ::_exit(127);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HangBound(timeoutSeconds));
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        const bool late = std::chrono::steady_clock::now() > deadline;
        struct stat printed {};
        // The size is looked at only between sleeps, so the file can grow somewhat past the cap
        // before the child is killed.
        const bool runaway = ::stat(outPath.c_str(), &printed) == 0 && printed.st_size > maxOutputBytes;
        if (late || runaway) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // Read after the killed child has been waited for, so nothing more is written to the
            // file. When both limits are passed at once, the timeout is the one reported.
            result.out = dir.read(".stdout");
            result.exitStatus = late ? kTimedOut : kOutputCapped;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal of its own gives -1, which differs from both kTimedOut and
    // kOutputCapped.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = dir.read(".stdout");
    // Judged on the whole output too, so a run that ends between two looks
    // is capped all the same.
    if (static_cast<long long>(result.out.size()) > maxOutputBytes) result.exitStatus = kOutputCapped;
    return result;
}

}  // namespace

RunResult RunQv(const TempDir& dir, const std::vector<std::string>& args, const std::string& stdinText,
                int timeoutSeconds, long long maxOutputBytes) {
    return RunLimited(dir, args, stdinText, timeoutSeconds, 0, maxOutputBytes);
}

RunResult RunQvWithMemoryLimit(const TempDir& dir, const std::vector<std::string>& args, std::size_t limitBytes,
                               const std::string& stdinText, int timeoutSeconds) {
    if (!kAddressSanitizer) return RunLimited(dir, args, stdinText, timeoutSeconds, limitBytes, kDefaultOutputCap);
    const char* old = std::getenv("ASAN_OPTIONS");
    std::string options = old != nullptr && *old != '\0' ? std::string(old) + ":" : std::string();
    // The limit is rounded down to whole mebibytes: 536870912 bytes become 512. Options already
    // set are kept in front, joined by a colon.
    options += "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(limitBytes >> 20);
    // Has to live until RunLimited returns, because the child copies the environment at the fork
    // inside it.
    ScopedEnvironment asan("ASAN_OPTIONS", options.c_str());
    return RunLimited(dir, args, stdinText, timeoutSeconds, 0, kDefaultOutputCap);
}

namespace {

// True when the child has ended (it is left to be waited for).
bool HasEnded(pid_t pid) {
    // WNOWAIT leaves the child unreaped, so Wait can still collect its status. The zeroed info
    // tells the cases apart: si_pid stays 0 while the child runs. A failing waitid counts as
    // ended, which keeps callers from polling a child that is gone.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid != 0;
}

}  // namespace

// Keeps a reference to dir, so the TempDir must outlive this object. The child closes its copy of
// the pipe's write end; otherwise it would hold its own input open and not see the end of input
// when Finish closes the test's end.
LiveQv::LiveQv(const TempDir& dir, const std::vector<std::string>& args) : dir_(dir) {
    // Input sent after qv has ended must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> store = {QV_BINARY};
    store.insert(store.end(), args.begin(), args.end());
    const std::string outPath = dir.file(".live");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        std::vector<char*> argv;
        for (auto& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) ::_exit(127);
        ::dup2(fds[0], STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[0]);
    in_ = fds[1];
}

LiveQv::~LiveQv() {
    if (in_ >= 0) ::close(in_);
    // Once Wait has reaped the child its number may belong to another process, so finished_ guards
    // the kill.
    if (pid_ > 0 && !finished_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// The result is dropped on purpose: with SIGPIPE ignored, a write to a qv that has ended merely
// fails, and the test learns of the end from its next wait.
void LiveQv::Send(const std::string& text) {
    const ssize_t n = ::write(in_, text.data(), text.size());
    (void)n;
}

void LiveQv::Signal(int sig) { ::kill(pid_, sig); }

void LiveQv::Interrupt() { Signal(SIGINT); }

std::string LiveQv::Out() const { return dir_.read(".live"); }

bool LiveQv::WaitFor(const std::string& text, int count, int seconds) {
    return WaitUntil(
        [&] {
            const std::string out = Out();
            int seen = 0;
            // The search resumes one character after each hit, so overlapping matches count: "aa"
            // is found twice in "aaa".
            for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) seen++;
            return seen >= count;
        },
        seconds);
}

bool LiveQv::WaitUntil(const std::function<bool()>& ready, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HangBound(seconds));
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        // ready() is asked once more after the end, because qv may have printed the awaited text
        // between the first check and its exit.
        if (finished_ || HasEnded(pid_)) return ready();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The result is the raw status of waitpid, to be read with WIFEXITED and WEXITSTATUS. On a timeout
// the child keeps running and finished_ stays false, so the destructor still kills it.
int LiveQv::Wait(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HangBound(seconds));
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    finished_ = true;
    return status;
}

int LiveQv::Finish(int seconds) {
    ::close(in_);
    // Marks the pipe as closed, so the destructor does not close a descriptor number that may have
    // been reused.
    in_ = -1;
    return Wait(seconds);
}

bool IsFiniteNumber(const std::string& text) {
    std::size_t used = 0;
    double v = 0.0;
    try {
        v = std::stod(text, &used);
    } catch (...) {
        return false;
    }
    // stod stops at the first character it cannot use, so "1.5x" fails on the length; "inf" and
    // "nan" do parse and are turned down by isfinite. Empty or out-of-range text throws and gives
    // false above.
    return used == text.size() && std::isfinite(v);
}

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : line) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field is added even when empty, so a line with n separators gives n + 1 fields and
    // an empty line gives one.
    parts.push_back(cur);
    return parts;
}

// Nothing is put between the parts, so data and commands should each end with a line break.
std::string WithCommands(const std::string& data, const std::string& commands) {
    return data + "begin quorvel;\n" + commands + "end;\n";
}

}  // namespace qvtest
