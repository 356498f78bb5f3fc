"""Names kept one release after they were replaced: they still work, and warn at the caller's line."""

import warnings

import numpy as np
import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.model_texts import icgem_text

pytestmark = pytest.mark.numpy_only


def calls_with_warning(call):
    """The result of ``call()`` (a lambda), the one warning it gave, and the line the lambda is on."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    assert len(caught) == 1, [str(w.message) for w in caught]
    return result, caught[0], call.__code__.co_firstlineno


def test_total_acceleration_is_perturbing_acceleration_with_the_central_term(egm96_model):
    pytest.importorskip("asset_asrl")
    total, warning, line = calls_with_warning(lambda: vh.total_acceleration(egm96_model, length_unit=1000.0))
    assert issubclass(warning.category, vh.VelmarisHarmonicsDeprecationWarning)
    assert issubclass(warning.category, DeprecationWarning)
    assert "perturbing_acceleration(model, ..., central=True)" in str(warning.message)
    assert (warning.filename, warning.lineno) == (__file__, line)
    x = np.array([4100.0, -3300.0, 4400.0])
    replacement = vh.perturbing_acceleration(egm96_model, length_unit=1000.0, central=True)
    np.testing.assert_array_equal(total.compute(x), replacement.compute(x))
    np.testing.assert_array_equal(total.jacobian(x), replacement.jacobian(x))


@pytest.mark.parametrize("norm, old_word", [("fully_normalized", "fully_normalized"),
                                             ("unnormalized", "unnormalized")])
def test_file_normalization_gives_the_format_word(tmp_path, norm, old_word):
    path = tmp_path / "model.gfc"
    path.write_text(icgem_text(egm96.COEFFICIENTS, norm=norm))
    model = vh.load_icgem(path)
    value, warning, line = calls_with_warning(lambda: model.file_normalization)
    assert value == old_word
    assert model.file_normalisation == old_word.replace("iz", "is")
    assert issubclass(warning.category, vh.VelmarisHarmonicsDeprecationWarning)
    assert (warning.filename, warning.lineno) == (__file__, line)


def test_models_made_with_the_format_words_keep_the_package_words():
    # A model pickled by the previous release holds the format's words.
    arguments = dict(name="m", gm=1.0, reference_radius=1.0, max_degree=2, max_order=2,
                     C=np.zeros((3, 3)), S=np.zeros((3, 3)))
    assert vh.GravityModel(**arguments, file_normalisation="unnormalized").file_normalisation == "unnormalised"
    with pytest.raises(ValueError, match="file_normalisation must be one of fully_normalised, unnormalised"):
        vh.GravityModel(**arguments, file_normalisation="4pi")


def test_the_old_constructor_keyword_still_makes_the_model():
    arguments = dict(name="m", gm=1.0, reference_radius=1.0, max_degree=2, max_order=2,
                     C=np.zeros((3, 3)), S=np.zeros((3, 3)))
    model, warning, line = calls_with_warning(
        lambda: vh.GravityModel(**arguments, file_normalization="unnormalized"))
    assert model.file_normalisation == "unnormalised"
    assert issubclass(warning.category, vh.VelmarisHarmonicsDeprecationWarning)
    assert (warning.filename, warning.lineno) == (__file__, line)
    with pytest.raises(TypeError, match="not both"):
        vh.GravityModel(**arguments, file_normalization="unnormalized", file_normalisation="unnormalised")
