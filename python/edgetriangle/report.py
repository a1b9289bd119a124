"""A capability report of batch results.

    python3 -m edgetriangle.report results.csv|results.sqlite [--limits LIMITS] [--gauge]
                                   [--unit auto|px|mm] [--recipe R --model M]
                                   -o report.html [--summary summary.csv]

For every measurement (marker value, named ``marker_N``, and formula, by its
name): n, failures by status, mean, standard deviation, minimum, maximum, a
histogram with the fitted normal curve and an Anderson-Darling test, and an
individuals chart in input order (centre line, control limits x-bar +- 2.66
MR-bar, points beyond them marked, a stability verdict); with limits, Cp,
Cpk, Pp and Ppk, shown as capable only when the index is 1.33 or more, no
value lies outside the limits and the run is stable; with ``--gauge`` (one
part measured repeatedly) the type-1 gauge figures bias, 6 s repeatability,
Cg and Cgk, the reference +- 0.1 T band and the resolution against the
tolerance. A formula whose values are all 0 or 1 is a pass rate. Values
are in mm when the results hold ``_mm`` columns (a calibrated run), in
pixels otherwise; the limits are in the same unit. One HTML file with the
plots inline as SVG, and a CSV of the summary.

Limits file: one measurement a line, ``NAME LOWER UPPER [REFERENCE]``,
separated by blanks; ``#`` starts a comment, blank lines are skipped.
"""

from __future__ import annotations

import argparse
import csv
import datetime
import html
import io
import math
import os
import sqlite3
import sys
import tempfile
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Sequence, Tuple

from . import _edgetriangle as _et
from .results import COLUMNS  # rows as edgetriangle inspect --format csv writes them

# d2 for moving ranges of two: the mean range of two normal values is
# d2 * sigma (AIAG, Statistical Process Control, 2nd ed., appendix E).
D2_TWO = 1.128
# Individuals chart: the control limits lie 3 sigma-within from the centre
# line, 3 / d2 = 2.66 mean moving ranges (AIAG SPC, individuals chart).
E2 = 2.66
CAPABLE = 1.33
# Type-1 gauge study: the resolution should be at most 5 % of the tolerance.
RESOLUTION_SHARE = 0.05

# A calibrated run adds these after the pixel columns; the pixel columns stay.
MM_COLUMNS = ("value_mm", "minor_axis_mm", "angle_mm", "center_x_mm", "center_y_mm", "first_x_mm", "first_y_mm",
              "second_x_mm", "second_y_mm")
PIXEL_COLUMNS = tuple(c for c in COLUMNS if c not in MM_COLUMNS)
QUANTITY = {"line": "line length", "circle": "circle radius", "ellipse": "ellipse major axis"}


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
    type: str = ""
    value_mm: Optional[float] = None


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


def _known_header(header: Sequence[str]) -> bool:
    # The pixel columns, and the mm columns of a calibrated run after them.
    return tuple(header) in (PIXEL_COLUMNS, PIXEL_COLUMNS + MM_COLUMNS)


def _read_csv(path: str) -> List[Row]:
    rows: List[Row] = []
    try:
        with open(path, "r", newline="", encoding="utf-8", errors="surrogateescape") as f:
            reader = csv.reader(f)
            header = next(reader, None)
            if header is None or not _known_header(header):
                raise ReportError(f"{path}:1: not a results file of edgetriangle (its header differs)")
            at = {name: i for i, name in enumerate(header)}
            mm = at.get("value_mm")
            for cells in reader:
                where = f"{path}:{reader.line_num}"
                if len(cells) != len(header):
                    raise ReportError(f"{where}: {len(cells)} fields, not {len(header)}")
                rows.append(Row(cells[at["source"]], cells[at["record"]], _integer(cells[at["index"]], where),
                                cells[at["name"]], _integer(cells[at["status"]], where),
                                cells[at["status_text"]], _number(cells[at["value"]], where), cells[at["type"]],
                                None if mm is None else _number(cells[mm], where)))
    except csv.Error as error:
        raise ReportError(f"{path}: not a CSV file ({error})") from None
    except OSError as error:
        raise ReportError(f"{path}: cannot read: {error.strerror}") from None
    return rows


def _read_sqlite(path: str) -> List[Row]:
    try:
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            columns = {r[1] for r in db.execute("PRAGMA table_info(rows)")}
            mm = "value_mm" if "value_mm" in columns else "NULL"
            found = db.execute(f"SELECT source, record, \"index\", name, status, status_text, value, type, {mm} "
                               "FROM rows ORDER BY rowid").fetchall()
        finally:
            db.close()
    except sqlite3.DatabaseError as error:
        raise ReportError(f"{path}: not a results database of edgetriangle ({error})") from None
    return [Row(s or "", r or "", i, n or "", st, t or "", v, k or "", m) for s, r, i, n, st, t, v, k, m in found]


def read_run(path: str) -> Dict[str, str]:
    """What a results database records of its run (recipe, model); empty
    for a CSV, which holds only rows."""
    try:
        with open(path, "rb") as f:
            if f.read(16) != b"SQLite format 3\x00":
                return {}
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            row = db.execute("SELECT recipe, model FROM run").fetchone()
        finally:
            db.close()
    except (OSError, sqlite3.DatabaseError):
        return {}
    return {} if row is None else {"recipe": row[0] or "", "model": row[1] or ""}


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
    kind: str = ""  # line, circle, ellipse, or formula

    def label(self, unit: str) -> str:
        """marker_3 (line length, px): what the number is, and its unit."""
        if self.kind == "formula" and self.is_pass_rate():
            return f"{self.name} (formula, pass rate)"
        return f"{self.name} ({QUANTITY.get(self.kind, self.kind or 'value')}, {unit})"

    def is_pass_rate(self) -> bool:
        return self.kind == "formula" and bool(self.values) and all(v in (0.0, 1.0) for v in self.values)


def has_mm(rows: Sequence[Row]) -> bool:
    return any(r.value_mm is not None for r in rows if r.record in ("marker", "formula"))


def measurements(rows: Sequence[Row], mm: bool = False) -> Tuple[List[Measurement], Dict[str, int]]:
    """The measurements in first-seen order, and the images that could not
    be inspected, counted by message. With `mm`, the values on the
    measurement plane; a value measured without one counts as a failure."""
    found: Dict[str, Measurement] = {}
    errors: Dict[str, int] = {}
    for row in rows:
        if row.record == "error":
            errors[row.status_text] = errors.get(row.status_text, 0) + 1
            continue
        if row.record == "marker":
            name, kind = f"marker_{row.index}", row.type
        elif row.record == "formula":
            name, kind = row.name, "formula"
        else:
            continue
        m = found.setdefault(name, Measurement(name, kind=kind))
        m.n += 1
        value = row.value_mm if mm else row.value
        if row.status == 1 and value is not None and math.isfinite(value):
            m.values.append(value)
        elif row.status == 1:
            key = "1 measured, but no value in mm"
            m.failures[key] = m.failures.get(key, 0) + 1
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


def mean_moving_range(values: Sequence[float]) -> Optional[float]:
    if len(values) < 2:
        return None
    return math.fsum(abs(b - a) for a, b in zip(values, values[1:])) / (len(values) - 1)


def within_sd(values: Sequence[float]) -> Optional[float]:
    """Short-term sigma from the mean moving range of consecutive values
    (individuals chart): mean |x[i] - x[i-1]| / d2."""
    mr = mean_moving_range(values)
    return None if mr is None else mr / D2_TWO


@dataclass
class ControlChart:
    centre: float
    lower: float
    upper: float
    beyond: List[int]  # positions (from 0) of the values outside the control limits


def control_chart(values: Sequence[float]) -> Optional[ControlChart]:
    """Individuals chart: centre x-bar, limits x-bar -+ 2.66 MR-bar."""
    mr = mean_moving_range(values)
    if mr is None:
        return None
    centre = mean(values)
    lower, upper = centre - E2 * mr, centre + E2 * mr
    return ControlChart(centre, lower, upper, [i for i, v in enumerate(values) if v < lower or v > upper])


@dataclass
class Normality:
    statistic: float  # Anderson-Darling A2
    critical_5: float  # A2 above this: not normal at the 5 % level
    normal: bool


def normality(values: Sequence[float]) -> Optional[Normality]:
    """Anderson-Darling test against the normal distribution (scipy), from 8 values on."""
    if len(values) < 8 or not sample_sd(values):
        return None
    from scipy import stats

    result = stats.anderson(values, dist="norm")
    five = list(result.significance_level).index(5.0)
    critical = float(result.critical_values[five])
    return Normality(float(result.statistic), critical, float(result.statistic) <= critical)


def resolution(values: Sequence[float]) -> Optional[float]:
    """The smallest step between distinct values: the instrument's
    resolution is no coarser than this."""
    distinct = sorted(set(values))
    steps = [b - a for a, b in zip(distinct, distinct[1:])]
    return min(steps) if steps else None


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
    label: str = ""
    unit: str = ""
    centre: Optional[float] = None
    lcl: Optional[float] = None
    ucl: Optional[float] = None
    beyond_control: Optional[int] = None
    stable: Optional[bool] = None
    anderson_darling: Optional[float] = None
    normal: Optional[bool] = None
    pass_rate: Optional[float] = None
    resolution: Optional[float] = None
    resolution_ok: Optional[bool] = None
    capable: Optional[bool] = None
    verdict: str = ""


def _plural(count: int, one: str, many: str) -> str:
    return f"{count} {one if count == 1 else many}"


def summarise(m: Measurement, limit: Optional[Limit], gauge: bool, unit: str = "px") -> Summary:
    v = m.values
    out = Summary(m.name, m.n, len(v), m.n - len(v),
                  "; ".join(f"{k}: {c}" for k, c in sorted(m.failures.items())),
                  None, None, None, None, label=m.label(unit), unit=unit)
    if m.is_pass_rate() and limit is None:
        out.unit = ""
        out.pass_rate = sum(v) / len(v)
        return out
    mu, s = mean(v), sample_sd(v)
    out.mean, out.sd, out.min, out.max = mu, s, (min(v) if v else None), (max(v) if v else None)
    chart = control_chart(v)
    if chart is not None:
        out.centre, out.lcl, out.ucl = chart.centre, chart.lower, chart.upper
        out.beyond_control = len(chart.beyond)
        out.stable = not chart.beyond
    test = normality(v)
    if test is not None:
        out.anderson_darling, out.normal = test.statistic, test.normal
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
    tolerance = hi - lo
    if gauge and limit.reference is not None:
        out.reference = limit.reference
        out.bias = mu - limit.reference
        out.repeatability = None if s is None else 6 * s
        out.cg = _ratio(0.2 * tolerance, None if s is None else 6 * s)
        out.cgk = _ratio(0.1 * tolerance - abs(out.bias), None if s is None else 3 * s)
        out.resolution = resolution(v)
        out.resolution_ok = None if out.resolution is None else out.resolution <= RESOLUTION_SHARE * tolerance
    _judge(out, gauge)
    return out


def _judge(s: Summary, gauge: bool) -> None:
    """Capable only when every index is at least 1.33, no value is outside
    the limits and the run is stable; otherwise the reasons in words."""
    indices = (("Cg", s.cg), ("Cgk", s.cgk)) if gauge else (("Cp", s.cp), ("Cpk", s.cpk))
    reasons = []
    for name, value in indices:
        if value is None:
            reasons.append(f"{name} cannot be computed (too few values, or no spread)")
        elif value < CAPABLE:
            reasons.append(f"{name} {value:.2f} is below {CAPABLE}")
    if s.beyond:
        reasons.append(f"{s.beyond} of {s.ok} outside the limits ({100.0 * s.beyond / s.ok:.1f} %)")
    if s.stable is False:
        reasons.append("not stable: " + _plural(s.beyond_control, "value", "values") + " beyond the control limits")
    elif s.stable is None:
        reasons.append("stability unknown (fewer than 2 values)")
    if gauge and s.resolution_ok is False:
        reasons.append(f"resolution {s.resolution:.6g} is above 5 % of the tolerance "
                       f"({RESOLUTION_SHARE * (s.upper - s.lower):.6g})")
    s.capable = not reasons
    words = "capable" if s.capable else "; ".join(reasons)
    if s.normal is False and not gauge:
        words += f"; not normal (Anderson-Darling A\u00b2 {s.anderson_darling:.2f}), which Cp and Cpk assume"
    s.verdict = words


SUMMARY_FIELDS = ("name", "n", "ok", "failed", "failures", "mean", "sd", "min", "max", "lower", "upper",
                  "beyond", "cp", "cpk", "pp", "ppk", "reference", "bias", "repeatability", "cg", "cgk",
                  "label", "unit", "centre", "lcl", "ucl", "beyond_control", "stable", "anderson_darling",
                  "normal", "pass_rate", "resolution", "resolution_ok", "capable", "verdict")


def _cell(value) -> str:
    if value is None:
        return ""
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, float):
        return f"{value:.6g}"
    return str(value)


# --------------------------------------------------------------- plots

BLUE, RED, GREEN, GREY, ORANGE = "#4c78a8", "#d62728", "#2ca02c", "#555555", "#ff7f0e"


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


def _limit_lines(limit: Optional[Limit], gauge: bool):
    lines = []
    if limit is not None:
        lines = [(limit.lower, "LSL", RED, "-"), (limit.upper, "USL", RED, "-")]
        if limit.reference is not None:
            lines.append((limit.reference, "reference", GREEN, "-"))
    return lines


def plots(m: Measurement, limit: Optional[Limit], number: int, unit: str = "px",
          gauge: bool = False) -> Tuple[str, str]:
    """The histogram with the fitted normal curve, and the individuals chart."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    label = m.label(unit)
    lines = _limit_lines(limit, gauge)
    size = (7.2, 3.4)

    hist, ax = plt.subplots(figsize=size, dpi=96)
    if m.values:
        mu, s = mean(m.values), sample_sd(m.values)
        counts, edges, _ = ax.hist(m.values, bins=min(40, max(5, int(math.sqrt(len(m.values))))), color=BLUE,
                                   alpha=0.85, label="images")
        ax.axvline(mu, color=GREY, linestyle=":", linewidth=1, label="mean")
        if s:
            import numpy as np

            low = min([edges[0]] + [value for value, *_ in lines])
            high = max([edges[-1]] + [value for value, *_ in lines])
            x = np.linspace(low, high, 400)
            width = edges[1] - edges[0]
            curve = len(m.values) * width * np.exp(-0.5 * ((x - mu) / s) ** 2) / (s * math.sqrt(2 * math.pi))
            ax.plot(x, curve, color=ORANGE, linewidth=1.4, label="normal fit")
        test = normality(m.values)
        if test is not None:
            ax.set_title(f"Anderson-Darling A\u00b2 = {test.statistic:.3f} "
                         f"({'normal' if test.normal else 'not normal'} at the 5 % level, "
                         f"critical {test.critical_5:.3f})", fontsize=9)
    for value, text, colour, style in lines:
        ax.axvline(value, color=colour, linestyle=style, linewidth=1.5, label=text)
    ax.set_xlabel(label)
    ax.set_ylabel("images")
    if lines or m.values:
        ax.legend(fontsize=7, loc="upper left", bbox_to_anchor=(1.01, 1.0))
    hist.tight_layout()

    run, ax = plt.subplots(figsize=size, dpi=96)
    positions = list(range(1, len(m.values) + 1))
    ax.plot(positions, m.values, marker=".", markersize=3, linewidth=0.7, color=BLUE, label="value")
    chart = control_chart(m.values)
    if chart is not None:
        ax.axhline(chart.centre, color=GREY, linewidth=1, label="centre line")
        ax.axhline(chart.upper, color=GREY, linestyle="--", linewidth=1, label="UCL, LCL (x\u0304 \u00b1 2.66 MR\u0304)")
        ax.axhline(chart.lower, color=GREY, linestyle="--", linewidth=1)
        if chart.beyond:
            ax.plot([positions[i] for i in chart.beyond], [m.values[i] for i in chart.beyond], linestyle="none",
                    marker="o", markersize=6, markerfacecolor="none", markeredgecolor=RED,
                    label=f"beyond the control limits ({len(chart.beyond)})")
        ax.set_title("stable: every value within the control limits" if not chart.beyond else
                     f"not stable: {_plural(len(chart.beyond), 'value', 'values')} beyond the control limits",
                     fontsize=9)
    if gauge and limit is not None and limit.reference is not None:
        band = 0.1 * (limit.upper - limit.lower)
        ax.axhspan(limit.reference - band, limit.reference + band, color=GREEN, alpha=0.12,
                   label="reference \u00b1 0.1\u00b7T")
        ax.axhline(limit.reference, color=GREEN, linewidth=1.5, label="reference")
    else:
        for value, text, colour, style in lines:
            ax.axhline(value, color=colour, linestyle=style, linewidth=1.5, label=text)
    ax.set_xlabel("measured image, in input order")
    ax.set_ylabel(label)
    ax.legend(fontsize=7, loc="upper left", bbox_to_anchor=(1.01, 1.0))
    run.tight_layout()
    svgs = (_svg(hist, f"{number}-histogram"), _svg(run, f"{number}-run"))
    plt.close(hist)
    plt.close(run)
    return svgs


# --------------------------------------------------------------- output


def _mode_for(path: str) -> int:
    """The mode an ordinary open() would give: the file's own when it exists,
    else 0666 less the umask."""
    try:
        return os.stat(path).st_mode & 0o7777
    except OSError:
        mask = os.umask(0)
        os.umask(mask)
        return 0o666 & ~mask


def _write_atomic(path: str, text: str) -> None:
    folder = os.path.dirname(os.path.abspath(path))
    mode = _mode_for(path)
    handle, temporary = tempfile.mkstemp(prefix=".edgetriangle-", dir=folder)
    try:
        os.fchmod(handle, mode)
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


@dataclass
class Header:
    results: str
    recipe: str
    model: str
    sources: str
    date: str
    version: str
    unit: str
    limits: str


def describe_sources(rows: Sequence[Row]) -> str:
    sources = list(dict.fromkeys(r.source for r in rows))
    if not sources:
        return "none"
    try:
        folder = os.path.commonpath(sources)
    except ValueError:  # absolute and relative paths mixed
        folder = ""
    if folder in sources:
        folder = os.path.dirname(folder)
    within = f" in {folder}" if folder else ""
    ends = sources[0] if len(sources) == 1 else f"{sources[0]} \u2026 {sources[-1]}"
    return f"{_plural(len(sources), 'image', 'images')}{within} ({ends})"


STYLE = """
body{font:14px/1.4 sans-serif;margin:24px auto;padding:0 24px;max-width:1600px;color:#222}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right;vertical-align:top}
td:first-child,th:first-child,td.words,th.words{text-align:left}
table.about td,table.about th{text-align:left;border:none;padding:1px 12px 1px 0}
.low{background:#fdd}.good{background:#dfd}.doubt{background:#ffe9b3}
table.figures{width:100%;font-size:13px}table.figures td,table.figures th{padding:3px 6px}td.words{font-size:13px;min-width:16em}.wide{overflow-x:auto}
nav ol{columns:3 18em;padding-left:1.4em}section{margin-top:28px;border-top:1px solid #ddd}
.plots{display:grid;grid-template-columns:repeat(auto-fit,minmax(480px,1fr));gap:12px}
.plots svg{width:100%;height:auto}
.note{color:#555}
"""


def _figure_class(s: Summary, column: str, value) -> str:
    if value is None or column not in ("cp", "cpk", "pp", "ppk", "cg", "cgk"):
        return ""
    if value < CAPABLE:
        return " class=\"low\""
    # An index of 1.33 means nothing with parts outside or a run that drifts.
    return " class=\"good\"" if s.capable else " class=\"doubt\""


def render_html(title: str, summaries: Sequence[Summary], figures: Sequence[Tuple[str, str]],
                images: int, errors: Dict[str, int], gauge: bool, header: Optional[Header] = None) -> str:
    e = html.escape
    # Minimum, maximum and the control limits are in each measurement's
    # section and in the summary CSV: the table keeps to what is judged.
    shown = ["label", "n", "failed", "mean", "sd", "lower", "upper", "beyond"]
    shown += ["bias", "repeatability", "cg", "cgk", "resolution"] if gauge else ["cp", "cpk", "pp", "ppk"]
    shown += ["stable", "verdict"]
    heads = {"label": "measurement", "repeatability": "6 s", "lower": "LSL", "upper": "USL", "beyond": "outside",
             "cp": "Cp", "cpk": "Cpk", "pp": "Pp", "ppk": "Ppk", "cg": "Cg", "cgk": "Cgk", "lcl": "LCL",
             "ucl": "UCL", "verdict": "verdict"}
    parts = [
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">",
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
        f"<title>{e(title)}</title>",
        f"<style>{STYLE}</style></head><body>",
        f"<h1>{e(title)}</h1>",
    ]
    if header is not None:
        about = [("Results", header.results), ("Recipe", header.recipe), ("Model", header.model),
                 ("Sources", header.sources), ("Values", header.unit), ("Limits", header.limits),
                 ("Report made", header.date), ("Library", header.version)]
        parts.append("<table class=\"about\">" + "".join(f"<tr><th>{e(k)}</th><td>{e(v)}</td></tr>"
                                                          for k, v in about) + "</table>")
    parts.append(f"<p>{images} images, {sum(errors.values())} could not be inspected"
                 + ("" if not errors else ": " + "; ".join(f"{e(k)} ({c})" for k, c in sorted(errors.items())))
                 + ".</p>")
    parts.append("<nav><h2>Contents</h2><ol><li><a href=\"#summary\">Summary</a></li>"
                 + "".join(f"<li><a href=\"#m{i}\">{e(s.label)}</a></li>" for i, s in enumerate(summaries))
                 + "</ol></nav>")
    parts.append("<h2 id=\"summary\">Summary</h2>")
    parts.append("<p class=\"note\">Capable (green) only when " + ("Cg and Cgk are" if gauge else "Cp and Cpk are")
                 + f" at least {CAPABLE}, no value is outside the limits and the individuals chart shows the run "
                 "stable" + (", with a resolution of at most 5 % of the tolerance" if gauge else "")
                 + "; amber: the index alone would pass.</p>")
    parts.append("<div class=\"wide\"><table class=\"figures\"><tr>" + "".join(f"<th{' class=words' if c == 'verdict' else ''}>{e(heads.get(c, c))}</th>"
                                        for c in shown) + "</tr>")
    for i, s in enumerate(summaries):
        cells = []
        for c in shown:
            value = getattr(s, c)
            if c == "label":
                cells.append(f"<td class=\"name\"><a href=\"#m{i}\">{e(s.label)}</a></td>")
            elif c == "verdict":
                words = s.verdict or (f"pass rate {100 * s.pass_rate:.1f} %" if s.pass_rate is not None else "")
                cells.append(f"<td class=\"words\">{e(words)}</td>")
            elif c == "mean" and s.pass_rate is not None:
                cells.append("<td></td>")
            elif c in ("cp", "cpk", "pp", "ppk", "cg", "cgk") and value is not None:
                cells.append(f"<td{_figure_class(s, c, value)}>{value:.2f}</td>")
            else:
                cells.append(f"<td>{e(_cell(value))}</td>")
        parts.append("<tr>" + "".join(cells) + "</tr>")
    parts.append("</table></div>")
    for i, (s, (hist, run)) in enumerate(zip(summaries, figures)):
        parts.append(f"<section id=\"m{i}\"><h2>{e(s.label)}</h2>")
        if s.failures:
            parts.append(f"<p>Failed: {e(s.failures)}</p>")
        if s.pass_rate is not None:
            passed = round(s.pass_rate * s.ok)
            parts.append(f"<p>Pass rate <b>{100 * s.pass_rate:.1f} %</b>: {passed} of {s.ok} evaluated images "
                         f"gave 1, {s.ok - passed} gave 0.</p></section>")
            continue
        if s.verdict:
            css = "good" if s.capable else "low"
            parts.append(f"<p class=\"{css}\">{e(s.verdict)}</p>")
        figures_line = [("n", s.ok), ("mean", s.mean), ("s", s.sd), ("min", s.min), ("max", s.max),
                        ("centre line", s.centre), ("LCL", s.lcl), ("UCL", s.ucl)]
        parts.append("<p>" + ", ".join(f"{k} {e(_cell(v))}" for k, v in figures_line if v is not None)
                     + (f" ({e(s.unit)})" if s.unit else "") + "</p>")
        if gauge and s.resolution is not None:
            parts.append(f"<p>Resolution: the smallest step between values is {s.resolution:.6g} {e(s.unit)}, "
                         f"{'within' if s.resolution_ok else 'above'} 5 % of the tolerance "
                         f"({RESOLUTION_SHARE * (s.upper - s.lower):.6g} {e(s.unit)}).</p>")
        parts.append(f"<div class=\"plots\">{hist}{run}</div></section>")
    parts.append("</body></html>\n")
    return "\n".join(parts)


def report(results: str, limits_path: Optional[str], gauge: bool, out: str, summary: str, *,
           unit: str = "auto", recipe: Optional[str] = None, model: Optional[str] = None) -> None:
    rows = read_results(results)
    calibrated = has_mm(rows)
    if unit == "mm" and not calibrated:
        raise ReportError(f"{results}: --unit mm: the results hold no values in mm (no _mm columns, or all empty)")
    mm = calibrated if unit == "auto" else unit == "mm"
    unit_name = "mm" if mm else "px"
    limits = read_limits(limits_path) if limits_path else {}
    found, errors = measurements(rows, mm)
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
    summaries = [summarise(m, limits.get(m.name), gauge, unit_name) for m in found]
    figures = [("", "") if s.pass_rate is not None else plots(m, limits.get(m.name), i, unit_name, gauge)
               for i, (m, s) in enumerate(zip(found, summaries))]
    images = len({r.source for r in rows})
    title = ("Gauge study: " if gauge else "Capability: ") + os.path.basename(results)
    run = read_run(results)
    unrecorded = "not recorded in a CSV (give --recipe and --model)"
    header = Header(
        results=results,
        recipe=recipe or run.get("recipe") or unrecorded,
        model=model or run.get("model") or unrecorded,
        sources=describe_sources(rows),
        date=datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z"),
        version=f"edgetriangle {getattr(_et, '__version__', 'unknown')}",
        unit=("mm on the measurement plane (the results' _mm columns of a calibrated run); limits in mm" if mm else
              "pixels" + ("" if not calibrated else " (asked for with --unit px; the results hold mm as well)")),
        limits=limits_path or "none")
    text = render_html(title, summaries, figures, images, errors, gauge, header)
    _write_atomic(summary, summary_csv(summaries))
    _write_atomic(out, text)


def main(argv: Optional[Sequence[str]] = None) -> int:
    p = argparse.ArgumentParser(prog="python3 -m edgetriangle.report",
                                description="Capability report (HTML with inline SVG, and a summary CSV) "
                                            "of edgetriangle results.")
    p.add_argument("results", help="results.csv or results.sqlite")
    p.add_argument("--limits", help="limits file: NAME LOWER UPPER [REFERENCE] a line, in the report's unit")
    p.add_argument("--gauge", action="store_true",
                   help="repeatability study of one part (type-1 gauge study): bias, 6 s, Cg, Cgk")
    p.add_argument("--unit", choices=("auto", "px", "mm"), default="auto",
                   help="values in mm (the _mm columns of a calibrated run) or pixels; auto: mm when present")
    p.add_argument("--recipe", help="the recipe file, named in the header (a results database records it)")
    p.add_argument("--model", help="the model image, named in the header (a results database records it)")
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
        report(args.results, args.limits, args.gauge, args.out, summary, unit=args.unit, recipe=args.recipe,
               model=args.model)
    except ReportError as error:
        print(f"edgetriangle.report: {error}", file=sys.stderr)
        return 2
    except OSError as error:
        print(f"edgetriangle.report: {error.filename}: {error.strerror}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
