// Running the summary commands in a test: commands at the prompt with their
// printed text captured, fixture paths, scratch files, and the independent
// reading of a parameter file that the expected values are computed from.
#pragma once

#include "include/mem_allocs.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "summary/sample_files.h"
#include "summary/summary_params.h"

#include "support/capture.h"
#include "support/command_line.h"
#include "support/program_reset.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qvtest {

inline std::string DataPath(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/" + name; }

// The numbers of a parameter file, read without the program's reader: every
// line after the last line that does not start with a digit or a dash.
struct PFile {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;
    int Column(const std::string& name) const {
        for (std::size_t j = 0; j < header.size(); j++)
            if (header[j] == name) return static_cast<int>(j);
        return -1;
    }
    std::vector<double> Values(int column, int burnin = 0) const {
        std::vector<double> v;
        for (std::size_t i = static_cast<std::size_t>(burnin); i < rows.size(); i++)
            v.push_back(rows[i][static_cast<std::size_t>(column)]);
        return v;
    }
};

inline PFile ReadPFile(const std::string& path) {
    PFile p;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream words(line);
        if (line[0] == '-' || (line[0] >= '0' && line[0] <= '9')) {
            std::vector<double> row;
            for (double v; words >> v;) row.push_back(v);
            p.rows.push_back(row);
        } else {
            p.header.clear();
            p.rows.clear();
            for (std::string w; words >> w;) p.header.push_back(w);
        }
    }
    return p;
}

// log of the mean of exp(x), in long double without any scaling.
inline double LogMeanExp(const std::vector<double>& x) {
    long double s = 0;
    for (double v : x) s += std::exp(static_cast<long double>(v));
    return static_cast<double>(std::log(s / x.size()));
}

// The arithmetic- and harmonic-mean estimates from log likelihoods that lie
// within 200 of each other.
inline std::pair<double, double> ReferenceMarginals(const std::vector<double>& lnL) {
    std::vector<double> neg;
    for (double v : lnL) neg.push_back(-v);
    return {LogMeanExp(lnL), -LogMeanExp(neg)};
}

// The uncorrected potential scale reduction factor by two-pass formulas.
inline double ReferencePsrf(const std::vector<std::vector<double>>& runs) {
    const double m = runs.size(), n = runs[0].size();
    double w = 0, grand = 0;
    std::vector<double> means;
    for (const auto& r : runs) {
        double mean = 0;
        for (double v : r) mean += v;
        mean /= n;
        means.push_back(mean);
        grand += mean / m;
        for (double v : r) w += (v - mean) * (v - mean);
    }
    w /= m * (n - 1);
    double b = 0;
    for (double mean : means) b += (mean - grand) * (mean - grand);
    b /= m - 1;
    return std::sqrt((n - 1) / n + (m + 1) / m * b / w);
}

// Index of the first line that starts with prefix, at or after from; -1.
inline int FindLineStarting(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
    for (std::size_t i = static_cast<std::size_t>(from < 0 ? 0 : from); i < lines.size(); i++)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
}

inline bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// The words of a line split at blanks.
inline std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

class SummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("qv_summary_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        EXPECT_EQ(qv::memAllocs[qv::ALLOC_SUMPSTRING], 0);
        EXPECT_EQ(qv::memAllocs[qv::ALLOC_PARAMVALUES], 0);
        ResetProgram();
    }

    // Runs one line at the prompt; returns what it printed.
    std::string Run(const std::string& line, int* rc = nullptr) {
        const LineRun r = RunCommandLine(line, false);
        qv::readWord = 0;
        if (rc != nullptr) *rc = r.status;
        return r.out;
    }

    std::string RunOk(const std::string& line) {
        int rc = -1;
        std::string out = Run(line, &rc);
        EXPECT_EQ(rc, qv::NO_ERROR) << line << "\n" << out;
        return out;
    }

    std::string RunFails(const std::string& line) {
        int rc = -1;
        std::string out = Run(line, &rc);
        EXPECT_EQ(rc, qv::ERROR) << line << "\n" << out;
        return out;
    }

    std::string File(const std::string& name) const { return (dir_ / name).string(); }

    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }

    std::string Read(const std::string& name) const { return ReadFile(File(name)); }

    std::filesystem::path dir_;
};

}  // namespace qvtest
