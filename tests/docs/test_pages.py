"""Every runnable code block of every page of the site runs, and its shown output is what it prints."""

import pytest

from helpers.page_blocks import code_blocks, pages, run_page

RUNNABLE = [page for page in pages() if code_blocks(page)]


@pytest.mark.parametrize("page", RUNNABLE, ids=lambda page: page.stem)
def test_page_code_runs(page, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # a page that writes a file writes it here
    monkeypatch.setenv("MPLBACKEND", "Agg")
    run_page(page)


def test_the_guide_and_getting_started_have_code_that_runs():
    names = {page.stem for page in RUNNABLE}
    assert {"getting_started", "units_and_tolerances", "frames_and_time", "models"} <= names


def test_a_failing_block_names_its_page_and_line(tmp_path):
    page = tmp_path / "broken.md"
    page.write_text("# Broken\n\ntext\n\n```python\nx = 1\n```\n\n```pycon\n>>> x + 1\n3\n```\n")
    blocks = code_blocks(page)
    assert [(language, line) for language, line, _ in blocks] == [("python", 6), ("pycon", 10)]
    with pytest.raises(AssertionError, match=r"broken.md, block at line 10"):
        run_page_outside_docs(page)


def run_page_outside_docs(page):
    """run_page names pages relative to docs/; a page elsewhere is named by its path."""
    from helpers import page_blocks

    saved = page_blocks.DOCS
    page_blocks.DOCS = page.parent
    try:
        run_page(page)
    finally:
        page_blocks.DOCS = saved

