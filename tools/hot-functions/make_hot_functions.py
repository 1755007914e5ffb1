#!/usr/bin/env python3
"""Writes the list of the functions a tick runs, for lld to lay them out together.

A server ticks once every 50 ms and sleeps between ticks; on a machine that
carries many servers each tick starts with cold caches and a cold TLB. The
functions one tick runs (about 1,600) lie scattered over the 8 MB of the
server's code, a few to a page: every tick fetches all of those pages anew.
Given this list, the linker puts them side by side, in the order the process
first ran them: the listed functions then span about 320 pages of the
server's code instead of over 800, an idle tick's code lies on under 200
pages instead of over 500, and the lines after the one running are more
often the ones the processor fetches ahead (the dispatcher also asks for the
first lines of the next system's code while one runs).

The list comes from callgrind runs of bench_world_tick: the idle load-map
world and the full one (25 players), counting only inside GameLoop::tick
and only the timed ticks, after the warm-up. Each function of the program
that ran there is listed once, by its symbol name, in the order callgrind
first met it (its function number): first the full world's, then those only
the idle one ran. A name the code no longer has is skipped by the linker, so
a stale list costs only the layout of the functions added since; run this
again after large changes to the systems (`make hot-functions`).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TICK = "_ZN8velmoran4core9gameworld8GameLoop4tickEv"
# Entered once, when the timed loop starts: what the warm-up ticks (the first
# steps of the map, the players' joining) ran is not counted.
TIMED_LOOP = "_ZN9benchmark5State16StartKeepRunningEv"
RUNS = [("full", "BM_FullWorldTick/"), ("idle", "BM_IdleWorldTickPaced")]
HEADER = """\
# The functions a tick runs, in the order the process first ran them: lld lays
# out the server's code by this list (--symbol-ordering-file), so that a
# tick's code lies on few pages. Written by tools/hot-functions/
# make_hot_functions.py (make hot-functions) from callgrind runs of
# bench_world_tick; names the code no longer has are skipped.
"""

DEFINITION = re.compile(r"(c?)(ob|fn)=\((\d+)\)(?: (.*))?$")


def ticked_functions(profile, program):
    """(symbol, function number) of each function of the program file named
    `program` with its own cost in `profile`, by function number."""
    objects, functions = {}, {}
    current_object = current_function = None
    number = None
    found = {}
    after_call = False
    with open(profile, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line[:1] in "0123456789+-*":
                # A cost line: position, then the event count. The line after
                # "calls=" is the call's inclusive cost, not the caller's own.
                if not after_call and current_function and os.path.basename(current_object or "") == program:
                    fields = line.split()
                    if len(fields) > 1 and fields[1] != "0":
                        found.setdefault(current_function, number)
                after_call = False
                continue
            after_call = line.startswith("calls=")
            m = DEFINITION.match(line.rstrip("\n"))
            if not m:
                continue
            called, kind, key, name = m.groups()
            table = objects if kind == "ob" else functions
            if name:
                # A recursive call's own level ("name'2") is the same function.
                table[key] = re.sub(r"'\d+$", "", name) if kind == "fn" else name
            if not called:
                if kind == "ob":
                    current_object = table.get(key)
                else:
                    current_function = table.get(key)
                    number = int(key)
    return sorted(found.items(), key=lambda item: item[1])


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    p.add_argument("--output", default=os.path.join(ROOT, "src", "app", "hot-functions.txt"))
    args = p.parse_args()
    bench = os.path.join(os.path.abspath(args.build_dir), "bench", "world", "bench_world_tick")
    if not os.access(bench, os.X_OK):
        p.error(f"no {bench}: build it first (cmake --build {args.build_dir} --target bench_world_tick)")
    names, seen = [], set()
    with tempfile.TemporaryDirectory() as tmp:
        for label, case in RUNS:
            profile = os.path.join(tmp, f"callgrind.{label}")
            print(f"[hot-functions] callgrind of {case} (a minute or two)", file=sys.stderr)
            # The benchmark finds the bundled settings and maps from the repository's root.
            run = subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", f"--toggle-collect={TICK}",
                                  f"--zero-before={TIMED_LOOP}",
                                  f"--callgrind-out-file={profile}", bench, f"--benchmark_filter={case}"],
                                 cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                sys.exit(f"callgrind of {case} failed ({run.returncode}):\n{run.stderr[-4000:]}")
            for name, _ in ticked_functions(profile, os.path.basename(bench)):
                if name not in seen:
                    seen.add(name)
                    names.append(name)
    if len(names) < 100:
        sys.exit(f"only {len(names)} functions were found in the ticks; {args.output} is left as it was")
    with open(args.output, "w") as f:
        f.write(HEADER)
        f.writelines(name + "\n" for name in names)
    print(f"[hot-functions] {len(names)} functions written to {args.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
