// The square tables of run and chain comparisons (swap rates, pairwise split
// frequencies): numbered columns of one width, an upper triangle of values
// and a lower triangle of counts.
#pragma once

#include <string>

namespace qv {

// Characters of value written with "%d".
int Digits(int value);
// The header line of numbered columns 1 .. n of width w, and the rule below.
void PrintTableColumns(int n, int w);
// The start of row i (from 0).
void PrintTableRowStart(int i);
// One cell: text right-aligned in w + 1 characters, then a blank.
void PrintTableCell(int w, const std::string& text);

}  // namespace qv
