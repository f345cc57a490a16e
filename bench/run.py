#!/usr/bin/env python3
"""Runs the benchmark set: each program in programs/ against its C twin in
twins/ (gcc -O2), built under every back end and -O level, run interleaved
several times. Every output must equal the twin's. Prints the ratio of each
build's time to the twin's, min and median over the runs.

  bench/run.py [--zqc PATH] [--runs N] [--only NAME,...] [--backends c,llvm,gas64,c32,gas]
               [--levels 0,1,2,3] [--scale F]
  bench/run.py --check     tiny sizes, one run, outputs checked, no timing
The sizes go to the programs in the environment (BENCH_N, BENCH_M, BENCH_OUT).
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))

# name: (sizes at full run, sizes for --check), handed over in BENCH_N and
# BENCH_M; "printfile" also writes the file named by BENCH_OUT, which is
# compared with the twin's too. At full size a run of the twin lasts about
# 0.2 s or more, long enough for the printed ratio to hold from run to run.
PROGRAMS = {
    "sieve": ([5000000, 10], [1000, 2]),
    "nbody": ([2000000], [100]),
    "mandelbrot": ([1200], [40]),
    "fannkuch": ([10], [6]),
    "strings": ([3000000], [500]),
    "strbuild": ([800000, 40], [300, 2]),
    "strsearch": ([1000000, 70], [1000, 1]),
    "fib": ([40], [15]),
    "printfile": ([1000000], [200]),
    "sort": ([3000000], [1000]),
    "divide": ([3000000], [300]),
}
WRITES_FILE = {"printfile"}
# Each back end's options; c32 and gas build for 32-bit Linux, so the 32-bit
# assembly back end is timed beside the C back end of the same target.
BACKENDS = {
    "c": ["-gen", "gcc"],
    "llvm": ["-gen", "llvm"],
    "gas64": ["-gen", "gas64"],
    "c32": ["-target", "linux-x86", "-gen", "gcc"],
    "gas": ["-target", "linux-x86", "-gen", "gas"],
}


def run_cmd(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def scaled(sizes, scale):
    out = list(sizes)
    if scale != 1.0:
        out[0] = max(1, int(out[0] * scale))
    return out


class Build:
    def __init__(self, program, label, exe):
        self.program, self.label, self.exe = program, label, exe
        self.times = []


def build_all(zqc, names, backends, levels, work, jobs):
    """Twin and every zqc build of each program; returns {name: [Build]}."""
    tasks = []
    for name in names:
        twin = os.path.join(work, name + "_twin")
        tasks.append((name, "C -O2", twin,
                      ["gcc", "-O2", "-o", twin, os.path.join(HERE, "twins", name + ".c"), "-lm"]))
        for b in backends:
            for lvl in levels:
                exe = os.path.join(work, f"{name}_{b}_O{lvl}")
                # A directory per build: the builds run in parallel and each
                # leaves its intermediate files beside its source.
                os.mkdir(exe + ".d")
                source = os.path.join(exe + ".d", name + ".bas")
                shutil.copyfile(os.path.join(HERE, "programs", name + ".bas"), source)
                tasks.append((name, f"{b} -O{lvl}", exe,
                              [zqc, *BACKENDS[b], "-O", str(lvl), "-x", exe, source]))

    def one(task):
        name, label, exe, argv = task
        r = run_cmd(argv, cwd=work)
        return task, r

    builds = {n: [] for n in names}
    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for (name, label, exe, argv), r in pool.map(one, tasks):
            if r.returncode != 0:
                failed.append(f"{name} [{label}]: build failed\n{r.stdout.decode()}{r.stderr.decode()}")
            else:
                builds[name].append(Build(name, label, exe))
    return builds, failed


def run_once(build, sizes, work, pad=0):
    """Runs one build; returns (seconds, stdout, file bytes or None). pad
    bytes more of environment move the program's stack by as much."""
    out = os.path.join(work, f"{os.path.basename(build.exe)}.txt")
    env = dict(os.environ, BENCH_N=str(sizes[0]), BENCH_M=str(sizes[1] if len(sizes) > 1 else 0), BENCH_OUT=out,
               BENCH_PAD="-" * pad)
    start = time.perf_counter()
    r = run_cmd([build.exe], cwd=work, env=env)
    seconds = time.perf_counter() - start
    written = None
    if build.program in WRITES_FILE and os.path.exists(out):
        with open(out, "rb") as f:
            written = f.read()
        os.remove(out)
    if r.returncode != 0:
        raise RuntimeError(f"{build.program} [{build.label}] exited with {r.returncode}: "
                           f"{r.stdout.decode()[-300:]}{r.stderr.decode()[-300:]}")
    return seconds, r.stdout, written


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zqc", default=os.path.join(HERE, "..", "build-ci", "zqc"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", default="")
    ap.add_argument("--backends", default=",".join(BACKENDS))
    ap.add_argument("--levels", default="0,1,2,3")
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--check", action="store_true")
    opt = ap.parse_args()

    zqc = os.path.abspath(opt.zqc)
    names = [n for n in PROGRAMS if not opt.only or n in opt.only.split(",")]
    backends = opt.backends.split(",")
    levels = [int(x) for x in opt.levels.split(",")]
    if opt.check:
        opt.runs = 1
    problems = []
    with tempfile.TemporaryDirectory(prefix="zqc-bench-") as work:
        builds, failed = build_all(zqc, names, backends, levels, work, opt.jobs)
        problems += failed
        args = {n: scaled(PROGRAMS[n][1 if opt.check else 0], opt.scale) for n in names}
        expected = {}
        for rnd in range(opt.runs):
            order = [b for n in names for b in builds[n]]
            # Interleaved: every round runs each build once, in a fresh order,
            # so a burst of load on the machine spreads over all of them.
            random.Random(rnd).shuffle(order)
            # Where the stack lies (it moves with the size of the
            # environment) changes a program's time by up to a tenth: each
            # round moves it, the same for every build, so the minimum is
            # taken over several placements.
            pad = 16 * ((rnd * 5) % 16)
            for b in order:
                try:
                    seconds, out, written = run_once(b, args[b.program], work, pad)
                except RuntimeError as e:
                    problems.append(str(e))
                    continue
                b.times.append(seconds)
                b.output = (out, written)
        for n in names:
            twin = next((b for b in builds[n] if b.label == "C -O2" and b.times), None)
            if not twin:
                problems.append(f"{n}: the C twin did not run")
                continue
            expected[n] = twin.output
            for b in builds[n]:
                if b.times and b.output != twin.output:
                    problems.append(f"{n} [{b.label}]: output differs from the C twin\n"
                                    f"  got      {b.output[0][:200]!r}\n  expected {twin.output[0][:200]!r}")
        if opt.check:
            count = sum(len(builds[n]) for n in names)
            print(f"checked {count} builds of {len(names)} programs: {len(problems)} problems")
        else:
            print(f"{'program':<12}{'build':<12}{'min':>8}{'median':>8}   ratio to C -O2 (min, median)")
            for n in names:
                twin = next((b for b in builds[n] if b.label == "C -O2" and b.times), None)
                if not twin:
                    continue
                cmin, cmed = min(twin.times), statistics.median(twin.times)
                for b in builds[n]:
                    if not b.times:
                        continue
                    bmin, bmed = min(b.times), statistics.median(b.times)
                    print(f"{n:<12}{b.label:<12}{bmin:8.3f}{bmed:8.3f}   {bmin / cmin:6.2f}x {bmed / cmed:6.2f}x")
            # The 32-bit assembly back end against the C back end of the
            # same target at -O 0, the pace it is to keep.
            for n in names:
                base = next((b for b in builds[n] if b.label == "c32 -O0" and b.times), None)
                if not base:
                    continue
                for b in builds[n]:
                    if b.label.startswith("gas ") and b.times:
                        print(f"{n:<12}{b.label:<12}{min(b.times) / min(base.times):6.2f}x "
                              f"{statistics.median(b.times) / statistics.median(base.times):6.2f}x   to c32 -O0")
    for p in problems:
        print("PROBLEM:", p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    # A stopped run still removes its work directory.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
