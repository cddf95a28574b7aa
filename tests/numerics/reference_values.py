#!/usr/bin/env python3
"""Independent reference values for the numerical-library tests.

Uses only the Python standard library: closed forms, exact rational sums
(fractions), long decimal series and fine composite Gauss-Legendre
quadrature, never the algorithms under test. Run it to print the constants
that the tests in this folder carry.
"""
import math
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60


# ---------------------------------------------------------------- normal
def phi(x):
    return math.exp(-0.5 * x * x) / math.sqrt(2.0 * math.pi)


def cdf_normal(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def bisect(f, lo, hi, target, iters=200):
    """x in [lo, hi] with f(x) = target for increasing f."""
    for _ in range(iters):
        mid = 0.5 * (lo + hi)
        if f(mid) < target:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def quantile_normal(p):
    return bisect(cdf_normal, -40.0, 40.0, p)


# Gauss-Legendre nodes and weights on (-1, 1) by Newton iteration.
def gauss_legendre(m):
    nodes, weights = [], []
    for i in range(1, m + 1):
        x = math.cos(math.pi * (i - 0.25) / (m + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, m + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = m * (x * p1 - p0) / (x * x - 1.0)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-16:
                break
        nodes.append(x)
        weights.append(2.0 / ((1.0 - x * x) * dp * dp))
    return nodes, weights


GL_X, GL_W = gauss_legendre(20)


def integrate(f, a, b, panels):
    total = []
    h = (b - a) / panels
    for p in range(panels):
        lo = a + p * h
        mid, half = lo + 0.5 * h, 0.5 * h
        total.append(sum(w * f(mid + half * x) for x, w in zip(GL_X, GL_W)) * half)
    return math.fsum(total)


def bivariate_cdf(a, b, rho):
    """P(X < a, Y < b) for a standard bivariate normal with correlation rho."""
    if rho >= 1.0:
        return cdf_normal(min(a, b))
    if rho <= -1.0:
        return max(0.0, cdf_normal(a) - cdf_normal(-b))
    s = math.sqrt(1.0 - rho * rho)
    lo = -40.0
    hi = min(a, 40.0)
    panels = max(400, int((hi - lo) / min(0.05, s / 4.0)))
    return integrate(lambda x: phi(x) * cdf_normal((b - rho * x) / s), lo, hi, panels)


def l_binormal(h1, h2, rho):
    """P(X > h1, Y > h2)."""
    return bivariate_cdf(-h1, -h2, rho)


def owen_t(h, a):
    return integrate(lambda x: math.exp(-0.5 * h * h * (1 + x * x)) / (1 + x * x), 0.0, a, 200) / (2 * math.pi)


# ---------------------------------------------------------------- gamma
def lower_gamma_p(a, x):
    """Regularized lower incomplete gamma P(a, x) by a long decimal series."""
    if x == 0:
        return 0.0
    X = Decimal(repr(x))
    A = Decimal(repr(a))
    term = Decimal(1) / A
    total = term
    n = 0
    while True:
        n += 1
        term = term * X / (A + n)
        total += term
        if term < Decimal(10) ** -40 * total:
            break
    log_front = a * math.log(x) - x - math.lgamma(a)
    return float(total) * math.exp(log_front)


def gamma_quantile(p, shape, rate):
    upper = 1.0
    while lower_gamma_p(shape, upper * rate) < p:
        upper *= 2.0
    return bisect(lambda x: lower_gamma_p(shape, x * rate), 0.0, upper, p, iters=120)


def chi2_quantile(p, v):
    return gamma_quantile(p, v / 2.0, 0.5)


def discrete_gamma_means(alpha, beta, k):
    cuts = [gamma_quantile((i + 1) / k, alpha, beta) for i in range(k - 1)]
    shares = [lower_gamma_p(alpha + 1, beta * c) for c in cuts]
    edges = [0.0] + shares + [1.0]
    return [(edges[i + 1] - edges[i]) * k * alpha / beta for i in range(k)]


def discrete_gamma_medians(alpha, beta, k):
    med = [gamma_quantile((2 * i + 1) / (2 * k), alpha, beta) for i in range(k)]
    t = sum(med)
    return [m * k * alpha / beta / t for m in med]


# ---------------------------------------------------------------- beta
def beta_cdf_integer(a, b, x):
    """I_x(a, b) for integer a, b as an exact binomial sum."""
    n = a + b - 1
    xf = Fraction(x)
    return float(sum(Fraction(math.comb(n, j)) * xf ** j * (1 - xf) ** (n - j) for j in range(a, n + 1)))


def beta_cdf_int_b(a, b, x):
    """I_x(a, b) for real a and integer b: I_x(a, 1) = x^a and
    I_x(a, m + 1) = I_x(a, m) + x^a (1 - x)^m / (m B(a, m))."""
    value = x ** a
    for m in range(1, b):
        log_beta = math.lgamma(a) + math.lgamma(m) - math.lgamma(a + m)
        value += math.exp(a * math.log(x) + m * math.log1p(-x) - log_beta) / m
    return value


def beta_quantile(cdf, p):
    return bisect(cdf, 0.0, 1.0, p)


# ---------------------------------------------------------------- random
def park_miller(seed, count):
    out = []
    for _ in range(count):
        seed = (16807 * seed) % 2147483647
        out.append(seed)
    return out


class Uniforms:
    """The minimal standard generator, by direct modular arithmetic."""

    def __init__(self, seed):
        self.seed = seed
        self.count = 0

    def next(self):
        self.seed = (16807 * self.seed) % 2147483647
        self.count += 1
        return self.seed / 2147483647.0


def rnd_gamma1(s, u):
    """Gamma variate for 0 < s < 1: two uniforms per trial."""
    a = 1.0 - s
    p = a / (s * math.exp(-a) + a)
    uf = p * math.pow(1e-37 / a, s)
    d = a * math.log(a)
    while True:
        u1 = u.next()
        if u1 > p:
            x = a - math.log((1.0 - u1) / (1.0 - p))
            w = a * math.log(x) - d
        elif u1 > uf:
            x = a * math.pow(u1 / p, 1.0 / s)
            w = x
        else:
            return 0.0
        u2 = u.next()
        if w < 1.0 - u2 or u2 <= 0.0 or ((w + 1.0) * u2 < 1.0 and w < -math.log(u2)):
            return x


def rnd_gamma2(s, u):
    """Gamma variate for s > 1 by the rejection method of Best (1978)."""
    b = s - 1.0
    h = math.sqrt(3.0 * s - 0.75)
    while True:
        while True:
            r = u.next()
            g = r - r * r
            f = (r - 0.5) * h / math.sqrt(g)
            x = b + f
            if x > 0.0:
                break
        v = u.next()
        q = 64.0 * v * v * g * g * g
        if x - 2.0 * f * f > x * q or 2.0 * (b * math.log(x / b) - f) > math.log(q):
            return x


def rnd_gamma(s, u):
    if s < 1.0:
        return rnd_gamma1(s, u)
    if s > 1.0:
        return rnd_gamma2(s, u)
    return -math.log(u.next())


def show(name, values, fmt="%.17g"):
    print(name + " = {" + ", ".join(fmt % v for v in values) + "}")


def main():
    print("# normal")
    show("cdfNormal(-3,-1.5,-0.5,0.3,1.2,1.29,2.5,4,7)", [cdf_normal(x) for x in (-3, -1.5, -0.5, 0.3, 1.2, 1.29, 2.5, 4, 7)])
    show("quantileNormal(1e-10,0.001,0.1,0.3,0.5,0.7,0.975,0.999999)", [quantile_normal(p) for p in (1e-10, 0.001, 0.1, 0.3, 0.5, 0.7, 0.975, 0.999999)])
    cases = [(0.0, 0.0, 0.5), (0.3, -0.2, 0.3), (-1.0, 0.5, -0.6), (0.5, 0.5, 0.8), (-0.3, 1.2, 0.95),
             (1.0, -1.0, -0.8), (0.2, 0.7, -0.95), (2.0, 2.0, 0.999), (0.1, -0.4, -0.999)]
    show("lBinormal(h1,h2,r)", [l_binormal(*c) for c in cases])
    show("owenT(0.5,0.5),(1,2),(0.2,10),(2,0.3),(0.1,50)", [owen_t(0.5, 0.5), owen_t(1, 2), owen_t(0.2, 10), owen_t(2, 0.3), owen_t(0.1, 50)])

    print("# gamma")
    show("lnGamma(0.1,0.5,1,1.5,2,3.7,6.99,7,10,50)", [math.lgamma(x) for x in (0.1, 0.5, 1, 1.5, 2, 3.7, 6.99, 7, 10, 50)])
    gcases = [(0.5, 0.1), (0.5, 2.0), (1.0, 0.5), (2.5, 1.0), (2.5, 4.0), (0.3, 0.05), (0.3, 3.0), (10.0, 7.0), (10.0, 15.0), (1.7, 1.7)]
    show("incompleteGamma(alpha,x)", [lower_gamma_p(a, x) for a, x in gcases])
    ccases = [(0.95, 1), (0.5, 1), (0.05, 2), (0.95, 2), (0.5, 4), (0.01, 0.5), (0.99, 0.5), (0.3, 10), (0.999, 30), (0.00001, 3), (0.2, 0.2)]
    show("pointChi2(p,v)", [chi2_quantile(p, v) for p, v in ccases])
    show("quantileGamma(0.25,3,2),(0.9,0.4,0.4)", [gamma_quantile(0.25, 3, 2), gamma_quantile(0.9, 0.4, 0.4)])
    for alpha, k in ((0.5, 4), (1.0, 4), (2.0, 4), (0.3, 8), (5.0, 4), (0.1, 4)):
        show("discreteGammaMeans(%g,%d)" % (alpha, k), discrete_gamma_means(alpha, alpha, k))
    for alpha, k in ((0.5, 4), (2.0, 5)):
        show("discreteGammaMedians(%g,%d)" % (alpha, k), discrete_gamma_medians(alpha, alpha, k))

    print("# beta")
    show("betaCdf(2,3,0.3),(5,2,0.9),(1,4,0.05),(7,7,0.5)", [beta_cdf_integer(2, 3, Fraction(3, 10)), beta_cdf_integer(5, 2, Fraction(9, 10)), beta_cdf_integer(1, 4, Fraction(1, 20)), beta_cdf_integer(7, 7, Fraction(1, 2))])
    show("betaCdf(0.7,3,0.2),(2.3,4,0.6),(0.5,0.5,0.1)", [beta_cdf_int_b(0.7, 3, 0.2), beta_cdf_int_b(2.3, 4, 0.6), 2 / math.pi * math.asin(math.sqrt(0.1))])
    show("betaQuantile(2,5,p=0.1,0.5,0.9)", [beta_quantile(lambda x: beta_cdf_int_b(2, 5, x), p) for p in (0.1, 0.5, 0.9)])
    show("betaBreaks(0.5,0.5,4)", [math.sin(math.pi * (i + 0.5) / 4 / 2) ** 2 for i in range(4)])
    show("betaBreaks(2,2,4)", [beta_quantile(lambda x: 3 * x * x - 2 * x ** 3, (i + 0.5) / 4) for i in range(4)])
    show("betaBreaks(0.8,3,5)", [beta_quantile(lambda x: beta_cdf_int_b(0.8, 3, x), (i + 0.5) / 5) for i in range(5)])

    print("# autocorrelated gamma: M[i][j] = K P(X in class i, Y in class j)")
    for rho, k in ((0.5, 4), (-0.4, 3), (0.9, 4), (0.99, 4), (-0.9, 4), (0.9999, 3)):
        upper = [quantile_normal((i + 1) / k) for i in range(k - 1)] + [math.inf]
        lower = [-math.inf] + upper[:-1]

        def cum(a, b):
            if a == -math.inf or b == -math.inf:
                return 0.0
            if a == math.inf and b == math.inf:
                return 1.0
            if a == math.inf:
                return cdf_normal(b)
            if b == math.inf:
                return cdf_normal(a)
            return bivariate_cdf(a, b, rho)

        cells = []
        for i in range(k):
            for j in range(k):
                mass = cum(upper[i], upper[j]) - cum(lower[i], upper[j]) - cum(upper[i], lower[j]) + cum(lower[i], lower[j])
                cells.append(k * mass)
        show("autodGamma(%g,%d)" % (rho, k), cells)

    print("# random")
    show("parkMiller(seed 1, 10)", park_miller(1, 10), "%d")
    print("parkMiller(seed 1, 10000th) =", park_miller(1, 10000)[-1])
    print("parkMiller(seed 2147483646, 1) =", park_miller(2147483646, 1))
    print("parkMiller(seed 123456789, 3) =", park_miller(123456789, 3))
    for shape in (0.3, 1.0, 2.5, 40.0):
        u = Uniforms(12345)
        show("rndGamma(%g) from seed 12345, 6 draws" % shape, [rnd_gamma(shape, u) for _ in range(6)])
        print("   then seed", u.seed, "after", u.count, "uniforms")
    u = Uniforms(777)
    alpha = (0.5, 1.0, 2.0, 7.5)
    z = [rnd_gamma(a, u) for a in alpha]
    show("dirichlet(0.5,1,2,7.5) from seed 777", [x / math.fsum(z) for x in z])
    print("   then seed", u.seed, "after", u.count, "uniforms")


if __name__ == "__main__":
    main()
