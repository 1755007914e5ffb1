#!/usr/bin/env python3
"""Times five programs as whole processes in our Rhai interpreter
(velmoran-rhai, no operation limit) and in Lua 5.4 on the same core, and prints
the ratios: a 1,000,000-iteration countdown loop, recursive fibonacci(28) five
times, a sieve of Eratosthenes to 1,000,000 over an array, string work
(200,000 interpolations with a length and a search, 20,000 splits) and map work
(100,000 writes of new keys, 100,000 reads, 300,000 property updates). The
goal is at most 2x Lua's time for each.
    bench/rhai/compare_lua.py [--runner build/tools/rhai/velmoran-rhai] [--runs 5] [--core N]"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
PROGRAMS = ["countdown", "fib", "sieve", "strings", "maps"]


def best_time(command, runs, core):
    if core is not None:
        command = ["taskset", "-c", str(core)] + command
    best, output = None, None
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(command, capture_output=True, text=True)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} failed: {done.stderr.strip()}")
        best = elapsed if best is None else min(best, elapsed)
        output = done.stdout.strip()
    return best, output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", default=str(HERE.parents[1] / "build" / "tools" / "rhai" / "velmoran-rhai"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=None, help="pin both interpreters to this core")
    args = parser.parse_args()
    lua = shutil.which("lua5.4")
    if not lua:
        sys.exit("compare_lua: lua5.4 is not installed (make bench-rhai installs it)")
    if not os.access(args.runner, os.X_OK):
        sys.exit(f"compare_lua: no runner at {args.runner}")
    print(f"{'program':<10} {'rhai ms':>9} {'lua ms':>9} {'ratio':>7}  goal <= 2.0")
    worst = 0.0
    for name in PROGRAMS:
        ours, out_ours = best_time([args.runner, str(HERE / "programs" / f"{name}.rhai")], args.runs, args.core)
        theirs, out_lua = best_time([lua, str(HERE / "programs" / f"{name}.lua")], args.runs, args.core)
        if out_ours != out_lua:
            sys.exit(f"compare_lua: {name} printed {out_ours!r} in Rhai and {out_lua!r} in Lua")
        ratio = ours / theirs
        worst = max(worst, ratio)
        print(f"{name:<10} {ours * 1000:9.1f} {theirs * 1000:9.1f} {ratio:7.2f}")
    print(f"worst ratio {worst:.2f}")


if __name__ == "__main__":
    main()
