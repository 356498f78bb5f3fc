"""What every rotation model offers ``inertial_acceleration``."""

from __future__ import annotations

from typing import Protocol, runtime_checkable

import numpy as np

from .._common.asset_imports import vf
from .._common.shown_as import shown_as


@shown_as("velmaris_harmonics")
@runtime_checkable
class Rotation(Protocol):
    """R(t): the matrix that takes inertial coordinates to body-fixed ones.

    A rotation model is any object with the two methods below; t counts
    seconds from the model's own time origin (its ``epoch``, or the
    ``start`` of a tabulated span). UniformRotation, IAURotation,
    SpiceRotation and FixedRotation follow it, and so may a class of the
    caller's own. Models sent to process pools or clusters must also pickle.

    Notes
    -----
    Frames: R(t) turns a vector's inertial coordinates into its coordinates
    in the body's axes, those of the model's coefficients; Rᵀ turns back.
    The protocol is checked at run time: ``isinstance(obj, Rotation)``.

    Examples
    --------
    >>> import numpy as np
    >>> import velmaris_harmonics as vh
    >>> class Tilted:
    ...     def matrix(self, t):
    ...         return np.array([[1.0, 0.0, 0.0], [0.0, 0.0, 1.0], [0.0, -1.0, 0.0]])
    ...     def matrix_expression(self, seconds):
    ...         return seconds * np.zeros(9) + self.matrix(0.0).flatten(order="F")
    >>> isinstance(Tilted(), vh.Rotation), isinstance(np.eye(3), vh.Rotation)
    (True, False)
    """

    def matrix(self, t: float) -> np.ndarray:
        """R(t) as an array.

        Parameters
        ----------
        t : float
            Seconds from the model's time origin.

        Returns
        -------
        numpy.ndarray, shape (3, 3)
            Inertial axes to body axes.
        """

    def matrix_expression(self, seconds: vf.ScalarFunction | vf.Element) -> vf.VectorFunction:
        """R(t) as an ASSET expression of the scalar expression ``seconds``.

        Parameters
        ----------
        seconds : asset_asrl.VectorFunctions.ScalarFunction or Element
            Scalar ASSET expression of the time from the model's origin, s.

        Returns
        -------
        asset_asrl.VectorFunctions.VectorFunction
            9 outputs, R's entries column by column, so that
            ``asset_asrl.VectorFunctions.ColMatrix(R, 3, 3)`` is the matrix.
            It must return values, never raise, for every time a solver may
            try.
        """


def check_rotation(rotation: object) -> None:
    """Refuse, with what a rotation needs, an object that does not follow ``Rotation``."""
    if not isinstance(rotation, Rotation):
        missing = [name for name in ("matrix", "matrix_expression") if not callable(getattr(rotation, name, None))]
        raise TypeError(
            f"rotation must follow the Rotation protocol, with matrix(t) (R(t), inertial axes to body axes, "
            f"a 3 × 3 array) and matrix_expression(seconds) (the same as an ASSET expression, 9 outputs "
            f"column by column), such as UniformRotation, IAURotation, SpiceRotation, or "
            f"FixedRotation(matrix) for a constant matrix; "
            f"a {type(rotation).__qualname__} lacks {' and '.join(missing)}")
