"""The teach page in headless Chromium, used with the mouse and keyboard as an engineer uses it."""

import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from conftest import TOOL, Server

OUT = Path(os.environ.get("EDGETRIANGLE_TEACH_OUT", tempfile.gettempdir()))


@pytest.fixture
def browser(tmp_path):
    profile = tmp_path / "chromium-profile"
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage", "--window-size=1600,1000",
                 f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run its sandbox as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    yield driver
    driver.quit()


def wait(driver, condition, what, timeout=20):
    # The page rebuilds its lists as it redraws: an element may go stale between two looks.
    return WebDriverWait(driver, timeout, poll_frequency=0.05, ignored_exceptions=(StaleElementReferenceException,)).until(
        lambda d: condition(d), message=what)


def markers(driver):
    """Each marker row of the list as (text, failed)."""
    return driver.execute_script("return [...document.querySelectorAll('#marker-list .marker-item')]"
                                 ".map(e => [e.textContent, e.classList.contains('failed')])")


def click(driver, selector, index=0):
    def attempt(d):
        d.find_elements(By.CSS_SELECTOR, selector)[index].click()
        return True
    wait(driver, attempt, "click " + selector)


def texts(driver, selector):
    return driver.execute_script(f"return [...document.querySelectorAll('{selector}')].map(e => e.textContent)")


def drag_on_image(driver, start, end):
    """A left-button drag between two image positions of the shown image."""
    canvas = driver.find_element(By.ID, "view")
    scale, ox, oy = (float(canvas.get_attribute(f"data-{k}")) for k in ("scale", "ox", "oy"))
    width, height = canvas.size["width"], canvas.size["height"]

    def offset(point):  # Selenium offsets count from the element's centre
        return round(point[0] * scale + ox - width / 2), round(point[1] * scale + oy - height / 2)

    actions = ActionChains(driver)
    actions.move_to_element_with_offset(canvas, *offset(start)).click_and_hold()
    for t in (0.25, 0.5, 0.75, 1.0):
        actions.move_to_element_with_offset(canvas, *offset((start[0] + t * (end[0] - start[0]),
                                                             start[1] + t * (end[1] - start[1]))))
    actions.release().perform()


def set_field(driver, key, value):
    field = driver.find_element(By.CSS_SELECTOR, f'#marker-fields [data-key="{key}"]')
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(str(value))
    field.send_keys(Keys.TAB)


def round_trips(driver, key, value, edits=20):
    """Times `edits` single edits of a field (edit to drawing, in the page), as a line of figures; `edits`
    is even, so the field ends on `value`."""
    times = []
    for n in range(edits):
        runs = int(driver.find_element(By.ID, "timing").get_attribute("data-runs") or 0)
        driver.execute_script("const f = document.querySelector(`#marker-fields [data-key='${arguments[0]}']`);"
                              "f.value = arguments[1]; f.dispatchEvent(new Event('input'));", key, str(value + (n + 1) % 2))  # ends on value
        wait(driver, lambda d: int(d.find_element(By.ID, "timing").get_attribute("data-runs")) > runs, "edit drawn")
        times.append(float(driver.find_element(By.ID, "timing").get_attribute("data-round-trip")))
    times.sort()
    return f"{edits} edits, edit to drawing: median {times[edits // 2]:.1f} ms, max {times[-1]:.1f} ms\n"


def test_teach_a_line_marker_run_all_and_save(sample, tmp_path, browser):
    # Relative names, as an engineer types them in the part's folder.
    recipe = tmp_path / "part.recipe"
    shutil.copy(sample / "part.recipe", recipe)
    shutil.copy(sample / "model.png", tmp_path / "model.png")
    shutil.copytree(sample / "shots", tmp_path / "shots")
    server = Server(["--model", "model.png", "--recipe", "part.recipe", "--sources", "shots"], cwd=tmp_path)
    try:
        browser.get(server.url)
        wait(browser, lambda d: len(markers(d)) == 6 and "length 32.4" in markers(d)[0][0], "the recipe is measured")
        assert browser.current_url.endswith("/")  # the token left the address bar

        # On the model image, draw a line marker across the vertical bar (x 40.3 to 72.8).
        Select = webdriver.support.ui.Select
        Select(browser.find_element(By.ID, "image-select")).select_by_value("model")
        wait(browser, lambda d: "model image" in d.find_element(By.ID, "model-score").text, "the model image is shown")
        browser.find_element(By.CSS_SELECTOR, '[data-tool="line"]').click()
        drag_on_image(browser, (22, 92), (92, 112))
        wait(browser, lambda d: len(markers(d)) == 7 and "length" in markers(d)[6][0], "the new marker is measured")
        length = float(markers(browser)[6][0].split("length ")[1])
        assert length == pytest.approx(32.5, abs=0.2)
        assert "Marker 7" in browser.find_element(By.ID, "marker-title").text
        wait(browser, lambda d: d.find_element(By.ID, "timing").get_attribute("data-round-trip"), "a timed edit")

        # A rising threshold above every edge: the marker fails, in words, in red.
        set_field(browser, "MARKER_EDGE_POSI_THRES_", 900)
        wait(browser, lambda d: markers(d)[6] == ["7linefirst edge not found", True], "the failure is shown in red")
        set_field(browser, "MARKER_EDGE_POSI_THRES_", 5)
        wait(browser, lambda d: "length 32" in markers(d)[6][0], "measured again")

        # Drag the rising threshold line of the profile plot upwards: the threshold follows.
        plot = browser.find_element(By.ID, "plot")
        wait(browser, lambda d: d.find_element(By.ID, "plot").get_attribute("data-rising-y"), "the plot is drawn")
        rising_y = float(plot.get_attribute("data-rising-y"))
        ActionChains(browser).move_to_element_with_offset(plot, 0, round(rising_y - plot.size["height"] / 2)) \
            .click_and_hold().move_by_offset(0, -10).move_by_offset(0, -10).release().perform()
        threshold = browser.find_element(By.CSS_SELECTOR, '#marker-fields [data-key="MARKER_EDGE_POSI_THRES_"]')
        wait(browser, lambda d: float(threshold.get_attribute("value")) > 5, "the threshold follows the drag")
        set_field(browser, "MARKER_EDGE_POSI_THRES_", 12.5)
        wait(browser, lambda d: "length 32" in markers(d)[6][0], "measured again")
        OUT.mkdir(parents=True, exist_ok=True)
        (OUT / "teach-round-trip.txt").write_text("threshold edit: " + browser.find_element(By.ID, "timing").text + "\n"
                                                  + round_trips(browser, "MARKER_EDGE_POSI_THRES_", 12.5))

        # Every source image, in a table with its statistics; a row shows its image.
        browser.find_element(By.ID, "run-all").click()
        wait(browser, lambda d: "4 images inspected" in d.find_element(By.ID, "all-progress").text, "all images run")
        failed = browser.execute_script("return [...document.querySelectorAll('#all-table tbody tr')]"
                                        ".map(r => r.querySelectorAll('td.failed').length)")
        assert failed[:3] == [0, 0, 0] and failed[3] > 0  # the blank image: no model, in red
        assert texts(browser, "#all-table tfoot td:first-child") == ["mean", "std. dev.", "min", "max"]
        click(browser, "#all-table tbody tr", 1)
        wait(browser, lambda d: d.find_element(By.ID, "image-select").get_attribute("value") == "1", "row 1 shown")
        wait(browser, lambda d: "found" in d.find_element(By.ID, "model-score").text, "the model is found on image 1")

        # Save, then check the file as the library reads it.
        browser.find_element(By.ID, "save").click()
        wait(browser, lambda d: "saved" in d.find_element(By.ID, "message").text, "saved")
        text = recipe.read_text()
        assert "MARKER_COUNT=7\n" in text and "MARKER_EDGE_POSI_THRES_06=12.50000000\n" in text
        assert "MARKER_ROI_LEFT_06=22\n" in text and "MARKER_ROI_WIDTH_06=70\n" in text
        run = subprocess.run([TOOL, "inspect", "--format", "json", "--recipe", str(recipe), "--model",
                              "model.png", "--source", server.images[0]], capture_output=True, text=True, cwd=tmp_path)
        assert json.loads(run.stdout)["markers"][6]["length"] == pytest.approx(32.5, abs=0.2)

        # Undo and redo a deletion.
        Select(browser.find_element(By.ID, "image-select")).select_by_value("0")
        browser.find_element(By.TAG_NAME, "body").send_keys(Keys.DELETE)
        wait(browser, lambda d: len(markers(d)) == 6, "deleted")
        browser.find_element(By.TAG_NAME, "body").send_keys(Keys.CONTROL, "z")
        wait(browser, lambda d: len(markers(d)) == 7, "undone")

        # The picture for the README: the first bar marker selected, with its profile.
        click(browser, "#marker-list .marker-item", 0)
        browser.find_element(By.ID, "run-all").click()
        wait(browser, lambda d: "4 images inspected" in d.find_element(By.ID, "all-progress").text, "all images run")
        wait(browser, lambda d: "length 32.4" in markers(d)[0][0] and "edit to drawing" in d.find_element(By.ID, "timing").text,
             "drawn")
        browser.execute_script("document.getElementById('side').scrollTop = 0")
        browser.save_screenshot(str(OUT / "teach.png"))

        errors = [e for e in browser.get_log("browser") if e["level"] == "SEVERE"]
        assert errors == []
    finally:
        assert server.process.poll() is None
        assert server.stop() == 0


def test_teach_a_model_on_a_source_image(sample, tmp_path, browser):
    recipe = tmp_path / "part.recipe"
    shutil.copy(sample / "part.recipe", recipe)
    server = Server(["--model", str(sample / "model.png"), "--recipe", str(recipe), "--sources", str(sample / "shots")],
                    cwd=tmp_path)
    try:
        browser.get(server.url)
        Select = webdriver.support.ui.Select
        wait(browser, lambda d: len(markers(d)) == 6 and "length 32.4" in markers(d)[0][0], "the recipe is measured")
        Select(browser.find_element(By.ID, "image-select")).select_by_value("1")
        wait(browser, lambda d: "found, score" in d.find_element(By.ID, "model-score").text, "found on image 1")
        # The part sits at 180, 117 on the shifted image; cut it 10 pixels inside its top-left corner.
        browser.find_element(By.TAG_NAME, "body").send_keys("m")
        drag_on_image(browser, (190, 127), (490, 347))
        wait(browser, lambda d: "new model 300x220 cut from image 1" in d.find_element(By.ID, "message").text, "taught")
        # The markers moved with the frame: they still measure the same features, on every image.
        wait(browser, lambda d: "length 32.4" in markers(d)[0][0] and "found, score 1.0000" in
             d.find_element(By.ID, "model-score").text, "measured in the new frame")
        assert all(not failed for _, failed in markers(browser))
        browser.find_element(By.ID, "save").click()
        wait(browser, lambda d: "saved" in d.find_element(By.ID, "message").text, "saved")
        assert "MARKER_ROI_LEFT_00=10\n" in recipe.read_text()
        run = subprocess.run([TOOL, "inspect", "--format", "json", "--recipe", str(recipe), "--model",
                              str(tmp_path / "part.model.png"), "--source", server.images[0]], capture_output=True, text=True)
        assert json.loads(run.stdout)["markers"][0]["length"] == pytest.approx(32.459, abs=1e-3)
        assert [e for e in browser.get_log("browser") if e["level"] == "SEVERE"] == []
    finally:
        assert server.process.poll() is None
        assert server.stop() == 0


def test_two_tabs_each_measure_their_own_recipe(sample, tmp_path, browser):
    recipe = tmp_path / "part.recipe"
    shutil.copy(sample / "part.recipe", recipe)
    server = Server(["--model", str(sample / "model.png"), "--recipe", str(recipe), "--sources", str(sample / "shots")],
                    cwd=tmp_path)
    try:
        browser.get(server.url)
        wait(browser, lambda d: len(markers(d)) == 6 and "length 32.4" in markers(d)[0][0], "tab A measured")
        first = browser.current_window_handle
        browser.switch_to.new_window("tab")
        browser.get(server.url)
        wait(browser, lambda d: len(markers(d)) == 6 and "length 32.4" in markers(d)[0][0], "tab B measured")
        click(browser, "#marker-list .marker-item", 5)
        browser.find_element(By.TAG_NAME, "body").send_keys(Keys.DELETE)
        wait(browser, lambda d: len(markers(d)) == 5 and "length 32.4" in markers(d)[0][0], "tab B deleted a marker")
        assert "MARKER_COUNT=5\n" in server.call("GET", "/api/recipe")[2].decode()

        # Tab A shows another image without editing: it measures its own six markers, and
        # writes them again, as the last writer.
        browser.switch_to.window(first)
        webdriver.support.ui.Select(browser.find_element(By.ID, "image-select")).select_by_value("1")
        wait(browser, lambda d: d.find_element(By.ID, "image-select").get_attribute("value") == "1", "image 1")
        wait(browser, lambda d: [label.split(" ")[0] for label, _ in markers(d)] ==
             ["1linelength", "2linelength", "3linelength", "4circleradius", "5circleradius", "6ellipseaxes"],
             "tab A's own markers, all measured")
        assert "MARKER_COUNT=6\n" in server.call("GET", "/api/recipe")[2].decode()
        assert [e for e in browser.get_log("browser") if e["level"] == "SEVERE"] == []
    finally:
        assert server.process.poll() is None
        assert server.stop() == 0


@pytest.fixture
def teach(sample, tmp_path, browser):
    """The page on a copy of the sample recipe with the four source images, measured."""
    recipe = tmp_path / "part.recipe"
    shutil.copy(sample / "part.recipe", recipe)
    server = Server(["--model", str(sample / "model.png"), "--recipe", str(recipe), "--sources", str(sample / "shots")],
                    cwd=tmp_path)
    server.recipe = recipe
    try:
        browser.get(server.url)
        wait(browser, lambda d: len(markers(d)) == 6 and "length 32.4" in markers(d)[0][0], "the recipe is measured")
        yield server
        assert [e for e in browser.get_log("browser") if e["level"] == "SEVERE"] == []
    finally:
        assert server.process.poll() is None
        assert server.stop() == 0


def drawn_as_shown(driver):
    """Whether the view's canvas is drawn at the size it is shown at, so circles stay circles."""
    shown_w, shown_h, drawn_w, drawn_h = driver.execute_script(
        "const c = document.getElementById('view'), r = c.getBoundingClientRect();"
        "return [r.width, r.height, c.width, c.height]")
    return abs(shown_w - drawn_w) <= 1 and abs(shown_h - drawn_h) <= 1


def server_marker(server, index, key):
    text = server.call("GET", "/api/recipe")[2].decode()
    return float(text.split(f"\n{key}{index:02d}=")[1].split("\n")[0])


def test_the_view_keeps_its_shape_through_panel_changes(teach, browser):
    Select = webdriver.support.ui.Select
    body = browser.find_element(By.TAG_NAME, "body")
    steps = [
        ("run all images", lambda: browser.find_element(By.ID, "run-all").click()),
        ("close the table", lambda: browser.find_element(By.ID, "all-close").click()),
        ("run all again", lambda: browser.find_element(By.ID, "run-all").click()),
        ("fit", lambda: body.send_keys("f")),
        ("one to one", lambda: body.send_keys("1")),
        ("a circle marker: no profile", lambda: click(browser, "#marker-list .marker-item", 3)),
        ("a line marker again", lambda: click(browser, "#marker-list .marker-item", 0)),
        ("the model image", lambda: Select(browser.find_element(By.ID, "image-select")).select_by_value("model")),
        ("fit", lambda: body.send_keys("f")),
    ]
    for what, step in steps:
        step()
        if what.startswith("run all"):
            wait(browser, lambda d: "4 images inspected" in d.find_element(By.ID, "all-progress").text, "all images run")
        wait(browser, drawn_as_shown, "drawn as shown after: " + what)
        assert browser.execute_script("return document.documentElement.scrollWidth <= innerWidth"), what  # nothing off the page
    assert texts(browser, "#all-table thead th")[2:8] == ["marker 1 length", "marker 2 length", "marker 3 length",
                                                          "marker 4 radius", "marker 5 radius", "marker 6 major axis"]

    # With the table open, a marker drawn at an image position lands there; the read-out names it.
    wait(browser, lambda d: "model image" in d.find_element(By.ID, "model-score").text, "the model image is shown")
    assert browser.find_element(By.ID, "all").is_displayed()
    body.send_keys("l")
    drag_on_image(browser, (22, 92), (92, 112))
    wait(browser, lambda d: len(markers(d)) == 7 and "length" in markers(d)[6][0], "the new marker is measured")
    assert [server_marker(teach, 6, k) for k in ("MARKER_ROI_LEFT_", "MARKER_ROI_TOP_", "MARKER_ROI_WIDTH_",
                                                 "MARKER_ROI_HEIGHT_")] == [22, 92, 70, 20]
    canvas = browser.find_element(By.ID, "view")
    scale, ox, oy = (float(canvas.get_attribute(f"data-{k}")) for k in ("scale", "ox", "oy"))
    ActionChains(browser).move_to_element_with_offset(
        canvas, round(100.5 * scale + ox - canvas.size["width"] / 2), round(60.5 * scale + oy - canvas.size["height"] / 2)).perform()
    wait(browser, lambda d: d.find_element(By.ID, "cursor").get_attribute("textContent").startswith("x 100  y 60  value "),
         "the read-out")
    ActionChains(browser).move_to_element_with_offset(canvas, round(ox - 30 - canvas.size["width"] / 2), 0).perform()
    wait(browser, lambda d: not d.find_element(By.ID, "cursor").is_displayed(), "no read-out off the image")


def test_undo_reaches_the_focused_field_and_the_taught_model(teach, browser):
    field = browser.find_element(By.CSS_SELECTOR, '#marker-fields [data-key="MARKER_EDGE_POSI_THRES_"]')
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys("9")
    wait(browser, lambda d: server_marker(teach, 0, "MARKER_EDGE_POSI_THRES_") == 9, "the edit reached the server")
    field.send_keys(Keys.CONTROL, "z")  # the focus stays in the field
    wait(browser, lambda d: field.get_attribute("value") == "5", "the field shows the undone value")
    wait(browser, lambda d: server_marker(teach, 0, "MARKER_EDGE_POSI_THRES_") == 5, "the recipe is undone")
    field.send_keys(Keys.TAB)
    assert field.get_attribute("value") == "5"

    # Teaching a model is one step of the history, on the server too.
    Select = webdriver.support.ui.Select
    Select(browser.find_element(By.ID, "image-select")).select_by_value("1")
    wait(browser, lambda d: "found, score" in d.find_element(By.ID, "model-score").text, "found on image 1")
    body = browser.find_element(By.TAG_NAME, "body")
    body.send_keys("m")
    drag_on_image(browser, (190, 127), (490, 347))
    wait(browser, lambda d: "new model 300x220" in d.find_element(By.ID, "message").text, "taught")
    assert server_marker(teach, 0, "MARKER_ROI_LEFT_") == 10
    model = lambda: json.loads(teach.call("GET", "/api/images")[2])["model"]
    assert (model()["width"], model()["height"]) == (300, 220)
    body.send_keys(Keys.CONTROL, "z")
    wait(browser, lambda d: (model()["width"], model()["height"]) == (320, 240), "the model is undone")
    wait(browser, lambda d: server_marker(teach, 0, "MARKER_ROI_LEFT_") == 20 and "length 32.4" in markers(d)[0][0],
         "the markers are back in the old model's frame")
    assert browser.find_element(By.ID, "message").text == ""  # the teach message went with it
    body.send_keys(Keys.CONTROL, "y")
    wait(browser, lambda d: model()["width"] == 300 and server_marker(teach, 0, "MARKER_ROI_LEFT_") == 10, "redone")
    wait(browser, lambda d: "length 32.4" in markers(d)[0][0], "measured in the new frame")


def test_formulas_read_as_the_page_numbers_markers(teach, browser):
    readable = lambda d: texts(d, "#formula-list .readable")
    wait(browser, lambda d: readable(d)[:3] == ["1_Length", "(1_Length+2_Length)/2", "5_Center-4_Center"], "from 1")
    browser.find_element(By.ID, "formula-add").click()
    wait(browser, lambda d: len(readable(d)) == 6, "a new formula")
    assert readable(browser)[5] == "" and texts(browser, "#formula-list .formula-value")[5] == ""
    assert browser.execute_script("return document.querySelectorAll('#formula-list li:last-child .failed').length") == 0
    text = browser.find_elements(By.CSS_SELECTOR, "#formula-list .formula-text")[5]
    for typed, shown in [("[%2_X]-[%1_X]", "2_CenterX-1_CenterX"),
                         ("[%9_L]+1", "the reference [%9_L] names marker 9, but the recipe has 6 markers, numbered from 1"),
                         ("[%0_L]", "the reference [%0_L] is not of the form [%N_Q] (N a marker number from 1, Q a quantity letter)"),
                         ("[%1_L", "the reference [%1_L is not of the form [%N_Q] (N a marker number from 1, Q a quantity letter)")]:
        text.send_keys(Keys.CONTROL, "a")
        text.send_keys(typed)
        wait(browser, lambda d: readable(d)[5] == shown, "readable form of " + typed)


def test_texts_and_labels_read_whole(teach, browser):
    cut = """
        const probe = document.createElement('canvas').getContext('2d');
        const cut = [];
        for (const select of document.querySelectorAll('#side select')) {
          const style = getComputedStyle(select);
          probe.font = style.font;
          const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 20;
          for (const option of select.options) if (probe.measureText(option.text).width > room) cut.push(option.text);
        }
        for (const input of document.querySelectorAll('#side .fields input, #formula-list .formula-name'))
          if (input.scrollWidth > input.clientWidth) cut.push(input.value);
        return cut;"""
    click(browser, "#marker-list .marker-item", 0)
    wait(browser, lambda d: "Marker 1" in d.find_element(By.ID, "marker-title").text, "marker 1")
    assert browser.execute_script(cut) == []
    click(browser, "#marker-list .marker-item", 3)
    wait(browser, lambda d: "Marker 4" in d.find_element(By.ID, "marker-title").text, "marker 4")
    assert browser.execute_script(cut) == []
    # A circle has no profile: no empty plot above its fields.
    wait(browser, lambda d: not d.find_element(By.ID, "plot").is_displayed(), "no plot for a circle")
    assert browser.find_element(By.ID, "profile-note").text == "profiles exist for line markers"

    # Labels stand on a backdrop, none over another (markers 1 and 2 share a bar).
    labels = json.loads(browser.find_element(By.ID, "view").get_attribute("data-labels"))
    assert len(labels) == 7  # the found model and six markers
    for i, (x, y, w, h) in enumerate(labels):
        for (x2, y2, w2, h2) in labels[i + 1:]:
            assert x + w <= x2 or x2 + w2 <= x or y + h <= y2 or y2 + h2 <= y, (labels[i], (x2, y2, w2, h2))
    dark = browser.execute_script("""
        const ctx = document.getElementById('view').getContext('2d');
        return JSON.parse(arguments[0]).map(([x, y, w, h]) => {
          const p = ctx.getImageData(x + w - 2, y + 1, 1, 1).data;
          return Math.max(p[0], p[1], p[2]);
        });""", json.dumps(labels))
    assert all(value < 90 for value in dark), dark


def test_drawing_modes_say_what_they_do(teach, browser):
    body = browser.find_element(By.TAG_NAME, "body")
    hint = browser.find_element(By.ID, "hint")
    assert not hint.is_displayed()
    body.send_keys("c")
    wait(browser, lambda d: hint.is_displayed() and "circle marker" in hint.text, "the hint")
    drag_on_image(browser, (-20, 100), (-4, 160))  # beside the image
    wait(browser, lambda d: not hint.is_displayed(), "disarmed")
    assert "active" not in browser.find_element(By.CSS_SELECTOR, '[data-tool="circle"]').get_attribute("class")
    assert "drag inside the image" in browser.find_element(By.ID, "message").text and len(markers(browser)) == 6
    body.send_keys(Keys.ESCAPE)
    set_field(browser, "MARKER_EDGE_POSI_THRES_", 6)
    wait(browser, lambda d: d.find_element(By.ID, "message").text == "", "an edit clears the message")


def test_numbers_keep_their_form_on_reload(teach, browser):
    set_field(browser, "MARKER_EDGE_POSI_THRES_", 1)
    wait(browser, lambda d: server_marker(teach, 0, "MARKER_EDGE_POSI_THRES_") == 1, "the edit reached the server")
    browser.find_element(By.ID, "save").click()
    wait(browser, lambda d: "saved" in d.find_element(By.ID, "message").text, "saved")
    assert "MARKER_EDGE_POSI_THRES_00=1.00000000\n" in teach.recipe.read_text()
    browser.refresh()
    wait(browser, lambda d: len(markers(d)) == 6 and "length 32.4" in markers(d)[0][0], "measured again")
    field = browser.find_element(By.CSS_SELECTOR, '#marker-fields [data-key="MARKER_EDGE_POSI_THRES_"]')
    assert field.get_attribute("value") == "1"
    model = browser.find_element(By.CSS_SELECTOR, '#model-fields [data-key="MODEL_SCORE_THRES_"]')
    assert model.get_attribute("value") == "0.8"


def test_a_page_tells_when_another_replaced_the_recipe(teach, browser):
    first = browser.current_window_handle
    browser.switch_to.new_window("tab")
    browser.get(teach.url)
    wait(browser, lambda d: len(markers(d)) == 6 and "length 32.4" in markers(d)[0][0], "tab B measured")
    click(browser, "#marker-list .marker-item", 5)
    browser.find_element(By.TAG_NAME, "body").send_keys(Keys.DELETE)
    wait(browser, lambda d: len(markers(d)) == 5, "tab B deleted a marker")
    browser.switch_to.window(first)
    webdriver.support.ui.Select(browser.find_element(By.ID, "image-select")).select_by_value("1")
    wait(browser, lambda d: "another page replaced the recipe" in d.find_element(By.ID, "message").text, "told")
    assert "warn" in browser.find_element(By.ID, "message").get_attribute("class")


def test_a_turned_part_is_drawn_turned_and_its_angle_shown(sample, tmp_path, browser):
    shutil.copy(sample / "part-turned.recipe", tmp_path / "part.recipe")
    shutil.copy(sample / "model.png", tmp_path / "model.png")
    (tmp_path / "shots").mkdir()
    shutil.copy(sample / "source.png", tmp_path / "shots" / "a-square.png")
    shutil.copy(sample / "source-turned.png", tmp_path / "shots" / "b-turned.png")
    server = Server(["--model", "model.png", "--recipe", "part.recipe", "--sources", "shots"], cwd=tmp_path)
    try:
        browser.get(server.url)
        Select = webdriver.support.ui.Select
        wait(browser, lambda d: len(d.find_elements(By.CSS_SELECTOR, '#image-select option[value="1"]')) == 1,
             "the image list is loaded")
        Select(browser.find_element(By.ID, "image-select")).select_by_value("1")
        wait(browser, lambda d: "37.0" in d.find_element(By.ID, "model-score").text or
             "36.9" in d.find_element(By.ID, "model-score").text, "the angle is shown in the model panel")
        wait(browser, lambda d: len(markers(d)) == 6 and "radius 20.2" in markers(d)[3][0], "the markers are measured")
        field = browser.find_element(By.CSS_SELECTOR, '#model-fields [data-key="MODEL_ANGLE_RANGE_"]')
        assert float(field.get_attribute("value")) == 180

        # Marker 4's hole where the pose puts it: a drag along the part's own x moves the region along x.
        import math
        a = math.radians(37.0)
        def placed(x, y):
            return (331.4 + math.cos(a) * (x - 160) + math.sin(a) * (y - 120),
                    236.7 - math.sin(a) * (x - 160) + math.cos(a) * (y - 120))
        drag_on_image(browser, placed(200.4, 60.7), placed(203.4, 60.7))
        wait(browser, lambda d: "Marker 4" in d.find_element(By.ID, "marker-title").text, "the turned marker is picked")
        left = browser.find_element(By.CSS_SELECTOR, '#marker-fields [data-key="MARKER_ROI_LEFT_"]')
        top = browser.find_element(By.CSS_SELECTOR, '#marker-fields [data-key="MARKER_ROI_TOP_"]')
        wait(browser, lambda d: left.get_attribute("value") == "173", "moved along the part's x")
        assert top.get_attribute("value") == "30"
        wait(browser, lambda d: "radius 20.2" in markers(d)[3][0], "measured again where it was moved")
        browser.find_element(By.TAG_NAME, "body").send_keys(Keys.CONTROL, "z")
        wait(browser, lambda d: left.get_attribute("value") == "170", "undone")

        browser.find_element(By.ID, "run-all").click()
        wait(browser, lambda d: "2 images inspected" in d.find_element(By.ID, "all-progress").text, "all images run")
        cells = texts(browser, "#all-table tbody tr td:nth-child(2)")
        assert cells[0].endswith(", 0.00°") or cells[0].endswith(", -0.00°"), cells
        assert "37.0" in cells[1] or "36.9" in cells[1], cells
        OUT.mkdir(parents=True, exist_ok=True)
        browser.save_screenshot(str(OUT / "teach-turned.png"))
        errors = [e for e in browser.get_log("browser") if e["level"] == "SEVERE"]
        assert errors == []
    finally:
        assert server.process.poll() is None
        assert server.stop() == 0


def test_a_marker_drawn_on_a_turned_part_lands_in_the_part_frame(sample, tmp_path, browser):
    shutil.copy(sample / "part-turned.recipe", tmp_path / "part.recipe")
    shutil.copy(sample / "model.png", tmp_path / "model.png")
    (tmp_path / "shots").mkdir()
    shutil.copy(sample / "source-turned.png", tmp_path / "shots" / "turned.png")
    server = Server(["--model", "model.png", "--recipe", "part.recipe", "--sources", "shots"], cwd=tmp_path)
    try:
        browser.get(server.url)
        Select = webdriver.support.ui.Select
        wait(browser, lambda d: d.find_elements(By.CSS_SELECTOR, '#image-select option[value="0"]'), "the source is listed")
        Select(browser.find_element(By.ID, "image-select")).select_by_value("0")
        wait(browser, lambda d: len(markers(d)) == 6 and "radius 20.2" in markers(d)[3][0], "the turned part is measured")
        center = (331.4, 236.7)  # the found pose, within 0.1 px and 0.05°

        import math
        a = math.radians(37.0)
        def placed(x, y):  # the pose: c + Rot(angle)(p - m)
            return (center[0] + math.cos(a) * (x - 160) + math.sin(a) * (y - 120),
                    center[1] - math.sin(a) * (x - 160) + math.cos(a) * (y - 120))

        # A circle drawn over the second hole (270.2, 110.3, radius 12.5) from
        # the source places of the part's (250, 90) and (292, 132).
        browser.find_element(By.CSS_SELECTOR, '[data-tool="circle"]').click()
        drag_on_image(browser, placed(250, 90), placed(292, 132))
        wait(browser, lambda d: len(markers(d)) == 7, "the new marker is added")
        wait(browser, lambda d: "radius 12." in markers(d)[6][0], "the new marker measures the hole")
        region = [server_marker(server, 6, key) for key in
                  ("MARKER_ROI_LEFT_", "MARKER_ROI_TOP_", "MARKER_ROI_WIDTH_", "MARKER_ROI_HEIGHT_")]
        assert all(abs(v - w) <= 1 for v, w in zip(region, (250, 90, 42, 42))), region
        errors = [e for e in browser.get_log("browser") if e["level"] == "SEVERE"]
        assert errors == []
    finally:
        assert server.process.poll() is None
        assert server.stop() == 0
