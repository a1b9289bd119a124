"""A part found over angle from Python: the sample turned by 37 degrees, and
the angle range on records made in Python."""

import math
import os
import subprocess

import pytest

import edgetriangle as et


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    folder = tmp_path_factory.mktemp("turned")
    subprocess.run([os.environ["EDGETRIANGLE_RENDER_SAMPLE"], str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    return folder


def test_turned_recipe(sample):
    recipe = et.RecipeTriangle.load(sample / "part-turned.recipe")
    assert recipe.m_RecipeModel[0].m_AngleRange == 180.0
    engine = et.EdgeTriangle()
    engine.SetImageModel(et.Image.load(sample / "model.png"))
    assert engine.ProcessTriangle(et.Image.load(sample / "source-turned.png"), recipe) == 1
    model = engine.results.m_ResultModel[0]
    assert model.m_Angle == pytest.approx(37.0, abs=0.05)
    assert (model.m_CenterX, model.m_CenterY) == pytest.approx((331.4, 236.7), abs=0.1)
    hole = engine.results.m_ResultMarker[3]
    assert (hole.m_CenterX, hole.m_CenterY, hole.m_Length) == pytest.approx((200.4, 60.7, 20.25), abs=0.1)


def test_angle_fields_on_records():
    model = et.RecipeModel()
    assert model.m_AngleRange == 0.0 and model.to_dict()["m_AngleRange"] == 0.0
    model.m_AngleRange = 45.0
    assert et.ResultModel().m_Angle == 0.0
    found = et.ResultModel()
    found.m_Angle = 90.0
    assert math.isclose(found.to_dict()["m_Angle"], 90.0)
