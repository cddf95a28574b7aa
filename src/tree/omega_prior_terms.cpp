// The log prior of the omega-class parameters of the codon models.
#include "tree/omega_prior_terms.h"

#include "include/param_ids.h"

#include <cmath>

namespace qv {

namespace {

// (a - 1) ln x, 0 for a = 1 whatever x is (also at x = 0).
QvlFlt PowerTerm(QvlFlt a, QvlFlt x) { return a == 1.0 ? 0.0 : (a - 1.0) * std::log(x); }

QvlFlt LnExponentialAbove(QvlFlt rate, QvlFlt x, QvlFlt offset) { return std::log(rate) - rate * (x - offset); }

// The Dirichlet kernel of n frequencies f with parameters alpha.
QvlFlt LnDirichletKernel(const QvlFlt* f, const QvlFlt* alpha, int n) {
    QvlFlt term = 0.0;
    for (int i = 0; i < n; i++) term += PowerTerm(alpha[i], f[i]);
    return term;
}

// The family's code of a prior: Uniform 0, Exponential 1, Fixed 2.
constexpr int kExponential = 1;

// The class frequencies are free in the even offsets of every family.
bool FreeFrequencies(int offset) { return offset % 2 == 0; }

}  // namespace

bool IsOmegaClassId(int paramId) {
    return (paramId >= OMEGA_NY98 && paramId < OMEGA_NY98 + NUM_OMEGA_NY98_IDS) ||
           (paramId >= OMEGA_M3 && paramId < OMEGA_M3 + NUM_OMEGA_M3_IDS) ||
           (paramId >= OMEGA_M10 && paramId < OMEGA_M10 + NUM_OMEGA_M10_IDS);
}

QvlFlt LnOmegaClassPrior(int paramId, const ModelParams* mp, const QvlFlt* v, int nValues, const QvlFlt* s,
                         int nSubValues) {
    const bool m10 = paramId >= OMEGA_M10 && paramId < OMEGA_M10 + NUM_OMEGA_M10_IDS;
    const int k = m10 ? mp->numM10BetaCats + mp->numM10GammaCats : 3;
    if (nValues < k || nSubValues < (m10 ? k + 8 : 6)) return 0.0;
    QvlFlt term = 0.0;
    if (paramId >= OMEGA_NY98 && paramId < OMEGA_NY98 + NUM_OMEGA_NY98_IDS) {
        const int offset = paramId - OMEGA_NY98;
        if (offset < 6) term += PowerTerm(mp->ny98omega1Beta[0], v[0]) + PowerTerm(mp->ny98omega1Beta[1], 1.0 - v[0]);
        if ((offset % 6) / 2 == kExponential) term += LnExponentialAbove(mp->ny98omega3Exp, v[2], 1.0);
        if (FreeFrequencies(offset)) term += LnDirichletKernel(s, s + 3, 3);
    } else if (paramId >= OMEGA_M3 && paramId < OMEGA_M3 + NUM_OMEGA_M3_IDS) {
        const int offset = paramId - OMEGA_M3;
        if (offset < 2) term += std::log(36.0) - 4.0 * std::log(1.0 + v[0] + v[1] + v[2]);
        if (FreeFrequencies(offset)) term += LnDirichletKernel(s, s + 3, 3);
    } else if (m10) {
        const int offset = paramId - OMEGA_M10;
        if (offset / 6 == kExponential)
            term +=
                LnExponentialAbove(mp->m10betaExp, s[k + 4], 0.0) + LnExponentialAbove(mp->m10betaExp, s[k + 5], 0.0);
        if ((offset % 6) / 2 == kExponential)
            term +=
                LnExponentialAbove(mp->m10gammaExp, s[k + 6], 0.0) + LnExponentialAbove(mp->m10gammaExp, s[k + 7], 0.0);
        if (FreeFrequencies(offset)) term += LnDirichletKernel(s + k, s + k + 2, 2);
    }
    return term;
}

}  // namespace qv
