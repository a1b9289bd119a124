"""A capability report of batch results.

    python3 -m edgetriangle.report results.csv|results.sqlite [--limits LIMITS] [--gauge]
                                   -o report.html [--summary summary.csv]

For every measurement (marker value, named ``marker_N``, and formula, by its
name): n, failures by status, mean, standard deviation, minimum, maximum, a
histogram with the tolerance limits and a run chart in input order; with
limits, Cp, Cpk, Pp and Ppk; with ``--gauge`` (one part measured repeatedly)
the type-1 gauge figures bias, 6 s repeatability, Cg and Cgk. One HTML file
with the plots inline as SVG, and a CSV of the summary.

Limits file: one measurement a line, ``NAME LOWER UPPER [REFERENCE]``,
separated by blanks; ``#`` starts a comment, blank lines are skipped.
"""

from __future__ import annotations

import argparse
import csv
import html
import io
import math
import os
import sqlite3
import sys
import tempfile
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Sequence, Tuple

from .results import COLUMNS  # rows as edgetriangle inspect --format csv writes them

# d2 for moving ranges of two: the mean range of two normal values is
# d2 * sigma (AIAG, Statistical Process Control, 2nd ed., appendix E).
D2_TWO = 1.128


class ReportError(Exception):
    """Bad input: the message is one line naming the file (and line)."""


# --------------------------------------------------------------- reading


@dataclass
class Row:
    source: str
    record: str
    index: Optional[int]
    name: str
    status: Optional[int]
    status_text: str
    value: Optional[float]


def _number(text: str, where: str) -> Optional[float]:
    if text == "":
        return None
    try:
        value = float(text)
    except ValueError:
        raise ReportError(f"{where}: {text!r} is not a number") from None
    return value


def _integer(text: str, where: str) -> Optional[int]:
    if text == "":
        return None
    try:
        return int(text)
    except ValueError:
        raise ReportError(f"{where}: {text!r} is not a whole number") from None


def read_results(path: str) -> List[Row]:
    """The rows of a CSV or SQLite results file, in input order."""
    try:
        with open(path, "rb") as f:
            magic = f.read(16)
    except OSError as error:
        raise ReportError(f"{path}: cannot read: {error.strerror}") from None
    if magic == b"SQLite format 3\x00":
        return _read_sqlite(path)
    return _read_csv(path)


def _read_csv(path: str) -> List[Row]:
    rows: List[Row] = []
    try:
        with open(path, "r", newline="", encoding="utf-8", errors="surrogateescape") as f:
            reader = csv.reader(f)
            header = next(reader, None)
            if header is None or tuple(header) != COLUMNS:
                raise ReportError(f"{path}:1: not a results file of edgetriangle (its header differs)")
            at = {name: i for i, name in enumerate(COLUMNS)}
            for cells in reader:
                where = f"{path}:{reader.line_num}"
                if len(cells) != len(COLUMNS):
                    raise ReportError(f"{where}: {len(cells)} fields, not {len(COLUMNS)}")
                rows.append(Row(cells[at["source"]], cells[at["record"]], _integer(cells[at["index"]], where),
                                cells[at["name"]], _integer(cells[at["status"]], where),
                                cells[at["status_text"]], _number(cells[at["value"]], where)))
    except csv.Error as error:
        raise ReportError(f"{path}: not a CSV file ({error})") from None
    except OSError as error:
        raise ReportError(f"{path}: cannot read: {error.strerror}") from None
    return rows


def _read_sqlite(path: str) -> List[Row]:
    try:
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            found = db.execute("SELECT source, record, \"index\", name, status, status_text, value "
                               "FROM rows ORDER BY rowid").fetchall()
        finally:
            db.close()
    except sqlite3.DatabaseError as error:
        raise ReportError(f"{path}: not a results database of edgetriangle ({error})") from None
    return [Row(s or "", r or "", i, n or "", st, t or "", v) for s, r, i, n, st, t, v in found]


@dataclass
class Limit:
    lower: float
    upper: float
    reference: Optional[float] = None
    line: int = 0


def read_limits(path: str) -> Dict[str, Limit]:
    limits: Dict[str, Limit] = {}
    try:
        with open(path, "r", encoding="utf-8", errors="surrogateescape") as f:
            lines = f.read().splitlines()
    except OSError as error:
        raise ReportError(f"{path}: cannot read the limits: {error.strerror}") from None
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        fields = text.split()
        if len(fields) not in (3, 4):
            raise ReportError(f"{where}: give NAME LOWER UPPER [REFERENCE], not {len(fields)} fields")
        values = []
        for item in fields[1:]:
            try:
                value = float(item)
            except ValueError:
                raise ReportError(f"{where}: {item!r} is not a number") from None
            if not math.isfinite(value):
                raise ReportError(f"{where}: {item!r} is not a finite number")
            values.append(value)
        if values[0] > values[1]:
            raise ReportError(f"{where}: the lower limit {fields[1]} is above the upper limit {fields[2]}")
        if fields[0] in limits:
            raise ReportError(f"{where}: {fields[0]} has limits on line {limits[fields[0]].line} already")
        limits[fields[0]] = Limit(values[0], values[1], values[2] if len(values) == 3 else None, number)
    return limits


# --------------------------------------------------------------- figures


@dataclass
class Measurement:
    name: str
    values: List[float] = field(default_factory=list)  # status 1, in input order
    failures: Dict[str, int] = field(default_factory=dict)  # "code words" -> count
    n: int = 0


def measurements(rows: Sequence[Row]) -> Tuple[List[Measurement], Dict[str, int]]:
    """The measurements in first-seen order, and the images that could not
    be inspected, counted by message."""
    found: Dict[str, Measurement] = {}
    errors: Dict[str, int] = {}
    for row in rows:
        if row.record == "error":
            errors[row.status_text] = errors.get(row.status_text, 0) + 1
            continue
        if row.record == "marker":
            name = f"marker_{row.index}"
        elif row.record == "formula":
            name = row.name
        else:
            continue
        m = found.setdefault(name, Measurement(name))
        m.n += 1
        if row.status == 1 and row.value is not None and math.isfinite(row.value):
            m.values.append(row.value)
        else:
            key = f"{row.status} {row.status_text}"
            m.failures[key] = m.failures.get(key, 0) + 1
    return list(found.values()), errors


def mean(values: Sequence[float]) -> Optional[float]:
    return math.fsum(values) / len(values) if values else None


def sample_sd(values: Sequence[float]) -> Optional[float]:
    """The standard deviation with n - 1 in the denominator."""
    if len(values) < 2:
        return None
    mu = mean(values)
    return math.sqrt(math.fsum((v - mu) ** 2 for v in values) / (len(values) - 1))


def within_sd(values: Sequence[float]) -> Optional[float]:
    """Short-term sigma from the mean moving range of consecutive values
    (individuals chart): mean |x[i] - x[i-1]| / d2."""
    if len(values) < 2:
        return None
    ranges = [abs(b - a) for a, b in zip(values, values[1:])]
    return math.fsum(ranges) / len(ranges) / D2_TWO


def _ratio(numerator: float, denominator: Optional[float]) -> Optional[float]:
    if denominator is None or denominator <= 0:
        return None
    return numerator / denominator


@dataclass
class Summary:
    name: str
    n: int
    ok: int
    failed: int
    failures: str
    mean: Optional[float]
    sd: Optional[float]
    min: Optional[float]
    max: Optional[float]
    lower: Optional[float] = None
    upper: Optional[float] = None
    beyond: Optional[int] = None  # measured values outside the limits
    cp: Optional[float] = None
    cpk: Optional[float] = None
    pp: Optional[float] = None
    ppk: Optional[float] = None
    reference: Optional[float] = None
    bias: Optional[float] = None
    repeatability: Optional[float] = None
    cg: Optional[float] = None
    cgk: Optional[float] = None


def summarise(m: Measurement, limit: Optional[Limit], gauge: bool) -> Summary:
    v = m.values
    mu, s = mean(v), sample_sd(v)
    out = Summary(m.name, m.n, len(v), m.n - len(v),
                  "; ".join(f"{k}: {c}" for k, c in sorted(m.failures.items())),
                  mu, s, min(v) if v else None, max(v) if v else None)
    if limit is None or mu is None:
        if limit is not None:
            out.lower, out.upper, out.reference = limit.lower, limit.upper, limit.reference
        return out
    lo, hi = limit.lower, limit.upper
    out.lower, out.upper = lo, hi
    out.beyond = sum(1 for x in v if x < lo or x > hi)
    sw = within_sd(v)
    out.cp = _ratio(hi - lo, None if sw is None else 6 * sw)
    out.cpk = _ratio(min(hi - mu, mu - lo), None if sw is None else 3 * sw)
    out.pp = _ratio(hi - lo, None if s is None else 6 * s)
    out.ppk = _ratio(min(hi - mu, mu - lo), None if s is None else 3 * s)
    if gauge and limit.reference is not None:
        tolerance = hi - lo
        out.reference = limit.reference
        out.bias = mu - limit.reference
        out.repeatability = None if s is None else 6 * s
        out.cg = _ratio(0.2 * tolerance, None if s is None else 6 * s)
        out.cgk = _ratio(0.1 * tolerance - abs(out.bias), None if s is None else 3 * s)
    return out


SUMMARY_FIELDS = ("name", "n", "ok", "failed", "failures", "mean", "sd", "min", "max", "lower", "upper",
                  "beyond", "cp", "cpk", "pp", "ppk", "reference", "bias", "repeatability", "cg", "cgk")


def _cell(value) -> str:
    if value is None:
        return ""
    if isinstance(value, float):
        return f"{value:.6g}"
    return str(value)


# --------------------------------------------------------------- plots


def _svg(figure, salt: str) -> str:
    import matplotlib

    # Ids inside the SVG come from this salt: one per figure keeps them
    # unique in the page and the output the same from run to run.
    matplotlib.rcParams["svg.hashsalt"] = salt
    buffer = io.StringIO()
    figure.savefig(buffer, format="svg", metadata={"Date": None})
    text = buffer.getvalue()
    text = text[text.index("<svg"):]
    # The creator's metadata block: not needed to draw, and the page stays lean.
    start, end = text.find("<metadata>"), text.find("</metadata>")
    if 0 <= start < end:
        text = text[:start] + text[end + len("</metadata>"):]
    return text


def plots(m: Measurement, limit: Optional[Limit], number: int) -> Tuple[str, str]:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    lines = []
    if limit is not None:
        lines = [(limit.lower, "LSL"), (limit.upper, "USL")]
        if limit.reference is not None:
            lines.append((limit.reference, "reference"))

    hist, ax = plt.subplots(figsize=(5.2, 3.0), dpi=96)
    if m.values:
        ax.hist(m.values, bins=min(40, max(5, int(math.sqrt(len(m.values))))), color="#4c78a8")
        ax.axvline(mean(m.values), color="#333333", linestyle=":", linewidth=1, label="mean")
    for value, label in lines:
        ax.axvline(value, color="#d62728" if label != "reference" else "#2ca02c", linewidth=1.5, label=label)
    ax.set_xlabel(m.name)
    ax.set_ylabel("images")
    if lines or m.values:
        ax.legend(fontsize=7)
    hist.tight_layout()

    run, ax = plt.subplots(figsize=(5.2, 3.0), dpi=96)
    ax.plot(range(1, len(m.values) + 1), m.values, marker=".", markersize=3, linewidth=0.7, color="#4c78a8")
    for value, label in lines:
        ax.axhline(value, color="#d62728" if label != "reference" else "#2ca02c", linewidth=1.5, label=label)
    ax.set_xlabel("measured image, in input order")
    ax.set_ylabel(m.name)
    if lines:
        ax.legend(fontsize=7)
    run.tight_layout()
    svgs = (_svg(hist, f"{number}-histogram"), _svg(run, f"{number}-run"))
    plt.close(hist)
    plt.close(run)
    return svgs


# --------------------------------------------------------------- output


def _write_atomic(path: str, text: str) -> None:
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix=".edgetriangle-", dir=folder)
    try:
        with os.fdopen(handle, "w", newline="", encoding="utf-8", errors="surrogateescape") as f:
            f.write(text)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise


def summary_csv(summaries: Sequence[Summary]) -> str:
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(SUMMARY_FIELDS)
    for s in summaries:
        writer.writerow([_cell(getattr(s, f)) for f in SUMMARY_FIELDS])
    return out.getvalue()


def render_html(title: str, summaries: Sequence[Summary], figures: Sequence[Tuple[str, str]],
                images: int, errors: Dict[str, int], gauge: bool) -> str:
    e = html.escape
    shown = ["name", "n", "failed", "mean", "sd", "min", "max", "lower", "upper", "beyond"]
    shown += ["bias", "repeatability", "cg", "cgk"] if gauge else ["cp", "cpk", "pp", "ppk"]
    heads = {"repeatability": "6 s", "lower": "LSL", "upper": "USL", "beyond": "outside"}
    parts = [
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">",
        f"<title>{e(title)}</title>",
        "<style>body{font:14px sans-serif;margin:24px;color:#222}table{border-collapse:collapse}"
        "td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}td:first-child,th:first-child"
        "{text-align:left}.low{background:#fdd}.good{background:#dfd}section{margin-top:24px}"
        "svg{max-width:48%;height:auto}</style></head><body>",
        f"<h1>{e(title)}</h1>",
        f"<p>{images} images, {sum(errors.values())} could not be inspected"
        + ("" if not errors else ": " + "; ".join(f"{e(k)} ({c})" for k, c in sorted(errors.items())))
        + ".</p>",
        "<table><tr>" + "".join(f"<th>{e(heads.get(c, c))}</th>" for c in shown) + "</tr>",
    ]
    for s in summaries:
        cells = []
        for c in shown:
            value = getattr(s, c)
            css = ""
            if c in ("cp", "cpk", "pp", "ppk", "cg", "cgk") and value is not None:
                css = " class=\"good\"" if value >= 1.33 else " class=\"low\""
            cells.append(f"<td{css}>{e(_cell(value))}</td>")
        parts.append("<tr>" + "".join(cells) + "</tr>")
    parts.append("</table>")
    for s, (hist, run) in zip(summaries, figures):
        parts.append(f"<section><h2>{e(s.name)}</h2>")
        if s.failures:
            parts.append(f"<p>Failed: {e(s.failures)}</p>")
        parts.append(hist + run + "</section>")
    parts.append("</body></html>\n")
    return "\n".join(parts)


def report(results: str, limits_path: Optional[str], gauge: bool, out: str, summary: str) -> None:
    rows = read_results(results)
    limits = read_limits(limits_path) if limits_path else {}
    found, errors = measurements(rows)
    names = {m.name for m in found}
    for name, limit in limits.items():
        if name not in names:
            raise ReportError(f"{limits_path}:{limit.line}: {name} matches no measurement in {results}")
    if gauge:
        for name, limit in limits.items():
            if limit.reference is None:
                raise ReportError(f"{limits_path}:{limit.line}: --gauge needs a reference value (4th field)")
        if not limits:
            raise ReportError("--gauge needs --limits with a reference value per measurement")
    summaries = [summarise(m, limits.get(m.name), gauge) for m in found]
    figures = [plots(m, limits.get(m.name), i) for i, m in enumerate(found)]
    images = len({r.source for r in rows})
    title = ("Gauge study: " if gauge else "Capability: ") + os.path.basename(results)
    text = render_html(title, summaries, figures, images, errors, gauge)
    _write_atomic(summary, summary_csv(summaries))
    _write_atomic(out, text)


def main(argv: Optional[Sequence[str]] = None) -> int:
    p = argparse.ArgumentParser(prog="python3 -m edgetriangle.report",
                                description="Capability report (HTML with inline SVG, and a summary CSV) "
                                            "of edgetriangle results.")
    p.add_argument("results", help="results.csv or results.sqlite")
    p.add_argument("--limits", help="limits file: NAME LOWER UPPER [REFERENCE] a line")
    p.add_argument("--gauge", action="store_true",
                   help="repeatability study of one part (type-1 gauge study): bias, 6 s, Cg, Cgk")
    p.add_argument("-o", "--out", required=True, help="the HTML report")
    p.add_argument("--summary", help="the summary CSV (default: the report's name with .csv)")
    args = p.parse_args(argv)
    summary = args.summary or os.path.splitext(args.out)[0] + ".csv"
    try:
        for target in (args.out, summary):
            if os.path.abspath(target) == os.path.abspath(args.results):
                raise ReportError(f"{target}: would replace the results file")
            folder = os.path.dirname(os.path.abspath(target))
            if not os.path.isdir(folder):
                raise ReportError(f"{target}: cannot write: no folder {folder}")
        if os.path.abspath(args.out) == os.path.abspath(summary):
            raise ReportError(f"{summary}: the summary and the report cannot be one file")
        report(args.results, args.limits, args.gauge, args.out, summary)
    except ReportError as error:
        print(f"edgetriangle.report: {error}", file=sys.stderr)
        return 2
    except OSError as error:
        print(f"edgetriangle.report: {error.filename}: {error.strerror}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
