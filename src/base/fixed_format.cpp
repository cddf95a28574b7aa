// printf's "%f" for the sample lines, from the bits of the double: the
// integer part and the six decimals come out of whole-number arithmetic on
// the exact binary value, so the text is printf's to the last byte.
#include "base/fixed_format.h"

#include "base/print.h"

#include <cstdint>
#include <cstring>

namespace qv {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kMillion = 1000000;
constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1023;
// The biased exponent of 2^53: from there on (and for the infinities and
// NaN) the C library writes the number.
constexpr int kLibraryField = kExponentBias + kMantissaBits + 1;
constexpr std::uint64_t kFiveToTheSixth = 15625;
// Scaled by 5^6 (below 2^14) an odd mantissa (below 2^53) stays below 2^67,
// so a fraction divided by more than 2^68 rounds to no millionths at all.
constexpr int kLastFractionShift = 68;

// The millionths of the fraction fraction / 2^shift (fraction < 2^shift),
// rounded half to even: 0 to 10^6. With 10^6 = 2^6·15625, that is
// fraction·15625 / 2^(shift - 6), a 64-bit product for the short
// fractions (a float has 24 bits at most) and a wide one for the others.
std::uint64_t Millionths(std::uint64_t fraction, int shift) {
    if (fraction == 0) return 0;
    const int zeros = __builtin_ctzll(fraction);
    fraction >>= zeros;
    shift -= zeros;
    if (shift <= 6) return fraction * (kMillion >> shift);
    const int s = shift - 6;
    if (s > kLastFractionShift) return 0;
    std::uint64_t q = 0;
    bool up = false;
    if (fraction < (std::uint64_t{1} << 50) && s < 64) {
        const std::uint64_t scaled = fraction * kFiveToTheSixth;
        q = scaled >> s;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << s) - 1), half = std::uint64_t{1} << (s - 1);
        up = rest > half || (rest == half && (q & 1) != 0);
    } else {
        const Wide scaled = static_cast<Wide>(fraction) * kFiveToTheSixth;
        q = static_cast<std::uint64_t>(scaled >> s);
        const Wide rest = scaled - (static_cast<Wide>(q) << s), half = static_cast<Wide>(1) << (s - 1);
        up = rest > half || (rest == half && (q & 1) != 0);
    }
    return up ? q + 1 : q;
}

// "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of v (below 100) before p.
inline char* PutPair(char* p, std::uint64_t v) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * v, 2);
    return p;
}

}  // namespace

void AppendFixed6(std::string& out, double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int field = static_cast<int>((bits >> kMantissaBits) & 0x7ff);
    if (field >= kLibraryField) {
        out += FormatString("%f", x);
        return;
    }
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << kMantissaBits) - 1);
    // |x| = mantissa / 2^shift (a subnormal has the exponent of the least
    // normal number, without the hidden bit).
    const std::uint64_t mantissa = field == 0 ? fraction : fraction | (std::uint64_t{1} << kMantissaBits);
    const int shift = kExponentBias + kMantissaBits - (field == 0 ? 1 : field);
    std::uint64_t whole = 0, millionths = 0;
    if (shift <= 0) {
        whole = mantissa;  // 2^52 <= |x| < 2^53: a whole number
    } else if (shift <= kMantissaBits) {
        whole = mantissa >> shift;
        millionths = Millionths(mantissa & ((std::uint64_t{1} << shift) - 1), shift);
    } else {
        millionths = Millionths(mantissa, shift);
    }
    if (millionths == kMillion) {
        whole++;
        millionths = 0;
    }
    // Sign, at most 16 digits (below 2^53), the point and six decimals.
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    p = PutPair(p, millionths % 100);
    p = PutPair(p, millionths / 100 % 100);
    p = PutPair(p, millionths / 10000);
    *--p = '.';
    while (whole >= 100) {
        p = PutPair(p, whole % 100);
        whole /= 100;
    }
    if (whole >= 10)
        p = PutPair(p, whole);
    else
        *--p = static_cast<char>('0' + whole);
    if ((bits >> 63) != 0) *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

}  // namespace qv
