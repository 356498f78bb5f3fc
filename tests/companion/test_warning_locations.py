"""Every warning the loaders give points at the line of the user's call, whichever public entry it was."""

import warnings

import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.lunar_field import LUNAR_COEFFICIENTS
from helpers.model_texts import icgem_text, shadr_text

pytestmark = pytest.mark.numpy_only

FILES = {
    # name: (text, the warning it gives)
    "missing.gfc": (icgem_text({k: v for k, v in egm96.COEFFICIENTS.items() if k != (3, 1)}),
                    vh.MissingCoefficientsWarning),
    "missing.tab": (shadr_text({k: v for k, v in LUNAR_COEFFICIENTS.items() if k != (2, 2)}, degree=3, order=3),
                    vh.MissingCoefficientsWarning),
    "rate.gfc": (icgem_text(egm96.COEFFICIENTS).replace("\n", "\nJ2-DOT -2.6E-11\n", 1), vh.TimeVariationWarning),
    "beyond_range.gfc": (icgem_text({(2, 0): ("-0.484165371736E-03", "0.0")}, max_degree=1901),
                         vh.NumericalRangeWarning),
}
ENTRIES = {
    "load_icgem": lambda path: vh.load_icgem(path, missing_as_zero=True),
    "load_shadr": lambda path: vh.load_shadr(path, missing_as_zero=True),
    "load_model": lambda path: vh.load_model(path, missing_as_zero=True),
}
CASES = [(entry, name) for entry in ENTRIES for name in FILES if (entry == "load_shadr") == name.endswith(".tab")]


@pytest.mark.parametrize("entry, name", CASES, ids=[f"{entry} {name}" for entry, name in CASES])
def test_warning_points_at_the_callers_line(tmp_path, entry, name):
    text, category = FILES[name]
    path = tmp_path / name
    path.write_text(text, newline="")
    call = ENTRIES[entry]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        call(path)
    (warning,) = [w for w in caught if issubclass(w.category, category)]
    assert (warning.filename, warning.lineno) == (__file__, call.__code__.co_firstlineno)


def test_one_filter_silences_every_warning_of_the_package(tmp_path):
    for name, (text, category) in FILES.items():
        assert issubclass(category, vh.VelmarisHarmonicsWarning) and issubclass(category, UserWarning)
        path = tmp_path / name
        path.write_text(text, newline="")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            warnings.filterwarnings("ignore", category=vh.VelmarisHarmonicsWarning)
            vh.load_model(path, missing_as_zero=True)
        assert caught == []
