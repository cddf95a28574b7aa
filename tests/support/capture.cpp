/*
 * Holds gtest's capture of standard output in an object that ends it once, through Text() or else
 * the destructor, with running_ telling which. The other functions keep no state: they split text
 * into lines, pick a run of lines, read files and build NEXUS input.
 */
#include "support/capture.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace qvtest {

StdoutCapture::StdoutCapture() {
    testing::internal::CaptureStdout();
    running_ = true;
}

StdoutCapture::~StdoutCapture() {
    // Called to give standard output back; the text is dropped.
    if (running_) testing::internal::GetCapturedStdout();
}

std::string StdoutCapture::Text() {
    if (!running_) return "";
    // Cleared so that the destructor does not end the capture again; a second Text() gives "".
    running_ = false;
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Inner empty lines are kept: "a\n\nb\n" gives "a", "", "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& first, std::size_t count,
                                   std::size_t from) {
    for (std::size_t i = from; i < lines.size(); i++) {
        if (lines[i] != first) continue;
        // Clamped to the lines left: with 5 lines, a match at 3 and count 10, end is 3 + 2 = 5.
        const std::size_t end = i + std::min(count, lines.size() - i);
        return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end));
    }
    return {};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string DataBlock(const std::string& format, const std::vector<std::pair<std::string, std::string>>& rows) {
    const std::size_t nchar = rows.empty() ? 0 : rows[0].second.size();
    std::string text = "#NEXUS\nbegin data;\ndimensions ntax=" + std::to_string(rows.size()) +
                       " nchar=" + std::to_string(nchar) + ";\nformat " + format + ";\nmatrix\n";
    for (const auto& r : rows) text += r.first + " " + r.second + "\n";
    return text + ";\nend;\n";
}

std::string DataBlock(const std::string& format, const std::vector<std::string>& rows) {
    std::vector<std::pair<std::string, std::string>> named;
    for (std::size_t i = 0; i < rows.size(); i++) named.emplace_back("t" + std::to_string(i + 1), rows[i]);
    return DataBlock(format, named);
}

}  // namespace qvtest
