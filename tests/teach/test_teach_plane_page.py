"""teach --calibration on the page: each marker's and formula's value on the
measurement plane beside its pixel value, in the calibration's unit, and a
plane value that failed with its reason."""

import json
import math
import shutil

from selenium.webdriver.common.by import By

from conftest import Server
from test_teach_browser import OUT, browser, markers, texts, wait  # noqa: F401 (browser is a fixture)

# The plane seen nearly edge-on, its horizon on image row 260, and its unit
# named "in": the sample's markers above that row lie on the plane, those
# below see it behind the camera.
ANGLE = math.atan2(1000, 260 - 239.5)
TILTED = {"image_width": 640, "image_height": 480,
          "camera_matrix": [[1000, 0, 319.5], [0, 1000, 239.5], [0, 0, 1]], "distortion": [0, 0, 0, 0, 0],
          "plane_rotation": [[1, 0, 0], [0, math.cos(ANGLE), -math.sin(ANGLE)], [0, math.sin(ANGLE), math.cos(ANGLE)]],
          "plane_translation": [0, 0, 100], "rms_px": 0.05, "views": 1, "pattern": "chessboard:7x5:4", "unit": "in"}


def start(sample, tmp_path, extra):
    recipe = tmp_path / "part.recipe"
    shutil.copy(sample / "part.recipe", recipe)
    return Server(["--model", str(sample / "model.png"), "--recipe", str(recipe), *extra,
                   "--sources", str(sample / "shots")], cwd=tmp_path)


def page_and_answer(server, browser):
    browser.get(server.url)
    wait(browser, lambda d: len(markers(d)) == 6 and "length 32.4" in markers(d)[0][0], "the recipe is measured")
    status, _, body = server.call("POST", "/api/inspect?image=0", b"{}", "application/json")
    assert status == 200
    return json.loads(body)


def test_the_page_shows_plane_values_in_the_calibrations_unit(sample, tmp_path, browser):
    (tmp_path / "tilted.json").write_text(json.dumps(TILTED))
    server = start(sample, tmp_path, ["--calibration", str(tmp_path / "tilted.json")])
    try:
        answer = page_and_answer(server, browser)
        got = answer["markers"]
        assert [m["mm"] is not None for m in got] == [True, True, False, True, True, False]
        want = [f"length {got[0]['mm']['length']:.4f} in", f"length {got[1]['mm']['length']:.4f} in",
                "in none: " + got[2]["mm_reason"], f"radius {got[3]['mm']['radius']:.4f} in",
                f"radius {got[4]['mm']['radius']:.4f} in", "in none: " + got[5]["mm_reason"]]
        assert "behind the camera" in got[2]["mm_reason"]
        wait(browser, lambda d: texts(d, "#marker-list .plane") == want, "the plane values in the list")
        failed = browser.execute_script("return [...document.querySelectorAll('#marker-list .plane')]"
                                        ".map(e => e.classList.contains('failed'))")
        assert failed == [False, False, True, False, False, True]
        browser.find_elements(By.CSS_SELECTOR, "#marker-list .marker-item")[3].click()
        wait(browser, lambda d: d.find_element(By.ID, "marker-title").text.startswith(f"Marker 4 ({want[3]})"), "title")
        formulas = [f"on the plane {f['value_mm']:.6f}" if f["value_mm"] is not None else "on the plane: none"
                    for f in answer["formulas"]]
        assert len(set(formulas)) > 1
        wait(browser, lambda d: texts(d, "#formula-list .formula-value-mm") == formulas, "the formulas on the plane")
        OUT.mkdir(parents=True, exist_ok=True)
        browser.save_screenshot(str(OUT / "teach-plane-values.png"))
        assert [e for e in browser.get_log("browser") if e["level"] == "SEVERE"] == []
    finally:
        assert server.stop() == 0


def test_without_a_calibration_the_page_shows_pixels_only(sample, tmp_path, browser):
    server = start(sample, tmp_path, [])
    try:
        answer = page_and_answer(server, browser)
        assert "mm" not in answer["markers"][0] and "value_mm" not in answer["formulas"][0]
        wait(browser, lambda d: all(t.startswith("= ") for t in texts(d, "#formula-list .formula-value")[:3]), "values")
        assert texts(browser, "#marker-list .plane") == []
        assert set(texts(browser, "#formula-list .formula-value-mm")) == {""}
        browser.find_elements(By.CSS_SELECTOR, "#marker-list .marker-item")[3].click()
        wait(browser, lambda d: d.find_element(By.ID, "marker-title").text.startswith("Marker 4"), "title")
        assert "(" not in browser.find_element(By.ID, "marker-title").text
    finally:
        assert server.stop() == 0
