"""Inspection of many image files on a Dask cluster.

    python3 -m edgetriangle.batch --recipe R --model M [--scheduler ADDRESS] [--workers N]
                                  SOURCES... --out results.csv|results.sqlite [--resume]

Workers read the images from paths on storage they share with the caller;
the recipe's file text and the model's pixels travel by value with each
chunk of paths, and each worker process keeps one engine for them. Rows are
those of ``edgetriangle inspect --format csv``, written by the same code, in
input order as chunks finish. An image that cannot be read, that crashes
its worker or that runs beyond the time limit gets an error row.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import hashlib
import os
import sys
import time
from dataclasses import dataclass, field
from typing import Callable, Dict, Iterable, List, Optional, Sequence, Tuple  # noqa: F401

from . import _edgetriangle as _et
from .results import (COLUMNS, HEADER, PLANE_HEADER, SQLITE_EXTENSIONS, CsvOutput, ResultsError,  # noqa: F401
                      SqliteOutput, error_row, parse_rows, read_rows_text)

IMAGE_EXTENSIONS = (".png", ".pgm", ".ppm", ".pnm", ".bmp")


BatchError = ResultsError


# --------------------------------------------------------------- inputs


def expand_sources(given: Iterable[str]) -> List[str]:
    """Images as given; a folder gives its image files, sorted (as the command does)."""
    sources: List[str] = []
    for entry in given:
        if not os.path.isdir(entry):
            sources.append(entry)
            continue
        try:
            with os.scandir(entry) as it:
                found = [os.path.join(entry, e.name) for e in it
                         if e.name.lower().endswith(IMAGE_EXTENSIONS) and e.is_file()]
        except OSError as error:
            raise BatchError(f"{entry}: cannot list the folder: {error.strerror}") from None
        if not found:
            raise BatchError(f"{entry}: no PGM/PPM, PNG or BMP images in the folder")
        sources.extend(sorted(found, key=os.fsencode))
    return sources


@dataclass(frozen=True)
class Job:
    """What every worker needs besides the paths, shipped by value."""
    recipe_text: bytes
    model: object  # numpy array of the model's pixels
    key: str = field(compare=False)
    calibration_text: Optional[str] = None  # a calibration file's text: rows with the _mm columns

    @staticmethod
    def make(recipe_text: bytes, model_pixels, calibration_text: Optional[str] = None) -> "Job":
        digest = hashlib.sha256(recipe_text)
        digest.update(repr((model_pixels.shape, str(model_pixels.dtype))).encode())
        digest.update(model_pixels.tobytes())
        digest.update(repr(calibration_text).encode())
        return Job(recipe_text, model_pixels, digest.hexdigest(), calibration_text)

    @property
    def header(self) -> str:
        return HEADER if self.calibration_text is None else PLANE_HEADER


def _recipe_text(recipe) -> bytes:
    if isinstance(recipe, _et.RecipeTriangle):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "recipe")
            if not recipe.WriteRecipe(path):
                raise BatchError("the recipe cannot be written as a recipe file (a text with a line break)")
            with open(path, "rb") as f:
                return f.read()
    path = os.fspath(recipe)
    if not os.path.isfile(path):
        raise BatchError(f"{path}: cannot read the recipe: {'is a folder' if os.path.isdir(path) else 'no such file'}")
    if not _et.RecipeTriangle().ReadRecipe(path):
        raise BatchError(f"{path}: cannot read the recipe: unreadable, or a count above 100000")
    with open(path, "rb") as f:
        return f.read()


def _model_pixels(model):
    if isinstance(model, _et.Image):
        image = model
    else:
        path = os.fspath(model)
        image = _et.Image()
        if not os.path.isfile(path) or not image.LoadImageA(path):
            raise BatchError(f"{path}: cannot read the model image: not a readable PGM/PPM, PNG or BMP image")
    if not image.GetImageExist() or image.GetDepth() != _et.QEL_DEPTH_8U:
        raise BatchError("the model image is empty or not 8-bit")
    return image.to_numpy()


def _calibration_text(calibration) -> Optional[str]:
    if calibration is None:
        return None
    if isinstance(calibration, _et.Calibration):
        return calibration.text()
    path = os.fspath(calibration)
    try:
        return _et.Calibration.load(path).text()
    except ValueError as error:
        raise BatchError(f"cannot read the calibration: {error}") from None


def make_job(recipe, model, calibration=None) -> Job:
    """calibration: None, a calibration file path or a Calibration."""
    return Job.make(_recipe_text(recipe), _model_pixels(model), _calibration_text(calibration))


# --------------------------------------------------------------- worker side

# Per worker process: the engine of the last job, and the thread it runs
# on (so a hung image can be left behind while the task returns).
_engines: Dict[str, Tuple[object, concurrent.futures.ThreadPoolExecutor]] = {}


def _engine(job: Job):
    held = _engines.get(job.key)
    if held is None:
        for _, pool in _engines.values():
            pool.shutdown(wait=False)
        _engines.clear()
        calibration = None if job.calibration_text is None else _et.Calibration.from_text(job.calibration_text)
        inspector = _et.CsvInspector(job.recipe_text, _et.Image.from_numpy(job.model), calibration)
        held = (inspector, concurrent.futures.ThreadPoolExecutor(1, thread_name_prefix="edgetriangle"))
        _engines[job.key] = held
    return held


def inspect_chunk(job: Job, paths: Sequence[str], timeout: Optional[float]) -> dict:
    """Runs on a worker: the CSV rows of the paths, in order. Stops at an
    image that takes longer than `timeout` seconds and reports it as hung."""
    inspector, pool = _engine(job)
    started = time.perf_counter()
    if timeout is None:
        return {"text": inspector.rows(list(paths)), "hung": None, "seconds": time.perf_counter() - started}
    parts: List[str] = []
    # (image index, when it began): one tuple, replaced whole, so a reader
    # never sees the index of one image with the start of another.
    current = [(0, time.monotonic())]
    stop = []

    def work() -> None:
        for i, path in enumerate(paths):
            if stop:
                return
            current[0] = (i, time.monotonic())
            parts.append(inspector.rows([path]))

    running = pool.submit(work)
    poll = min(0.5, timeout / 4)
    while True:
        try:
            running.result(timeout=poll)
            return {"text": "".join(parts), "hung": None, "seconds": time.perf_counter() - started}
        except concurrent.futures.TimeoutError:
            index, since = current[0]
            if time.monotonic() - since <= timeout:
                continue
            # The engine stays busy with the hung call; the next task builds
            # another, and the caller ends this process once it has the rows.
            stop.append(True)
            _engines.pop(job.key, None)
            pool.shutdown(wait=False)
            return {"text": "".join(parts[:index]), "hung": paths[index], "at": index, "pid": os.getpid(),
                    "seconds": time.perf_counter() - started}


def _exit_worker(pid: int) -> None:
    if os.getpid() == pid:
        os._exit(3)


# --------------------------------------------------------------- the run


class Progress:
    def __init__(self, total: int, shown: bool):
        self.total, self.shown, self.start = total, shown, time.monotonic()

    def update(self, done: int) -> None:
        if not self.shown or self.total == 0:
            return
        width = 30
        filled = width * done // self.total
        rate = done / max(time.monotonic() - self.start, 1e-9)
        sys.stderr.write(f"\r[{'#' * filled}{'.' * (width - filled)}] {done}/{self.total} images, {rate:.0f}/s")
        sys.stderr.flush()

    def finish(self) -> None:
        if self.shown and self.total:
            sys.stderr.write("\n")


def _chunks(items: Sequence[str], size: int) -> List[List[str]]:
    return [list(items[i:i + size]) for i in range(0, len(items), size)]


def _guided_chunks(items: Sequence[str], workers: int) -> List[List[str]]:
    """Chunks of half of each worker's share of what is left, from 256
    images down to 16: few tasks while there is much to do, and a short
    tail when the last ones finish. (Smaller tasks cost more in the
    scheduler than they save at the end: 4 as the smallest gave a quarter
    less throughput on 15 workers.)"""
    pieces, at = [], 0
    while at < len(items):
        size = max(16, min(256, (len(items) - at) // (workers * 2)))
        pieces.append(list(items[at:at + size]))
        at += size
    return pieces


def _worker_count(client) -> int:
    return max(1, len(client.scheduler_info().get("workers", {})))


def run_batch(client, job: Job, sources: Sequence[str], write: Callable[[str], None], *,
              chunk: Optional[int] = None, timeout: Optional[float] = None,
              progress: Optional[Progress] = None) -> None:
    """Inspects the sources on the client's cluster and hands the rows of
    each chunk to `write`, in input order."""
    from distributed import as_completed

    if not sources:
        return
    workers = _worker_count(client)
    pieces = _chunks(sources, chunk) if chunk else _guided_chunks(sources, workers)
    # A chunk is (first piece index, paths); results wait in `ready` until
    # every piece before them is written.
    ready: Dict[int, str] = {}
    owner = {}
    next_write, done_images = 0, 0
    queue = list(enumerate(pieces))
    queue.reverse()
    pending = as_completed()
    in_flight = 0
    limit = workers * 4

    def submit(index: int, paths: List[str], single: bool = False) -> None:
        nonlocal in_flight
        future = client.submit(inspect_chunk, job, paths, timeout, pure=False,
                               key=f"edgetriangle-{'single' if single else 'chunk'}-{index}-{os.urandom(4).hex()}")
        owner[future.key] = (index, paths, single)
        pending.add(future)
        in_flight += 1

    # Each piece is split into parts when it must be retried one image at a
    # time; `parts[index]` collects them in order.
    parts: Dict[int, List[Optional[str]]] = {}

    while queue and in_flight < limit:
        submit(*queue.pop())
    for future in pending:
        in_flight -= 1
        index, paths, single = owner.pop(future.key)
        text: Optional[str] = None
        retry: List[str] = []
        if future.status == "finished":
            result = future.result()
            text = result["text"]
            if result["hung"] is not None:
                hung, position = result["hung"], result["at"]
                text += error_row(hung, f"timed out: still inspecting after {timeout:g} s", job.header)
                retry = paths[position + 1:]
                # Its worker is stuck in the hung call: end it, the nanny
                # starts a fresh one.
                try:
                    client.run(_exit_worker, result["pid"], wait=False)
                except Exception:
                    pass
        else:
            try:
                error = future.exception()
            except BaseException as lost:  # cancelled by the scheduler
                error = lost
            if len(paths) == 1:
                text = error_row(paths[0], _lost_text(error), job.header)
            else:
                # Find the image at fault: every image of the chunk alone.
                parts[index] = [None] * len(paths)
                for k, path in enumerate(paths):
                    submit((index, k), [path], single=True)
                text = None
        future.release()
        if single and isinstance(index, tuple):
            piece, k = index
            parts[piece][k] = text if text is not None else ""
            if all(p is not None for p in parts[piece]):
                ready[piece] = "".join(parts.pop(piece))
        elif text is not None and not retry:
            ready[index] = text
        elif text is not None:
            parts[index] = [text] + [None] * len(retry)
            for k, path in enumerate(retry):
                submit((index, k + 1), [path], single=True)
        while next_write in ready:
            piece_text = ready.pop(next_write)
            write(piece_text)
            done_images += len(pieces[next_write])
            next_write += 1
            if progress:
                progress.update(done_images)
        while queue and in_flight < limit:
            submit(*queue.pop())


def _lost_text(error: BaseException) -> str:
    name = type(error).__name__
    if name == "KilledWorker":
        return "the worker was lost while inspecting this image (it crashed or was ended)"
    message = str(error).splitlines()[0] if str(error) else ""
    return f"inspection failed: {name}{': ' + message if message else ''}"


# A task on a worker that died twice is reported, not retried forever: the
# image at fault then gets its error row. The statistical profiler samples
# every worker thread 100 times a second, holding the GIL: off. And no
# MALLOC_TRIM_THRESHOLD_ for the workers: set, it fixes glibc's mmap
# threshold at 128 KiB, so every image buffer is mapped and faulted in
# afresh, which costs the engine a third of its speed.
LOCAL_CLUSTER_CONFIG = {"distributed.scheduler.allowed-failures": 1,
                        "distributed.worker.profile.enabled": False,
                        "distributed.nanny.pre-spawn-environ": {
                            "OMP_NUM_THREADS": 1, "MKL_NUM_THREADS": 1, "OPENBLAS_NUM_THREADS": 1}}


def _local_client(workers: Optional[int]):
    import dask
    from distributed import Client, LocalCluster

    n = workers or os.cpu_count() or 1
    # The scheduler and the nannies read the settings when they start; the
    # caller's own configuration stays as it was.
    with dask.config.set(LOCAL_CLUSTER_CONFIG):
        cluster = LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address="127.0.0.1:0", silence_logs=40)
    return Client(cluster), cluster


def inspect_many(paths: Iterable[str], recipe, model, client=None, *, workers: Optional[int] = None,
                 chunk: Optional[int] = None, timeout: Optional[float] = None, calibration=None):
    """Inspects image files on a Dask cluster (a LocalCluster of `workers`
    processes when no client is given) and returns the rows as a pandas
    DataFrame, with the columns of ``edgetriangle inspect --format csv``.
    recipe: a recipe file path or a RecipeTriangle; model: an image path or an Image;
    calibration: a calibration file path or a Calibration, for the _mm columns."""
    job = make_job(recipe, model, calibration)
    sources = [os.fspath(p) for p in paths]
    texts: List[str] = []
    cluster = None
    if client is None:
        client, cluster = _local_client(workers)
    try:
        run_batch(client, job, sources, texts.append, chunk=chunk, timeout=timeout)
    finally:
        if cluster is not None:
            client.close()
            cluster.close()
    return read_rows_text(job.header + "".join(texts))


# --------------------------------------------------------------- command


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog="python3 -m edgetriangle.batch",
                                description="Inspect image files on a Dask cluster; rows as edgetriangle inspect "
                                            "--format csv prints them.")
    p.add_argument("--recipe", required=True, help="recipe file")
    p.add_argument("--model", required=True, help="model image")
    p.add_argument("--calibration", help="calibration file (edgetriangle calibrate): the _mm columns too")
    p.add_argument("--scheduler", help="address of a running Dask scheduler (default: a local cluster)")
    p.add_argument("--workers", type=int, help="worker processes of the local cluster (default: all cores)")
    p.add_argument("--out", required=True, help="results.csv, or an SQLite database (.sqlite, .sqlite3, .db)")
    p.add_argument("--resume", action="store_true", help="keep the rows already written and inspect the rest")
    p.add_argument("--chunk", type=int, help="images per task (default: half of each worker's share of what is left, 16 to 256)")
    p.add_argument("--timeout", type=float, default=60.0,
                   help="seconds one image may take before it gets an error row (default 60; 0: no limit)")
    p.add_argument("--progress", choices=("auto", "on", "off"), default="auto", help="progress bar on stderr")
    p.add_argument("sources", nargs="+", help="images or folders of images")
    return p


def main(argv: Optional[Sequence[str]] = None) -> int:
    args = _parser().parse_args(argv)
    if args.workers is not None and not 1 <= args.workers <= 1024:
        print(f"edgetriangle.batch: --workers {args.workers}: give 1 to 1024", file=sys.stderr)
        return 2
    if args.chunk is not None and not 1 <= args.chunk <= 100000:
        print(f"edgetriangle.batch: --chunk {args.chunk}: give 1 to 100000", file=sys.stderr)
        return 2
    if args.timeout < 0:
        print("edgetriangle.batch: --timeout: give 0 (no limit) or more seconds", file=sys.stderr)
        return 2
    output = None
    client = cluster = None
    outcome = Outcome()
    try:
        job = make_job(args.recipe, args.model, args.calibration)
        sources = expand_sources(args.sources)
        folder = os.path.dirname(os.path.abspath(args.out))
        if os.path.isdir(args.out) or not os.path.isdir(folder):
            raise BatchError(f"{args.out}: cannot write the results: "
                             f"{'is a folder' if os.path.isdir(args.out) else 'no folder ' + folder}")
        if args.out.lower().endswith(SQLITE_EXTENSIONS):
            run = {"recipe": args.recipe, "recipe_text": job.recipe_text, "model": args.model, "sources": sources}
            output = SqliteOutput(args.out, args.resume, run, job.header)
        else:
            output = CsvOutput(args.out, args.resume, job.header)
        done = set(output.done)
        todo = [s for s in sources if s not in done]
        for source in args.sources:
            if source not in done and not os.path.exists(source):
                output.discard()
                raise BatchError(f"{source}: no such file or folder")
        if args.scheduler:
            from distributed import Client
            client = Client(args.scheduler, timeout="20s")
        else:
            client, cluster = _local_client(args.workers)
        shown = args.progress == "on" or (args.progress == "auto" and sys.stderr.isatty())
        progress = Progress(len(todo), shown)
        def write(text: str) -> None:
            output.write(text)
            outcome.add(text)

        run_batch(client, job, todo, write, chunk=args.chunk,
                  timeout=args.timeout or None, progress=progress)
        progress.finish()
        output.finish()
        output = None
    except BatchError as error:
        print(f"edgetriangle.batch: {error}", file=sys.stderr)
        return 2
    except OSError as error:
        print(f"edgetriangle.batch: {error.filename or args.out}: {error.strerror}", file=sys.stderr)
        return 2
    finally:
        if output is not None:
            output.close()
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    # As the command: 2 when an image could not be inspected, 1 when a
    # record failed.
    if outcome.errors:
        print(f"edgetriangle.batch: {outcome.errors} image(s) could not be inspected: see the error rows "
              f"in {args.out}", file=sys.stderr)
    return 2 if outcome.errors else 1 if outcome.failures else 0


class Outcome:
    def __init__(self):
        self.errors = self.failures = 0
        self._record = COLUMNS.index("record")
        self._status = COLUMNS.index("status")

    def add(self, text: str) -> None:
        for cells in parse_rows(text):
            if cells[self._record] == "error":
                self.errors += 1
            elif cells[self._record] != "overlay" and cells[self._status] != "1":
                self.failures += 1


if __name__ == "__main__":
    sys.exit(main())
