"""Models cross process boundaries: spawned workers build their ASSET functions from the models they are sent."""

import multiprocessing
import os
from concurrent.futures import ProcessPoolExecutor

import numpy as np

import velmaris_harmonics as vh
from helpers.process_workers import evaluate

# Body-fixed positions in km, outside the reference spheres of both models.
POINTS = [np.array([4100.0, -3300.0, 4400.0]), np.array([-5000.0, 2000.0, -4700.0]),
          np.array([1200.0, 300.0, -2100.0]), np.array([2500.0, 1500.0, 1900.0])]


def test_spawned_workers_build_functions_from_shipped_models(egm96_gfc, lunar_shadr):
    models = [vh.load_icgem(egm96_gfc), vh.load_shadr(lunar_shadr)]
    spawn = multiprocessing.get_context("spawn")  # nothing inherited: the model travels as a pickle
    with ProcessPoolExecutor(max_workers=2, mp_context=spawn) as pool:
        shipped = list(pool.map(evaluate, models, [POINTS] * len(models)))
    for model, (pid, accelerations, jacobians) in zip(models, shipped):
        assert pid != os.getpid()
        _, expected_accelerations, expected_jacobians = evaluate(model, POINTS)
        for got, expected in zip(accelerations + jacobians, expected_accelerations + expected_jacobians):
            assert got.tobytes() == expected.tobytes()  # to the bit
    assert not np.array_equal(shipped[0][1][0], shipped[1][1][0])  # each worker used the model it was sent
