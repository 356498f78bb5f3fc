"""A body that does not turn: R(t) is one constant rotation matrix."""

from __future__ import annotations

import numpy as np
import numpy.typing as npt

from .._common.asset_imports import vf
from .._common.shown_as import shown_as
from .rotation_matrices import column_major

ORTHONORMAL_TOLERANCE = 1e-9
"""Largest entry of RᵀR − I, and distance of det R from 1, that a rotation matrix may have."""


@shown_as("velmaris_harmonics")
class FixedRotation:
    """R(t) = R for all t: a body whose axes keep one attitude in the inertial frame.

    Parameters
    ----------
    matrix : array_like, shape (3, 3), optional
        The rotation from inertial axes to body axes: orthonormal, with
        determinant +1 (to ``ORTHONORMAL_TOLERANCE``, 1e-9, in each entry of
        RᵀR − I). The identity, the default, makes the body's axes the
        inertial ones.

    Raises
    ------
    ValueError
        If ``matrix`` is not 3 × 3, holds a non-finite value, is not
        orthonormal, or is a reflection (determinant −1).

    See Also
    --------
    UniformRotation : a body turning at a constant rate.

    Notes
    -----
    Follows the ``Rotation`` protocol, so ``inertial_acceleration`` and the
    workers of ``velmaris_harmonics.dask`` take it like any other rotation;
    it pickles. Positions given to ``inertial_acceleration`` with it are in
    the inertial frame, and R turns them into the body-fixed frame of the
    model's coefficients. ``UniformRotation(0.0)`` is not this identity: by
    the IAU convention its prime meridian starts at Rz(90°).

    Examples
    --------
    >>> import numpy as np
    >>> import velmaris_harmonics as vh
    >>> vh.FixedRotation().matrix(1e6)
    array([[1., 0., 0.],
           [0., 1., 0.],
           [0., 0., 1.]])
    >>> quarter_turn = np.array([[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.0, 0.0, 1.0]])
    >>> vh.FixedRotation(quarter_turn).matrix(0.0) @ [1.0, 0.0, 0.0]
    array([ 0., -1.,  0.])
    """

    def __init__(self, matrix: npt.ArrayLike | None = None) -> None:
        rotation = np.eye(3) if matrix is None else np.array(matrix, dtype=float)
        if rotation.shape != (3, 3):
            raise ValueError(f"a rotation matrix is 3 × 3, not of shape {rotation.shape}")
        if not np.isfinite(rotation).all():
            raise ValueError("the rotation matrix holds a non-finite value")
        departure = np.abs(rotation.T @ rotation - np.eye(3)).max()
        if departure > ORTHONORMAL_TOLERANCE:
            raise ValueError(f"the matrix is not a rotation: RᵀR differs from the identity by up to "
                             f"{departure:.1e} (at most {ORTHONORMAL_TOLERANCE:g})")
        if np.linalg.det(rotation) < 0:
            raise ValueError("the matrix is a reflection (determinant -1), not a rotation: "
                             "change the sign of one row to keep the axes right-handed")
        rotation.flags.writeable = False
        self._matrix = rotation

    def matrix(self, t: float) -> np.ndarray:
        """R, the same at every time.

        Parameters
        ----------
        t : float
            Seconds; any time gives the same matrix.

        Returns
        -------
        numpy.ndarray, shape (3, 3)
            Inertial axes to body axes (a copy; the rotation's own is read-only).
        """
        return np.array(self._matrix)

    def matrix_expression(self, seconds: vf.ScalarFunction | vf.Element) -> vf.VectorFunction:
        """R as an ASSET expression of ``seconds``, with a zero time derivative.

        Parameters
        ----------
        seconds : asset_asrl.VectorFunctions.ScalarFunction or Element
            Scalar ASSET expression of the time in seconds.

        Returns
        -------
        asset_asrl.VectorFunctions.VectorFunction
            9 outputs, R's entries column by column
            (``asset_asrl.VectorFunctions.ColMatrix(R, 3, 3)`` is the matrix).
        """
        return seconds * np.zeros(9) + column_major(self._matrix)

    def __repr__(self) -> str:
        return f"FixedRotation({self._matrix.tolist()!r})"
