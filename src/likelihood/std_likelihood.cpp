// The log likelihood of a standard division with the correction for
// unobservable patterns.
#include "likelihood/std_likelihood.h"

#include <cmath>
#include <vector>

namespace qv {

// Makes two passes over the characters: the leading dummies give each group its correction, then
// the data characters add their weighted logs. A failing character ends the second pass at once,
// by which time *pObs is already set.
int StdSiteLikelihood(const StdLikeInput& in, SiteLikeResult* result, QvlFlt* pObs) {
    thread_local std::vector<QvlFlt> unobserved;  // kept from call to call: no allocation once grown
    unobserved.assign(static_cast<std::size_t>(in.numGroups), 0.0);
    for (int x = 0; x < in.numDummyChars && x < in.numChars; ++x)
        unobserved[static_cast<std::size_t>(in.groupOf[x])] +=
            in.likes[x] * std::exp(static_cast<QvlFlt>(in.treeScaler[x]));
    QvlFlt correction = 0.0;
    *pObs = 1.0;
    for (int g = 0; g < in.numGroups; ++g) {
        QvlFlt p = 1.0 - unobserved[static_cast<std::size_t>(g)];
        // The negated test also sends a NaN to the floor. Group sums of 0.2 and 0.5 give p of 0.8
        // and 0.5, so *pObs ends at 0.5.
        if (!(p >= STD_PROB_OBSERVED_FLOOR)) p = STD_PROB_OBSERVED_FLOOR;
        if (p < *pObs) *pObs = p;
        correction += in.groupCount[g] * std::log(p);
    }
    QvlFlt lnL = 0.0;
    for (int x = in.numDummyChars; x < in.numChars; ++x) {
        const QvlFlt like = in.likes[x];
        const QvlFlt siteLnL = in.treeScaler[x] + std::log(like);
        // Both ranges are negated because a NaN fails every comparison and is therefore caught
        // here, as is the infinite log of a zero likelihood.
        if (!(like >= SITE_LIKE_EPSILON && like <= SITE_LIKE_LARGEST) ||
            !(siteLnL >= -SITE_LIKE_LARGEST && siteLnL <= SITE_LIKE_LARGEST)) {
            result->lnL = -HUGE_VAL;
            result->failedChar = x;
            result->failedLike = like;
            return ERROR;
        }
        lnL += siteLnL * in.weights[x];
    }
    // The correction is zero or negative for ordinary sums, so subtracting it raises lnL: 10
    // characters at p = 0.5 add about 6.93.
    result->lnL = lnL - correction;
    result->failedChar = -1;
    result->failedLike = 0.0;
    return NO_ERROR;
}

}  // namespace qv
