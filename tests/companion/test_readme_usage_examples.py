"""Every example of the usage section of the site's "which function" page runs
as written, from any folder, and the inertial one rotates the field."""

import re
from pathlib import Path

import numpy as np
import pytest

PAGE = Path(__file__).resolve().parents[2] / "docs" / "which_function.md"
USAGE = PAGE.read_text().split("## Usage", 1)[1].split("\n## ", 1)[0]
EXAMPLES = re.findall(r"```python\n(.*?)```", USAGE, flags=re.S)


@pytest.mark.parametrize("example", EXAMPLES, ids=[f"example{i}" for i in range(len(EXAMPLES))])
def test_usage_example_runs(example):
    exec(compile(example, PAGE.name, "exec"), {})


def test_two_body_example_turns_the_field_with_the_earth():
    (example,) = [e for e in EXAMPLES if "TwoBodyWithField" in e]
    names = {}
    exec(compile(example, PAGE.name, "exec"), names)
    gravity, start = names["gravity"], names["start"]
    later = np.append(start[:3], 0.5)
    assert "inertial_acceleration" in example and "vf.stack([r, t])" in example
    assert np.abs(gravity.compute(later) - gravity.compute(np.append(start[:3], 0.0))).max() > 0
