"""The code blocks of the site's Markdown pages, as the pages show them.

A page's ```python blocks run as scripts and its ```pycon blocks as doctests
(their printed output is checked), all in one namespace per page, in page
order, so that a later block may use what an earlier one made. Blocks in
other languages (bash, text) and MyST ```{code-block}`` directives are shown
and never run: the directive form is for outlines that need files a reader
has and the tests do not.
"""

import doctest
from pathlib import Path

from markdown_it import MarkdownIt

DOCS = Path(__file__).resolve().parents[2] / "docs"
RUN = ("python", "pycon")


def pages():
    """Every Markdown page of the site, outside the build folder."""
    return sorted(p for p in DOCS.rglob("*.md") if "_build" not in p.parts)


def code_blocks(page):
    """(language, first line number, source) of each fenced block of the page that runs."""
    tokens = MarkdownIt("commonmark").parse(page.read_text(encoding="utf-8"))
    return [(t.info.strip(), t.map[0] + 2, t.content) for t in tokens
            if t.type == "fence" and t.info.strip() in RUN]


def run_page(page):
    """Runs the page's blocks; raises AssertionError naming the page and line of the first that fails."""
    namespace = {"__name__": f"page_{page.stem}"}
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    for language, line, source in code_blocks(page):
        where = f"{page.relative_to(DOCS)}, block at line {line}"
        if language == "python":
            try:
                exec(compile(source, where, "exec"), namespace)
            except Exception as error:
                raise AssertionError(f"{where}: {type(error).__name__}: {error}") from error
        else:
            test = parser.get_doctest(source, namespace, where, str(page), line)
            result = runner.run(test, clear_globs=False)
            namespace.update(test.globs)  # the doctest ran in a copy of the namespace
            assert result.failed == 0, f"{where}: {result.failed} of {result.attempted} examples failed"
