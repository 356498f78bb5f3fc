"""Low-thrust re-targeting with the field inside an ASSET phase.

A spacecraft in a 550 km orbit must be 50 km further along its orbit three
hours from now. ASSET's optimal control finds the minimum-energy thrust
(least integral of |u|²/2) that gets it there, with two-body gravity plus
EGM96 to degree and order 4 turning with the Earth in the dynamics, so that
the solver's Jacobians and Hessians come through the field exactly. The
solution is then flown by ASSET's integrator with the controls it found, and
the arrival compared with the target. Writes low_thrust_retargeting.png: the
thrust acceleration along the orbit's radial, along-track and cross-track
directions.

    python examples/low_thrust_retargeting.py [--out DIR] [--quick]

Frames: positions are inertial (Earth-centred, z along the spin axis); the
field turns with a uniform spin about z, Greenwich on x at t = 0. Units:
ASSET's canonical units (EGM96's reference radius, sqrt(R³/GM)).
"""

import argparse
import math
import time
from importlib.resources import files
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import asset_asrl.Astro as astro  # noqa: E402
import asset_asrl.OptimalControl as oc  # noqa: E402
import asset_asrl.VectorFunctions as vf  # noqa: E402
import velmaris_harmonics as vh  # noqa: E402

ALTITUDE_KM, INCLINATION_DEG = 550.0, 51.6
AHEAD_KM = 50.0
HOURS = 3.0
EARTH_RATE = 7.292115e-5  # rad/s


def dynamics(gravity, thrust=False):
    """Two-body gravity, the field at the inertial position and time, and optionally a thrust acceleration."""
    X = oc.ODEArguments(6, 3 if thrust else 0)
    r, v, t = X.head3(), X.segment3(3), X[6]
    acceleration = -r.normalized_power3() + gravity.eval(vf.stack([r, t]))
    if thrust:
        acceleration = acceleration + X.tail3()
    return oc.ODEBase(vf.stack([v, acceleration]), 6, 3 if thrust else 0)


def ahead(state, distance):
    """The state moved along its circular-ish orbit by an arc of ``distance`` (canonical units)."""
    r, v = state[0:3], state[3:6]
    angle = distance / np.linalg.norm(r)
    axis = np.cross(r, v) / np.linalg.norm(np.cross(r, v))
    turn = (math.cos(angle) * np.eye(3) + math.sin(angle) * np.cross(np.eye(3), axis)
            + (1 - math.cos(angle)) * np.outer(axis, axis))
    return np.concatenate([turn @ r, turn @ v, state[6:]])


def rsw_rows(state):
    """Rows: radial, along-track and cross-track unit vectors of a state."""
    radial = state[0:3] / np.linalg.norm(state[0:3])
    cross = np.cross(state[0:3], state[3:6])
    cross /= np.linalg.norm(cross)
    return np.vstack([radial, np.cross(cross, radial), cross])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=Path("."), help="folder for the picture")
    parser.add_argument("--quick", action="store_true", help="a coarser mesh")
    args = parser.parse_args()
    began = time.perf_counter()

    model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    R = model.reference_radius
    time_unit = math.sqrt(R**3 / model.gm)
    acceleration_unit = model.gm / R**2  # m/s²
    earth = vh.UniformRotation(EARTH_RATE, angle_at_epoch=-math.pi / 2)  # Greenwich on x at t = 0
    gravity = vh.inertial_acceleration(model, earth, length_unit=R, time_unit=time_unit)

    elements = [(R + ALTITUDE_KM * 1e3) / R, 0.001, math.radians(INCLINATION_DEG), math.radians(30.0), 0.0, 0.0]
    start = np.append(astro.classic_to_cartesian(elements, 1.0), 0.0)
    duration = HOURS * 3600.0 / time_unit
    coast = dynamics(gravity).integrator(0.01).integrate_dense(start, duration, 400)
    target = ahead(coast[-1], AHEAD_KM * 1e3 / R)  # where coasting would lead, 50 km further on

    segments = 48 if args.quick else 160
    guess = [np.append(point, np.zeros(3)) for point in coast]
    phase = dynamics(gravity, thrust=True).phase("LGL7", guess, segments)
    phase.addBoundaryValue("Front", range(7), start)
    phase.addBoundaryValue("Back", range(7), target)
    phase.addIntegralObjective(0.5 * vf.Arguments(3).squared_norm(), [7, 8, 9])
    phase.setThreads(2, 2)
    phase.optimizer.set_PrintLevel(3)  # silent
    phase.optimizer.set_EContol(1e-11)  # the default 1e-6 can stop a long phase metres short
    begin = time.perf_counter()
    flag = phase.optimize()
    solve_seconds = time.perf_counter() - begin

    trajectory = np.array(phase.returnTraj())
    thrust = trajectory[:, 7:10]
    magnitude = np.linalg.norm(thrust, axis=1)
    delta_v = np.sum(0.5 * (magnitude[1:] + magnitude[:-1]) * np.diff(trajectory[:, 6]))
    flown = dynamics(gravity, thrust=True).integrator(0.01, phase.returnTrajTable()).integrate(trajectory[0], duration)
    miss_m = np.linalg.norm(flown[0:3] - target[0:3]) * R
    print(f"{model.name} to degree {model.max_degree}, turning with the Earth; LGL7, {segments} segments")
    print(f"  {flag.name} after {phase.optimizer.LastIterNum} iterations in {solve_seconds:.2f} s")
    print(f"  delta-v {delta_v * R / time_unit:.3f} m/s, peak thrust acceleration "
          f"{magnitude.max() * acceleration_unit * 1e3:.4f} mm/s²")
    print(f"  flown by the integrator with the solution's controls: arrival {miss_m * 1e3:.1f} mm from the target")

    components = np.array([rsw_rows(x) @ u for x, u in zip(trajectory, thrust)]) * acceleration_unit * 1e3
    hours = trajectory[:, 6] * time_unit / 3600.0
    figure, axes = plt.subplots(figsize=(8, 4.2), layout="constrained")
    for column, label in enumerate(("radial", "along-track", "cross-track")):
        axes.plot(hours, components[:, column], label=label)
    axes.axhline(0.0, color="k", linewidth=0.8)
    axes.set_xlabel("hours")
    axes.set_ylabel("thrust acceleration (mm/s²)")
    axes.set_title(f"Minimum-energy thrust: {AHEAD_KM:.0f} km further along a {ALTITUDE_KM:.0f} km orbit "
                   f"in {HOURS:g} h, EGM96 4×4")
    axes.legend(loc="lower right", fontsize="small")
    args.out.mkdir(parents=True, exist_ok=True)
    figure.savefig(args.out / "low_thrust_retargeting.png", dpi=110)
    print(f"wrote {args.out / 'low_thrust_retargeting.png'} in {time.perf_counter() - began:.1f} s")


if __name__ == "__main__":
    main()
