"""The module's results, byte for byte, in the environment that runs this.

`write OUT.npz` evaluates a table of fields with the installed module: value,
Jacobian, adjoint gradient and Hessian at points of every kind (the poles, the
equatorial plane, random directions), and a state transition matrix, whose
integrator evaluates the Jacobian four points at a time. Run once with the
processor's widest registers and once with VELMARIS_HARMONICS_FORCE_AVX2=1,
in two environments with two builds of the module, `compare A.npz B.npz`
then asks for the same bits everywhere. `write` needs tests/ on PYTHONPATH,
for the tests' shared helpers.
"""

import sys

import numpy as np


def fields():
    from helpers.fields import random_field, zonal_j2

    rng = np.random.default_rng(20261213)
    return {
        "zonal": zonal_j2(),
        "degree 6": random_field(rng, 6, 6, size=8),
        "degree 20 order 12": random_field(rng, 20, 12),
        "degree 70": random_field(rng, 70, 70, size=71),
    }


def evaluations():
    import velmaris_harmonics_native as native
    from helpers.fields import points_and_multipliers
    from helpers.gravity_dynamics import FINAL_TIME, START, gravity_ode

    points, multipliers = points_and_multipliers(np.random.default_rng(5), 9)
    results = {}
    for name, field in fields().items():
        scale = 1e-3 / np.abs(field[0]).max()
        f = native.acceleration_function(field[0] * scale, field[1] * scale, *field[2:])
        for i, (x, lam) in enumerate(zip(points, multipliers)):
            results[f"{name}/{i}/compute"] = f.compute(x)
            results[f"{name}/{i}/jacobian"] = f.jacobian(x)
            results[f"{name}/{i}/adjointgradient"] = f.adjointgradient(x, lam)
            results[f"{name}/{i}/adjointhessian"] = f.adjointhessian(x, lam)
            for label, value in zip(("value", "jacobian", "gradient", "hessian"),
                                    f.computeall(x, lam)):
                results[f"{name}/{i}/computeall/{label}"] = value
        if field[2] <= 20:
            state, transition = gravity_ode(lambda r: f.eval(r)).integrator(0.01).integrate_stm(
                START, FINAL_TIME)
            results[f"{name}/stm/state"] = state
            results[f"{name}/stm/transition"] = transition
    return {key: np.ascontiguousarray(value, dtype=float) for key, value in results.items()}


def compare(paths):
    first = np.load(paths[0])
    for other_path in paths[1:]:
        other = np.load(other_path)
        if sorted(first.files) != sorted(other.files):
            sys.exit(f"{paths[0]} and {other_path} hold different evaluations")
        differing = [key for key in first.files
                     if first[key].tobytes() != other[key].tobytes()]
        if differing:
            sys.exit(f"{len(differing)} of {len(first.files)} results differ between "
                     f"{paths[0]} and {other_path}, first {differing[0]}")
    print(f"{len(first.files)} results, the same to the bit in {', '.join(paths)}")


if __name__ == "__main__":
    command, *paths = sys.argv[1:]
    if command == "write":
        np.savez(paths[0], **evaluations())
    elif command == "compare":
        compare(paths)
    else:
        sys.exit(__doc__)
