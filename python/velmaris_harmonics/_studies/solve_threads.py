"""How many threads one solve may use, so that the solves running side by side share the cores without contention.

Where n solves run at once on a host, each gets cores // n threads (at least
1). ``map_cases`` sets the count for each case it runs; elsewhere a solve has
the process's cores to itself.
"""

from __future__ import annotations

import contextlib
import os
import threading
from typing import Any

from .._common.cores import cores
from .._common.shown_as import shown_as

# Intel OpenMP (which ASSET links) and MKL read these when their pools first start.
_NATIVE_THREAD_VARIABLES = ("OMP_NUM_THREADS", "MKL_NUM_THREADS")

_running = threading.local()


def threads_per_solve(solves_on_host: int) -> int:
    return max(1, cores() // max(1, solves_on_host))


@shown_as("velmaris_harmonics.dask")
def solve_threads() -> int:
    """The threads the solve running in this thread may use.

    Returns
    -------
    int
        Inside map_cases, the host's cores divided by the solves the cluster
        runs at once on that host (its Dask worker threads), at least 1;
        elsewhere the cores of this process.

    Examples
    --------
    >>> from velmaris_harmonics.dask import solve_threads
    >>> solve_threads() >= 1
    True
    """
    return getattr(_running, "threads", None) or cores()


@shown_as("velmaris_harmonics.dask")
def set_solve_threads(phase: Any) -> int:
    """Give an ASSET phase ``solve_threads()`` threads: its functions, its KKT matrix and its QP solver.

    Parameters
    ----------
    phase : asset_asrl.OptimalControl phase
        Any object with ``setThreads(n, n)`` and ``optimizer.QPThreads``.
        Call it on each phase a solve builds, before ``solve()`` or
        ``optimize()``.

    Returns
    -------
    int
        The count given, e.g. for ``integrate_parallel``.

    Examples
    --------
    >>> import numpy as np
    >>> import asset_asrl.OptimalControl as oc
    >>> import asset_asrl.VectorFunctions as vf
    >>> from velmaris_harmonics.dask import set_solve_threads, solve_threads
    >>> XtU = oc.ODEArguments(1, 0)                    # x' = 1
    >>> ode = oc.ODEBase(vf.stack([XtU[0] * 0.0 + 1.0]), 1)
    >>> phase = ode.phase("LGL3", [np.array([t, t]) for t in np.linspace(0.0, 1.0, 5)], 4)
    >>> set_solve_threads(phase) == solve_threads() == phase.optimizer.QPThreads
    True
    """
    threads = solve_threads()
    phase.setThreads(threads, threads)
    phase.optimizer.QPThreads = threads
    return threads


@contextlib.contextmanager
def solving_with(threads: int):
    """``solve_threads()`` gives ``threads`` inside the block, in this thread.

    Also caps the native thread pools of this process, where nothing (Dask's
    nanny sets them to 1) has set them yet.
    """
    for variable in _NATIVE_THREAD_VARIABLES:
        os.environ.setdefault(variable, str(threads))
    _running.threads = threads
    try:
        yield
    finally:
        _running.threads = None
