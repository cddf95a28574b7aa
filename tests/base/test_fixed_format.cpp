// The "%f" text of the sample lines against the C library's own, for edge
// values (ties, carries, signs, the ends of the fast range, subnormals,
// infinities and NaN) and for millions of random doubles of every scale.
#include "base/fixed_format.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

std::string Library(double x) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", x);
    return text;
}

std::string Ours(double x) {
    std::string s = "<";  // appends, keeps what was there
    AppendFixed6(s, x);
    return s.substr(1);
}

double FromBits(std::uint64_t bits) {
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

void ExpectSame(double x) { ASSERT_EQ(Ours(x), Library(x)) << "bits of x: " << std::hexfloat << x; }

TEST(FixedFormat, EdgeValuesGiveTheLibraryText) {
    const double two53 = 9007199254740992.0;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 0.25, 1.0 / 3.0, 2.0 / 3.0, 10.0, 123456.789, -10.0,
                                  // Rounding up carries into the whole part.
                                  0.9999995, 0.99999949999, 9.9999999, 99999.9999996, -0.9999999,
                                  // Tiny values, of both signs: "0.000000" and "-0.000000".
                                  1e-7, 4.9999e-7, 5e-7, 5.000001e-7, -1e-300, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN,
                                  -DBL_TRUE_MIN, FromBits(0x000fffffffffffffULL),
                                  // Around 2^52, 2^53 (the end of the fast range) and beyond.
                                  two53 / 2 - 0.5, two53 / 2, two53 / 2 + 1, two53 - 1, -(two53 - 1), two53, two53 + 2,
                                  -two53, 1e20, -1e300, DBL_MAX, -DBL_MAX, inf, -inf, nan, -nan, std::nan("7"),
                                  // The -10 of the positive-selection entries nobody wrote.
                                  -10.0};
    // Exact ties between two millionths: odd multiples of 2^-7 and below,
    // and the same ties on top of whole numbers.
    for (int k = 7; k <= 12; k++)
        for (int t = 1; t < 300; t += 2) {
            const double tie = std::ldexp(t, -k);
            for (double whole : {0.0, 1.0, 2.0, 1e6, 4503599627370495.0}) {
                values.push_back(whole + tie);
                values.push_back(-(whole + tie));
            }
        }
    // Neighbours of the decimal millionths, where the last digit turns.
    for (int m = 0; m < 3000; m++) {
        const double d = m * 1e-6 + 5e-7;
        values.push_back(std::nextafter(d, 0.0));
        values.push_back(d);
        values.push_back(std::nextafter(d, 1.0));
    }
    for (double x : values) ExpectSame(x);
}

TEST(FixedFormat, RandomDoublesOfEveryScaleGiveTheLibraryText) {
    std::mt19937_64 random(20240917u);
    // Any bit pattern (most are huge or tiny), then exponents around the
    // range of the columns, then the floats the printers widen.
    for (int i = 0; i < 300000; i++) ExpectSame(FromBits(random()));
    std::uniform_real_distribution<double> exponent(-30.0, 60.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 1000000; i++) ExpectSame(unit(random) * std::exp2(exponent(random)));
    std::uniform_real_distribution<float> rate(0.0f, 8.0f);
    for (int i = 0; i < 300000; i++) ExpectSame(static_cast<double>(rate(random)));
}

TEST(FixedFormat, AppendsToWhatIsThere) {
    std::string s = "a\t";
    AppendFixed6(s, 2.5);
    s += '\t';
    AppendFixed6(s, -1e30);
    EXPECT_EQ(s, "a\t2.500000\t-1000000000000000019884624838656.000000");
}

}  // namespace
}  // namespace qv
