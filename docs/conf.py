"""Sphinx configuration of the documentation site (`make docs`)."""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
# The companion documented is the checkout's own; the native module comes
# from the installed product wheel.
sys.path.insert(0, str(ROOT / "python"))

project = "velmaris_harmonics"
author = "the velmaris-harmonics-native developers"
copyright = "2026, the velmaris-harmonics-native developers"
release = version = "0.1.0"

# Formulas are written in plain text (Unicode), so no page loads MathJax from a CDN.
extensions = [
    "myst_parser",
    "numpydoc",
    "sphinx.ext.autodoc",
    "sphinx.ext.autosummary",
    "sphinx.ext.viewcode",
]
source_suffix = {".md": "markdown", ".rst": "restructuredtext"}
exclude_patterns = ["_build", "requirements.txt", "scripts", "README.md"]

myst_enable_extensions = ["colon_fence", "deflist"]
myst_heading_anchors = 3

autosummary_generate = True
autodoc_typehints = "none"  # numpydoc's Parameters sections carry the types
numpydoc_show_class_members = False
numpydoc_xref_param_type = False
nitpicky = False

# The theme of NumPy, SciPy and astropy, whose references our users read
# beside this one; it ships its fonts and scripts, so pages load nothing from
# the network.
html_theme = "pydata_sphinx_theme"
html_title = "velmaris_harmonics 0.1.0"
html_static_path = ["_static"]
html_css_files = ["site.css"]
html_theme_options = {
    "navigation_with_keys": False,
    "show_toc_level": 2,
    "header_links_before_dropdown": 7,
    "secondary_sidebar_items": ["page-toc"],
    "footer_start": ["copyright"],
    "footer_end": [],
}
# Pages outside a section have no section navigation to show.
html_sidebars = {page: [] for page in ("index", "getting_started", "installation", "which_function", "validation",
                                       "troubleshooting", "references", "developer", "changelog")}
html_show_sourcelink = False

# One page per public name, titled by its short name; a class page holds its
# docstring (numpydoc's own sections, attributes included) and its methods,
# not a list of its fields. Warnings and errors name their bases (what a
# warnings filter or an except clause catches); other classes have none to name.
templates_path = ["_templates"]
# The page's contents list a class's members by their own names.
toc_object_entries_show_parents = "hide"

# Docstrings write a norm as |x|, which reStructuredText would read as the
# start of a substitution; outside examples the bars are meant literally.
_NORM = re.compile(r"(?<![\\|`])\|(?=[^\s|`])([^|`\n]*?[^\s|`\\])\|(?![|`_])")


def _literal_bars(app, what, name, obj, options, lines):
    for i, line in enumerate(lines):
        if not line.lstrip().startswith((">>>", "...")):
            lines[i] = _NORM.sub(r"\\|\1\\|", line)


def setup(app):
    app.connect("autodoc-process-docstring", _literal_bars)
