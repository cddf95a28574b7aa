// Closed-form transition probabilities of the Jukes-Cantor, F81 and HKY
// models.
#include "likelihood/tiprobs/tiprobs_nuc4.h"

#include <cmath>

namespace qv {

namespace {

constexpr QvlFlt kLargestFloat = 3.4028234663852886e38;

// Purines A (0) and G (2); pyrimidines C (1) and T (3).
bool IsPurine(int s) { return s == 0 || s == 2; }

bool IsValidTime(QvlFlt t) { return t >= 0.0 && t <= 1.7976931348623157e308; }

int StoreProbability(QvlFlt p, CLFlt* out) {
    if (!(std::fabs(p) <= kLargestFloat)) return ERROR;
    *out = static_cast<CLFlt>(p);
    return NO_ERROR;
}

}  // namespace

QvlFlt Nuc4BaseTime(QvlFlt length, QvlFlt rateMult, bool hasPInvar, QvlFlt pInvar) {
    QvlFlt t = length * rateMult;
    if (hasPInvar) t /= 1.0 - pInvar;
    return t;
}

int FillTiProbsHky(CLFlt* tiP, const QvlFlt* freqs, QvlFlt kappa, QvlFlt baseTime, const QvlFlt* catRates,
                   int numCats) {
    const QvlFlt piR = freqs[0] + freqs[2];
    const QvlFlt piY = freqs[1] + freqs[3];
    const QvlFlt beta = 0.5 / (piR * piY + kappa * (freqs[0] * freqs[2] + freqs[1] * freqs[3]));
    if (!(beta > 0.0 && beta <= 1.7976931348623157e308)) return ERROR;
    // The terms of each column j, the same for every category. A class of
    // frequency 0 holds states that are never reached: its terms take their
    // limits (pj / classFreq is 0).
    QvlFlt a[4], b[4], c[4], classRate[4];
    for (int j = 0; j < 4; ++j) {
        const QvlFlt pj = freqs[j];
        const QvlFlt classFreq = IsPurine(j) ? piR : piY;
        classRate[j] = 1.0 + classFreq * (kappa - 1.0);
        a[j] = classFreq > 0.0 ? pj * (1.0 / classFreq - 1.0) : 0.0;
        b[j] = classFreq > 0.0 ? (classFreq - pj) / classFreq : 1.0;
        c[j] = classFreq > 0.0 ? pj / classFreq : 0.0;
    }
    int status = NO_ERROR;
    for (int k = 0; k < numCats; ++k) {
        const QvlFlt t = baseTime * catRates[k];
        if (!IsValidTime(t)) return ERROR;
        const QvlFlt e1 = std::exp(-beta * t);
        // The second exponential depends on j only through its class: once
        // for the purines (A, G) and once for the pyrimidines (C, T).
        const QvlFlt e2R = std::exp(-beta * t * classRate[0]);
        const QvlFlt e2Y = std::exp(-beta * t * classRate[1]);
        CLFlt* m = tiP + 16 * k;
        for (int j = 0; j < 4; ++j) {
            const QvlFlt pj = freqs[j];
            const QvlFlt e2 = IsPurine(j) ? e2R : e2Y;
            for (int i = 0; i < 4; ++i) {
                QvlFlt p;
                if (i == j)
                    p = pj + a[j] * e1 + b[j] * e2;
                else if (IsPurine(i) == IsPurine(j))
                    p = pj + a[j] * e1 - c[j] * e2;
                else
                    p = pj * (1.0 - e1);
                status |= StoreProbability(p, &m[4 * i + j]);
            }
        }
    }
    return status == NO_ERROR ? NO_ERROR : ERROR;
}

int FillTiProbsFels(CLFlt* tiP, const QvlFlt* freqs, QvlFlt baseTime, const QvlFlt* catRates, int numCats) {
    return FillTiProbsHky(tiP, freqs, 1.0, baseTime, catRates, numCats);
}

int FillTiProbsJukesCantor(CLFlt* tiP, QvlFlt length, const QvlFlt* catRates, int numCats) {
    for (int k = 0; k < numCats; ++k) {
        const QvlFlt t = length * catRates[k];
        if (!IsValidTime(t)) return ERROR;
        const QvlFlt e = std::exp(-(4.0 / 3.0) * t);
        const CLFlt same = static_cast<CLFlt>(0.25 + 0.75 * e);
        const CLFlt other = static_cast<CLFlt>(0.25 - 0.25 * e);
        CLFlt* m = tiP + 16 * k;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[4 * i + j] = i == j ? same : other;
    }
    return NO_ERROR;
}

void JukesCantor(QvlFlt* tiP, QvlFlt v) {
    const QvlFlt e = std::exp(-(4.0 / 3.0) * v);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) tiP[4 * i + j] = i == j ? 0.25 + 0.75 * e : 0.25 - 0.25 * e;
}

}  // namespace qv
