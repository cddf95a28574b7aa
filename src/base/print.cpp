// The print funnel, memory and file helpers.
#include "base/print.h"

#include "base/settings.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qv {

int printRedirected = 0;

namespace {

std::string VFormat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

FILE* OpenWithMode(const char* name, const char* fmode) {
    FILE* fp = std::fopen(name, fmode);
    if (fp == nullptr) QuorvelPrint("%s   Could not open file \"%s\"\n", spacer, name);
    return fp;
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
    std::string text = VFormat(format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fflush(fp);
}

void* SafeMalloc(std::size_t size) {
    return std::calloc(size == 0 ? 1 : size, 1);
}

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
        if (ch == '\r' || ch == '\n') {
            if (current > longest) longest = current;
            current = 0;
        } else {
            current++;
        }
    }
    if (current > longest) longest = current;
    std::rewind(fp);
    return longest;
}

int LineTermType(FILE* fp) {
    int result = 0, ch;
    while ((ch = std::fgetc(fp)) != EOF) {
        if (ch == '\n') break;
        if (ch == '\r') {
            result = (std::fgetc(fp) == '\n') ? 2 : 1;
            break;
        }
    }
    std::rewind(fp);
    return result;
}

}  // namespace qv
