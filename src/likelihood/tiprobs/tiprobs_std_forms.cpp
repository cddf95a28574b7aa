// Closed-form transition probabilities of restriction sites and standard
// characters.
#include "likelihood/tiprobs/tiprobs_std_forms.h"

#include <cmath>
#include <numbers>

namespace qv {

void FillTwoStateTiProbs(CLFlt* tiP, QvlFlt pi0, QvlFlt pi1, QvlFlt v) {
    const QvlFlt beta = 1.0 / (2.0 * pi0 * pi1);
    const QvlFlt e = std::exp(-beta * v);
    tiP[0] = static_cast<CLFlt>(pi0 + pi1 * e);
    tiP[1] = static_cast<CLFlt>(pi1 - pi1 * e);
    tiP[2] = static_cast<CLFlt>(pi0 - pi0 * e);
    tiP[3] = static_cast<CLFlt>(pi1 + pi0 * e);
}

void FillMkTiProbs(CLFlt* tiP, int k, QvlFlt v) {
    const QvlFlt e = std::exp(-v * k / (k - 1.0));
    const auto same = static_cast<CLFlt>(1.0 / k + e * (k - 1.0) / k);
    const auto other = static_cast<CLFlt>(1.0 / k - e / k);
    for (int i = 0; i < k; i++)
        for (int j = 0; j < k; j++) tiP[i * k + j] = i == j ? same : other;
}

void FillOrderedTiProbs(CLFlt* tiP, int k, QvlFlt v) {
    // The neighbour-only matrix with equal rates a is a times the path
    // Laplacian, whose eigenvectors are cos((i + 1/2) n pi / k) with
    // eigenvalues 2 (1 - cos(n pi / k)):
    // P_ij = (1/k) [1 + sum_n 2 cos((i + 1/2) n pi/k) cos((j + 1/2) n pi/k) E_n].
    const QvlFlt a = k / (2.0 * (k - 1));
    const QvlFlt step = std::numbers::pi / k;
    QvlFlt decay[kMaxOrderedStates];
    for (int n = 1; n < k; n++) decay[n] = std::exp(-2.0 * a * (1.0 - std::cos(n * step)) * v);
    const int size = k * k;
    for (int t = 0; t < (size + 1) / 2; t++) {
        const int i = t / k, j = t % k;
        QvlFlt sum = 1.0;
        for (int n = 1; n < k; n++)
            sum += 2.0 * std::cos((i + 0.5) * n * step) * std::cos((j + 0.5) * n * step) * decay[n];
        // At short distances the sum of an off-diagonal entry may round
        // below zero.
        const auto p = static_cast<CLFlt>(sum > 0.0 ? sum / k : 0.0);
        tiP[t] = p;
        tiP[size - 1 - t] = p;
    }
}

}  // namespace qv
