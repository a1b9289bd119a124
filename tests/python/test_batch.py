"""edgetriangle.batch on a real LocalCluster of two worker processes, its
rows compared with those of the edgetriangle command on the same images."""

import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")

import edgetriangle as et  # noqa: E402
from edgetriangle import batch  # noqa: E402

PYTHON = sys.executable
TOOL = os.environ.get("EDGETRIANGLE_TOOL")


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    folder = tmp_path_factory.mktemp("batch")
    subprocess.run([os.environ["EDGETRIANGLE_RENDER_SAMPLE"], str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    images = folder / "images"
    images.mkdir()
    for i in range(12):
        shutil.copy(folder / ("source.png" if i % 3 else "model.png"), images / f"part{i:02d}.png")
    (images / "part05.png").write_bytes(b"\x89PNG\r\n\x1a\n broken")
    return folder


@pytest.fixture(scope="module")
def cluster():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address="127.0.0.1:0", silence_logs=40) as local:
        with distributed.Client(local) as client:
            yield local, client


def command_rows(sample, sources):
    out = subprocess.run([TOOL, "inspect", "--recipe", str(sample / "part.recipe"), "--model",
                          str(sample / "model.png"), "--format", "csv", "--source", *map(str, sources)],
                         capture_output=True, text=True)
    assert out.returncode in (0, 1, 2)
    return out.stdout


def run_batch(sample, *args, scheduler=None, timeout=120):
    command = [PYTHON, "-m", "edgetriangle.batch", "--recipe", str(sample / "part.recipe"),
               "--model", str(sample / "model.png"), "--progress", "off", *map(str, args)]
    if scheduler:
        command += ["--scheduler", scheduler]
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout)


def test_rows_equal_the_command_for_a_folder_with_a_corrupt_image(sample, tmp_path):
    out = tmp_path / "results.csv"
    done = run_batch(sample, "--workers", "2", "--chunk", "3", sample / "images", "--out", out)
    assert done.returncode == 2, done.stderr  # as the command: an image could not be read
    expected = command_rows(sample, [sample / "images"])
    assert out.read_text() == expected
    assert f"{sample / 'images' / 'part05.png'},error," in expected
    assert not (tmp_path / "results.csv.partial").exists()


def test_sqlite_holds_the_same_rows_and_the_run(sample, tmp_path, cluster):
    out = tmp_path / "results.sqlite"
    images = sorted((sample / "images").glob("*.png"))[:4]
    done = run_batch(sample, *images, "--out", out, scheduler=cluster[0].scheduler_address)
    assert done.returncode == 0, done.stderr
    expected = batch.read_rows_text(command_rows(sample, images))
    with sqlite3.connect(out) as db:
        rows = db.execute("SELECT * FROM rows ORDER BY rowid").fetchall()
        recipe, model, sources = db.execute("SELECT recipe, model, sources FROM run").fetchone()
    expected = expected.astype(object).where(expected.notna(), None)
    assert rows == [tuple(r) for r in expected.itertuples(index=False)]
    assert recipe.endswith("part.recipe") and model.endswith("model.png")
    assert sources.count("part0") == 4


def test_inspect_many_returns_a_dataframe(sample, cluster):
    images = [str(sample / "images" / n) for n in ("part01.png", "part05.png", "part00.png")]
    frame = batch.inspect_many(images, sample / "part.recipe", et.Image.load(sample / "model.png"),
                               client=cluster[1], chunk=2)
    assert list(frame.columns) == list(batch.COLUMNS)
    assert list(frame["source"].unique()) == images
    assert frame[frame.source == images[1]]["record"].tolist() == ["error"]
    width = frame[(frame.source == images[0]) & (frame.name == "BarWidth")]["value"].iloc[0]
    assert width == pytest.approx(32.459034, abs=1e-6)
    assert frame[(frame.record == "marker")]["status"].dtype == "Int64"


def test_a_worker_killed_mid_run_loses_no_image(sample, tmp_path, cluster):
    local, client = cluster
    images = [sample / "images" / "part01.png"] * 120
    out = tmp_path / "results.csv"
    command = [PYTHON, "-m", "edgetriangle.batch", "--recipe", str(sample / "part.recipe"), "--model",
               str(sample / "model.png"), "--progress", "off", "--chunk", "2", "--scheduler",
               local.scheduler_address, "--out", str(out), *map(str, images)]
    running = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    partial = tmp_path / "results.csv.partial"
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and (not partial.exists() or partial.stat().st_size < 4000):
        time.sleep(0.01)
    victim = next(iter(client.run(os.getpid).values()))
    assert running.poll() is None and not out.exists()  # mid-run
    os.kill(victim, signal.SIGKILL)
    _, err = running.communicate(timeout=120)
    assert running.returncode == 0, err
    assert out.read_text() == command_rows(sample, images)
    assert victim not in client.run(os.getpid).values()


def test_resume_keeps_the_rows_written_and_inspects_the_rest(sample, tmp_path):
    images = tmp_path / "images"
    shutil.copytree(sample / "images", images)
    sources = sorted(images.glob("*.png"))
    expected = command_rows(sample, sources)
    lines = expected.splitlines(keepends=True)
    first_four = [l for l in lines[1:] if l.split(",")[0] in map(str, sources[:4])]
    fifth = [l for l in lines[1:] if l.split(",")[0] == str(sources[4])]
    out = tmp_path / "results.csv"
    # Four images done, the fifth cut off mid-way, as a killed run leaves it.
    (tmp_path / "results.csv.partial").write_text(lines[0] + "".join(first_four) + "".join(fifth[:2]) + "x,mod")
    for done in sources[:4]:
        done.unlink()  # inspected again, they would give error rows
    result = run_batch(sample, "--workers", "2", images, *sources[:4], "--out", out, "--resume")
    assert result.returncode == 2 and "1 image(s) could not be inspected" in result.stderr, result.stderr
    # The four deleted images would read as errors had they been inspected again.
    assert out.read_text() == expected
    assert not (tmp_path / "results.csv.partial").exists()


def test_an_image_beyond_the_time_limit_gets_an_error_row_and_the_rest_go_on(sample, tmp_path, cluster):
    # 12000 x 16000 pixels: about a second to read and inspect, against a
    # limit of a quarter second; the small images take milliseconds.
    part = et.Image.load(sample / "source.png").to_numpy()
    slow = tmp_path / "slow.png"
    et.Image.from_numpy(np.ascontiguousarray(np.tile(part, (25, 25)))).save(slow)
    good = sample / "images" / "part01.png"
    out = tmp_path / "results.csv"
    done = run_batch(sample, good, slow, good, "--chunk", "3", "--timeout", "0.25", "--out", out,
                     scheduler=cluster[0].scheduler_address)
    assert done.returncode == 2, done.stderr
    rows = out.read_text().splitlines()
    ok = command_rows(sample, [good]).splitlines()[1:]
    assert rows[1:] == ok + [f"{slow},error,,,,,timed out: still inspecting after 0.25 s" + "," * 16] + ok


@pytest.mark.parametrize("case", [
    ("missing source", ["--out", "{out}", "{dir}/nothing.png"], "{dir}/nothing.png: no such file or folder"),
    ("folder without images", ["--out", "{out}", "{dir}/empty"], "{dir}/empty: no PGM/PPM, PNG or BMP images"),
    ("recipe that does not read", ["--recipe", "{dir}/empty", "--out", "{out}", "{src}"],
     "{dir}/empty: cannot read the recipe"),
    ("model that does not read", ["--model", "{dir}/part.txt", "--out", "{out}", "{src}"],
     "{dir}/part.txt: cannot read the model image"),
    ("output folder missing", ["--out", "{dir}/no/results.csv", "{src}"], "cannot write the results: no folder"),
    ("resume from a file that is not ours", ["--resume", "--out", "{dir}/foreign.csv", "{src}"],
     "{dir}/foreign.csv:1: not a results file of edgetriangle"),
], ids=lambda c: c[0])
def test_bad_input_is_one_line_exit_2_and_nothing_written(sample, tmp_path, case):
    _, args, message = case
    (tmp_path / "empty").mkdir()
    (tmp_path / "empty" / "notes.txt").write_text("x")
    (tmp_path / "part.txt").write_text("x")
    (tmp_path / "foreign.csv").write_text("a,b\n1,2\n")
    values = {"dir": tmp_path, "out": tmp_path / "results.csv", "src": sample / "images" / "part01.png"}
    args = [a.format(**values) for a in args]
    recipe = [] if "--recipe" in args else ["--recipe", str(sample / "part.recipe")]
    model = [] if "--model" in args else ["--model", str(sample / "model.png")]
    done = subprocess.run([PYTHON, "-m", "edgetriangle.batch", *recipe, *model, "--workers", "1", *args],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 2
    lines = done.stderr.strip().splitlines()
    assert len(lines) == 1 and message.format(**values) in lines[0], done.stderr
    assert not (tmp_path / "results.csv").exists() and not (tmp_path / "results.csv.partial").exists()


def partial_images(path):
    """Images whose rows are in a results file: one run or error row each."""
    return sum(1 for cells in batch.parse_rows(path.read_text().split("\n", 1)[1]) if cells[1] in ("run", "error"))


def test_ctrl_c_says_what_is_kept_and_a_resume_finishes_the_run(sample, tmp_path):
    images = [sample / "images" / "part01.png"] * 400
    out = tmp_path / "results.csv"
    partial = tmp_path / "results.csv.partial"
    command = [PYTHON, "-m", "edgetriangle.batch", "--recipe", str(sample / "part.recipe"), "--model",
               str(sample / "model.png"), "--progress", "off", "--chunk", "2", "--workers", "2",
               "--out", str(out), *map(str, images)]
    # A terminal's Ctrl+C reaches the whole process group.
    running = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and (not partial.exists() or partial.stat().st_size < 4000):
        time.sleep(0.01)
    assert running.poll() is None
    os.killpg(running.pid, signal.SIGINT)
    _, err = running.communicate(timeout=60)
    assert running.returncode == 130, err
    kept = partial_images(partial)
    assert 0 < kept < len(images)
    assert err.strip().splitlines() == [
        f"edgetriangle.batch: interrupted: {kept} image(s) are written to {partial}; "
        "run the same command with --resume to inspect the rest"], err
    resumed = subprocess.run(command + ["--resume"], capture_output=True, text=True, timeout=120)
    assert resumed.returncode == 0, resumed.stderr
    assert out.read_text() == command_rows(sample, images)


def test_relative_paths_reach_the_workers_of_a_scheduler_absolute(sample, tmp_path, cluster):
    out = tmp_path / "results.csv"
    relative = os.path.join("images", "part01.png")
    done = subprocess.run([PYTHON, "-m", "edgetriangle.batch", "--recipe", "part.recipe", "--model", "model.png",
                           "--progress", "off", "--scheduler", cluster[0].scheduler_address, "--out", str(out),
                           relative], capture_output=True, text=True, timeout=120, cwd=sample)
    assert done.returncode == 0, done.stderr
    assert out.read_text() == command_rows(sample, [sample / relative])


def test_a_sqlite_resume_with_another_recipe_names_the_file_that_exists(sample, tmp_path):
    out = tmp_path / "results.sqlite"
    source = sample / "images" / "part01.png"
    assert run_batch(sample, "--workers", "1", source, "--out", out).returncode == 0
    other = tmp_path / "other.recipe"
    other.write_bytes((sample / "part.recipe").read_bytes() + b"NOTE=changed\n")
    done = run_batch(sample, "--workers", "1", "--recipe", other, source, "--out", out, "--resume")
    assert done.returncode == 2
    assert done.stderr.strip() == f"edgetriangle.batch: {out}: written with another recipe; cannot resume"
    assert not (tmp_path / "results.sqlite.partial").exists()


def test_inspect_many_from_a_script_without_a_main_guard(sample, tmp_path):
    script = tmp_path / "unguarded.py"
    script.write_text(
        "from edgetriangle import batch\n"
        f"frame = batch.inspect_many([{str(sample / 'images' / 'part01.png')!r}] * 40, "
        f"{str(sample / 'part.recipe')!r}, {str(sample / 'model.png')!r}, workers=2)\n"
        "print(len(frame[frame.record == 'run']), frame[frame.record == 'run'].status.tolist() == [1] * 40)\n")
    done = subprocess.run([PYTHON, str(script)], capture_output=True, text=True, timeout=120, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["40", "True"]


def test_a_local_process_killed_mid_run_loses_no_image(sample, tmp_path):
    images = [sample / "images" / "part01.png"] * 300
    out = tmp_path / "results.csv"
    partial = tmp_path / "results.csv.partial"
    command = [PYTHON, "-m", "edgetriangle.batch", "--recipe", str(sample / "part.recipe"), "--model",
               str(sample / "model.png"), "--progress", "off", "--chunk", "2", "--workers", "2",
               "--out", str(out), *map(str, images)]
    running = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and (not partial.exists() or partial.stat().st_size < 4000):
        time.sleep(0.01)
    children = subprocess.run(["pgrep", "-P", str(running.pid)], capture_output=True, text=True).stdout.split()
    assert running.poll() is None and children
    os.kill(int(children[0]), signal.SIGKILL)
    _, err = running.communicate(timeout=120)
    assert running.returncode == 0, err
    assert out.read_text() == command_rows(sample, images)


REFUSED_RECIPES = [
    # name, file bytes, words in the refusal
    ("empty", b"", "it holds no model"),
    ("random bytes", bytes((i * 151 + 7) % 256 for i in range(300)), "not KEY=VALUE"),
    ("a count that is no number", b"MARKER_COUNT=abc\n", "it holds no model"),
    ("no model count", b"MARKER_COUNT=1\nMARKER_ROI_LEFT_00=10\n", "it holds no model"),
]


@pytest.mark.parametrize("case", REFUSED_RECIPES, ids=lambda c: c[0])
def test_a_recipe_that_would_fail_every_image_is_refused_by_command_and_batch_alike(sample, tmp_path, case):
    _, text, words = case
    recipe = tmp_path / "bad.recipe"
    recipe.write_bytes(text)
    source = sample / "images" / "part01.png"
    tool = subprocess.run([TOOL, "inspect", "--recipe", str(recipe), "--model", str(sample / "model.png"),
                           "--format", "csv", "--source", str(source)], capture_output=True)
    out = tmp_path / "results.csv"
    done = run_batch(sample, "--recipe", recipe, "--workers", "1", source, "--out", out)
    assert tool.returncode == 2 and tool.stdout == b""
    assert done.returncode == 2 and not out.exists() and not (tmp_path / "results.csv.partial").exists()
    refusal = f"{recipe}: refused before any image: "
    tool_lines = tool.stderr.decode("utf-8", "replace").splitlines()
    batch_lines = done.stderr.splitlines()
    assert refusal in tool_lines[-1] and words in tool_lines[-1] and tool_lines[-1].endswith("(--force runs it anyway)")
    # The same findings of lint above the same reason.
    assert batch_lines[:-1] == tool_lines[:-1]
    assert batch_lines[-1] == tool_lines[-1].replace("edgetriangle:", "edgetriangle.batch:", 1)
    lint = subprocess.run([TOOL, "lint", "--recipe", str(recipe)], capture_output=True)
    assert tool.stderr.splitlines()[:-1] == [l for l in lint.stdout.splitlines() if not l.endswith(b"no findings")]
    # --force runs it: every image gets its -6 row.
    forced = run_batch(sample, "--recipe", recipe, "--workers", "1", "--force", source, "--out", out)
    assert forced.returncode == 1, forced.stderr
    assert ",run,,,,-6," in out.read_text()


def test_a_recipe_with_unknown_extra_keys_still_runs(sample, tmp_path):
    recipe = tmp_path / "stored.recipe"
    recipe.write_bytes((sample / "part.recipe").read_bytes() + b"STATION_NOTE=taught on line 4\n")
    source = sample / "images" / "part01.png"
    out = tmp_path / "results.csv"
    done = run_batch(sample, "--recipe", recipe, "--workers", "1", source, "--out", out)
    assert done.returncode == 0, done.stderr
    assert out.read_text() == command_rows(sample, [source])


def test_unreadable_images_and_models_get_three_different_reasons(sample, tmp_path):
    whole = (sample / "source.png").read_bytes()
    files = {"zero.png": b"", "cut.png": whole[:len(whole) // 2], "text.png": b"not a picture\n"}
    for name, data in files.items():
        (tmp_path / name).write_bytes(data)
    paths = [tmp_path / name for name in files]
    out = tmp_path / "results.csv"
    done = run_batch(sample, "--workers", "1", *paths, "--out", out)
    assert done.returncode == 2
    rows = out.read_text()
    assert rows == command_rows(sample, paths)
    reasons = [cells[batch.COLUMNS.index("status_text")] for cells in batch.parse_rows(rows)[1:]]
    assert reasons == ["cannot read the image: the file is empty (0 bytes)",
                       f"cannot read the image: a PNG file cut off after {len(whole) // 2} bytes (its IDAT chunk "
                       f"needs {reasons[1].rsplit(' ', 1)[1][:-1]})",
                       "cannot read the image: not a readable PGM/PPM, PNG or BMP image: its content is text"]
    for path, reason in zip(paths, reasons):
        model = run_batch(sample, "--model", path, "--workers", "1", sample / "source.png", "--out", out)
        tool = subprocess.run([TOOL, "inspect", "--recipe", str(sample / "part.recipe"), "--model", str(path),
                               "--source", str(sample / "source.png")], capture_output=True, text=True)
        words = reason.replace("cannot read the image: ", "cannot read the model image: ")
        assert model.returncode == tool.returncode == 2
        assert model.stderr.strip() == f"edgetriangle.batch: {path}: {words}"
        assert tool.stderr.strip() == f"edgetriangle: {path}: {words}"


def test_an_image_beyond_the_time_limit_on_a_local_run_gets_an_error_row(sample, tmp_path):
    # As on a cluster: the forked process stuck in the slow image is ended,
    # and the rest of its chunk goes on elsewhere.
    part = et.Image.load(sample / "source.png").to_numpy()
    slow = tmp_path / "slow.png"
    et.Image.from_numpy(np.ascontiguousarray(np.tile(part, (25, 25)))).save(slow)
    good = sample / "images" / "part01.png"
    out = tmp_path / "results.csv"
    done = run_batch(sample, good, slow, good, "--chunk", "3", "--timeout", "0.25", "--workers", "2", "--out", out)
    assert done.returncode == 2, done.stderr
    ok = command_rows(sample, [good]).splitlines()[1:]
    timed_out = batch.error_row(str(slow), "timed out: still inspecting after 0.25 s").rstrip("\n")
    assert out.read_text().splitlines()[1:] == ok + [timed_out] + ok


def test_ctrl_c_once_the_local_cluster_took_over_is_one_line_too(sample, tmp_path):
    # Long enough that a cluster starts beside the forked processes.
    images = [sample / "images" / "part01.png"] * 20000
    out = tmp_path / "results.csv"
    command = [PYTHON, "-m", "edgetriangle.batch", "--recipe", str(sample / "part.recipe"), "--model",
               str(sample / "model.png"), "--progress", "off", "--workers", "2", "--out", str(out),
               *map(str, images)]
    running = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    deadline = time.monotonic() + 60
    children = []
    while time.monotonic() < deadline and len(children) <= 2:  # two forked processes, then the nannies
        children = subprocess.run(["pgrep", "-P", str(running.pid)], capture_output=True, text=True).stdout.split()
        time.sleep(0.05)
    assert len(children) > 2 and running.poll() is None
    time.sleep(1)
    os.killpg(running.pid, signal.SIGINT)
    _, err = running.communicate(timeout=60)
    assert running.returncode == 130, err
    kept = partial_images(tmp_path / "results.csv.partial")
    assert err.strip().splitlines() == [
        f"edgetriangle.batch: interrupted: {kept} image(s) are written to {tmp_path / 'results.csv.partial'}; "
        "run the same command with --resume to inspect the rest"], err
    assert subprocess.run(["pgrep", "-g", str(running.pid)], capture_output=True).returncode == 1  # none left


def png_with_bad_data(whole: bytes) -> bytes:
    """Every chunk complete, the image data scrambled: the first IDAT's
    bytes inverted (its CRC no longer matches)."""
    at = whole.index(b"IDAT")
    length = int.from_bytes(whole[at - 4:at], "big")
    return whole[:at + 4] + bytes(255 - b for b in whole[at + 4:at + 4 + length]) + whole[at + 4 + length:]


@pytest.mark.parametrize("case", [
    ("a PNG cut within its signature", lambda whole: whole[:5], "a PNG file cut off after 5 bytes (within its signature)"),
    ("a PNG cut at a chunk's end", lambda whole: whole[:33], "a PNG file cut off after 33 bytes (it ends before its last chunk)"),
    ("a PNG with damaged data", png_with_bad_data, "a damaged PNG file (its chunks are complete"),
    ("a PGM cut off", lambda whole: b"P5\n320 240\n255\n" + bytes(100), "a damaged PGM/PPM file"),
    ("a BMP cut off", lambda whole: b"BM" + bytes(40), "a damaged BMP file"),
    ("binary bytes", lambda whole: bytes(range(256)), "not a readable PGM/PPM, PNG or BMP image: its first bytes are of no such format"),
], ids=lambda c: c[0])
def test_an_unreadable_image_says_what_its_bytes_are(sample, tmp_path, case):
    _, make, reason = case
    path = tmp_path / "shot.png"
    path.write_bytes(make((sample / "source.png").read_bytes()))
    tool = subprocess.run([TOOL, "inspect", "--recipe", str(sample / "part.recipe"), "--model", str(sample / "model.png"),
                           "--source", str(path)], capture_output=True, text=True)
    assert tool.returncode == 2
    assert tool.stderr.startswith(f"edgetriangle: {path}: cannot read the image: {reason}"), tool.stderr


@pytest.mark.parametrize("name", ["results.csv", "results.sqlite"])
def test_the_count_an_interrupt_reports_is_the_files(tmp_path, name):
    # Ctrl+C can come between writing a chunk and counting it, or cut a
    # write short: the images reported are those the file holds whole.
    from edgetriangle import results
    path = str(tmp_path / name)
    if name.endswith(".csv"):
        output = results.CsvOutput(path, False)
    else:
        output = results.SqliteOutput(path, False, {"recipe": "r", "recipe_text": b"r", "model": "m", "sources": []})
    output.write(results.error_row("a.png", "one") + results.error_row("b.png", "two"))
    assert output.images() == 2
    output.write(results.error_row("c.png", "three"))
    if name.endswith(".csv"):
        with open(output.partial, "a") as f:
            f.write(results.error_row("d.png", "cut")[:12])
    assert output.images() == 3
    output.close()
