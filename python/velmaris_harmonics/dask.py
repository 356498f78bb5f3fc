"""Many independent ASSET solves in one gravity field, on a Dask cluster.

    from distributed import Client
    from velmaris_harmonics.dask import map_cases, set_solve_threads

    def solve(gravity, case):          # runs on a worker
        phase = ...                    # dynamics with gravity.eval(...), the case's boundary values
        set_solve_threads(phase)
        phase.optimize()
        return phase.returnTraj()      # anything that pickles

    results = map_cases(Client("tcp://scheduler:8786"), solve, cases, model, rotation,
                        length_unit=R, time_unit=T)

Needs ``dask[distributed]`` (``pip install "dask[distributed]>=2024.8.0"``);
``import velmaris_harmonics`` alone never imports Dask. The workers need the
product's wheel and ``asset_asrl`` 0.5.1, nothing else: no compiler, no SPICE
kernels (rotations travel as pickles).

Threads: each solve should use the host's cores divided by the solves that
run at once on it, so that workers × threads per worker × threads per solve
≤ cores. ``map_cases`` works that count out for every worker from the
cluster's worker threads per host; a solve reads it with ``solve_threads()``,
or applies it to a phase with ``set_solve_threads(phase)``. Dask's nanny
starts workers with OMP_NUM_THREADS = MKL_NUM_THREADS = 1; a worker without a
nanny gets the per-solve count, unless they are already set.
"""

from __future__ import annotations

import itertools
import uuid
from collections import Counter
from typing import Any, Callable, Iterable

try:
    import cloudpickle
    import dask.config
    import distributed
    from dask.base import tokenize
    from dask.utils import parse_timedelta
except ImportError as error:
    raise ImportError("velmaris_harmonics.dask needs dask[distributed] "
                      "(pip install \"dask[distributed]>=2024.8.0\")", name=error.name) from error

from ._fields.fitted_source import FittedSource, field_truncation
from ._fields.function_arguments import scales
from ._frames.rotation import Rotation, check_rotation
from ._models.model import GravityModel
from ._studies.case_failure import CaseFailure
from ._studies.case_functions import run_case
from ._studies.solve_threads import set_solve_threads, solve_threads

__all__ = ["map_cases", "CaseFailure", "solve_threads", "set_solve_threads"]


def map_cases(client: distributed.Client, solve: Callable[[Any, Any], Any], cases: Iterable[Any],
              model: GravityModel | FittedSource, rotation: Rotation | None = None, *,
              length_unit: float = 1.0, time_unit: float = 1.0, degree: int | None = None,
              order: int | None = None, central: bool = False) -> list[Any]:
    """``solve(gravity, case)`` for every case, on a Dask cluster; the results in case order.

    Parameters
    ----------
    client : distributed.Client
        A running client of the cluster.
    solve : callable
        ``solve(gravity, case)``, run on a worker; its result must pickle.
        It must not change ``gravity``.
    cases : iterable
        The cases, each picklable.
    model : GravityModel or FittedField
        The field's model, or a field fitted to one, sent to every worker
        once. A saved or loaded FittedField travels by path (workers map
        the same file, which they must see at the same path); a fresh fit
        travels by value: save a large one first.
    rotation : Rotation, optional
        With a rotation, ``gravity`` is ``inertial_acceleration(model,
        rotation, length_unit, time_unit, degree, order, central)``
        (inertial positions and time); without one, it is
        ``perturbing_acceleration(model, length_unit, time_unit, degree,
        order, central)`` (body-fixed positions). Any picklable Rotation
        will do; it is sent to every worker once.
    length_unit, time_unit : float, optional
        The caller's units, as for perturbing_acceleration.
    degree, order : int, optional
        The truncation, as for nondimensional_acceleration.
    central : bool, optional
        Add the central term −μ x / |x|³.

    Returns
    -------
    list
        ``solve``'s result for each case, in the order of ``cases``; a case
        whose solve raised gives a CaseFailure (its index, the exception's
        type and message, the traceback) in its slot, and the other cases run
        on.

    Raises
    ------
    ConnectionError
        The client is closed, or its scheduler cannot be reached (within
        Dask's connect timeout); the message names the scheduler's address.
    TypeError
        ``solve`` or a case cannot be pickled (the message names the case's
        index), or ``rotation`` is not a Rotation.
    ValueError
        Units, degree or order out of range, as for the functions themselves.

    Notes
    -----
    Each worker process builds ``gravity`` once, on its first case; its
    other cases, and later batches of the same field, reuse it. A worker that
    dies mid-case loses nothing: Dask runs its cases again elsewhere (up to
    ``distributed.scheduler.allowed-failures`` deaths per case). A worker
    that cannot build ``gravity`` (no asset_asrl there, say) fails the call
    with its error: that is the cluster's fault, not a case's. Inside
    ``solve``, ``solve_threads()`` is the threads this solve may use, and
    ``set_solve_threads(phase)`` gives them to an ASSET phase.

    Frames: as for the function ``gravity`` is; with a rotation, positions
    are inertial, in the frame it turns from.

    Examples
    --------
    >>> from importlib.resources import files
    >>> import numpy as np
    >>> from distributed import Client
    >>> import velmaris_harmonics as vh
    >>> from velmaris_harmonics.dask import map_cases
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> def solve(gravity, radius):                # inertial position (m) and time (s)
    ...     return gravity.compute(np.array([radius, 0.0, 0.0, 0.0]))
    >>> with Client(processes=False, n_workers=1, threads_per_worker=1, dashboard_address=None) as client:
    ...     results = map_cases(client, solve, [7.0e6, 8.0e6], model, vh.FixedRotation())
    >>> results[0]                                   # m/s²
    array([-1.10080665e-02,  1.84173181e-05,  6.13931060e-05])
    """
    cases = list(cases)
    if rotation is not None:
        check_rotation(rotation)
    scales(model, length_unit, time_unit)
    degree, order = field_truncation(model, degree, order)
    settings = dict(length_unit=float(length_unit), time_unit=float(time_unit),
                    degree=degree, order=order, central=bool(central))
    _check_pickles(solve, cases)
    workers = _workers(client)
    solves_on_hosts = _solves_on_hosts(workers)

    # Random keys: a batch never shares its data with one that is being released.
    model_data, rotation_data = client.scatter([model, rotation], broadcast=True, hash=False)
    # Names the function in the workers' caches, so that later batches of the same field reuse it.
    function_key = tokenize(model, rotation, settings)
    batch = uuid.uuid4().hex
    futures = [client.submit(run_case, solve, index, case, model_data, rotation_data, function_key, settings,
                             solves_on_hosts, key=f"velmaris-case-{batch}-{index}", pure=False)
               for index, case in enumerate(cases)]
    return client.gather(futures)


def _check_pickles(solve, cases):
    """Refuses what cannot travel before anything is sent."""
    for label, value in itertools.chain([("solve", solve)],
                                        ((f"case {index}", case) for index, case in enumerate(cases))):
        try:
            cloudpickle.dumps(value)
        except Exception as error:
            raise TypeError(f"{label} cannot be pickled for the Dask cluster: "
                            f"{type(error).__name__}: {error}") from error


def _workers(client) -> dict:
    """The scheduler's workers, asked afresh: a client that cannot reach its scheduler fails here."""
    address = getattr(client.scheduler, "address", None) or getattr(client, "_start_arg", None)
    if client.status in ("closing", "closed"):
        raise ConnectionError(f"the Dask client of the scheduler at {address} is closed")
    if client.status != "running":
        raise ConnectionError(f"cannot reach the Dask scheduler at {address}: the client is {client.status}")
    timeout = parse_timedelta(dask.config.get("distributed.comm.timeouts.connect"), default="s")
    try:
        identity = client.sync(client.scheduler.identity, callback_timeout=timeout)
    except (OSError, TimeoutError) as error:  # CommClosedError is an OSError
        raise ConnectionError(f"cannot reach the Dask scheduler at {address}: {error}") from error
    return identity["workers"]


def _solves_on_hosts(workers: dict) -> dict:
    """For each worker's address, the solves that run at once on its host: the Dask threads of all workers there."""
    threads_on_host: Counter[str] = Counter()
    for worker in workers.values():
        threads_on_host[worker["host"]] += worker["nthreads"]
    return {address: threads_on_host[worker["host"]] for address, worker in workers.items()}
