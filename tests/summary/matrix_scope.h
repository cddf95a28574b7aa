// Puts a small sample matrix with its column names in place for the length
// of a test, as the parameter-file reader would leave it.
#pragma once

#include "summary/sample_files.h"

#include <string>
#include <vector>

namespace qvtest {

class MatrixScope {
public:
    // rowsPerRun rows of every run, runs one after the other, row-major.
    MatrixScope(const std::vector<std::string>& names, const std::vector<std::vector<double>>& rows, int rowsPerRun)
        : savedRows_(qv::numRows), savedColumns_(qv::numColumns), savedValues_(qv::parameterValues) {
        std::string header;
        for (const std::string& n : names) header += n + "\t";
        qv::ReadHeaderNames(header);
        for (const auto& row : rows) values_.insert(values_.end(), row.begin(), row.end());
        qv::parameterValues = values_.data();
        qv::numRows = rowsPerRun;
        qv::numColumns = static_cast<int>(names.size());
    }
    ~MatrixScope() {
        qv::parameterValues = savedValues_;
        qv::FreeSampleFileBuffers();
        qv::numRows = savedRows_;
        qv::numColumns = savedColumns_;
    }
    MatrixScope(const MatrixScope&) = delete;
    MatrixScope& operator=(const MatrixScope&) = delete;
    double* values() { return values_.data(); }

private:
    std::vector<double> values_;
    int savedRows_, savedColumns_;
    double* savedValues_;
};

}  // namespace qvtest

#include <cstdio>
#include <functional>

namespace qvtest {

// What print writes to a stream.
inline std::string PrintedTo(const std::function<void(FILE*)>& print) {
    FILE* fp = std::tmpfile();
    print(fp);
    std::string text;
    std::rewind(fp);
    for (int c; (c = std::fgetc(fp)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(fp);
    return text;
}

}  // namespace qvtest
