"""The examples of gravity models on the site's "which function" page run as written, from any folder."""

import re
import subprocess
import sys
from importlib.resources import files
from pathlib import Path

import numpy as np

import velmaris_harmonics as vh

REPOSITORY = Path(__file__).resolve().parents[2]


def page_example(section):
    page = (REPOSITORY / "docs" / "which_function.md").read_text()
    text = page.split(f"## {section}", 1)[1].split("\n## ", 1)[0]
    (example,) = re.findall(r"```python\n(.*?)```", text, flags=re.S)
    return example


def test_model_example_runs_from_any_folder(capsys, monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)  # the example model ships with the package
    exec(compile(page_example("Gravity model from a file"), "which_function.md", "exec"), {})
    assert capsys.readouterr().out.startswith("EGM96 398600441500000.0 6378136.3 4")


def test_process_pool_example_gives_the_parents_values(tmp_path):
    # Run as a script of its own, as users run it: the spawned workers import it by its path.
    script = tmp_path / "pool_example.py"
    script.write_text(page_example("Models across processes"))
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, check=False, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    example = {"__name__": "not_main"}
    exec(compile(script.read_text(), str(script), "exec"), example)
    model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    batches = [[np.array([7000.0, 0.0, 0.0])], [np.array([0.0, 0.0, 7000.0])]]
    assert done.stdout.strip() == repr([example["radial_km_s2"](model, batch) for batch in batches])
