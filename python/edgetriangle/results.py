"""The rows of an inspection, as ``edgetriangle inspect --format csv`` writes
them, and the files that hold them: a CSV, or an SQLite database with table
``rows`` (the same columns, typed, empty cells NULL) and table ``run``."""

from __future__ import annotations

import csv
import io
import json
import os
import sqlite3
from typing import List, Tuple

from . import _edgetriangle as _et

COLUMNS: Tuple[str, ...] = tuple(_et.csv_header().rstrip("\n").split(","))
HEADER = _et.csv_header()
INTEGER_COLUMNS = ("index", "status")
TEXT_COLUMNS = ("source", "record", "type", "name", "status_text")
REAL_COLUMNS = tuple(c for c in COLUMNS if c not in INTEGER_COLUMNS + TEXT_COLUMNS)
# With a calibration: the plane columns (suffix _mm) after the pixel columns.
PLANE_HEADER = _et.csv_header(True)
PLANE_COLUMNS: Tuple[str, ...] = tuple(PLANE_HEADER.rstrip("\n").split(","))
SQLITE_EXTENSIONS = (".sqlite", ".sqlite3", ".db")


class ResultsError(Exception):
    """Bad input: the message is one line naming the file."""


def csv_text(text: str) -> str:
    """Quotes a cell as the command does."""
    if not any(c in text for c in ',"\n\r'):
        return text
    return '"' + text.replace('"', '""') + '"'


def error_row(source: str, message: str, header: str = HEADER) -> str:
    cells = [""] * (len(PLANE_COLUMNS) if header == PLANE_HEADER else len(COLUMNS))
    cells[COLUMNS.index("source")] = csv_text(source)
    cells[COLUMNS.index("record")] = "error"
    cells[COLUMNS.index("status_text")] = csv_text(message)
    return ",".join(cells) + "\n"


def parse_rows(text: str) -> List[List[str]]:
    return list(csv.reader(io.StringIO(text, newline="")))


class CsvOutput:
    """Rows appended to PATH.partial; renamed to PATH when the run is complete."""

    def __init__(self, path: str, resume: bool, header: str = HEADER):
        self.path = path
        self.header = header
        self.partial = path + ".partial"
        self.done: List[str] = []
        self.resumed = False
        start = self.partial if os.path.exists(self.partial) else path
        if resume and os.path.exists(start):
            self._resume_from(start)
            self.resumed = True
        else:
            with open(self.partial, "w", newline="") as f:
                f.write(self.header)
        self.file = open(self.partial, "a", newline="")

    def _resume_from(self, start: str) -> None:
        with open(start, "r", newline="") as f:
            text = f.read()
        header = self.header
        if not text.startswith(header) or (header == HEADER and text.startswith(PLANE_HEADER)):
            raise ResultsError(f"{start}:1: not a results file of edgetriangle (its header differs)")
        # Only the last image's rows can be incomplete: drop them, it is
        # inspected again.
        keep, sources, offset = len(header), [], len(header)
        for line in io.StringIO(text[len(header):], newline=""):
            if not line.endswith("\n"):
                break
            cells = next(csv.reader([line]))
            if not sources or sources[-1] != cells[0]:
                sources.append(cells[0])
                keep = offset
            offset += len(line)
        if sources:
            sources.pop()
        self.done = sources
        with open(self.partial + ".tmp", "w", newline="") as f:
            f.write(text[:keep])
        os.replace(self.partial + ".tmp", self.partial)

    def write(self, text: str) -> None:
        self.file.write(text)
        self.file.flush()

    def images(self) -> int:
        """Images whose run or error row is in the file, counted there: a
        Ctrl+C may have cut a write short or come between it and any count
        kept beside it."""
        self.file.flush()
        with open(self.partial, "r", newline="") as f:
            text = f.read()[len(self.header):]
        whole = text[:text.rfind("\n") + 1]
        record = COLUMNS.index("record")
        return sum(1 for cells in parse_rows(whole) if len(cells) > record and cells[record] in ("run", "error"))

    def finish(self) -> None:
        self.file.close()
        os.replace(self.partial, self.path)

    def close(self) -> None:
        if not self.file.closed:
            self.file.close()

    def discard(self) -> None:
        """Closes; a file this run began is removed, a resumed one stays."""
        self.close()
        if not self.resumed:
            os.remove(self.partial)


class SqliteOutput:
    """Table `rows` (the CSV columns, typed; empty cells NULL) and table
    `run` (recipe, model, sources); each chunk is one transaction."""

    def __init__(self, path: str, resume: bool, run: dict, header: str = HEADER):
        self.path = path
        self.columns = tuple(header.rstrip("\n").split(","))
        self.partial = path + ".partial"
        self.done: List[str] = []
        self.resumed = False
        copied = False
        if resume and not os.path.exists(self.partial) and os.path.exists(path):
            import shutil
            shutil.copyfile(path, self.partial)
            copied = True
        elif not resume and os.path.exists(self.partial):
            os.remove(self.partial)
        self.db = None
        # The file the user has: a finished OUT is resumed through a copy.
        given = path if copied else self.partial
        try:
            self.db = sqlite3.connect(self.partial)
            self._open(resume, run, given)
        except (sqlite3.DatabaseError, ResultsError) as error:
            if self.db is not None:
                self.db.close()
            if copied:
                os.remove(self.partial)
            if isinstance(error, ResultsError):
                raise
            raise ResultsError(f"{path}: not a results database of edgetriangle ({error})") from None

    def _open(self, resume: bool, run: dict, given: str) -> None:
        tables = {r[0] for r in self.db.execute("SELECT name FROM sqlite_master WHERE type='table'")}
        if resume and tables:
            if not {"rows", "run"} <= tables:
                raise ResultsError(f"{given}: not a results database of edgetriangle")
            row = self.db.execute("SELECT recipe_text FROM run").fetchone()
            if row is None or bytes(row[0]) != run["recipe_text"]:
                raise ResultsError(f"{given}: written with another recipe; cannot resume")
            self.done = [r[0] for r in self.db.execute("SELECT DISTINCT source FROM rows ORDER BY rowid")]
            self.resumed = True
            return
        columns = ", ".join(f'"{c}" {"INTEGER" if c in INTEGER_COLUMNS else "TEXT" if c in TEXT_COLUMNS else "REAL"}'
                            for c in self.columns)
        with self.db:
            self.db.execute("DROP TABLE IF EXISTS rows")
            self.db.execute("DROP TABLE IF EXISTS run")
            self.db.execute(f"CREATE TABLE rows ({columns})")
            self.db.execute("CREATE TABLE run (recipe TEXT, recipe_text BLOB, model TEXT, sources TEXT)")
            self.db.execute("INSERT INTO run VALUES (?, ?, ?, ?)",
                            (run["recipe"], run["recipe_text"], run["model"], json.dumps(run["sources"])))

    def write(self, text: str) -> None:
        rows = []
        for cells in parse_rows(text):
            values = []
            for name, cell in zip(self.columns, cells):
                if cell == "" and name not in ("source", "record"):
                    values.append(None)
                elif name in INTEGER_COLUMNS:
                    values.append(int(cell))
                elif name not in TEXT_COLUMNS:
                    values.append(float(cell))
                else:
                    values.append(cell)
            rows.append(values)
        marks = ", ".join("?" * len(self.columns))
        with self.db:
            self.db.executemany(f"INSERT INTO rows VALUES ({marks})", rows)

    def images(self) -> int:
        """Images whose run or error row the table holds."""
        return self.db.execute("SELECT COUNT(*) FROM rows WHERE record IN ('run', 'error')").fetchone()[0]

    def finish(self) -> None:
        self.db.close()
        os.replace(self.partial, self.path)

    def close(self) -> None:
        self.db.close()

    def discard(self) -> None:
        self.close()
        if not self.resumed:
            os.remove(self.partial)


def read_rows_text(text: str):
    import pandas as pd

    dtypes = {c: "Int64" for c in INTEGER_COLUMNS}
    dtypes.update({c: "float64" for c in REAL_COLUMNS + PLANE_COLUMNS[len(COLUMNS):]})
    dtypes.update({c: "string" for c in TEXT_COLUMNS})
    na = {c: [""] for c in PLANE_COLUMNS}
    return pd.read_csv(io.StringIO(text), dtype=dtypes, keep_default_na=False, na_values=na)
