"""Batch throughput: edgetriangle.batch on a LocalCluster of 1, 2, 4 and all
cores' worker processes against `edgetriangle inspect --jobs` on the same
images in the same run.

    PYTHONPATH=build/release/python/package /usr/bin/python3 bench/batch_throughput.py \
        --tool build/release/tools/edgetriangle --sample SAMPLE_DIR [--images 2400] [--work DIR] \
        [--mode steady|startup|both]

Start-up (--mode startup): both as a user runs them, each a command of its
own from process start to the last row written to a file:
`python3 -m edgetriangle.batch --workers N FOLDER --out results.csv` against
`edgetriangle inspect --jobs N --format csv --source FOLDER > results.csv`.

SAMPLE_DIR holds render_sample's output. Distinct variants are rendered once
(examples/render_variants.py) and linked under more names up to --images.
Each figure is the best of --repeat runs, the command's and the batch's
taken in turn. The batch runs on a started
cluster whose workers have inspected a few images already (the steady
state); the command's figure includes its process start and model load.
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))


def images(sample: str, work: str, count: int, distinct: int):
    import render_variants

    parts = os.path.join(work, "variants")
    if not os.path.exists(os.path.join(parts, f"part{distinct - 1:04d}.png")):
        render_variants.main(["render_variants", sample, parts, str(distinct)])
    linked = os.path.join(work, f"images-{count}")
    os.makedirs(linked, exist_ok=True)
    paths = []
    for i in range(count):
        path = os.path.join(linked, f"img{i:05d}.png")
        if not os.path.exists(path):
            os.link(os.path.join(parts, f"part{i % distinct:04d}.png"), path)
        paths.append(path)
    return paths


def run_command(tool, sample, folder, jobs):
    start = time.perf_counter()
    subprocess.run([tool, "inspect", "--recipe", os.path.join(sample, "part.recipe"), "--model",
                    os.path.join(sample, "model.png"), "--jobs", str(jobs), "--format", "csv",
                    "--source", folder], stdout=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def time_both(tool, sample, paths, workers, repeat, out):
    """Best times of the command and of the batch, run in turn so that both
    meet the same load on a shared machine."""
    import dask
    from distributed import Client, LocalCluster

    from edgetriangle import batch

    job = batch.make_job(os.path.join(sample, "part.recipe"), os.path.join(sample, "model.png"))
    with dask.config.set(batch.LOCAL_CLUSTER_CONFIG):
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                               dashboard_address="127.0.0.1:0", silence_logs=40)
    with cluster, Client(cluster) as client:
        client.wait_for_workers(workers)
        # Every worker builds its engine before the clock starts.
        batch.run_batch(client, job, paths[: workers * 2], lambda text: None, chunk=1)
        command = distributed = float("inf")
        for _ in range(repeat):
            command = min(command, run_command(tool, sample, os.path.dirname(paths[0]), workers))
            with open(out, "w") as f:
                f.write(batch.HEADER)
                start = time.perf_counter()
                batch.run_batch(client, job, paths, f.write, timeout=60)
                distributed = min(distributed, time.perf_counter() - start)
    return command, distributed


def time_startup(tool, sample, folder, workers, repeat, work):
    """Best wall times of the command and of the batch command, start-up and
    all, run in turn."""
    recipe, model = os.path.join(sample, "part.recipe"), os.path.join(sample, "model.png")
    out = os.path.join(work, "startup.csv")
    command = distributed = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        with open(out, "w") as f:
            subprocess.run([tool, "inspect", "--recipe", recipe, "--model", model, "--jobs", str(workers),
                            "--format", "csv", "--source", folder], stdout=f, check=False)
        command = min(command, time.perf_counter() - start)
        start = time.perf_counter()
        subprocess.run([sys.executable, "-m", "edgetriangle.batch", "--recipe", recipe, "--model", model,
                        "--workers", str(workers), "--progress", "off", folder, "--out", out], check=False)
        distributed = min(distributed, time.perf_counter() - start)
    return command, distributed


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--sample", required=True)
    p.add_argument("--work", default="build/bench-batch")
    p.add_argument("--images", type=int, default=2400)
    p.add_argument("--distinct", type=int, default=400)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--workers", default=f"1,2,4,{os.cpu_count()}")
    p.add_argument("--mode", choices=("steady", "startup", "both"), default="both")
    args = p.parse_args()
    os.makedirs(args.work, exist_ok=True)
    paths = images(args.sample, args.work, args.images, min(args.distinct, args.images))
    counts = [int(n) for n in args.workers.split(",")]
    one = None
    if args.mode in ("steady", "both"):
        print(f"{len(paths)} images of {os.path.basename(paths[0])}'s size, best of {args.repeat}; "
              "the batch on a started cluster")
        print("| processes | command images/s | batch images/s | batch / command | batch scaling vs ideal |")
        print("|---|---|---|---|---|")
        for n in counts:
            command, distributed = time_both(args.tool, args.sample, paths, n, args.repeat,
                                             os.path.join(args.work, "results.csv"))
            command, distributed = len(paths) / command, len(paths) / distributed
            one = one or distributed
            print(f"| {n} | {command:.0f} | {distributed:.0f} | {distributed / command:.0%} | "
                  f"{distributed / (one * n):.0%} |", flush=True)
    if args.mode in ("startup", "both"):
        print(f"{len(paths)} images, start-up included (each a command of its own), best of {args.repeat}")
        print("| processes | command s | batch s | command images/s | batch images/s | batch / command |")
        print("|---|---|---|---|---|---|")
        for n in counts:
            command, distributed = time_startup(args.tool, args.sample, os.path.dirname(paths[0]), n, args.repeat,
                                                args.work)
            print(f"| {n} | {command:.2f} | {distributed:.2f} | {len(paths) / command:.0f} | "
                  f"{len(paths) / distributed:.0f} | {command / distributed:.0%} |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
