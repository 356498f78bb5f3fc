"""The README's example of a gravity model from a file runs as written."""

import re
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parents[2]


def test_readme_example_runs(capsys, monkeypatch):
    readme = (REPOSITORY / "README.md").read_text()
    section = readme.split("## Gravity model from a file", 1)[1].split("\n## ", 1)[0]
    (example,) = re.findall(r"```python\n(.*?)```", section, flags=re.S)
    monkeypatch.chdir(REPOSITORY)  # the example names its file relative to the repository
    exec(compile(example, "README.md", "exec"), {})
    assert capsys.readouterr().out.startswith("EGM96 398600441500000.0 6378136.3 4")
