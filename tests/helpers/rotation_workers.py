"""What a worker process does with a rotation it was sent: evaluate it with no SPICE kernels loaded.

In a module of its own, so that spawned workers import it by name.
"""

import numpy as np
import asset_asrl.VectorFunctions as vf
import spiceypy


def evaluate_rotation(rotation, times):
    """(kernels loaded here, R(t) by matrix, R(t) by the ASSET expression) at the times."""
    expression = rotation.matrix_expression(vf.Arguments(1)[0])
    return (spiceypy.ktotal("ALL"), [rotation.matrix(t) for t in times],
            [expression.compute(np.array([t])) for t in times])
