"""The gravity function of a batch of cases, built once per process and shared by its cases.

A Dask worker runs ``run_case`` for each case. The model and the rotation
arrive as data the cluster already holds, with the keys they are held under;
those keys and the units name the function in a small per-process cache, so
that a process builds it on its first case and its later cases (and later
batches with the same data) reuse it.
"""

from __future__ import annotations

import threading
from collections import OrderedDict

from .._fields.functions import perturbing_acceleration
from .._fields.inertial_functions import inertial_acceleration
from .case_failure import CaseFailure
from .solve_threads import solving_with, threads_per_solve

_CACHED_FUNCTIONS = 4  # a few batches side by side; a function of a large model holds its coefficients

_functions: OrderedDict = OrderedDict()
_building = threading.Lock()  # worker threads running cases of one batch build its function once
builds = 0  # functions this process has built


def gravity_function(key, model, rotation, settings):
    """The function ``map_cases`` passes to ``solve``, cached under ``key``."""
    global builds
    with _building:
        if key not in _functions:
            _functions[key] = build(model, rotation, **settings)
            builds += 1
            while len(_functions) > _CACHED_FUNCTIONS:
                _functions.popitem(last=False)
        _functions.move_to_end(key)
        return _functions[key]


def build(model, rotation, length_unit, time_unit, degree, order, central):
    if rotation is not None:
        return inertial_acceleration(model, rotation, length_unit, time_unit, degree, order, central)
    return perturbing_acceleration(model, length_unit, time_unit, degree, order, central)


def run_case(solve, index, case, model, rotation, key, settings, solves_on_hosts):
    """``solve(gravity, case)``, or the case's CaseFailure if it raises.

    ``solves_on_hosts`` maps each worker's address to the solves that run at
    once on its host; a worker that joined later counts as the busiest host.
    """
    from distributed import get_worker

    on_host = solves_on_hosts.get(get_worker().address, max(solves_on_hosts.values(), default=1))
    threads = threads_per_solve(on_host)
    with solving_with(threads):
        gravity = gravity_function(key, model, rotation, settings)  # a failure here is the cluster's, not the case's
        try:
            return solve(gravity, case)
        except Exception as error:
            return CaseFailure.of(index, error)
