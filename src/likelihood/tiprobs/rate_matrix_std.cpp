// The rate matrix of a multistate standard character.
#include "likelihood/tiprobs/rate_matrices.h"

#include <cstdlib>

namespace qv {

int SetStdQMatrix(QvlFlt** q, int m, const QvlFlt* pi, int ordered) {
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++) q[i][j] = 0.0;
    QvlFlt flux = 0.0;
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++) {
            // Ordered characters move one state at a time: with three states, 0 to 2 has rate 0
            // and must pass through 1.
            if (i == j || (ordered == 1 && std::abs(i - j) != 1)) continue;
            q[i][j] = pi[j];
            q[i][i] -= pi[j];
            flux += pi[i] * q[i][j];
        }
    // Dividing by the flux gives mean rate 1. Three equally frequent ordered states have flux 4/9,
    // so each neighbour rate becomes 0.75. The flux must be nonzero.
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++) q[i][j] /= flux;
    return NO_ERROR;
}

}  // namespace qv
