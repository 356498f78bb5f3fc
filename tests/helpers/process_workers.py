"""What a worker process does with a model it was sent: build the ASSET function there and evaluate it.

In a module of its own, so that spawned workers import it by name.
"""

import os

import velmaris_harmonics as vh


def evaluate(model, points):
    """(process id, accelerations, Jacobians) of the model's perturbing acceleration at body-fixed points in km."""
    function = vh.perturbing_acceleration(model, length_unit=1000.0)
    return os.getpid(), [function.compute(x) for x in points], [function.jacobian(x) for x in points]
