// Reading the parameter files of all runs for sump.
#pragma once

#include <cstdio>
#include <string>

namespace qv {

// The files of one sump command.
struct SumpFiles {
    std::string base;  // the sump Filename
    int numRuns = 1;   // files to read
    int burnin = 0;
    FILE* input = nullptr;   // the file being read
    FILE* report = nullptr;  // the report file, when Printtofile is on
};

// Reads the last block of every run's file, run 1 first, each into its
// block of the sample matrix; the first file fixes the layout that the
// others must follow. ERROR after a message.
int ReadSumpFiles(SumpFiles& s);

}  // namespace qv
