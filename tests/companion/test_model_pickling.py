"""Models pickle, come back read-only, and compare equal value by value; NumPy alone suffices."""

import copy
import pickle

import numpy as np
import pytest

import velmaris_harmonics as vh

pytestmark = pytest.mark.numpy_only


@pytest.fixture
def models(egm96_gfc, lunar_shadr):
    return [vh.load_icgem(egm96_gfc), vh.load_shadr(lunar_shadr)]


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_model_pickles_and_compares_equal(models, protocol):
    for model in models:
        copied = pickle.loads(pickle.dumps(model, protocol=protocol))
        assert copied == model and copied is not model
        assert not copied.C.flags.writeable and not copied.S.flags.writeable
        assert dict(copied.details) == dict(model.details)
        with pytest.raises(TypeError):
            copied.details["gm_uncertainty"] = 0.0
    assert copy.deepcopy(models[0]) == models[0] and copy.copy(models[1]) == models[1]


def test_models_differing_in_one_value_are_not_equal(models):
    model = models[0]
    C = np.array(model.C)
    C[4, 3] = np.nextafter(C[4, 3], 1.0)
    fields = dict(name=model.name, gm=model.gm, reference_radius=model.reference_radius,
                  max_degree=model.max_degree, max_order=model.max_order, C=model.C, S=model.S,
                  file_normalisation=model.file_normalisation, tide_system=model.tide_system,
                  error_kind=model.error_kind, source=model.source, details=model.details)
    assert vh.GravityModel(**fields) == model
    for change in [dict(C=C), dict(gm=model.gm * (1 + 2**-52)), dict(name="EGM96 copy"), dict(max_order=3),
                   dict(details={"tide_system": "x"})]:
        assert vh.GravityModel(**{**fields, **change}) != model, change
    assert model != models[1] and model != "EGM96"


def test_model_file_error_pickles_with_its_parts(tmp_path):
    path = tmp_path / "empty.gfc"
    path.write_text("")
    with pytest.raises(vh.ModelFileError) as raised:
        vh.load_icgem(path)
    copy = pickle.loads(pickle.dumps(raised.value))
    assert (type(copy), str(copy), copy.path, copy.line, copy.reason) == (
        vh.ModelFileError, str(raised.value), str(path), 1, "the file is empty")
