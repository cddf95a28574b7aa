// The Fitch step over rows of state sets, one 32-bit word per character:
// N_j = L_j & R_j when that is not empty, else L_j | R_j, which counts one
// change weighted by w_j. The loops work on eight words at a time with the
// compiler's generic vectors (one AND, one OR, a test and a masked weight
// sum per word), which every target lowers to its own vector instructions.
//
// The weighted sums are accumulated in four single-precision lanes and the
// lanes added at the end; with whole-number weights, as the compressed
// patterns have, every order of summation gives the same exact total.
#pragma once

#include "include/qv_types.h"

#include <cstring>

namespace qv {

namespace fitch_detail {

using Words4 = SafeLong __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16)));

inline Words4 LoadWords(const SafeLong* p) {
    Words4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Floats4 LoadFloats(const float* p) {
    Floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline float LaneSum(Floats4 v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// One word: the new set and its weight (0 when the sets meet).
inline SafeLong StepWord(SafeLong l, SafeLong r, float w, float* len) {
    const SafeLong x = l & r;
    if (x != 0) return x;
    *len += w;
    return l | r;
}

}  // namespace fitch_detail

// N := F(L, R) over n words; returns the weighted number of unions. When
// `old` is given, *changed receives the OR of N ^ old over all words.
inline float FitchDown(const SafeLong* L, const SafeLong* R, SafeLong* N, const float* w, int n,
                       const SafeLong* old = nullptr, SafeLong* changed = nullptr) {
    using namespace fitch_detail;
    Floats4 acc = {0, 0, 0, 0};
    Words4 diff = {0, 0, 0, 0};
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const Words4 l = LoadWords(L + j), r = LoadWords(R + j);
        const Words4 both = l & r;
        const Words4 none = reinterpret_cast<Words4>(both == 0);  // all ones where the sets miss
        const Words4 x = both | ((l | r) & none);
        acc += reinterpret_cast<Floats4>(reinterpret_cast<Words4>(LoadFloats(w + j)) & none);
        std::memcpy(N + j, &x, sizeof x);
        if (old != nullptr) diff |= x ^ LoadWords(old + j);
    }
    float len = LaneSum(acc);
    SafeLong ch = 0;
    for (int k = 0; k < 4; k++) ch |= diff[k];
    for (; j < n; j++) {
        N[j] = StepWord(L[j], R[j], w[j], &len);
        if (old != nullptr) ch |= N[j] ^ old[j];
    }
    if (changed != nullptr) *changed = ch;
    return len;
}

// The top node of an unrooted tree: N := F(L, R) as above, and one more
// weighted change wherever N does not meet the root tip's set A.
inline float FitchTop(const SafeLong* L, const SafeLong* R, const SafeLong* A, SafeLong* N, const float* w, int n) {
    using namespace fitch_detail;
    Floats4 acc = {0, 0, 0, 0};
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const Words4 l = LoadWords(L + j), r = LoadWords(R + j);
        const Words4 both = l & r;
        const Words4 none = reinterpret_cast<Words4>(both == 0);
        const Words4 x = both | ((l | r) & none);
        const Words4 apart = reinterpret_cast<Words4>((x & LoadWords(A + j)) == 0);
        const Words4 wv = reinterpret_cast<Words4>(LoadFloats(w + j));
        acc += reinterpret_cast<Floats4>(wv & none);
        acc += reinterpret_cast<Floats4>(wv & apart);
        std::memcpy(N + j, &x, sizeof x);
    }
    float len = LaneSum(acc);
    for (; j < n; j++) {
        N[j] = StepWord(L[j], R[j], w[j], &len);
        if ((N[j] & A[j]) == 0) len += w[j];
    }
    return len;
}

// The weighted number of words in which two sets have no state in common.
inline float FitchApart(const SafeLong* a, const SafeLong* b, const float* w, int n) {
    float len = 0.0f;
    for (int j = 0; j < n; j++)
        if ((a[j] & b[j]) == 0) len += w[j];
    return len;
}

}  // namespace qv
