"""A synthetic full-size ICGEM file, sorted by degree then order like the published ones."""

import numpy as np

from helpers.fields import random_field


def write_large_icgem(path, degree, seed=7, tail=()):
    """Write a degree × degree model with random coefficients; ``tail`` lines go after the last record.

    Returns the C and S that the file holds (degrees 0 and 1 zero, C00 = 1).
    """
    C, S = (np.tril(M) for M in random_field(np.random.default_rng(seed), degree, degree, scale=1e-8)[:2])
    S[:, 0] = 0.0
    C[:2, :] = S[:2, :] = 0.0
    C[0, 0] = 1.0
    with open(path, "w") as out:
        out.write("product_type gravity_field\nmodelname synthetic\nearth_gravity_constant 3.986004415E+14\n"
                  f"radius 6.3781363E+06\nmax_degree {degree}\nerrors formal\nnorm fully_normalized\n"
                  "end_of_head\n")
        for n in range(degree + 1):
            out.writelines(f"gfc {n:5d} {m:5d} {C[n, m]: .16E} {S[n, m]: .16E} 1.0E-12 1.0E-12\n"
                           for m in range(n + 1))
        out.writelines(line + "\n" for line in tail)
    return C, S
