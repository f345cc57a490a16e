#!/usr/bin/env python3
"""Compares the C that two compilers write for every run fixture
(tests/e2e/run/**/NAME.bas, with the options of NAME.args): a change meant
to make the compiler faster must leave every byte of it as it was. With
--gen llvm or --gen gas64 (or gas) the IR or assembly is compared instead,
with --target T (e.g. linux-x86) that target's.

  bench/c_output.py OLD_ZQC NEW_ZQC [--jobs N] [--gen BACKEND] [--target T] [--opts="-O 2"]

(--opts takes its value after '=', since the value starts with '-'.) Prints
each fixture whose C differs or that only one compiler compiles, and exits
with 1 when there is one; fixtures that neither compiles are named too (a zqc
copied out of its build tree, for one, misses the headers beside it). A compile writes its .c beside the source, so
the fixtures are copied into a temporary directory, removed at the end.
"""
import argparse
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "e2e", "run")


def fixtures(root):
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith(".bas"):
                yield os.path.join(folder, name)


EXTENSIONS = {"gcc": ".c", "llvm": ".ll", "gas64": ".asm", "gas": ".asm"}


def c_text(zqc, source, gen="gcc", target=None, extra=()):
    """The text written for source, or None when the compile fails."""
    stem = source[:-len(".bas")]
    out = stem + EXTENSIONS[gen]
    args = []
    if os.path.exists(stem + ".args"):
        with open(stem + ".args") as f:
            args = shlex.split(f.read())
    if target:
        args = ["-target", target, *args]
    args = [*extra, *args]
    done = subprocess.run([zqc, "-gen", gen, "-r", *args, source], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, cwd=os.path.dirname(source))
    if done.returncode != 0 or not os.path.exists(out):
        return None
    with open(out, "rb") as f:
        text = f.read()
    os.remove(out)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--gen", choices=sorted(EXTENSIONS), default="gcc")
    parser.add_argument("--target")
    parser.add_argument("--opts", default="", help="options given to both compilers before a fixture's own")
    opts = parser.parse_args()
    compilers = [os.path.abspath(opts.old), os.path.abspath(opts.new)]
    # A stop by SIGTERM unwinds too, so the temporary directory goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    with tempfile.TemporaryDirectory(prefix="zqc_c_output_") as scratch:
        root = os.path.join(scratch, "run")
        shutil.copytree(FIXTURES, root)
        sources = list(fixtures(root))
        # One compiler at a time: both write the same .c beside a source.
        texts = []
        for zqc in compilers:
            with ThreadPoolExecutor(max_workers=opts.jobs) as pool:
                texts.append(list(pool.map(lambda s, z=zqc: c_text(z, s, opts.gen, opts.target, shlex.split(opts.opts)), sources)))
        differing = 0
        for source, old, new in zip(sources, *texts):
            if old is None and new is None:
                print(f"{os.path.relpath(source, root)}: compiles with neither")
            if old == new:
                continue
            differing += 1
            what = "differs" if old is not None and new is not None else "compiles with one only"
            print(f"{os.path.relpath(source, root)}: {what}")
    compiled = sum(t is not None for t in texts[1])
    print(f"{len(sources)} fixtures, {compiled} compiled, {differing} differing")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
