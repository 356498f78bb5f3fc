"""What is not a rotation is refused where a rotation is asked for, with what a rotation needs."""

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

import velmaris_harmonics as vh


class OnlyMatrix:
    def matrix(self, t):
        return np.eye(3)


NOT_ROTATIONS = [
    (np.eye(3), "ndarray lacks matrix and matrix_expression"),
    ("ITRF93", "str lacks matrix and matrix_expression"),
    (None, "NoneType lacks matrix and matrix_expression"),
    (OnlyMatrix(), "OnlyMatrix lacks matrix_expression"),
]
IDS = ["a matrix", "a frame name", "None", "matrix(t) alone"]


@pytest.mark.parametrize("rotation, lack", NOT_ROTATIONS, ids=IDS)
def test_inertial_acceleration_names_the_protocol(egm96_model, rotation, lack):
    with pytest.raises(TypeError) as raised:
        vh.inertial_acceleration(egm96_model, rotation)
    message = str(raised.value)
    assert message.startswith("rotation must follow the Rotation protocol, with matrix(t)")
    assert "matrix_expression(seconds)" in message and "FixedRotation(matrix) for a constant matrix" in message
    assert message.endswith(lack)


@pytest.mark.parametrize("rotation, lack", NOT_ROTATIONS[:2] + NOT_ROTATIONS[3:], ids=IDS[:2] + IDS[3:])
def test_map_cases_refuses_before_reaching_the_cluster(egm96_model, rotation, lack):
    pytest.importorskip("distributed")
    import velmaris_harmonics.dask as dask
    with pytest.raises(TypeError, match=f"Rotation protocol.*{lack}$"):
        dask.map_cases(None, lambda gravity, case: case, [1, 2], egm96_model, rotation)


@pytest.mark.parametrize("rotation", [vh.UniformRotation(7.292115e-5), vh.IAURotation.moon(8.0e8),
                                      vh.FixedRotation()], ids=["uniform", "IAU", "fixed"])
def test_the_package_rotations_follow_it(rotation):
    assert isinstance(rotation, vh.Rotation)
