"""The Debian packages of scripts/package, read with dpkg-deb and unpacked
into a throwaway root (the machine's own packages are not touched), and
`cmake --install` of the release tree into a staging folder.

    EDGETRIANGLE_DEBS=build/package/debs EDGETRIANGLE_BUILD=build/release \
        /usr/bin/python3 -m pytest tests/packaging
"""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

DEBS = Path(os.environ.get("EDGETRIANGLE_DEBS", "build/package/debs")).resolve()
BUILD = Path(os.environ.get("EDGETRIANGLE_BUILD", "build/release")).resolve()
VERSION = "0.1.0-1"
MULTIARCH = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                           text=True).stdout.strip() or "x86_64-linux-gnu"


def deb(name):
    found = sorted(DEBS.glob(f"{name}_*.deb"))
    assert len(found) == 1, f"{name}: {found}"
    return found[0]


def field(name, key):
    return subprocess.run(["dpkg-deb", "-f", deb(name), key], capture_output=True, text=True,
                          check=True).stdout.strip()


def contents(name):
    listing = subprocess.run(["dpkg-deb", "-c", deb(name)], capture_output=True, text=True, check=True).stdout
    return {line.split()[5].lstrip(".") for line in listing.splitlines() if not line.startswith("d")}


@pytest.fixture(scope="module")
def root(tmp_path_factory):
    where = tmp_path_factory.mktemp("root")
    for package in DEBS.glob("*.deb"):
        subprocess.run(["dpkg-deb", "-x", package, where], check=True)
    return where


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    where = tmp_path_factory.mktemp("sample")
    subprocess.run([BUILD / "examples" / "render_sample", where], check=True, stdout=subprocess.DEVNULL)
    return where


@pytest.mark.parametrize("case", [
    ("libedgetriangle0", "libs", ["libc6", "libpng16-16", "libstdc++6"]),
    ("libedgetriangle-dev", "libdevel", [f"libedgetriangle0 (= {VERSION})"]),
    ("edgetriangle", "science", ["libc6", "libpng16-16", "libstdc++6"]),
    ("python3-edgetriangle", "python", ["python3 (>= 3.11)", "python3 (<< 3.12)", "python3-numpy",
                                        "python3-distributed", "python3-pandas", "python3-matplotlib"]),
], ids=lambda c: c[0])
def test_metadata(case):
    name, section, depends = case
    assert deb(name).name == f"{name}_{VERSION}_amd64.deb" or deb(name).name.startswith(f"{name}_{VERSION}_")
    assert field(name, "Package") == name and field(name, "Version") == VERSION
    assert field(name, "Section") == section
    listed = [d.strip() for d in field(name, "Depends").split(",")]
    for wanted in depends:
        assert any(d == wanted or d.startswith(wanted + " ") for d in listed), (wanted, listed)
    assert field(name, "Description")


@pytest.mark.parametrize("name", ["libedgetriangle0", "edgetriangle"])
def test_depends_on_the_png_decoding_libraries(name):
    listed = [d.strip().split(" ")[0] for d in field(name, "Depends").split(",")]
    assert {"libpng16-16", "zlib1g", "libdeflate0"} <= set(listed), listed


def test_contents_split_and_versioned():
    lib = f"/usr/lib/{MULTIARCH}"
    assert contents("libedgetriangle0") == {f"{lib}/libedgetriangle.so.0", f"{lib}/libedgetriangle.so.0.1.0"}
    assert contents("edgetriangle") == {"/usr/bin/edgetriangle"}
    python = contents("python3-edgetriangle")
    names = {p.rsplit("/", 1)[1] for p in python}
    assert names >= {"__init__.py", "batch.py", "report.py", "results.py", "_edgetriangle.pyi"}
    assert all(p.startswith("/usr/lib/python3/dist-packages/edgetriangle/") for p in python)
    dev = contents("libedgetriangle-dev")
    assert f"{lib}/libedgetriangle.so" in dev and f"{lib}/pkgconfig/edgetriangle.pc" in dev
    assert f"{lib}/cmake/EdgeTriangle/EdgeTriangleConfig.cmake" in dev
    headers = {p for p in dev if p.startswith("/usr/include/")}
    assert "/usr/include/edgetriangle/EdgeTriangle.h" in headers
    # Internal headers stay out: their symbols are hidden in the library.
    for internal in ("recipe/KeyValueFile.h", "recipe/RecipeFile.h", "framework/NumberText.h"):
        assert f"/usr/include/edgetriangle/{internal}" not in headers
    shlibs = subprocess.run(["dpkg-deb", "--info", deb("libedgetriangle0"), "shlibs"], capture_output=True,
                            text=True, check=True).stdout
    assert shlibs.strip() == f"libedgetriangle 0 libedgetriangle0 (= {VERSION})"


@pytest.mark.parametrize("name, binary", [
    ("edgetriangle", "usr/bin/edgetriangle"),
    ("python3-edgetriangle", "usr/lib/python3/dist-packages/edgetriangle/_edgetriangle.*.so"),
], ids=lambda v: v if "/" not in v else "")
def test_tools_are_hosts_of_the_shared_library(root, name, binary):
    listed = [d.strip() for d in field(name, "Depends").split(",")]
    assert f"libedgetriangle0 (= {VERSION})" in listed, listed
    [path] = root.glob(binary)
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    assert "[libedgetriangle.so.0]" in dynamic


def test_every_installed_header_compiles_alone(root, tmp_path):
    include = root / "usr" / "include"
    for header in sorted(include.rglob("*.h")):
        source = tmp_path / "one.cpp"
        source.write_text(f"#include <{header.relative_to(include)}>\n")
        done = subprocess.run(["g++", "-std=c++20", "-fsyntax-only", "-I", include, source],
                              capture_output=True, text=True)
        assert done.returncode == 0, f"{header}: {done.stderr}"


def test_command_runs_from_the_unpacked_root(root, sample):
    done = subprocess.run([root / "usr/bin/edgetriangle", "inspect", "--recipe", sample / "part.recipe",
                           "--model", sample / "model.png", "--source", sample / "source.png", "--format", "csv"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert ",formula,1,,BarWidth,1,evaluated,32.459034," in done.stdout


def test_python_package_imports_from_the_unpacked_root(root, sample):
    env = dict(os.environ, PYTHONPATH=str(root / "usr/lib/python3/dist-packages"))
    code = ("import edgetriangle as et, edgetriangle.batch, edgetriangle.report; "
            "print(et.__file__); print(et.RecipeTriangle.load(%r).GetRecipeMarkerCount())"
            % str(sample / "part.recipe"))
    done = subprocess.run(["/usr/bin/python3", "-c", code], capture_output=True, text=True, env=env, cwd="/")
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [str(root / "usr/lib/python3/dist-packages/edgetriangle/__init__.py"), "6"]


def test_host_program_with_find_package(root, sample, tmp_path):
    (tmp_path / "CMakeLists.txt").write_text(textwrap.dedent("""\
        cmake_minimum_required(VERSION 3.25)
        project(host LANGUAGES CXX)
        find_package(EdgeTriangle 0.1 REQUIRED)
        add_executable(host host.cpp)
        target_link_libraries(host PRIVATE EdgeTriangle::edgetriangle)
        """))
    (tmp_path / "host.cpp").write_text(textwrap.dedent("""\
        #include <cstdio>
        #include <edgetriangle/EdgeTriangle.h>
        int main(int, char** argv) {
            CQelImageData model, source;
            if (!model.LoadImageA(argv[1]) || !source.LoadImageA(argv[2])) return 3;
            CRecipeTriangle recipe(argv[3]);
            CEdgeTriangle engine;
            engine.SetImageModel(&model);
            const int code = engine.ProcessTriangle(&source, recipe);
            std::printf("%d %.3f\\n", code, engine.GetResultTriangle()->m_ResultMarker[0].m_Length);
            return code == 1 ? 0 : 1;
        }
        """))
    build = tmp_path / "build"
    subprocess.run(["cmake", "-S", tmp_path, "-B", build, "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={root / 'usr'}"],
                   check=True, capture_output=True)
    subprocess.run(["cmake", "--build", build], check=True, capture_output=True)
    env = dict(os.environ, LD_LIBRARY_PATH=str(root / "usr" / "lib" / MULTIARCH))
    done = subprocess.run([build / "host", sample / "model.png", sample / "source.png", sample / "part.recipe"],
                          capture_output=True, text=True, env=env)
    assert done.returncode == 0 and done.stdout == "1 32.459\n", done.stdout + done.stderr


def test_maintainer_scripts_are_valid_shell(tmp_path):
    subprocess.run(["dpkg-deb", "-e", deb("python3-edgetriangle"), tmp_path / "control"], check=True)
    for script in ("postinst", "prerm"):
        path = tmp_path / "control" / script
        assert os.access(path, os.X_OK)
        subprocess.run(["sh", "-n", path], check=True)


def test_cmake_install_puts_the_python_package_where_python3_looks(tmp_path):
    staging = tmp_path / "staging"
    env = dict(os.environ, DESTDIR=str(staging))
    subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr/local"], check=True, capture_output=True, env=env)
    path = subprocess.run(["/usr/bin/python3", "-c", "import sys; print('\\n'.join(sys.path))"],
                          capture_output=True, text=True, check=True, env={"PATH": "/usr/bin:/bin"}).stdout.split()
    found = [p for p in path if (staging / p.lstrip("/") / "edgetriangle" / "__init__.py").exists()]
    assert found and found[0].startswith("/usr/local/"), found
    assert not (staging / "usr/local/include/edgetriangle/recipe/KeyValueFile.h").exists()
