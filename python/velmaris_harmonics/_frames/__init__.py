"""Floor 1: rotations of a body (uniform, IAU, SPICE, fixed), their matrices and ASSET expressions.

Imports _common alone."""
