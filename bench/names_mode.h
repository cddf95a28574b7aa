// qv-bench names: the time the program takes to read a matrix of many taxa,
// a user tree of all of them and the parameter file of many columns that
// sump summarises, on inputs it generates.
#pragma once

// argv[0] is "names"; returns the exit status.
int RunNamesMode(int argc, char** argv);
