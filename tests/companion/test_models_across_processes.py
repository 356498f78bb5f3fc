"""Models cross process boundaries: they pickle, and workers build their functions from what they are sent."""

import copy
import multiprocessing
import os
import pickle
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import velmaris_harmonics as vh
from process_workers import evaluate

# Body-fixed positions in km, outside the reference spheres of both models.
POINTS = [np.array([4100.0, -3300.0, 4400.0]), np.array([-5000.0, 2000.0, -4700.0]),
          np.array([1200.0, 300.0, -2100.0]), np.array([2500.0, 1500.0, 1900.0])]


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
                  file_normalization=model.file_normalization, tide_system=model.tide_system,
                  error_kind=model.error_kind, source=model.source, details=model.details)
    assert vh.GravityModel(**fields) == model
    for change in [dict(C=C), dict(gm=model.gm * (1 + 2**-52)), dict(name="EGM96 copy"), dict(max_order=3),
                   dict(details={"tide_system": "x"})]:
        assert vh.GravityModel(**{**fields, **change}) != model, change
    assert model != models[1] and model != "EGM96"


def test_spawned_workers_build_functions_from_shipped_models(models):
    spawn = multiprocessing.get_context("spawn")  # nothing inherited: the model travels as a pickle
    with ProcessPoolExecutor(max_workers=2, mp_context=spawn) as pool:
        shipped = list(pool.map(evaluate, models, [POINTS] * len(models)))
    for model, (pid, accelerations, jacobians) in zip(models, shipped):
        assert pid != os.getpid()
        _, expected_accelerations, expected_jacobians = evaluate(model, POINTS)
        for got, expected in zip(accelerations + jacobians, expected_accelerations + expected_jacobians):
            assert got.tobytes() == expected.tobytes()  # to the bit
    assert not np.array_equal(shipped[0][1][0], shipped[1][1][0])  # each worker used the model it was sent
