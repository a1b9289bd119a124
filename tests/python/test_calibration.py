"""The calibration in Python: the Calibration object, and the batch's rows
with the plane columns (suffix _mm), equal to the command's, on a real
LocalCluster."""

import os
import subprocess
import sys

import pytest

distributed = pytest.importorskip("distributed")

import edgetriangle as et  # noqa: E402
from edgetriangle import batch  # noqa: E402

TOOL = os.environ.get("EDGETRIANGLE_TOOL")

# A pinhole camera square to the plane at 0.1 mm per pixel, the plane's
# origin at pixel (0, 0).
TENTH = """{"image_width": 640, "image_height": 480,
  "camera_matrix": [[1000, 0, 319.5], [0, 1000, 239.5], [0, 0, 1]], "distortion": [0, 0, 0, 0, 0],
  "plane_rotation": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "plane_translation": [-31.95, -23.95, 100],
  "rms_px": 0.05, "views": 1, "pattern": "chessboard:7x5:4", "unit": "mm"}"""


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    folder = tmp_path_factory.mktemp("calibration")
    subprocess.run([os.environ["EDGETRIANGLE_RENDER_SAMPLE"], str(folder)], check=True, stdout=subprocess.DEVNULL)
    (folder / "tenth.json").write_text(TENTH)
    return folder


def test_calibration_maps_both_ways_and_refuses_with_the_reason(sample):
    c = et.Calibration.load(str(sample / "tenth.json"))
    assert (c.image_width, c.image_height, c.unit, c.views) == (640, 480, "mm", 1)
    assert c.image_to_plane(100, 50) == pytest.approx((10.0, 5.0), abs=1e-12)
    assert c.plane_to_image(10.0, 5.0) == pytest.approx((100, 50), abs=1e-9)
    assert c.units_per_pixel(320, 240) == pytest.approx(0.1, abs=1e-12)
    assert et.Calibration.from_text(c.text()).camera_matrix == c.camera_matrix
    with pytest.raises(ValueError, match="not finite"):
        c.image_to_plane(float("nan"), 0)
    with pytest.raises(ValueError, match="no such file"):
        et.Calibration.load(str(sample / "missing.json"))
    with pytest.raises(ValueError, match="not a JSON object"):
        et.Calibration.from_text("{")


def test_batch_rows_with_a_calibration_equal_the_command(sample, tmp_path):
    images = [str(sample / "source.png")] * 3
    out = tmp_path / "plane.csv"
    done = subprocess.run([sys.executable, "-m", "edgetriangle.batch", "--recipe", str(sample / "part.recipe"),
                           "--model", str(sample / "model.png"), "--calibration", str(sample / "tenth.json"),
                           "--workers", "1", "--progress", "off", *images, "--out", str(out)],
                          capture_output=True, text=True, timeout=180)
    assert done.returncode == 0, done.stderr
    command = subprocess.run([TOOL, "inspect", "--recipe", str(sample / "part.recipe"), "--model",
                              str(sample / "model.png"), "--format", "csv", "--calibration",
                              str(sample / "tenth.json"), "--source", *images], capture_output=True, text=True)
    assert command.returncode == 0, command.stderr
    assert out.read_text() == command.stdout
    frame = batch.read_rows_text(out.read_text())
    bar = frame[(frame.record == "formula") & (frame.name == "BarWidth")].iloc[0]
    assert bar["value_mm"] == pytest.approx(0.1 * bar["value"], abs=2e-6)


def test_inspect_many_takes_a_calibration_object(sample):
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address="127.0.0.1:0", silence_logs=40) as local:
        with distributed.Client(local) as client:
            frame = batch.inspect_many([str(sample / "source.png")], sample / "part.recipe", sample / "model.png",
                                       client=client, calibration=et.Calibration.load(str(sample / "tenth.json")))
    markers = frame[frame.record == "marker"]
    assert list(frame.columns)[-9:] == ["value_mm", "minor_axis_mm", "angle_mm", "center_x_mm", "center_y_mm",
                                        "first_x_mm", "first_y_mm", "second_x_mm", "second_y_mm"]
    assert (markers["value_mm"] - 0.1 * markers["value"]).abs().max() < 1e-6


def test_a_calibration_that_does_not_read_is_one_line_exit_2(sample, tmp_path):
    out = tmp_path / "never.csv"
    done = subprocess.run([sys.executable, "-m", "edgetriangle.batch", "--recipe", str(sample / "part.recipe"),
                           "--model", str(sample / "model.png"), "--calibration", str(sample / "missing.json"),
                           "--progress", "off", str(sample / "source.png"), "--out", str(out)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 2
    assert done.stderr.count("\n") == 1 and "missing.json: no such file" in done.stderr, done.stderr
    assert not out.exists() and not (tmp_path / "never.csv.partial").exists()
