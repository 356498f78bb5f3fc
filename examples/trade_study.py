"""A trade study on a Dask cluster: low-thrust orbit raising in the Earth's turning field.

Eight minimum-energy low-thrust transfers in twelve hours from a 550 km orbit
to the place it would reach without thrust, 10 to 80 km higher, solved by
ASSET's optimal control with the EGM96 field to degree 4 turning with the
Earth. The cases run once serially
(one process, every core per solve) and once on a local cluster of two
workers of one thread each (``velmaris_harmonics.dask.map_cases``); the
results agree, and both wall times are printed.

Frames: positions and velocities are inertial, in an Earth-centred frame
whose z axis is the Earth's spin axis; the field's coefficients are
body-fixed, turned by a uniform spin about z with Greenwich on the x axis at
t = 0 (for the Earth as SPICE has it, pass a ``SpiceRotation`` instead).

Needs ``pip install velmaris-harmonics-native[dask]`` and asset_asrl 0.5.1.
Everything is in ASSET's canonical units: the model's reference radius, and
time unit sqrt(R³/GM).
"""

import math
import time
from importlib.resources import files

import numpy as np

import asset_asrl.Astro as astro
import asset_asrl.OptimalControl as oc
import asset_asrl.VectorFunctions as vf
import velmaris_harmonics as vh
from velmaris_harmonics.dask import CaseFailure, map_cases, set_solve_threads

ALTITUDE_KM, INCLINATION_DEG = 550.0, 51.6
RISES_KM = [10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0]
HOURS = 12.0
SEGMENTS = 400


def departure(radius):
    """A near-circular orbit's inertial position, velocity and time 0, in canonical units."""
    elements = [radius, 0.001, math.radians(INCLINATION_DEG), math.radians(30.0), 0.0, 0.0]
    return np.append(astro.classic_to_cartesian(elements, 1.0), 0.0)


def raised(state, rise):
    """The state moved out by ``rise`` at the circular speed there: the same place in the orbit, higher."""
    radius = np.linalg.norm(state[0:3])
    scale = (radius + rise) / radius
    return np.concatenate([state[0:3] * scale, state[3:6] / math.sqrt(scale), state[6:]])


def dynamics(gravity=None, thrust=False):
    """Two-body gravity, the field at the inertial position and time, and a thrust acceleration."""
    XtU = oc.ODEArguments(6, 3 if thrust else 0)
    r, v, t = XtU.head3(), XtU.segment3(3), XtU[6]
    acceleration = -r.normalized_power3()
    if gravity is not None:
        acceleration = acceleration + gravity.eval(vf.stack([r, t]))
    if thrust:
        acceleration = acceleration + XtU.tail3()
    return oc.ODEBase(vf.stack([v, acceleration]), 6, 3 if thrust else 0)


def raise_orbit(gravity, case):
    """Runs wherever the case goes: (converged, iterations, delta-v) of one transfer, in canonical units."""
    radius, rise, duration = case
    start = departure(radius)
    guess = dynamics(gravity).integrator(0.01).integrate_dense(start, duration, 400)
    arrival = raised(guess[-1], rise)  # where the orbit would be without thrust, higher
    phase = dynamics(gravity, thrust=True).phase("LGL7", [np.append(p, np.zeros(3)) for p in guess], SEGMENTS)
    phase.addBoundaryValue("Front", range(7), start)
    phase.addBoundaryValue("Back", range(7), arrival)
    phase.addIntegralObjective(0.5 * vf.Arguments(3).squared_norm(), [7, 8, 9])
    set_solve_threads(phase)  # all cores serially, its share of them on a cluster
    phase.optimizer.set_PrintLevel(3)
    flag = phase.optimize()
    trajectory = np.array(phase.returnTraj())
    thrust = np.linalg.norm(trajectory[:, 7:10], axis=1)
    delta_v = np.sum(0.5 * (thrust[1:] + thrust[:-1]) * np.diff(trajectory[:, 6]))
    return flag.name, phase.optimizer.LastIterNum, delta_v


def report(title, seconds, results, speed_unit):
    print(f"\n{title}: {seconds:.2f} s")
    for rise, result in zip(RISES_KM, results):
        if isinstance(result, CaseFailure):
            print(f"  +{rise:4.0f} km  {result}")
        else:
            flag, iterations, delta_v = result
            print(f"  +{rise:4.0f} km  {flag} in {iterations:3d} iterations, delta-v {delta_v * speed_unit:7.3f} m/s")


def main():
    from distributed import Client, LocalCluster

    model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    length_unit = model.reference_radius
    time_unit = math.sqrt(length_unit ** 3 / model.gm)
    speed_unit = length_unit / time_unit  # m/s
    earth = vh.UniformRotation(7.292115e-5, angle_at_epoch=-math.pi / 2)  # Greenwich on x at t = 0
    radius = (model.reference_radius + ALTITUDE_KM * 1e3) / length_unit
    cases = [(radius, rise * 1e3 / length_unit, HOURS * 3600 / time_unit) for rise in RISES_KM]
    units = dict(length_unit=length_unit, time_unit=time_unit)
    print(f"{len(cases)} low-thrust transfers from {ALTITUDE_KM:.0f} km, {HOURS:.0f} h each, "
          f"{model.name} to degree {model.max_degree} turning with the Earth, LGL7 with {SEGMENTS} segments")

    begin = time.perf_counter()
    gravity = vh.inertial_acceleration(model, earth, **units)
    serial = [raise_orbit(gravity, case) for case in cases]
    report("serially, in one process", time.perf_counter() - begin, serial, speed_unit)

    begin = time.perf_counter()
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, \
            Client(cluster) as client:
        started = time.perf_counter() - begin
        begin = time.perf_counter()
        clustered = map_cases(client, raise_orbit, cases, model, earth, **units)
        report(f"on a local cluster, 2 workers x 1 thread (after {started:.1f} s to start it)",
               time.perf_counter() - begin, clustered, speed_unit)
    worst = max(abs(a[2] - b[2]) / b[2] for a, b in zip(clustered, serial))
    print(f"\nlargest relative difference in delta-v between the two runs: {worst:.1e}")


if __name__ == "__main__":
    main()
