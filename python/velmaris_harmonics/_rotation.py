"""What every rotation model offers ``inertial_acceleration``."""

from __future__ import annotations

from typing import Protocol, runtime_checkable

import numpy as np

from ._asset_imports import vf


@runtime_checkable
class Rotation(Protocol):
    """R(t): the matrix that takes inertial coordinates to body-fixed ones.

    A rotation model is any object with these two methods; t counts seconds
    from the model's own time origin (its ``epoch``, or the ``start`` of a
    tabulated span). ``UniformRotation``, ``IAURotation`` and
    ``SpiceRotation`` follow it. Models sent to process pools or clusters
    must also pickle.
    """

    def matrix(self, t: float) -> np.ndarray:
        """R(t) as a 3 × 3 array, inertial axes to body axes."""

    def matrix_expression(self, seconds: vf.ScalarFunction | vf.Element) -> vf.VectorFunction:
        """R(t) as an ASSET expression of the scalar expression ``seconds``.

        Its 9 outputs are R's entries column by column, so that
        ``asset_asrl.VectorFunctions.ColMatrix(R, 3, 3)`` is the matrix. It
        must return values, never raise, for every time a solver may try.
        """


def check_rotation(rotation: object) -> None:
    """Refuse, with what a rotation needs, an object that does not follow ``Rotation``."""
    if not isinstance(rotation, Rotation):
        missing = [name for name in ("matrix", "matrix_expression") if not callable(getattr(rotation, name, None))]
        raise TypeError(
            f"rotation must follow the Rotation protocol, with matrix(t) (R(t), inertial axes to body axes, "
            f"a 3 × 3 array) and matrix_expression(seconds) (the same as an ASSET expression, 9 outputs "
            f"column by column), such as UniformRotation, IAURotation, SpiceRotation, or FixedRotation(matrix) for a constant matrix; "
            f"a {type(rotation).__qualname__} lacks {' and '.join(missing)}")
