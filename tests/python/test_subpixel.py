"""The sub-pixel options from Python: the sample's second recipe, and the
fields on records made in Python."""

import os
import subprocess

import pytest

import edgetriangle as et


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    folder = tmp_path_factory.mktemp("subpixel")
    subprocess.run([os.environ["EDGETRIANGLE_RENDER_SAMPLE"], str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    return folder


def test_subpixel_recipe(sample):
    recipe = et.RecipeTriangle.load(sample / "part-subpixel.recipe")
    assert recipe.m_RecipeModel[0].m_TypeSubpixel == 1
    assert [m.m_TypeContour for m in recipe.m_RecipeMarker] == [0, 0, 0, 1, 1, 1]
    engine = et.EdgeTriangle()
    engine.SetImageModel(et.Image.load(sample / "model.png"))
    assert engine.ProcessTriangle(et.Image.load(sample / "source.png"), recipe) == 1
    results = engine.results
    assert results.m_ResultModel[0].m_CenterX == pytest.approx(333.0, abs=0.02)
    hole = results.m_ResultMarker[3]
    assert (hole.m_CenterX, hole.m_CenterY, hole.m_Length) == pytest.approx((200.4, 60.7, 20.25), abs=0.03)
    distance = results.to_dict()["m_ResultFormula"][5]
    assert distance["m_ResultName"] == "HoleDistance"
    assert distance["m_Value"] == pytest.approx(85.6283, abs=0.03)


def test_fields_default_to_zero_and_round_trip(tmp_path):
    model, marker = et.RecipeModel(), et.RecipeMarker()
    assert model.m_TypeSubpixel == 0 and marker.m_TypeContour == 0
    assert model.to_dict()["m_TypeSubpixel"] == 0
    assert marker.to_dict()["m_TypeContour"] == 0
    model.m_TypeSubpixel, marker.m_TypeContour = 1, 1
    recipe = et.RecipeTriangle()
    recipe.AddRecipeModel(model)
    recipe.AddRecipeMarker(marker)
    path = tmp_path / "options.recipe"
    assert recipe.WriteRecipe(str(path)) == 1
    text = path.read_text()
    assert "MODEL_TYPE_SUBPIXEL_00=1\n" in text and "MARKER_TYPE_CONTOUR_00=1\n" in text
    back = et.RecipeTriangle.load(path)
    assert back.m_RecipeModel[0].m_TypeSubpixel == 1 and back.m_RecipeMarker[0].m_TypeContour == 1
