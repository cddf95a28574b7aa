// Numbers in printf's "%f" form without printf: the columns of the sample
// lines (parameters, site rates, ancestral states, positive selection) hold
// thousands of them per line.
#pragma once

#include <string>

namespace qv {

// Appends x to out exactly as printf's "%f" writes it: six decimals,
// rounded half to even on the exact binary value, a minus sign whenever
// the sign bit is set ("-0.000000" too), "inf", "-inf", "nan" and "-nan"
// as the C library writes them. Values of 2^53 and more and the values
// that are not finite go through the C library itself.
void AppendFixed6(std::string& out, double x);

// Appends x as "%f\t" writes it: one column of a sample line.
inline void AppendFixedColumn(std::string& out, double x) {
    AppendFixed6(out, x);
    out += '\t';
}

}  // namespace qv
