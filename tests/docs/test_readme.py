"""The README, the repository's front door: every Python example runs as written,
and every file it points to is in the repository.

Each ```python block runs as a script of its own, in a fresh interpreter and
an empty folder, as a reader who pastes it into a file runs it: a block that
starts worker processes must work when they import it by its path, and a
block must not lean on files of the checkout. Where a ```text block follows a
Python block at once, it shows what the block prints, and the printed text
must match it (``...`` stands for any text, as in doctests).
"""

import doctest
import fnmatch
import re
import subprocess
import sys
from pathlib import Path

import pytest
from markdown_it import MarkdownIt

REPOSITORY = Path(__file__).resolve().parents[2]
README = REPOSITORY / "README.md"


def fences(text):
    """(language, first line number, source, lines spanned) of each fenced block, in order."""
    tokens = MarkdownIt("commonmark").parse(text)
    return [(t.info.strip(), t.map[0] + 2, t.content, t.map) for t in tokens if t.type == "fence"]


def examples(text):
    """(line, source, shown output or None) of each Python block."""
    lines = text.splitlines()
    blocks = fences(text)
    found = []
    for index, (language, line, source, span) in enumerate(blocks):
        if language != "python":
            continue
        shown = None
        if index + 1 < len(blocks):
            next_language, _, next_source, next_span = blocks[index + 1]
            if next_language == "text" and not "".join(lines[span[1]:next_span[0]]).strip():
                shown = next_source  # only blank lines between: the output of this block
        found.append((line, source, shown))
    return found


def prints_as_shown(printed, shown):
    checker = doctest.OutputChecker()
    return checker.check_output(shown, printed, doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)


README_EXAMPLES = examples(README.read_text(encoding="utf-8"))


def test_the_readme_shows_python():
    assert README_EXAMPLES, "the README shows at least one Python example"


@pytest.mark.parametrize("line, source, shown", README_EXAMPLES, ids=[f"line{e[0]}" for e in README_EXAMPLES])
def test_example_runs_as_a_script_from_an_empty_folder(tmp_path, line, source, shown):
    script = tmp_path / f"readme_line{line}.py"
    script.write_text(source, encoding="utf-8")
    done = subprocess.run([sys.executable, "-W", "error::DeprecationWarning", str(script)], cwd=tmp_path,
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, f"README.md, block at line {line}:\n{done.stderr}"
    assert "Warning" not in done.stderr, done.stderr
    if shown is not None:
        assert prints_as_shown(done.stdout, shown), f"README.md, block at line {line} printed:\n{done.stdout}"


def built_folders():
    """Patterns of the folders that builds make (the .gitignore's root folders): paths there exist once built."""
    lines = (REPOSITORY / ".gitignore").read_text().splitlines()
    return [line.strip("/") for line in lines if line.startswith("/") and line.endswith("/")]


def named_paths(text):
    """The repository paths the README names: relative links, and `code` that looks like a path to a file or folder."""
    links = re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", text)
    code = re.findall(r"`([\w.-]+(?:/[\w.*-]+)+)`", text)
    return sorted({path for path in links + code if not re.match(r"[a-z]+:", path)})


def test_every_path_the_readme_names_is_in_the_repository():
    built = built_folders()
    missing = []
    for path in named_paths(README.read_text(encoding="utf-8")):
        if any(fnmatch.fnmatch(path.split("/")[0], folder) or path.startswith(folder + "/") for folder in built):
            continue  # made by a build
        # A module of the companion may be named from its package, python/.
        if not any(list(base.glob(path)) for base in (REPOSITORY, REPOSITORY / "python")):
            missing.append(path)
    assert not missing, f"README.md names paths that do not exist: {missing}"


@pytest.mark.parametrize("text, expected", [
    ("See [the guide](docs/guide/a.md#top) and ![map](docs/f.png); `tests/python` runs; "
     "[site](https://example.org/x) and `velmaris_harmonics/x.py`, not `a b/c`.",
     ["docs/f.png", "docs/guide/a.md", "tests/python", "velmaris_harmonics/x.py"]),
])
def test_named_paths_reads_links_and_code(text, expected):
    assert named_paths(text) == expected


def test_examples_pair_each_block_with_the_output_shown_right_after_it():
    text = ("# T\n\n```python\nprint(1)\n```\n\n```text\n1\n```\n\nSome words.\n\n"
            "```python\nprint(2)\n```\n\nMore words.\n\n```text\n2\n```\n")
    assert examples(text) == [(4, "print(1)\n", "1\n"), (14, "print(2)\n", None)]
    assert prints_as_shown("EGM96 398600441500000.0 6378136.3 4\n", "EGM96 3986004415... 4\n")
    assert not prints_as_shown("EGM96 1.0\n", "EGM96 2.0\n")
