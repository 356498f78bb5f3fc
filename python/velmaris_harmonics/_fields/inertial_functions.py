"""The field of a turning body, as an ASSET function of inertial position and time."""

from __future__ import annotations

import numpy as np

from .._common.asset_imports import vf
from .._common.shown_as import shown_as
from .._frames.rotation import Rotation, check_rotation
from .._models.model import GravityModel
from .fitted_source import FittedSource
from .function_arguments import scales
from .functions import central_acceleration, nondimensional_acceleration

# With R9 = R(t) column-major, Rᵀ a = _SUM_COLUMNS · (_SPREAD_COMPONENTS · a ∘ R9): each
# component a_i meets R_ij at entry i + 3j, and output j sums entries 3j … 3j + 2.
_SPREAD_COMPONENTS = np.vstack([np.eye(3)] * 3)
_SUM_COLUMNS = np.kron(np.eye(3), np.ones((1, 3)))


@shown_as("velmaris_harmonics")
def inertial_acceleration(model: GravityModel | FittedSource, rotation: Rotation, length_unit: float = 1.0, time_unit: float = 1.0,
                          degree: int | None = None, order: int | None = None,
                          central: bool = False) -> vf.VectorFunction:
    """The acceleration of a turning body's field at an inertial position.

    a(x, t) = R(t)ᵀ · a_body(R(t) · x), with a_body that of
    perturbing_acceleration and R(t) the ``rotation`` (inertial axes to body
    axes).

    Parameters
    ----------
    model : GravityModel or FittedField
        The model, or a field fitted to one (body-fixed, in the model's axes).
    rotation : Rotation
        Gives R(t) with t in seconds from the rotation's own time origin (its
        epoch, or a SpiceRotation's start): SpiceRotation (the body's frame as
        SPICE has it, exact over a span), UniformRotation, IAURotation, or
        FixedRotation for a body that does not turn.
    length_unit, time_unit : float, optional
        Metres and seconds in the caller's units, as for
        perturbing_acceleration.
    degree, order : int, optional
        The truncation, as for nondimensional_acceleration.
    central : bool, optional
        Add the central term −μ x / |x|³. Default False.

    Returns
    -------
    asset_asrl.VectorFunctions.VectorFunction
        4 inputs, the inertial position (x, y, z) and the time t from the
        rotation's origin, all in the caller's units; 3 outputs, the
        acceleration in inertial axes.

    Raises
    ------
    TypeError
        For a ``rotation`` that does not follow the Rotation protocol (a bare
        matrix, a frame name); the message says what one needs.
    ValueError
        For a unit that is not finite and positive, or a degree or order
        outside its range (for a fitted field, other than the fit's).
    ImportError
        Where ``asset_asrl`` 0.5.1 is not installed.

    See Also
    --------
    perturbing_acceleration : positions already in the body-fixed frame.

    Notes
    -----
    Frames: the position and the result are in the inertial frame the
    rotation turns from; the model's coefficients are in the body frame it
    turns to. The rotation must be the frame the model was made in: a lunar
    field from GRAIL is in the principal-axis frame of a JPL ephemeris, not
    in IAU_MOON. Use this function whenever positions are inertial, which
    they are in almost every ASSET dynamics. In an ODE, where time follows
    the state, pass the position and the time stacked::

        XtU = oc.ODEArguments(6, 0)
        r, v, t = XtU.head3(), XtU.segment3(3), XtU[6]
        a = -mu * r.normalized_power3() + gravity.eval(vf.stack([r, t]))

    Examples
    --------
    >>> from importlib.resources import files
    >>> import numpy as np
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> earth = vh.UniformRotation(7.292115e-5)            # rad/s, IAU pole along z
    >>> gravity = vh.inertial_acceleration(model, earth, length_unit=1000.0)
    >>> x_and_t = np.array([7000.0, 0.0, 0.0, 600.0])        # inertial km, then s
    >>> gravity.compute(x_and_t).shape
    (3,)
    >>> still = vh.inertial_acceleration(model, vh.FixedRotation(), length_unit=1000.0)
    >>> still.compute(x_and_t)                             # body axes = inertial axes
    array([-1.10080665e-05,  1.84173181e-08,  6.13931060e-08])
    """
    check_rotation(rotation)
    mu, rho = scales(model, length_unit, time_unit)
    field = nondimensional_acceleration(model, degree, order)

    inputs = vf.Arguments(4)
    position, time = inputs.head3(), inputs[3]
    rotation_matrix = rotation.matrix_expression(time if time_unit == 1.0 else time * time_unit)
    body_position = vf.matmul(vf.ColMatrix(rotation_matrix, 3, 3), position * (1.0 / rho))
    body_acceleration = field.eval(body_position)
    # Rᵀ · a_body as linear maps around one element-wise product, so that ASSET
    # evaluates the field once for all its derivatives.
    spread = vf.matmul(_SPREAD_COMPONENTS * (mu / (rho * rho)), body_acceleration)
    acceleration = vf.matmul(_SUM_COLUMNS, vf.cwiseProduct(spread, rotation_matrix))
    if central:
        acceleration = acceleration + central_acceleration(position, mu)
    return acceleration
