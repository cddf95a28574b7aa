// qv-bench mkdata: simulated standard characters, each showing all of its
// states, and their tree, for timing the standard-character likelihood
// (mkdata_mode.cpp).
#pragma once

// The usage lines, the first starting with lead ("Usage: ").
void PrintMkDataUsage(const char* lead);
// argv[0] is "mkdata"; returns the exit status.
int RunMkDataMode(int argc, char** argv);
