// The print funnel.
#include "base/print.h"

#include "base/settings.h"

#include <cstdarg>
#include <vector>

namespace qv {

namespace {

// Formats printf-style arguments into a std::string first and writes that text afterwards, so one
// formatting pass serves both screen and log. The variadic functions share VFormat, and each
// brackets it with its own va_start and va_end. QuorvelPrint obeys the global output flags, while
// the functions given a FILE* ignore them.
std::string VFormat(const char* format, va_list args) {
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it measures on a copy and args stays
    // fresh for the second pass.
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    // One extra char holds the terminator: n = 511 still fits small, while n = 512 lands here with
    // 513 bytes.
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = VFormat(format, args);
    va_end(args);
    return s;
}

void QuorvelPrint(const char* format, ...) {
    if (printRedirected == 1) return;
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    if (echoQV == 1) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    if (logToFile == 1) {
        if (logFileFp == nullptr) {
            std::printf("%s   Could not print log output to file\n", spacer);
            std::fflush(stdout);
            // Logging switches itself off, so the message appears once rather than at every later
            // print.
            logToFile = 0;
        } else {
            std::fwrite(text.data(), 1, text.size(), logFileFp);
            std::fflush(logFileFp);
        }
    }
}

void QuorvelPrintf(FILE* fp, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = VFormat(format, args);
    va_end(args);
    QuorvelWrite(fp, text);
}

void QuorvelWrite(FILE* fp, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fflush(fp);
}

}  // namespace qv
