"""The header of an ICGEM file: its keywords up to end_of_head, checked."""

from __future__ import annotations

import os
import re

from .._common.errors import ModelFileError
from .._common.warnings import TimeVariationWarning, warn
from .file_lines import BYTE_ORDER_MARK
from .file_numbers import BadNumber, parse_count, parse_real
from .normalisation import ICGEM_NORM_WORDS

_KEYWORDS = ("product_type", "modelname", "earth_gravity_constant", "gravity_constant",
             "radius", "max_degree", "errors", "norm", "tide_system", "format")
_REQUIRED = ("product_type", "modelname", "radius", "max_degree", "errors")
SIGMA_COLUMNS = {"no": 0, "calibrated": 2, "formal": 2, "calibrated_and_formal": 4}
"""Standard-deviation columns that follow C and S on each record, by the ``errors`` keyword."""
_TIDE_SYSTEMS = ("zero_tide", "tide_free", "mean_tide", "unknown")
"""The values of ``tide_system`` that the ICGEM format documents."""
_TIME_VARIATION = re.compile(r"(?<![a-z])(?:[cjs]\d+(?:,?\d+)?[-_]?)?dot(?![a-z])", re.IGNORECASE)
"""A rate of a coefficient in a header's free text, as older files give one: J2-DOT, C20DOT, dot C20."""


class IcgemHeader:
    """The header's values, checked; ``values`` maps each keyword (lower case) to (text, line).

    Keywords and the words of ``product_type``, ``errors``, ``norm`` and
    ``tide_system`` are read in any letter case. A ``tide_system`` that is none
    of the documented values becomes "unknown", and ``details`` keeps the
    file's text under "tide_system".
    """

    def __init__(self, path, values, end_line):
        for keyword in _REQUIRED:
            if keyword not in values:
                raise ModelFileError(path, end_line, f"the header lacks the keyword {keyword!r}")
        gm_keyword = next((k for k in ("earth_gravity_constant", "gravity_constant") if k in values), None)
        if gm_keyword is None:
            raise ModelFileError(path, end_line, "the header lacks the keyword 'earth_gravity_constant' "
                                                 "(or 'gravity_constant')")
        product_type, line = values["product_type"]
        if product_type.split()[0].lower() != "gravity_field":
            raise ModelFileError(path, line, f"product_type {product_type!r} is not a gravity field")
        self.modelname = values["modelname"][0]
        self.gm = _positive(path, values, gm_keyword)
        self.radius = _positive(path, values, "radius")
        text, line = values["max_degree"]
        self.max_degree = _parsed(path, line, text, "max_degree", parse_count)
        if self.max_degree < 2:
            raise ModelFileError(path, line, f"max_degree is {self.max_degree}; a field needs degree 2 or more")
        self.errors = _choice(path, values, "errors", tuple(SIGMA_COLUMNS), None)
        self.norm = ICGEM_NORM_WORDS[_choice(path, values, "norm", tuple(ICGEM_NORM_WORDS), "fully_normalized")]
        self.tide_system, self.details = _tide_system(values)


def _parsed(path, line, text, keyword, parse):
    try:
        return parse(text.split()[0], keyword)
    except BadNumber as problem:
        raise ModelFileError(path, line, str(problem)) from None


def _positive(path, values, keyword):
    text, line = values[keyword]
    value = _parsed(path, line, text, keyword, parse_real)
    if value <= 0:
        raise ModelFileError(path, line, f"{keyword} must be positive, not {value!r}")
    return value


def _choice(path, values, keyword, allowed, default):
    if keyword not in values:
        return default
    text, line = values[keyword]
    word = text.split()[0].lower()
    if word not in allowed:
        raise ModelFileError(path, line, f"{keyword} {word!r} is not one of {', '.join(allowed)}")
    return word


def _tide_system(values):
    """(tide system, details): a documented value, or "unknown" with the file's text kept."""
    if "tide_system" not in values:
        return "unknown", {}
    text = values["tide_system"][0]
    word = text.split()[0].lower().replace("-", "_")
    return (word, {}) if word in _TIDE_SYSTEMS else ("unknown", {"tide_system": text})


def read_header(path, lines):
    """Keyword values up to end_of_head from numbered lines; returns (header, end line)."""
    values: dict[str, tuple[str, int]] = {}
    line_number = 0
    for line_number, text in lines:
        if not values:
            text = text.replace(BYTE_ORDER_MARK, "")  # editors put one before the first keyword
        fields = text.split(maxsplit=1)
        if not fields:
            continue
        keyword = fields[0].lower()
        if keyword == "end_of_head":
            return IcgemHeader(path, values, line_number), line_number
        if keyword not in _KEYWORDS:
            _warn_of_time_variation(path, line_number, text)
            continue  # free text, begin_of_head, column titles
        if len(fields) < 2:
            raise ModelFileError(path, line_number, f"the header keyword {keyword!r} has no value")
        if keyword in values:
            raise ModelFileError(path, line_number,
                                 f"the header keyword {keyword!r} is given twice, first on line {values[keyword][1]}")
        values[keyword] = (fields[1].strip(), line_number)
    if line_number == 0:
        raise ModelFileError(path, 1, "the file is empty")
    raise ModelFileError(path, line_number + 1, "the file ends before 'end_of_head'")


def _warn_of_time_variation(path, line_number, text):
    """A header line that gives a coefficient's rate: the static model read does not apply it, so say so."""
    if _TIME_VARIATION.search(text):
        warn(TimeVariationWarning(
            f"{os.fspath(path)}, line {line_number}: the header gives a time variation ({text.strip()!r}), "
            f"which is not applied: the model is the static field of the file's coefficient records, "
            f"at the file's epoch; apply the variation at your epoch yourself"))
