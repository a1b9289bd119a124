"""edgetriangle.report on small fixed data sets, its figures checked
against values worked out by hand."""

import csv
import os
import sqlite3
import subprocess
import sys

import pytest

from edgetriangle import batch, report

PYTHON = sys.executable

# Five images; bar widths 10.0 10.2 9.9 10.1 9.8: mean 10, squares 0.10,
# s = sqrt(0.10 / 4) = 0.1581139; moving ranges 0.2 0.3 0.2 0.3, mean
# 0.25, within sigma 0.25 / 1.128 = 0.2216312. Image 6 fails marker 1
# (status -15), image 7 could not be read.
WIDTHS = [10.0, 10.2, 9.9, 10.1, 9.8]


def row(**cells):
    return [str(cells.get(c, "")) for c in batch.COLUMNS]


def results_rows():
    rows = []
    for i, width in enumerate(WIDTHS + [None], 1):
        source = f"shots/part{i}.png"
        rows.append(row(source=source, record="run", status=1 if width else -15, status_text="x"))
        if width is None:
            rows.append(row(source=source, record="marker", index=1, type="line", status=-15,
                            status_text="no edge pair"))
            rows.append(row(source=source, record="formula", index=1, name="Width", status=0, status_text="not run"))
        else:
            rows.append(row(source=source, record="marker", index=1, type="line", status=1,
                            status_text="measured", value=f"{width:.6f}"))
            rows.append(row(source=source, record="formula", index=1, name="Width", status=1,
                            status_text="evaluated", value=f"{width / 2:.6f}"))
    rows.append(row(source="shots/part7.png", record="error", status_text="cannot read the image: no such file"))
    return rows


@pytest.fixture
def results(tmp_path):
    path = tmp_path / "results.csv"
    with open(path, "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(batch.COLUMNS)
        writer.writerows(results_rows())
    return path


def run_report(*args):
    return subprocess.run([PYTHON, "-m", "edgetriangle.report", *map(str, args)], capture_output=True,
                          text=True, timeout=120)


def summary(path):
    with open(path, newline="") as f:
        return {r["name"]: r for r in csv.DictReader(f)}


@pytest.mark.parametrize("case", [
    # limits, gauge, measurement, {figure: hand value}
    ("marker_1 9.5 10.5", False, "marker_1",
     {"n": 6, "failed": 1, "mean": 10.0, "sd": 0.1581139, "min": 9.8, "max": 10.2,
      "cp": 1.0 / (6 * 0.2216312), "cpk": 0.5 / (3 * 0.2216312), "pp": 1.0 / (6 * 0.1581139),
      "ppk": 0.5 / (3 * 0.1581139)}),
    ("marker_1 9.6 10.6", False, "marker_1",
     {"beyond": 0, "cp": 1.0 / (6 * 0.2216312), "cpk": 0.4 / (3 * 0.2216312), "ppk": 0.4 / (3 * 0.1581139)}),
    ("Width 4.55 5.05", False, "Width", {"beyond": 1, "mean": 5.0, "sd": 0.1581139 / 2, "pp": 0.5 / (6 * 0.1581139 / 2),
                                        "ppk": 0.05 / (3 * 0.1581139 / 2)}),
    ("marker_1 9.5 10.5 9.95", True, "marker_1",
     {"bias": 0.05, "repeatability": 6 * 0.1581139, "cg": 0.2 / (6 * 0.1581139),
      "cgk": (0.1 - 0.05) / (3 * 0.1581139)}),
], ids=["centred", "off-centre", "formula", "gauge"])
def test_figures_match_hand_computed_values(results, tmp_path, case):
    limits, gauge, name, expected = case
    (tmp_path / "limits.txt").write_text("# name lower upper [reference]\n\n" + limits + "\n")
    out = tmp_path / "report.html"
    done = run_report(results, "--limits", tmp_path / "limits.txt", *(["--gauge"] if gauge else []), "-o", out)
    assert done.returncode == 0, done.stderr
    figures = summary(tmp_path / "report.csv")[name]
    for key, value in expected.items():
        assert float(figures[key]) == pytest.approx(value, rel=1e-5), key
    if name == "marker_1":
        assert figures["failures"] == "-15 no edge pair: 1"


def test_html_stands_alone_with_inline_svg_plots(results, tmp_path):
    (tmp_path / "limits.txt").write_text("marker_1 9.5 10.5\n")
    out = tmp_path / "report.html"
    assert run_report(results, "--limits", tmp_path / "limits.txt", "-o", out).returncode == 0
    page = out.read_text()
    assert page.count("<svg") == 4  # histogram and run chart of both measurements
    for outside in ('href="http', "src=", "<link", "<script", "url(http"):
        assert outside not in page
    # Clip paths are referenced by id across the page: one definition each.
    clips = [part.split('"', 1)[0] for part in page.split('<clipPath id="')[1:]]
    assert clips and len(clips) == len(set(clips))
    assert "7 images, 1 could not be inspected: cannot read the image: no such file (1)" in page


def test_sqlite_results_give_the_same_summary(results, tmp_path):
    db_path = tmp_path / "results.sqlite"
    output = batch.SqliteOutput(str(db_path), False, {"recipe": "r", "recipe_text": b"", "model": "m",
                                                      "sources": []})
    output.write(results.read_text().split("\n", 1)[1])
    output.finish()
    assert run_report(results, "-o", tmp_path / "a.html").returncode == 0
    assert run_report(db_path, "-o", tmp_path / "b.html").returncode == 0
    assert (tmp_path / "a.csv").read_text() == (tmp_path / "b.csv").read_text()


@pytest.mark.parametrize("case", [
    ("limits with a bad number", "marker_1 9.5 ten\n", [], "limits.txt:1: 'ten' is not a number"),
    ("lower above upper", "\nmarker_1 10.5 9.5\n", [], "limits.txt:2: the lower limit 10.5 is above"),
    ("too few fields", "marker_1 9.5\n", [], "limits.txt:1: give NAME LOWER UPPER"),
    ("name that matches nothing", "marker_9 1 2\n", [], "limits.txt:1: marker_9 matches no measurement"),
    ("gauge without reference", "marker_1 9.5 10.5\n", ["--gauge"], "limits.txt:1: --gauge needs a reference"),
    ("results that are not ours", None, [], "other.csv:1: not a results file of edgetriangle"),
], ids=lambda c: c[0])
def test_bad_input_is_one_line_exit_2_and_nothing_written(results, tmp_path, case):
    _, limits, extra, message = case
    source = results
    args = []
    if limits is None:
        source = tmp_path / "other.csv"
        source.write_text("a,b\n1,2\n")
    else:
        (tmp_path / "limits.txt").write_text(limits)
        args = ["--limits", tmp_path / "limits.txt"]
    done = run_report(source, *args, *extra, "-o", tmp_path / "report.html")
    assert done.returncode == 2
    lines = done.stderr.strip().splitlines()
    assert len(lines) == 1 and message in lines[0], done.stderr
    assert sorted(os.listdir(tmp_path)) == sorted(n for n in ["results.csv", "limits.txt", "other.csv"]
                                                   if (tmp_path / n).exists())
