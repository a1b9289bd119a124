"""teach --calibration: the sources' inspections carry the plane values the
command's `inspect --calibration` gives, over HTTP."""

import json
import subprocess

from conftest import TOOL, Server

# A pinhole camera square to the plane at 0.1 mm per pixel.
TENTH = """{"image_width": 640, "image_height": 480,
  "camera_matrix": [[1000, 0, 319.5], [0, 1000, 239.5], [0, 0, 1]], "distortion": [0, 0, 0, 0, 0],
  "plane_rotation": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "plane_translation": [-31.95, -23.95, 100],
  "rms_px": 0.05, "views": 1, "pattern": "chessboard:7x5:4", "unit": "mm"}"""


def test_inspect_gives_the_commands_plane_values(sample, tmp_path):
    calibration = tmp_path / "tenth.json"
    calibration.write_text(TENTH)
    running = Server(["--model", str(sample / "model.png"), "--recipe", str(sample / "part.recipe"),
                      "--calibration", str(calibration), "--sources", str(sample / "shots")], cwd=tmp_path)
    try:
        run = subprocess.run([TOOL, "inspect", "--format", "json", "--recipe", str(sample / "part.recipe"),
                              "--model", str(sample / "model.png"), "--calibration", str(calibration),
                              "--source", running.images[0]], capture_output=True, text=True)
        want = json.loads(run.stdout)
        status, _, body = running.call("POST", "/api/inspect?image=0", b"{}", "application/json")
        assert status == 200
        got = json.loads(body)
        assert got == want
        assert abs(got["markers"][0]["mm"]["length"] - 0.1 * got["markers"][0]["length"]) < 1e-9
        # The model image is no camera view of the plane: no plane values.
        status, _, body = running.call("POST", "/api/inspect?image=model", b"{}", "application/json")
        assert status == 200 and "mm" not in json.loads(body)["markers"][0]
    finally:
        assert running.stop() == 0


def test_an_unreadable_calibration_stops_at_start(sample, tmp_path):
    (tmp_path / "broken.json").write_text("{")
    for name, message in [("missing.json", "no such file"), ("broken.json", "not a JSON object")]:
        run = subprocess.run([TOOL, "teach", "--model", str(sample / "model.png"), "--calibration",
                              str(tmp_path / name)], capture_output=True, text=True, timeout=30)
        assert run.returncode == 2 and message in run.stderr and run.stdout == "", run.stderr
        assert run.stderr.count("\n") == 1
