"""The calibration's own Debian package: its library, headers and CMake
target, used by a host built against the unpacked packages."""

import os
import subprocess
import textwrap
from pathlib import Path

import pytest

DEBS = Path(os.environ.get("EDGETRIANGLE_DEBS", "build/package/debs")).resolve()
VERSION = "0.1.0-1"
MULTIARCH = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                           text=True).stdout.strip() or "x86_64-linux-gnu"
NAME = "libedgetriangle-calibration0"

TENTH = """{"image_width": 640, "image_height": 480,
  "camera_matrix": [[1000, 0, 319.5], [0, 1000, 239.5], [0, 0, 1]], "distortion": [0, 0, 0, 0, 0],
  "plane_rotation": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "plane_translation": [-31.95, -23.95, 100],
  "rms_px": 0.05, "views": 1, "pattern": "chessboard:7x5:4", "unit": "mm"}"""


def package():
    found = sorted(DEBS.glob(f"{NAME}_*.deb"))
    assert len(found) == 1, found
    return found[0]


def test_it_holds_the_library_headers_and_target_and_names_opencv():
    fields = subprocess.run(["dpkg-deb", "-f", package(), "Version", "Section", "Depends"], capture_output=True,
                            text=True, check=True).stdout
    assert f"Version: {VERSION}" in fields and "Section: libs" in fields
    assert "libopencv-calib3d" in fields
    listing = subprocess.run(["dpkg-deb", "-c", package()], capture_output=True, text=True, check=True).stdout
    for path in (f"usr/lib/{MULTIARCH}/libedgetriangle_calibration.so.0", "usr/include/edgetriangle/calibration/Calibration.h",
                 f"usr/lib/{MULTIARCH}/cmake/EdgeTriangle/EdgeTriangleCalibrationTargets.cmake"):
        assert "./" + path in listing, path
    # The core library's package does not take on OpenCV.
    core = subprocess.run(["dpkg-deb", "-f", DEBS / f"libedgetriangle0_{VERSION}_amd64.deb", "Depends"],
                          capture_output=True, text=True).stdout
    assert "opencv" not in core


def test_a_host_maps_a_point_through_the_installed_target(tmp_path):
    root = tmp_path / "root"
    for deb in DEBS.glob("*.deb"):
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    (tmp_path / "CMakeLists.txt").write_text(textwrap.dedent("""\
        cmake_minimum_required(VERSION 3.25)
        project(host LANGUAGES CXX)
        find_package(EdgeTriangle 0.1 REQUIRED)
        add_executable(host host.cpp)
        target_link_libraries(host PRIVATE EdgeTriangle::calibration)
        """))
    (tmp_path / "host.cpp").write_text(textwrap.dedent("""\
        #include <cstdio>
        #include <string>
        #include <edgetriangle/calibration/Calibration.h>
        int main(int, char** argv) {
            CCalibration calibration;
            std::string problem;
            if (!calibration.Load(argv[1], problem)) { std::printf("%s\\n", problem.c_str()); return 3; }
            double x = 0, y = 0;
            if (!calibration.ImageToPlane(100, 50, x, y, problem)) return 4;
            std::printf("%.6f %.6f\\n", x, y);
            return 0;
        }
        """))
    (tmp_path / "tenth.json").write_text(TENTH)
    build = tmp_path / "build"
    subprocess.run(["cmake", "-S", tmp_path, "-B", build, "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={root / 'usr'}"],
                   check=True, capture_output=True)
    subprocess.run(["cmake", "--build", build], check=True, capture_output=True)
    env = dict(os.environ, LD_LIBRARY_PATH=str(root / "usr" / "lib" / MULTIARCH))
    done = subprocess.run([build / "host", tmp_path / "tenth.json"], capture_output=True, text=True, env=env)
    assert done.returncode == 0 and done.stdout == "10.000000 5.000000\n", done.stdout + done.stderr
