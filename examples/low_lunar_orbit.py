"""A low lunar orbit in a lunar field: how the field's anomalies pull the orbit down.

A circular 50 km polar orbit about the Moon, propagated by ASSET's integrator
for a week in a synthetic lunar field to degree 30 (synthetic_moon_30.tab,
package data of velmaris_harmonics, written by make_synthetic_moon.py), beside the same orbit under the field's
degree 2 alone and under two-body gravity. The degree-30 field is propagated
twice: exact, and fitted by ``fit_field`` in a shell 20 to 150 km up, around
the altitudes the orbit reaches; the example prints the fit's build time,
memory and largest error, both propagation times, and the largest distance
between the two orbits.

The field is body-fixed and turns with the Moon by ``IAURotation.moon``; a
published GRAIL field would turn with the principal-axis frame of its JPL
ephemeris instead (see the page "A low lunar orbit"). Writes
low_lunar_orbit.png: the lowest and highest altitude of each revolution, and
the distance between the fitted and the exact field's orbits.

    python examples/low_lunar_orbit.py [--out DIR] [--quick]

Frames: positions inertial, J2000-aligned and centred on the Moon; t = 0 at
2026 DEC 01 00:00 TDB. Units: ASSET's canonical units of the field (its
reference radius, sqrt(R³/GM)).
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

FIELD = files("velmaris_harmonics") / "examples" / "synthetic_moon_30.tab"
EPOCH_TDB = 849355200.0  # 2026 DEC 01 00:00 TDB, seconds past J2000 (noon, 1 Jan 2000)
ALTITUDE_KM = 50.0
DAYS = 7.0
# The fitted shell: below the lowest and above the highest altitude the orbit
# reaches in a week (23 and 76 km); outside it the fitted field is the exact
# series, so only the speed would change there.
SHELL_KM = (20.0, 150.0)
TOLERANCE = 1e-12


def dynamics(gravity=None):
    """Two-body gravity plus the field at the inertial position and time."""
    X = oc.ODEArguments(6)
    r, v, t = X.head3(), X.segment3(3), X[6]
    acceleration = -r.normalized_power3()
    if gravity is not None:
        acceleration = acceleration + gravity.eval(vf.stack([r, t]))
    return oc.ODEBase(vf.stack([v, acceleration]), 6)


def altitude_extremes(trajectory, radius_km, period):
    """(revolution start times, lowest, highest altitude in km) of each whole revolution."""
    times = trajectory[:, 6]
    altitude = np.linalg.norm(trajectory[:, 0:3], axis=1) * radius_km - radius_km
    revolution = np.floor(times / period).astype(int)
    whole = range(revolution.max())
    return (np.array([k * period for k in whole]),
            np.array([altitude[revolution == k].min() for k in whole]),
            np.array([altitude[revolution == k].max() for k in whole]))


def fitted(model):
    """The degree-30 field fitted in SHELL_KM, and the seconds its fit took."""
    begin = time.perf_counter()
    r_min, r_max = (model.reference_radius + km * 1e3 for km in SHELL_KM)
    field = vh.fit_field(model, r_min, r_max, tolerance=TOLERANCE, progress=False)
    return field, time.perf_counter() - begin


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=Path("."), help="folder for the picture")
    parser.add_argument("--quick", action="store_true", help="half a day instead of a week")
    args = parser.parse_args()
    began = time.perf_counter()

    model = vh.load_shadr(FIELD, name="synthetic Moon, degree 30")
    radius_km = model.reference_radius / 1e3
    time_unit = math.sqrt(model.reference_radius**3 / model.gm)
    moon = vh.IAURotation.moon(EPOCH_TDB)
    units = dict(length_unit=model.reference_radius, time_unit=time_unit)
    field, fit_seconds = fitted(model)

    elements = [(radius_km + ALTITUDE_KM) / radius_km, 0.0, math.radians(90.0), 0.0, 0.0, 0.0]
    start = np.append(astro.classic_to_cartesian(elements, 1.0), 0.0)
    period = 2 * math.pi * elements[0] ** 1.5
    days = 0.5 if args.quick else DAYS
    span = days * 86400.0 / time_unit
    points = int(span / period * 60)  # 60 points per revolution

    cases = {
        "two-body": (dynamics(), "0.6"),
        "degree 2": (dynamics(vh.inertial_acceleration(model, moon, degree=2, **units)), "tab:blue"),
        "degree 30": (dynamics(vh.inertial_acceleration(model, moon, **units)), "tab:red"),
        "fitted 30": (dynamics(vh.inertial_acceleration(field, moon, **units)), "k"),
    }
    figure, (axes, apart) = plt.subplots(2, 1, figsize=(8, 6.4), layout="constrained", sharex=True,
                                         height_ratios=(2.2, 1))
    print(f"{model.name}: GM {model.gm:.6e} m³/s², R {radius_km:.1f} km")
    print(f"{ALTITUDE_KM:.0f} km polar orbit, period {period * time_unit / 60:.1f} min, {days:g} days")
    print(f"fitted {SHELL_KM[0]:.0f}-{SHELL_KM[1]:.0f} km up to {TOLERANCE:g} in {fit_seconds:.1f} s: "
          f"{field.nbytes / 2**20:.1f} MiB, max_error {field.max_error:.1e}")
    trajectories = {}
    for label, (ode, colour) in cases.items():
        integrator = ode.integrator(0.01)
        integrator.setAbsTol(1e-12)
        begin = time.perf_counter()
        trajectory = np.array(integrator.integrate_dense(start, span, points))
        seconds = time.perf_counter() - begin
        trajectories[label] = trajectory
        starts, lowest, highest = altitude_extremes(trajectory, radius_km, period)
        days_axis = starts * time_unit / 86400.0
        style = dict(linestyle=":") if label == "fitted 30" else {}
        if label != "fitted 30":
            axes.fill_between(days_axis, lowest, highest, color=colour, alpha=0.25, linewidth=0)
        axes.plot(days_axis, lowest, color=colour, label=f"{label}: lowest and highest of each revolution",
                  **style)
        axes.plot(days_axis, highest, color=colour, **style)
        print(f"  {label:<10} integrated in {seconds:6.2f} s; last revolution between "
              f"{lowest[-1]:5.1f} and {highest[-1]:5.1f} km")
    exact, fit = trajectories["degree 30"], trajectories["fitted 30"]
    distance_m = np.linalg.norm(fit[:, 0:3] - exact[:, 0:3], axis=1) * model.reference_radius
    print(f"fitted and exact degree 30 at most {distance_m.max():.2e} m apart")
    axes.axhline(0.0, color="k", linewidth=0.8)
    axes.set_ylabel("altitude above 1738 km (km)")
    axes.set_title(f"{ALTITUDE_KM:.0f} km polar lunar orbit in a synthetic degree-30 field")
    axes.legend(loc="lower left", fontsize="small")
    apart.plot(exact[:, 6] * time_unit / 86400.0, distance_m, color="k", linewidth=0.8)
    apart.set_xlabel("days")
    apart.set_ylabel("fitted − exact (m)")
    apart.set_title(f"degree 30 fitted {SHELL_KM[0]:.0f}-{SHELL_KM[1]:.0f} km up to {TOLERANCE:g}: "
                    "distance from the exact field's orbit", fontsize="medium")
    args.out.mkdir(parents=True, exist_ok=True)
    figure.savefig(args.out / "low_lunar_orbit.png", dpi=110)
    print(f"wrote {args.out / 'low_lunar_orbit.png'} in {time.perf_counter() - began:.1f} s")


if __name__ == "__main__":
    main()
