#!/usr/bin/env python3
"""High-precision quantiles of the beta distribution for the beta-category
tests (the tests of the rate categories and of the beta distribution in this
folder).

Needs mpmath. Works with 40 significant digits: the distribution function is
mpmath's betainc while both shapes are below 1000, and otherwise the
tanh-sinh quadrature of the density, normalised with mpmath's loggamma, on
pieces two standard deviations wide around the mean. A quantile x is found
by Newton steps on ln P(X < x) = ln p in ln x on the side of the median where
x is below 1/2 (P(X < x) for Beta(a, b) is 1 - P(Y < 1 - x) for Y ~ Beta(b, a)),
so that quantiles far below the smallest double keep their digits.

Run it to print the table of the tests: a, b, K and the (i + 1/2) / K
quantiles, i = 0 .. K - 1, each as the nearest double.
"""
import textwrap

import mpmath as mp

mp.mp.dps = 40


def lower_tail(a, b):
    """The distribution function and the density of Beta(a, b)."""
    ln_beta = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    mean = a / (a + b)
    sd = mp.sqrt(a * b / ((a + b) ** 2 * (a + b + 1)))

    def density(t):
        return mp.exp((a - 1) * mp.log(t) + (b - 1) * mp.log1p(-t) - ln_beta)

    if max(a, b) < 1000:
        return (lambda x: mp.betainc(a, b, 0, x, regularized=True)), density, mean, sd

    def cdf(x):
        pieces = [mean + k * sd for k in range(-40, 41, 2)]
        return mp.quad(density, [mp.mpf(0)] + [t for t in pieces if 0 < t < x] + [x])

    return cdf, density, mean, sd


def lower_quantile(a, b, p):
    """x <= 1/2 with P(X < x) = p."""
    cdf, density, mean, sd = lower_tail(a, b)
    top = mp.log(mp.mpf('0.5'))
    guess = mean + sd * mp.sqrt(2) * mp.erfinv(2 * p - 1)
    u = mp.log(min(max(guess, mp.mpf(10) ** -30), mp.mpf('0.5')))
    for _ in range(500):
        x = mp.exp(u)
        tail = cdf(x)
        step = (mp.log(tail) - mp.log(p)) * tail / (x * density(x))
        u, old = u - step, u
        if u > top:
            u = (old + top) / 2
        if abs(step) < mp.mpf(10) ** -25:
            return mp.exp(u)
    raise RuntimeError("no convergence for %s %s %s" % (a, b, p))


def quantile(a, b, p):
    a, b, p = mp.mpf(a), mp.mpf(b), mp.mpf(p)
    if p < lower_tail(a, b)[0](mp.mpf('0.5')):
        return lower_quantile(a, b, p)
    return 1 - lower_quantile(b, a, 1 - p)


CASES = [
    ('1e-6', '1e-6', 4), ('0.01', '0.01', 4), ('0.05', '0.05', 4), ('0.5', '0.5', 4), ('1', '1', 4),
    ('2', '2', 4), ('0.8', '3', 5), ('10', '10', 4), ('33', '33', 10), ('100', '100', 4), ('2', '5', 3),
    ('0.05', '100', 4), ('100', '0.05', 4), ('1000', '1000', 4), ('9999.5', '9999.5', 4), ('1e4', '1e4', 4),
    ('1e5', '1e5', 4), ('1e5', '1e5', 20), ('1e6', '1e6', 4), ('1e8', '1e8', 4), ('1e10', '1e10', 4),
    ('1e12', '1e12', 4), ('1e12', '1e12', 20), ('9000', '2e4', 4), ('1e4', '1e12', 4), ('1e12', '3e11', 4),
    ('1', '1e12', 4), ('50', '1e9', 4),
]

def table_row(a, b, k):
    """One case of the C++ table, wrapped at 120 columns."""
    values = [repr(float(quantile(a, b, mp.mpf(2 * i + 1) / (2 * k)))) for i in range(k)]
    text = '{%s, %s, {%s}},' % (a, b, ', '.join(values))
    return '\n'.join(textwrap.wrap(text, 112, initial_indent=' ' * 8, subsequent_indent=' ' * 10))


if __name__ == '__main__':
    for case in CASES:
        print(table_row(*case))
