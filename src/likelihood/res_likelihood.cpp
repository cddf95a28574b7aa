// The log likelihood of a restriction-site division with the correction for
// unobservable patterns.
#include "likelihood/res_likelihood.h"

#include <cmath>
#include <cstddef>

namespace qv {

namespace {

// Works in two passes over the characters of a division: the leading dummy patterns give the
// probability of an observable pattern, then the remaining characters give the weighted log
// likelihood, with both passes taking the still scaled likelihood from CharLike.
QvlFlt CharLike(const SiteLikeArgs& a, int x) {
    const CLFlt* c = a.cl + static_cast<std::size_t>(x) * 2 * static_cast<std::size_t>(a.numCats);
    const QvlFlt f = 1.0 / a.numCats;
    QvlFlt like = 0.0;
    for (int k = 0; k < a.numCats; ++k) like += f * (c[2 * k] * a.freqs[0] + c[2 * k + 1] * a.freqs[1]);
    return like;
}

int Failed(ResLikeResult* r) {
    r->lnL = -HUGE_VAL;
    return ERROR;
}

}  // namespace

int ResSiteLikelihood(const SiteLikeArgs& a, int numDummyChars, int numUncompressedChars, ResLikeResult* r) {
    *r = ResLikeResult{};
    QvlFlt unobserved = 0.0;
    // Probabilities of different patterns can be added only once their own scalers are restored,
    // hence the exp here, while the data characters stay in logs.
    for (int x = 0; x < numDummyChars && x < a.numChars; ++x)
        unobserved += CharLike(a, x) * std::exp(static_cast<QvlFlt>(a.treeScaler[x]));
    r->pObs = 1.0 - unobserved;
    if (!(r->pObs >= RES_PROB_OBSERVED_EPSILON)) {
        r->pObsTooSmall = true;
        return Failed(r);
    }
    QvlFlt lnL = 0.0;
    for (int x = numDummyChars; x < a.numChars; ++x) {
        const QvlFlt like = CharLike(a, x);
        // The log is taken before the test: a likelihood of 0 gives minus infinity and is rejected
        // before it can reach lnL.
        const QvlFlt siteLnL = a.treeScaler[x] + std::log(like);
        if (!(like >= SITE_LIKE_EPSILON && like <= SITE_LIKE_LARGEST) ||
            !(siteLnL >= -SITE_LIKE_LARGEST && siteLnL <= SITE_LIKE_LARGEST)) {
            r->failedChar = x;
            r->failedLike = like;
            return Failed(r);
        }
        lnL += siteLnL * a.weights[x];
    }
    // With pObs 0.8 and 100 characters this adds about 22.3.
    r->lnL = lnL - numUncompressedChars * std::log(r->pObs);
    return NO_ERROR;
}

}  // namespace qv
