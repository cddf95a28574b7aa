// The portable c_ijk sums and the choice of the sums in use.
#include "numerics/cijk_sums.h"

#include "base/kernel_registry.h"

namespace qv {

namespace {

// Four partial sums let the multiply-adds overlap instead of waiting on one
// chain.
inline QvlFlt Dot(int n, const QvlFlt* c, const QvlFlt* x) {
    QvlFlt s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int k = 0;
    for (; k + 3 < n; k += 4) {
        s0 += c[k] * x[k];
        s1 += c[k + 1] * x[k + 1];
        s2 += c[k + 2] * x[k + 2];
        s3 += c[k + 3] * x[k + 3];
    }
    // For n = 6, k = 0 to 3 fill the four sums once, then k = 4 and 5 both go to s0.
    for (; k < n; k++) s0 += c[k] * x[k];
    // The grouping fixes the rounding. The AVX2 variant joins its lanes the same way, so a change
    // here must be made there too.
    return (s0 + s1) + (s2 + s3);
}

void SumCijk(int n, const QvlFlt* cijk, const QvlFlt* x, CLFlt* p) {
    const QvlFlt* c = cijk;
    // c advances by n per element: with n = 4, element ij = 5 reads cijk[20] to cijk[23].
    for (int ij = 0; ij < n * n; ij++, c += n) {
        const QvlFlt sum = Dot(n, c, x);
        // A NaN fails the comparison and so passes through the cast instead of being hidden as 0.
        p[ij] = sum < 0.0 ? 0.0f : static_cast<CLFlt>(sum);
    }
}

void SumCijkPair(int n, const QvlFlt* cijk, const QvlFlt* x0, const QvlFlt* x1, CLFlt* p0, CLFlt* p1) {
    SumCijk(n, cijk, x0, p0);
    SumCijk(n, cijk, x1, p1);
}

constexpr CijkSumsTable kGenericTable = {"generic", &SumCijk, &SumCijkPair};

constexpr KernelFamily<CijkSumsTable> kFamily({CijkSumsGeneric, nullptr, CijkSumsAvx2, nullptr});

CijkSumsTable& InUse() {
    // Built on the first call, so it does not depend on the order of static initialisation. The
    // selecting functions are handed this same object.
    static CijkSumsTable inUse = kFamily.StartUp();
    return inUse;
}

}  // namespace

QvlFlt DotCijk(int n, const QvlFlt* c, const QvlFlt* x) { return Dot(n, c, x); }

const CijkSumsTable* CijkSumsGeneric() { return &kGenericTable; }

const CijkSumsTable& CijkSumsInUse() { return InUse(); }

const CijkSumsTable* FindCijkSums(const char* name) { return kFamily.Find(name); }

int SelectCijkSums(const char* name) { return kFamily.Select(name, &InUse()); }

int SelectCijkSumsFromEnvironment() { return kFamily.SelectFromEnvironment(&InUse()); }

}  // namespace qv
