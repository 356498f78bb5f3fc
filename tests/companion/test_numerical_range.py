"""The degree up to which the field's results hold at the reference radius, and the loaders' warning."""

import math
import warnings

import numpy as np
import pytest

import velmaris_harmonics as vh
from helpers.legendre_decimal import normalised_legendre
from helpers.model_texts import icgem_text, shadr_text


def single_term_radial(degree, order, latitude):
    """The extension's and the oracle's radial acceleration of C(degree, order) = 1 at r = 1, longitude 0."""
    C = np.zeros((degree + 1, degree + 1))
    C[degree, order] = 1.0
    f = vh.nondimensional_acceleration(vh.GravityModel("one term", 1.0, 1.0, degree, degree, C, np.zeros_like(C)),
                                       order=order)
    phi = math.radians(latitude)
    unit = np.array([math.cos(phi), 0.0, math.sin(phi)])
    # U = P̄nm(sin φ) / r^(n+1) at longitude 0, so ∂U/∂r = −(n + 1) U at r = 1.
    return f.compute(unit) @ unit, -(degree + 1) * normalised_legendre(degree, order, latitude)


# The worst order and latitude of each degree, from the analysis in velmaris_harmonics._models.numerical_range;
# errors in units of the term's RMS over the sphere.
@pytest.mark.parametrize("degree, order, latitude, bound", [
    (1780, 684, 70.40, 1e-13),   # the double range costs nothing yet
    (vh.NUMERICAL_DEGREE_LIMIT, 701, 69.85, 1e-5),
])
def test_terms_hold_up_to_the_limit(degree, order, latitude, bound):
    computed, exact = single_term_radial(degree, order, latitude)
    assert abs(computed - exact) / (degree + 1) < bound


def test_terms_vanish_far_above_the_limit():
    # The sectoral seed (cos 68°)^800 is below the smallest double: the whole term is lost.
    computed, exact = single_term_radial(2190, 800, 68.0)
    assert computed == 0.0
    assert abs(exact) > 5e3


def icgem_of_degree(degree):
    return icgem_text({(2, 0): ("-0.484165371736E-03", "0.0")}, max_degree=degree)


def shadr_of_degree(degree):
    return shadr_text({(2, 0): ("-9.0881083805445998E-05", "0.0")}, degree=degree, order=degree)


@pytest.mark.parametrize("name, text, cap, warns", [
    ("above.gfc", icgem_of_degree(1901), None, True),
    ("above.gfc", icgem_of_degree(1901), 1900, False),
    ("at.gfc", icgem_of_degree(1900), None, False),
    ("above.tab", shadr_of_degree(1901), None, True),
    ("above.tab", shadr_of_degree(1901), 1900, False),
])
def test_loaders_warn_above_the_limit(tmp_path, name, text, cap, warns):
    path = tmp_path / name
    path.write_text(text)
    load = vh.load_icgem if name.endswith(".gfc") else vh.load_shadr
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        model = load(path, max_degree=cap, missing_as_zero=True)  # one record of ~1.8 million
    range_warnings = [w for w in caught if issubclass(w.category, vh.NumericalRangeWarning)]
    assert len(range_warnings) == (1 if warns else 0)
    if warns:
        assert "degree 1901 is above 1900" in str(range_warnings[0].message)
        assert range_warnings[0].filename == __file__  # points at the caller of the loader
    assert model.max_degree == (cap or int(name.startswith("above")) + 1900)
