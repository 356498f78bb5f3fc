"""The public module a class or function is shown under, set where it is defined."""

from __future__ import annotations

from typing import Callable, TypeVar

Named = TypeVar("Named", bound=Callable)


def shown_as(module: str) -> Callable[[Named], Named]:
    """A decorator giving a class or function ``module`` as its ``__module__``.

    Reprs, pickles and the API reference then name the public path, as
    NumPy's names do, whatever was imported before: a pickle made in any
    process names the module users import.

    Parameters
    ----------
    module : str
        The public module, e.g. ``"velmaris_harmonics.dask"``; it must
        export the name.

    Returns
    -------
    callable
        The decorator; it returns its argument.
    """
    def show(value: Named) -> Named:
        value.__module__ = module
        return value

    return show
