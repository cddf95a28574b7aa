// Reading what the program prints and writes, for the unit and the
// end-to-end tests alike: standard output captured for a scope or a call,
// the lines of a text, the lines from a marker on, the text of a file, and
// small NEXUS data blocks to feed the program.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// Captures standard output from its construction until Text() or its end,
// whichever comes first: an assertion that fails and leaves the test early
// leaves standard output as it found it. One capture at a time.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture; what was printed since it began.
    std::string Text();

private:
    bool running_ = false;
};

// What f printed on standard output.
template <typename F>
std::string Captured(F&& f) {
    StdoutCapture capture;
    f();
    return capture.Text();
}

// The lines of text, without their line ends (no empty line after a last
// line end).
std::vector<std::string> Lines(const std::string& text);

// The lines from the first one equal to first at or after from, count of
// them (fewer at the end); none when no line is equal to first.
std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& first, std::size_t count,
                                   std::size_t from = 0);

// The text of a file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A NEXUS file of one data block: the taxa (name and row of characters, all
// rows as long) in the given format ("datatype=dna", say).
std::string DataBlock(const std::string& format, const std::vector<std::pair<std::string, std::string>>& rows);
// The same with taxa named t1, t2, ...
std::string DataBlock(const std::string& format, const std::vector<std::string>& rows);

}  // namespace qvtest
