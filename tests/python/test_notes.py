"""Reasons and fit quality beside the results, from Python, on a real
photograph (scikit-image's coins, installed by the set-up script)."""

import pytest

import edgetriangle as et

COINS = "/usr/lib/python3/dist-packages/skimage/data/coins.png"


def circle_marker(left, top, width, height, contour=1):
    marker = et.RecipeMarker()
    marker.m_MeasureType, marker.m_CircleThreshold, marker.m_TypeContour = 1, 50, contour
    marker.m_RoiLeft, marker.m_RoiTop, marker.m_RoiWidth, marker.m_RoiHeight = left, top, width, height
    return marker


def test_marker_notes_on_coins():
    image = et.Image.load(COINS)
    engine = et.EdgeTriangle()
    markers = [circle_marker(16, 29, 58, 52), circle_marker(329, 242, 55, 53), circle_marker(70, 80, 60, 20)]
    engine.ProcessMarker(image, markers)
    notes = engine.GetResultMarkerNotes()
    results = engine.results.m_ResultMarker
    assert len(notes) == 3
    coin = notes[0]
    assert results[0].m_Status == 1 and coin.m_Reason == ""
    assert coin.m_Refined == 1 and 0.0 < coin.m_Residual < 2.0
    assert coin.m_PointsUsed > 50 and coin.m_PointsRejected >= 0
    assert coin.to_dict()["m_PointsUsed"] == coin.m_PointsUsed
    # Plain background: no coin, and the reason says so.
    assert results[2].m_Status == -18 and notes[2].m_Reason != "" and notes[2].m_Refined == 0


def test_model_notes_say_whether_the_centre_was_refined():
    image = et.Image.load(COINS)
    model = et.RecipeModel()
    model.m_TypeSubpixel, model.m_ScoreThres = 1, 0.5
    engine = et.EdgeTriangle()
    part = et.Image.load(COINS)
    assert engine.ProcessModel(part, image, model) == 1
    note = engine.GetResultModelNotes()[0]
    assert note.m_Reason == "" and note.m_Subpixel == 1 and note.m_SubpixelReason == ""
