"""edgetriangle.report on small fixed data sets, its figures checked
against values worked out by hand."""

import csv
import os
import sqlite3
import statistics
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


def write_results(path, values, *, kind="line", formula=None, mm=None, header=None):
    """A results CSV of one marker's values (None: the marker failed), one
    image each; `formula` gives a formula's values beside them, `mm` the
    marker's values in mm (the columns of a calibrated run)."""
    columns = header or report.PIXEL_COLUMNS + (report.MM_COLUMNS if mm is not None else ())
    with open(path, "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(columns)
        for i, value in enumerate(values):
            cells = lambda **c: [str(c.get(name, "")) for name in columns]  # noqa: E731
            source = f"/line/shots/part{i:03d}.png"
            writer.writerow(cells(source=source, record="run", status=1, status_text="success"))
            writer.writerow(cells(source=source, record="marker", index=1, type=kind,
                                  status=1 if value is not None else -15,
                                  status_text="measured" if value is not None else "no edge pair",
                                  value="" if value is None else f"{value:.6f}",
                                  value_mm="" if mm is None or mm[i] is None else f"{mm[i]:.6f}"))
            if formula is not None:
                writer.writerow(cells(source=source, record="formula", index=1, name="InTolerance", status=1,
                                      status_text="evaluated", value=f"{formula[i]:.6f}"))


# Twenty values: 10.00 and 10.02 in turn, then one part at 11.2. Moving
# ranges: eighteen of 0.02 and one of 1.2, mean 1.56 / 19 = 0.0821053;
# mean 201.38 / 20 = 10.069; control limits 10.069 -+ 2.66 * 0.0821053 =
# 9.8506 and 10.2874: the last part is beyond them. sigma within
# 0.0821053 / 1.128 = 0.0727884: with limits 9.5 and 11.1, Cp = 1.6 /
# (6 * 0.0727884) = 3.6636 and Cpk = 0.569 / (3 * 0.0727884) = 2.6057, both
# above 1.33 with the part at 11.2 outside.
OUTLIER = [10.0 if i % 2 == 0 else 10.02 for i in range(19)] + [11.2]


@pytest.mark.parametrize("case", [
    # values, limits, {figure: hand value}, capable, words in the verdict
    (WIDTHS, "marker_1 9 11",
     {"centre": 10.0, "lcl": 10 - 2.66 * 0.25, "ucl": 10 + 2.66 * 0.25, "beyond_control": 0,
      "cp": 2 / (6 * 0.2216312), "cpk": 1 / (3 * 0.2216312)}, "yes", ["capable"]),
    (OUTLIER, "marker_1 9.5 11.1",
     {"centre": 10.069, "lcl": 10.069 - 2.66 * 1.56 / 19, "ucl": 10.069 + 2.66 * 1.56 / 19, "beyond_control": 1,
      "beyond": 1, "cp": 1.6 / (6 * 1.56 / 19 / 1.128), "cpk": 0.569 / (3 * 1.56 / 19 / 1.128)}, "no",
     ["1 of 20 outside the limits (5.0 %)", "not stable: 1 value beyond the control limits"]),
    # Eight parts at 10 and one at 12: moving ranges 0 (seven) and 2, mean
    # 0.25; centre 92 / 9 = 10.2222, control limits 9.5572 and 10.8872.
    ([10.0] * 8 + [12.0], "marker_1 9 13",
     {"centre": 92 / 9, "lcl": 92 / 9 - 0.665, "ucl": 92 / 9 + 0.665, "beyond_control": 1, "beyond": 0,
      "cp": 4 / (6 * 0.25 / 1.128)}, "no", ["not stable: 1 value beyond the control limits"]),
    (WIDTHS, "marker_1 9.5 10.5", {"cp": 1 / (6 * 0.2216312), "cpk": 0.5 / (3 * 0.2216312)}, "no",
     ["Cp 0.75 is below 1.33", "Cpk 0.75 is below 1.33"]),
], ids=["capable", "parts outside with high indices", "not stable", "indices low"])
def test_capable_only_with_the_index_no_part_outside_and_a_stable_run(tmp_path, case):
    values, limits, expected, capable, words = case
    write_results(tmp_path / "results.csv", values)
    (tmp_path / "limits.txt").write_text(limits + "\n")
    done = run_report(tmp_path / "results.csv", "--limits", tmp_path / "limits.txt", "-o", tmp_path / "report.html")
    assert done.returncode == 0, done.stderr
    figures = summary(tmp_path / "report.csv")["marker_1"]
    for key, value in expected.items():
        assert float(figures[key]) == pytest.approx(value, rel=1e-4, abs=1e-9), key
    assert figures["capable"] == capable
    assert figures["stable"] == ("yes" if expected.get("beyond_control", 0) == 0 else "no")
    for text in words:
        assert text in figures["verdict"]
    page = (tmp_path / "report.html").read_text()
    row = page[page.index('<td class="name"><a href="#m0">marker_1 (line length, px)</a>'):]
    row = row[:row.index("</tr>")]
    cp_cell = row.split("<td")[9]
    assert cp_cell.startswith(' class="good"' if capable == "yes" else (' class="low"' if float(figures["cp"]) < 1.33
                                                                        else ' class="doubt"')), row
    assert html_escape(figures["verdict"]) in row


def html_escape(text):
    import html
    return html.escape(text)


def test_the_individuals_chart_marks_the_points_beyond_its_limits(tmp_path):
    write_results(tmp_path / "results.csv", OUTLIER)
    assert run_report(tmp_path / "results.csv", "-o", tmp_path / "report.html").returncode == 0
    page = (tmp_path / "report.html").read_text()
    for text in ("beyond the control limits (1)", "not stable: 1 value beyond the control limits",
                 "centre line", "UCL, LCL", "Anderson-Darling", "normal fit"):
        assert text in page, text


@pytest.mark.parametrize("case", [
    # Normal quantiles at (i - 0.5) / 40: as normal as forty values can be.
    ("normal", [10 + 0.1 * statistics.NormalDist().inv_cdf((i + 0.5) / 40) for i in range(40)], "yes"),
    ("two groups", [10.0 + (0.001 * (i % 5)) + (1.0 if i >= 20 else 0.0) for i in range(40)], "no"),
], ids=lambda c: c[0])
def test_anderson_darling_tells_normal_values_from_two_groups(tmp_path, case):
    _, values, normal = case
    write_results(tmp_path / "results.csv", values)
    assert run_report(tmp_path / "results.csv", "-o", tmp_path / "report.html").returncode == 0
    figures = summary(tmp_path / "report.csv")["marker_1"]
    assert figures["normal"] == normal
    assert float(figures["anderson_darling"]) > 0


def test_a_zero_one_formula_is_a_pass_rate(tmp_path):
    write_results(tmp_path / "results.csv", WIDTHS, formula=[1, 1, 0, 1, 1])
    assert run_report(tmp_path / "results.csv", "-o", tmp_path / "report.html").returncode == 0
    figures = summary(tmp_path / "report.csv")["InTolerance"]
    assert float(figures["pass_rate"]) == pytest.approx(0.8)
    assert figures["mean"] == figures["sd"] == ""
    assert figures["label"] == "InTolerance (formula, pass rate)"
    page = (tmp_path / "report.html").read_text()
    section = page[page.index('<section id="m1">'):]
    assert "Pass rate <b>80.0 %</b>: 4 of 5 evaluated images gave 1, 1 gave 0." in section
    assert "<svg" not in section


@pytest.mark.parametrize("case", [
    # unit option, the values the figures come from, label
    ("auto", "mm", "marker_1 (line length, mm)"),
    ("mm", "mm", "marker_1 (line length, mm)"),
    ("px", "px", "marker_1 (line length, px)"),
], ids=lambda c: c[0])
def test_values_and_limits_in_mm_when_the_results_hold_them(tmp_path, case):
    unit, source, label = case
    # 0.05 mm a pixel: the mm values are a twentieth of the pixel values.
    write_results(tmp_path / "results.csv", [w * 20 for w in WIDTHS], mm=WIDTHS)
    (tmp_path / "limits.txt").write_text("marker_1 9 11\n" if source == "mm" else "marker_1 180 220\n")
    done = run_report(tmp_path / "results.csv", "--limits", tmp_path / "limits.txt", "--unit", unit,
                      "-o", tmp_path / "report.html")
    assert done.returncode == 0, done.stderr
    figures = summary(tmp_path / "report.csv")["marker_1"]
    assert figures["unit"] == source and figures["label"] == label
    assert float(figures["mean"]) == pytest.approx(10.0 if source == "mm" else 200.0)
    assert float(figures["cp"]) == pytest.approx(2 / (6 * 0.2216312), rel=1e-5)
    page = (tmp_path / "report.html").read_text()
    assert label in page
    assert ("limits in mm" in page) == (source == "mm")


def test_mm_without_mm_values_is_refused(results, tmp_path):
    done = run_report(results, "--unit", "mm", "-o", tmp_path / "report.html")
    assert done.returncode == 2 and "the results hold no values in mm" in done.stderr
    assert not (tmp_path / "report.html").exists()


@pytest.mark.parametrize("case", [
    # steps of 0.001 against 5 % of 0.1 = 0.005: fine; steps of 0.01: too coarse.
    (0.001, "yes"), (0.01, "no"),
], ids=["fine", "coarse"])
def test_the_gauge_view_checks_the_resolution_against_the_tolerance(tmp_path, case):
    step, fine = case
    values = [10.0 + step * (i % 3) for i in range(30)]
    write_results(tmp_path / "results.csv", values)
    (tmp_path / "limits.txt").write_text("marker_1 9.95 10.05 10.0\n")
    done = run_report(tmp_path / "results.csv", "--limits", tmp_path / "limits.txt", "--gauge",
                      "-o", tmp_path / "gauge.html")
    assert done.returncode == 0, done.stderr
    figures = summary(tmp_path / "gauge.csv")["marker_1"]
    assert float(figures["resolution"]) == pytest.approx(step)
    assert figures["resolution_ok"] == fine
    assert ("resolution 0.01 is above 5 % of the tolerance (0.005)" in figures["verdict"]) == (fine == "no")
    page = (tmp_path / "gauge.html").read_text()
    assert "reference \u00b1 0.1\u00b7T" in page


def test_the_header_names_the_run_and_the_contents_link_every_section(results, tmp_path):
    db_path = tmp_path / "results.sqlite"
    output = batch.SqliteOutput(str(db_path), False, {"recipe": "/line/part.recipe", "recipe_text": b"",
                                                      "model": "/line/model.png", "sources": []})
    output.write(results.read_text().split("\n", 1)[1])
    output.finish()
    assert run_report(db_path, "-o", tmp_path / "report.html").returncode == 0
    page = (tmp_path / "report.html").read_text()
    import edgetriangle
    for text in ("/line/part.recipe", "/line/model.png", "7 images in shots (shots/part1.png \u2026 shots/part7.png)",
                 f"edgetriangle {edgetriangle.__version__}", "Report made", "pixels"):
        assert text in page, text
    for i, name in enumerate(["marker_1 (line length, px)", "Width (formula, px)"]):
        assert f'<li><a href="#m{i}">{name}</a></li>' in page and f'<section id="m{i}">' in page
    assert run_report(results, "--recipe", "r.recipe", "--model", "m.png", "-o", tmp_path / "csv.html").returncode == 0
    page = (tmp_path / "csv.html").read_text()
    assert "<th>Recipe</th><td>r.recipe</td>" in page and "<th>Model</th><td>m.png</td>" in page


@pytest.mark.parametrize("umask", [0o022, 0o027, 0o002])
def test_the_report_and_its_summary_get_the_mode_of_any_new_file(results, tmp_path, umask):
    done = subprocess.run([PYTHON, "-m", "edgetriangle.report", str(results), "-o", str(tmp_path / "report.html")],
                          capture_output=True, text=True, timeout=120, preexec_fn=lambda: os.umask(umask))
    assert done.returncode == 0, done.stderr
    for name in ("report.html", "report.csv"):
        assert os.stat(tmp_path / name).st_mode & 0o777 == 0o666 & ~umask, name
