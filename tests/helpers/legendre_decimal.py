"""Fully normalised associated Legendre functions in decimal arithmetic with an unbounded exponent.

An oracle for degrees where the double range no longer holds the sectoral
values: the standard column recursion in the latitude, carried out with 40
digits and exponents down to 10^-999999, so that nothing underflows.
"""

import math
from decimal import Decimal, localcontext


def normalised_legendre(n, m, latitude_degrees):
    """P̄nm(sin φ) (geodetic normalisation, no Condon–Shortley phase), as a float."""
    with localcontext() as context:
        context.prec, context.Emin, context.Emax = 40, -999_999, 999_999
        phi = math.radians(latitude_degrees)
        cos, sin = Decimal(math.cos(phi)), Decimal(math.sin(phi))
        value = Decimal(1)
        for k in range(1, m + 1):
            value *= (Decimal(3) if k == 1 else Decimal(2 * k + 1) / Decimal(2 * k)).sqrt() * cos
        previous = Decimal(0)
        for k in range(m + 1, n + 1):
            a = (Decimal(4 * k * k - 1) / Decimal(k * k - m * m)).sqrt()
            b = Decimal(0) if k == m + 1 else (
                Decimal((2 * k + 1) * ((k - 1) ** 2 - m * m)) / Decimal((2 * k - 3) * (k * k - m * m))).sqrt()
            previous, value = value, a * sin * value - b * previous
        return float(value)
