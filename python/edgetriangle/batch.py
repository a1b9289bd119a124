"""Inspection of many image files on a Dask cluster.

    python3 -m edgetriangle.batch --recipe R --model M [--scheduler ADDRESS] [--workers N]
                                  SOURCES... --out results.csv|results.sqlite [--resume]

Workers read the images from paths on storage they share with the caller
(with ``--scheduler`` made absolute, since the workers run elsewhere);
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
import queue
import signal
import sys
import threading
import time
from dataclasses import dataclass, field
from typing import Callable, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple  # noqa: F401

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


class RecipeRefused(BatchError):
    """A recipe that would fail every image, refused as the command refuses
    it; `findings` are lint's, as (line, message)."""

    def __init__(self, message: str, findings: Sequence[Tuple[int, str]] = (), where: str = ""):
        super().__init__(message)
        self.findings, self.where = list(findings), where

    def finding_lines(self) -> List[str]:
        return [f"{self.where}:{str(line) + ':' if line > 0 else ''} {text.decode('utf-8', 'replace')}"
                for line, text in self.findings]


REFUSED = " (--force runs it anyway)"


def _recipe_text(recipe, force: bool = False) -> bytes:
    if isinstance(recipe, _et.RecipeTriangle):
        if not force and recipe.GetRecipeModelCount() == 0:
            raise RecipeRefused("the recipe holds no model, so every image would fail with -6" + REFUSED)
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
    refusal = None if force else _et.recipe_refusal(path)
    if refusal is not None:
        reason, findings = refusal
        raise RecipeRefused(f"{path}: refused before any image: {reason}{REFUSED}", findings, path)
    with open(path, "rb") as f:
        return f.read()


def _model_pixels(model):
    if isinstance(model, _et.Image):
        image = model
    else:
        path = os.fspath(model)
        image = _et.Image()
        if not image.LoadImageA(path):
            raise BatchError(f"{path}: cannot read the model image: {_et.image_file_problem(path)}")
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


def make_job(recipe, model, force: bool = False, calibration=None) -> Job:
    """The recipe and the model as they travel; a recipe that would fail
    every image is refused (RecipeRefused) unless `force`. calibration:
    None, a calibration file path or a Calibration (rows with the _mm columns)."""
    return Job.make(_recipe_text(recipe, force), _model_pixels(model), _calibration_text(calibration))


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


# Jobs that processes forked from this one find in their copy of it: a task
# for them carries its paths only. (A task bigger than a pipe's buffer can
# leave the pool's feeder thread blocked for good when a process dies while
# it reads one.)
_forked_jobs: Dict[str, Job] = {}


def inspect_forked(key: str, paths: Sequence[str], timeout: Optional[float]) -> dict:
    return inspect_chunk(_forked_jobs[key], paths, timeout)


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


@dataclass(frozen=True)
class Slot:
    """Where a task's first path sits in the input: the piece, and the
    path's offset in it."""
    piece: int
    offset: int


@dataclass(frozen=True)
class Task:
    slot: Slot
    paths: Tuple[str, ...]
    alone: bool  # retried one image at a time: a failure is this image's own


class ChunkTracker:
    """The pieces of the input, what is still to send, and the rows that may
    be written: a piece leaves when all of its paths are done and every piece
    before it has left, so rows are written in input order."""

    def __init__(self, pieces: Sequence[Sequence[str]]):
        self.pieces = [tuple(p) for p in pieces]
        # Popped from the end: retries, pushed last, go out first.
        self._queue = [Task(Slot(i, 0), p, False) for i, p in reversed(list(enumerate(self.pieces)))]
        self._texts: Dict[int, Dict[int, str]] = {}
        self._left = [len(p) for p in self.pieces]
        self._next = 0

    @property
    def finished(self) -> bool:
        return self._next == len(self.pieces)

    def has_queued(self) -> bool:
        return bool(self._queue)

    def take(self) -> Task:
        return self._queue.pop()

    def done(self, task: Task, text: str, count: Optional[int] = None) -> None:
        """`text` holds the rows of the task's first `count` paths (all by default)."""
        count = len(task.paths) if count is None else count
        self._texts.setdefault(task.slot.piece, {})[task.slot.offset] = text
        self._left[task.slot.piece] -= count

    def again(self, task: Task) -> None:
        self._queue.append(task)

    def again_alone(self, task: Task, first: int = 0) -> None:
        """The task's paths from `first` on, each as a task of its own."""
        for k in reversed(range(first, len(task.paths))):
            self._queue.append(Task(Slot(task.slot.piece, task.slot.offset + k), (task.paths[k],), True))

    def writable(self) -> Iterator[Tuple[str, int]]:
        """The rows of each piece that may leave now, with its image count."""
        while not self.finished and self._left[self._next] == 0:
            texts = self._texts.pop(self._next, {})
            yield "".join(texts[k] for k in sorted(texts)), len(self.pieces[self._next])
            self._next += 1


def _quiet_child() -> None:
    # Ctrl+C is the caller's: it stops the run and reports; a child that
    # took the signal as well would only print a traceback.
    signal.signal(signal.SIGINT, signal.SIG_IGN)


class LocalStart:
    """A local run: processes forked from this one inspect at once, and a
    LocalCluster of as many workers takes over when the run is long enough
    to repay its start (about a second), or when a forked process is lost.
    Both fork rather than start a new interpreter, so a script that calls
    the batch needs no ``if __name__ == "__main__":`` guard. One serves one
    run: its processes know the jobs that were there when they forked."""

    # A cluster is started when the rest of the run would take longer than this.
    CLUSTER_AFTER_SECONDS = 3.0

    def __init__(self, workers: int, start_timeout: float = 120.0):
        import multiprocessing

        self.workers = workers
        self.client = self.cluster = None
        self._error: Optional[BaseException] = None
        self._ready = threading.Event()
        self._start_timeout = start_timeout
        self._deadline: Optional[float] = None
        self._thread: Optional[threading.Thread] = None
        self.job_keys: set = set()  # of the jobs its forked processes find in their copy
        self.pool: Optional[concurrent.futures.ProcessPoolExecutor] = concurrent.futures.ProcessPoolExecutor(
            workers, mp_context=multiprocessing.get_context("fork"), initializer=_quiet_child)

    def begin_cluster(self) -> None:
        if self._thread is not None:
            return
        self._deadline = time.monotonic() + self._start_timeout
        self._thread = threading.Thread(target=self._start, name="edgetriangle-cluster", daemon=True)
        self._thread.start()

    def _start(self) -> None:
        # Ctrl+C is the caller's (see _quiet_child): the threads this one
        # starts, and the processes they fork, inherit the blocked signal.
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
        try:
            self.client, self.cluster = _local_client(self.workers)
            self.client.wait_for_workers(self.workers, timeout=max(1.0, self._deadline - time.monotonic()))
            self._ready.set()
        except BaseException as error:  # reported by check(), on the caller's thread
            self._error = error

    def consider(self, done: int, seconds: float, left: int) -> None:
        """Starts the cluster when the `left` images would keep the pool busy
        too long (the first `done` took `seconds` of work in all), or when
        nothing else can do the work."""
        if self.pool is None or (done and left * seconds / done / self.workers > self.CLUSTER_AFTER_SECONDS):
            self.begin_cluster()

    def retire_pool(self) -> None:
        if self.pool is not None:
            self.pool.shutdown(wait=False, cancel_futures=True)
            self.pool = None

    def ready_client(self):
        return self.client if self._ready.is_set() else None

    def check(self) -> None:
        if self._error is not None:
            raise BatchError(f"the local cluster did not start: {type(self._error).__name__}: {self._error}")
        if self._deadline is not None and time.monotonic() > self._deadline and not self._ready.is_set():
            raise BatchError(f"the local cluster did not start within {self._start_timeout:g} s")

    def close(self) -> None:
        if self.pool is not None:
            self.pool.shutdown(wait=True, cancel_futures=True)
            self.pool = None
        for key in self.job_keys:
            _forked_jobs.pop(key, None)
        if self._thread is not None:
            self._thread.join(timeout=self._start_timeout)
        if self.client is not None:
            self.client.close()
        if self.cluster is not None:
            self.cluster.close()


def _outcome(future) -> Tuple[Optional[dict], Optional[BaseException]]:
    if isinstance(future, concurrent.futures.Future):
        error = future.exception()
        return (None, error) if error is not None else (future.result(), None)
    if future.status == "finished":
        return future.result(), None
    try:
        return None, future.exception()
    except BaseException as lost:  # cancelled by the scheduler
        return None, lost


def run_batch(client, job: Job, sources: Sequence[str], write: Callable[[str], None], *,
              chunk: Optional[int] = None, timeout: Optional[float] = None,
              progress: Optional[Progress] = None) -> None:
    """Inspects the sources on the client's cluster (a distributed Client, or
    a LocalStart) and hands the rows of each chunk to `write`, in input order."""
    if not sources:
        return
    start = client if isinstance(client, LocalStart) else None
    workers = start.workers if start else _worker_count(client)
    if start:
        # Before the first task: the pool forks its processes as tasks come.
        _forked_jobs[job.key] = job
        start.job_keys.add(job.key)
    tracker = ChunkTracker(_chunks(sources, chunk) if chunk else _guided_chunks(sources, workers))
    finished: "queue.SimpleQueue" = queue.SimpleQueue()
    owner: Dict[object, Tuple[Task, object]] = {}  # future -> (task, the client or the pool that runs it)
    flying: Dict[str, int] = {"cluster": 0, "pool": 0}
    written = settled = 0
    work = 0.0  # seconds the settled images took on their workers

    def submit(task: Task, runner) -> None:
        if isinstance(runner, concurrent.futures.ProcessPoolExecutor):
            future = runner.submit(inspect_forked, job.key, task.paths, timeout)
            flying["pool"] += 1
        else:
            kind = "single" if task.alone else "chunk"
            future = runner.submit(inspect_chunk, job, task.paths, timeout, pure=False,
                                   key=f"edgetriangle-{kind}-{task.slot.piece}-{task.slot.offset}-"
                                       f"{os.urandom(4).hex()}")
            flying["cluster"] += 1
        owner[future] = (task, runner)
        future.add_done_callback(finished.put)

    def feed() -> None:
        if start:
            start.consider(settled, work, len(sources) - settled)
        while tracker.has_queued():
            cluster = start.ready_client() if start else client
            if cluster is not None and flying["cluster"] < workers * 4:
                submit(tracker.take(), cluster)
            elif cluster is None and start.pool is not None and flying["pool"] < workers:
                task = tracker.take()
                try:
                    submit(task, start.pool)
                except concurrent.futures.BrokenExecutor:
                    tracker.again(task)
                    start.retire_pool()
                    start.consider(settled, work, len(sources) - settled)
            else:
                return

    def settle(future) -> None:
        nonlocal settled, work
        task, runner = owner.pop(future)
        pooled = isinstance(runner, concurrent.futures.ProcessPoolExecutor)
        flying["pool" if pooled else "cluster"] -= 1
        result, error = _outcome(future)
        if not pooled:
            future.release()
        if result is not None and result["hung"] is None:
            tracker.done(task, result["text"])
            settled += len(task.paths)
            work += result["seconds"]
        elif result is not None:
            at = result["at"]
            tracker.done(task, result["text"] + error_row(result["hung"], f"timed out: still inspecting after "
                                                                          f"{timeout:g} s", job.header), at + 1)
            tracker.again_alone(task, at + 1)
            # Its process is stuck in the hung call: end it (a nanny starts
            # a fresh worker; a broken pool hands its work to the cluster).
            try:
                if pooled:
                    os.kill(result["pid"], signal.SIGKILL)
                else:
                    runner.run(_exit_worker, result["pid"], wait=False)
            except Exception:
                pass
        elif pooled and isinstance(error, concurrent.futures.BrokenExecutor):
            # One process of the pool died and took the pool with it: the
            # cluster redoes its work as it would a lost worker's.
            start.retire_pool()
            tracker.again(task)
        elif len(task.paths) == 1:
            tracker.done(task, error_row(task.paths[0], _lost_text(error), job.header))
        else:
            # Find the image at fault: every image of the chunk alone.
            tracker.again_alone(task)

    while not tracker.finished:
        feed()
        try:
            future = finished.get(timeout=0.05 if start and start.ready_client() is None else 1.0)
        except queue.Empty:
            if start:
                start.check()
            continue
        settle(future)
        for text, count in tracker.writable():
            write(text)
            written += count
            if progress:
                progress.update(written)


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
# afresh, which costs the engine a third of its speed. Workers are forked:
# twice as fast to start as a new interpreter, and a caller's script is not
# run again in each of them.
LOCAL_CLUSTER_CONFIG = {"distributed.scheduler.allowed-failures": 1,
                        "distributed.worker.profile.enabled": False,
                        "distributed.worker.multiprocessing-method": "fork",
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
                 chunk: Optional[int] = None, timeout: Optional[float] = None, force: bool = False,
                 calibration=None):
    """Inspects image files on a Dask cluster (a LocalCluster of `workers`
    processes when no client is given) and returns the rows as a pandas
    DataFrame, with the columns of ``edgetriangle inspect --format csv``.
    recipe: a recipe file path or a RecipeTriangle; model: an image path or an Image;
    calibration: a calibration file path or a Calibration, for the _mm columns.
    A recipe that would fail every image raises RecipeRefused, unless `force`."""
    job = make_job(recipe, model, force, calibration)
    sources = [os.fspath(p) for p in paths]
    texts: List[str] = []
    start = None
    if client is None:
        start = client = LocalStart(workers or os.cpu_count() or 1)
    try:
        run_batch(client, job, sources, texts.append, chunk=chunk, timeout=timeout)
    finally:
        if start is not None:
            start.close()
    return read_rows_text(job.header + "".join(texts))


# --------------------------------------------------------------- command


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog="python3 -m edgetriangle.batch",
                                description="Inspect image files on a Dask cluster; rows as edgetriangle inspect "
                                            "--format csv prints them.")
    p.add_argument("--recipe", required=True, help="recipe file")
    p.add_argument("--model", required=True, help="model image")
    p.add_argument("--calibration", help="calibration file (edgetriangle calibrate): the _mm columns too")
    p.add_argument("--scheduler", help="address of a running Dask scheduler (default: a local cluster); "
                                       "paths go to its workers made absolute")
    p.add_argument("--workers", type=int, help="worker processes of the local cluster (default: all cores)")
    p.add_argument("--out", required=True, help="results.csv, or an SQLite database (.sqlite, .sqlite3, .db)")
    p.add_argument("--resume", action="store_true", help="keep the rows already written and inspect the rest")
    p.add_argument("--chunk", type=int, help="images per task (default: half of each worker's share of what is left, 16 to 256)")
    p.add_argument("--timeout", type=float, default=60.0,
                   help="seconds one image may take before it gets an error row (default 60; 0: no limit)")
    p.add_argument("--progress", choices=("auto", "on", "off"), default="auto", help="progress bar on stderr")
    p.add_argument("--force", action="store_true",
                   help="inspect even with a recipe that holds no model or lines that are not KEY=VALUE")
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
    output = progress = None
    client = start = None
    outcome = Outcome()
    try:
        job = make_job(args.recipe, args.model, args.force, args.calibration)
        sources = expand_sources(args.sources)
        if args.scheduler:
            # The workers run elsewhere, in folders of their own: a relative
            # path would name no file there.
            sources = [os.path.abspath(s) for s in sources]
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
        if args.scheduler:
            done |= {os.path.abspath(d) for d in output.done}
        todo = [s for s in sources if s not in done]
        for source in args.sources:
            if source not in done and not os.path.exists(source):
                output.discard()
                raise BatchError(f"{source}: no such file or folder")
        if args.scheduler:
            from distributed import Client
            client = Client(args.scheduler, timeout="20s")
        else:
            start = LocalStart(args.workers or os.cpu_count() or 1)
        shown = args.progress == "on" or (args.progress == "auto" and sys.stderr.isatty())
        progress = Progress(len(todo), shown)

        def write(text: str) -> None:
            output.write(text)
            outcome.add(text)

        run_batch(client or start, job, todo, write, chunk=args.chunk,
                  timeout=args.timeout or None, progress=progress)
        progress.finish()
        output.finish()
        output = None
    except KeyboardInterrupt:
        # A second Ctrl+C would only cut the clean-up short.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        if progress is not None:
            progress.finish()
        if output is not None:
            kept = output.images()
            print(f"edgetriangle.batch: interrupted: {kept} image(s) are written to {output.partial}; "
                  f"run the same command with --resume to inspect the rest", file=sys.stderr)
        else:
            print("edgetriangle.batch: interrupted before any image was written", file=sys.stderr)
        return 130
    except BatchError as error:
        if isinstance(error, RecipeRefused):
            for line in error.finding_lines():
                print(line, file=sys.stderr)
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
        if start is not None:
            start.close()
    # As the command: 2 when an image could not be inspected, 1 when a
    # record failed.
    if outcome.errors:
        print(f"edgetriangle.batch: {outcome.errors} image(s) could not be inspected: see the error rows "
              f"in {args.out}", file=sys.stderr)
    return 2 if outcome.errors else 1 if outcome.failures else 0


class Outcome:
    def __init__(self):
        self.errors = self.failures = self.images = 0
        self._record = COLUMNS.index("record")
        self._status = COLUMNS.index("status")

    def add(self, text: str) -> None:
        for cells in parse_rows(text):
            # Every image has one run row, or one error row.
            self.images += cells[self._record] in ("run", "error")
            if cells[self._record] == "error":
                self.errors += 1
            elif cells[self._record] != "overlay" and cells[self._status] != "1":
                self.failures += 1


if __name__ == "__main__":
    sys.exit(main())
