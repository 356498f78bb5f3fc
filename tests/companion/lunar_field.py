"""A small lunar-like field for the SHADR tests."""

# Lunar-sized coefficients (made up) with the Moon's GM; the SHADR reference
# radius, 1738 km, differs from the Moon's mean radius, 1737.4 km.
LUNAR_COEFFICIENTS = {
    (2, 0): ("-9.0881083805445998E-05", "0.0000000000000000E+00"),
    (2, 1): ("2.7407998493893000E-10", "-1.5453500000000000E-09"),
    (2, 2): ("3.4673034813540001E-05", "1.6608350000000000E-08"),
    (3, 0): ("-3.1980000000000000E-06", "0.0000000000000000E+00"),
    (3, 1): ("2.6366000000000000E-05", "5.4639999999999999E-06"),
}
