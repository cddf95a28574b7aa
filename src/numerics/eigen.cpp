// Eigen decomposition of real rate matrices and the c_ijk products.
#include "numerics/eigen.h"

#include "base/print.h"
#include "base/settings.h"
#include "numerics/linear_algebra.h"
#include "numerics/matrices.h"
#include "numerics/scratch.h"
#include "numerics/special_functions.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace qv {

namespace {

const char* const kWorkspaceFailure = "Error: Problem in GetEigens\n";

// A decomposition must reproduce the matrix on the probe vector to this
// fraction of |q| |x| (max norms); far looser than the rounding error of any
// usable decomposition, far tighter than what a broken one achieves.
const QvlFlt kReproductionTolerance = 1e-6;

// An n x n matrix in the row-pointer layout, kept between calls.
template <class T>
struct KeptMatrix {
    std::vector<T> cells;
    std::vector<T*> rows;
    T** Reserve(int n) {
        const std::size_t dim = static_cast<std::size_t>(n);
        GrowScratch(cells, dim * dim, kWorkspaceFailure);
        GrowScratch(rows, dim, kWorkspaceFailure);
        for (std::size_t i = 0; i < dim; i++) rows[i] = cells.data() + i * dim;
        return rows.data();
    }
};

// The scratch of GetEigens. It is kept between calls and grows with the
// largest dimension seen, so that a decomposition allocates nothing once the
// run is under way.
struct EigenWorkspace {
    KeptMatrix<QvlFlt> original;  // q before it is destroyed
    KeptMatrix<QvlFlt> luCopy;    // u, decomposed for the inverse
    KeptMatrix<complex> cuCopy;   // cu, decomposed for the inverse
    std::vector<QvlFlt> dwork, vv, col, probe, image;
    std::vector<int> iwork, indx;
    std::vector<complex> ccol, cimage;

    void Reserve(int n) {
        const std::size_t dim = static_cast<std::size_t>(n);
        for (std::vector<QvlFlt>* v : {&dwork, &vv, &col, &probe, &image}) GrowScratch(*v, dim, kWorkspaceFailure);
        for (std::vector<int>* v : {&iwork, &indx}) GrowScratch(*v, dim, kWorkspaceFailure);
        for (std::vector<complex>* v : {&ccol, &cimage}) GrowScratch(*v, dim, kWorkspaceFailure);
    }
};

EigenWorkspace& Workspace() {
    static EigenWorkspace workspace;
    return workspace;
}

bool HasComplexEigenvalue(int n, const QvlFlt* wi) {
    for (int i = 0; i < n; i++)
        if (AreDoublesEqual(wi[i], 0.0, 1e-30) == 0) return true;
    return false;
}

// x_k = 1 / (k + 1): a vector with no special relation to rate matrices
// (whose rows sum to 0) or to the unit vectors.
void FillProbe(int n, QvlFlt* x) {
    for (int k = 0; k < n; k++) x[k] = 1.0 / (k + 1);
}

// The tolerance of the reproduction check for q and the probe.
QvlFlt ReproductionTolerance(int n, QvlFlt* const* q) {
    QvlFlt qNorm = 0.0;
    for (int i = 0; i < n; i++) {
        QvlFlt rowSum = 0.0;
        for (int j = 0; j < n; j++) rowSum += std::fabs(q[i][j]);
        if (rowSum > qNorm) qNorm = rowSum;
    }
    return kReproductionTolerance * qNorm;  // the probe's max norm is 1
}

QvlFlt ProbeImage(int n, QvlFlt* const* q, const QvlFlt* x, int i) {
    QvlFlt sum = 0.0;
    for (int j = 0; j < n; j++) sum += q[i][j] * x[j];
    return sum;
}

// Whether u diag(wr) uInv maps the probe where q does.
bool RealSystemReproduces(int n, QvlFlt* const* q, const QvlFlt* wr, QvlFlt* const* u, QvlFlt* const* uInv,
                          EigenWorkspace& ws) {
    QvlFlt* x = ws.probe.data();
    QvlFlt* v = ws.image.data();
    FillProbe(n, x);
    for (int k = 0; k < n; k++) v[k] = wr[k] * ProbeImage(n, uInv, x, k);
    const QvlFlt tolerance = ReproductionTolerance(n, q);
    for (int i = 0; i < n; i++) {
        const QvlFlt difference = std::fabs(ProbeImage(n, u, v, i) - ProbeImage(n, q, x, i));
        if (!(difference <= tolerance)) return false;
    }
    return true;
}

// Whether cu diag(wr + i wi) cuInv maps the probe where q does.
bool ComplexSystemReproduces(int n, QvlFlt* const* q, const QvlFlt* wr, const QvlFlt* wi, complex* const* cu,
                             complex* const* cuInv, EigenWorkspace& ws) {
    QvlFlt* x = ws.probe.data();
    complex* v = ws.cimage.data();
    FillProbe(n, x);
    for (int k = 0; k < n; k++) {
        complex sum = Complex(0.0, 0.0);
        for (int j = 0; j < n; j++) sum = ComplexAddition(sum, ProductOfRealAndComplex(x[j], cuInv[k][j]));
        v[k] = ComplexMultiplication(Complex(wr[k], wi[k]), sum);
    }
    const QvlFlt tolerance = ReproductionTolerance(n, q);
    for (int i = 0; i < n; i++) {
        complex sum = Complex(0.0, 0.0);
        for (int k = 0; k < n; k++) sum = ComplexAddition(sum, ComplexMultiplication(cu[i][k], v[k]));
        const QvlFlt difference = std::fabs(sum.re - ProbeImage(n, q, x, i));
        if (!(difference <= tolerance) || !(std::fabs(sum.im) <= tolerance)) return false;
    }
    return true;
}

// The complex eigenvectors from the real storage of Hqr2.
void BuildComplexEigenvectors(int n, const QvlFlt* wi, QvlFlt* const* u, complex** cu) {
    for (int j = 0; j < n; j++) {
        for (int k = 0; k < n; k++) {
            if (std::fabs(wi[j]) < 1e-20)
                cu[k][j] = Complex(u[k][j], 0.0);
            else if (wi[j] > 0.0)
                cu[k][j] = Complex(u[k][j], u[k][j + 1]);
            else
                cu[k][j] = Complex(u[k][j - 1], -u[k][j]);
        }
    }
}

}  // namespace

int EigensForRealMatrix(int n, QvlFlt** a, QvlFlt* wr, QvlFlt* wi, QvlFlt** z, int* iwork, QvlFlt* dwork) {
    int low = 0, high = 0;
    Balanc(n, a, &low, &high, dwork);
    ElmHes(n, low, high, a, iwork);
    ElTran(n, low, high, a, iwork, z);
    const int status = Hqr2(n, low, high, a, wr, wi, z);
    if (status != 0) return status;
    BalBak(n, low, high, dwork, n, z);
    return 0;
}

int ComputeEigenSystem(int n, QvlFlt** a, QvlFlt* wr, QvlFlt* wi, QvlFlt** z, int* iwork, QvlFlt* dwork) {
    if (EigensForRealMatrix(n, a, wr, wi, z, iwork, dwork) != 0) {
        QuorvelPrint("%s   Error in ComputeEigenSystem.\n", spacer);
        return 1;
    }
    return HasComplexEigenvalue(n, wi) ? 2 : 0;
}

int GetEigens(int n, QvlFlt** q, QvlFlt* wr, QvlFlt* wi, QvlFlt** u, QvlFlt** uInv, complex** cu, complex** cuInv) {
    if (n <= 0) return EIGENS_REAL;
    EigenWorkspace& ws = Workspace();
    ws.Reserve(n);
    QvlFlt** original = ws.original.Reserve(n);
    CopyDoubleMatrices(n, q, original);

    bool valid = true;
    if (EigensForRealMatrix(n, q, wr, wi, u, ws.iwork.data(), ws.dwork.data()) != 0) {
        QuorvelPrint("%s   Error in ComputeEigenSystem.\n", spacer);
        valid = false;
    } else if (HasComplexEigenvalue(n, wi)) {
        BuildComplexEigenvectors(n, wi, u, cu);
        complex** cuCopy = ws.cuCopy.Reserve(n);
        CopyComplexMatrices(n, cu, cuCopy);
        int tinyPivots = 0;
        const int status =
            ComplexInvertMatrix(n, cuCopy, ws.vv.data(), ws.indx.data(), cuInv, ws.ccol.data(), &tinyPivots);
        if (status != NO_ERROR || tinyPivots != 0 || !ComplexSystemReproduces(n, original, wr, wi, cu, cuInv, ws))
            return EIGENS_FAILED;
        return EIGENS_COMPLEX;
    }

    QvlFlt** luCopy = ws.luCopy.Reserve(n);
    CopyDoubleMatrices(n, u, luCopy);
    int tinyPivots = 0;
    if (InvertMatrix(n, luCopy, ws.col.data(), ws.indx.data(), uInv, &tinyPivots) != NO_ERROR || tinyPivots != 0)
        valid = false;
    else if (valid && !RealSystemReproduces(n, original, wr, u, uInv, ws))
        valid = false;
    return valid ? EIGENS_REAL : EIGENS_FAILED;
}

void CalcCijk(int n, QvlFlt* cijk, QvlFlt** u, QvlFlt** uInv) {
    QvlFlt* out = cijk;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) *out++ = u[i][k] * uInv[k][j];
}

}  // namespace qv
