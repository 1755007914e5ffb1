#!/usr/bin/env python3
"""The load benchmark: K game servers on the load map, N bots on each.

    bench_load.py --servers K --bots N --duration S [--build-dir build] ...

Generates the load map (tools/mapgen/make_load_map.py) into the build folder,
starts the test backend and K servers, each in its own working folder with its
own ports, pinned to the server cores (taskset), lets their first ticks pass and
then lets them idle for a moment to measure the fixed cost of a server, then
runs N bots per server pinned to the other cores and prints one summary:

  per server   start-up time, idle CPU, tick work time p50/p99/max, frame drops,
               CPU, RSS, heap allocations per tick and context switches per
               second under load
  in total     the servers' CPU share of the cores they are pinned to, bytes per
               client per second, and the systems that take the most time

The bots send one input per server tick with the move and look changing every
time, as game clients do (--no-input-every-tick: about ten a second, as
`make bots` plays).

Tick times and per-system times come from the servers' own frame statistics:
each server logs a "Frame statistics" line every few seconds when the log
target velmoran::core::gameworld::frames is at debug level, which the logging
file written here asks for. Every process started here is stopped on exit,
on Ctrl-C and on SIGTERM.
"""
import argparse
import datetime
import json
import math
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FRAME_MARK = "Frame statistics "
LOOP_ENTERED = "Frame statistics every"
CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")

children = []  # every process started, stopped in reverse order


def log(text):
    print(f"[bench-load] {text}", file=sys.stderr, flush=True)


def parse_cpus(text):
    cpus = set()
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        if "-" in part:
            a, b = part.split("-")
            cpus.update(range(int(a), int(b) + 1))
        else:
            cpus.add(int(part))
    return sorted(cpus)


def cpu_list(cpus):
    return ",".join(str(c) for c in cpus)


def start(cmd, cwd, log_path, cpus=None, env=None):
    if cpus:
        cmd = ["taskset", "-c", cpu_list(cpus)] + cmd
    out = open(log_path, "ab")
    # A session of its own: Ctrl-C reaches the driver only, which then stops
    # the children in order (bots first, then servers, then the backend).
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, env=env, start_new_session=True)
    out.close()
    children.append(proc)
    return proc


def stop_all():
    for proc in reversed(children):
        if proc.poll() is None:
            try:
                proc.send_signal(signal.SIGTERM)
            except ProcessLookupError:
                pass
    deadline = time.monotonic() + 15
    for proc in reversed(children):
        try:
            proc.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    children.clear()


def on_signal(signum, _frame):
    raise KeyboardInterrupt(f"signal {signum}")


_next_port = [0]


def free_port():
    """The next free port from --base-port on. Ports below the ephemeral range
    (32768 on) cannot be taken meanwhile by the bots' outgoing connections."""
    while _next_port[0] < 65535:
        port = _next_port[0]
        _next_port[0] += 1
        with socket.socket() as s:
            try:
                s.bind(("0.0.0.0", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port left")


def proc_cpu_seconds(pid):
    """CPU time of a process (all its threads, those ended included), in seconds.

    Read from the process's CPU-time clock, which counts nanoseconds: utime +
    stime in /proc/<pid>/stat count clock ticks (10 ms), which over a 10 s idle
    phase is a step of 0.1 % of a core, as large as the figures it measures.
    The clock id of another process's CPU time is ((~pid) << 3) | 2 on Linux
    (its scheduler clock); /proc/<pid>/stat is the fallback."""
    try:
        return time.clock_gettime(((~pid) << 3) | 2)
    except OSError:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK


def proc_memory(pid):
    """(VmRSS, VmHWM) in MiB."""
    rss = hwm = 0.0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) / 1024
            elif line.startswith("VmHWM:"):
                hwm = int(line.split()[1]) / 1024
    return rss, hwm


def proc_context_switches(pid):
    """(voluntary, involuntary) context switches of a process so far, summed
    over its threads: /proc/<pid>/status counts the main thread alone, so the
    counts are read from each thread's /proc/<pid>/task/<tid>/status."""
    voluntary = involuntary = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        voluntary += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        involuntary += int(line.split()[1])
        except OSError:
            pass  # the thread ended meanwhile
    return voluntary, involuntary


def server_allocations(port):
    """The server's heap allocations since it started, from "/metricset"
    (refreshed every tick); None when the server does not count them or does
    not answer."""
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/metricset", timeout=2) as r:
            value = json.loads(r.read()).get("allocations")
    except (OSError, ValueError):
        return None
    return value if isinstance(value, int) else None


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def percentile(sorted_values, q):
    if not sorted_values:
        return float("nan")
    k = min(len(sorted_values) - 1, max(0, int(round(q * (len(sorted_values) - 1)))))
    return sorted_values[k]


class Server:
    def __init__(self, index, args, run_dir, map_dir):
        self.index = index
        self.dir = os.path.join(run_dir, f"server-{index}")
        self.ping_port = free_port()
        self.port = free_port()
        os.makedirs(os.path.join(self.dir, "maps"))
        os.symlink(os.path.join(ROOT, "settings"), os.path.join(self.dir, "settings"))
        os.symlink(map_dir, os.path.join(self.dir, "maps", "load"))
        os.symlink(os.path.join(ROOT, "maps", "groups"), os.path.join(self.dir, "maps", "groups"))
        self.log_path = os.path.join(self.dir, "server.log")
        with open(os.path.join(self.dir, "logging.yaml"), "w") as f:
            f.write("outputs:\n  - kind: file\n    path: server.log\nlevel: info\n"
                    "targets:\n  velmoran::core::gameworld::frames: debug\n")
        self.proc = None
        self.started = None
        self.startup_s = None
        self.marks = {}
        self.switches = {}
        self.allocations = {}

    def launch(self, args, backend_url):
        env = dict(os.environ)
        env["VELMORAN__SERVER__BACKEND_URL"] = backend_url
        env["VELMORAN__SERVER__AUTH_URL"] = backend_url + "/auth"
        if args.multithreaded is not None:
            env["VELMORAN__SERVER__MULTITHREADED"] = args.multithreaded
        cmd = [os.path.abspath(args.server_bin), "--map", "load", "--port", str(self.port),
               "--ping_port", str(self.ping_port), "--log_config", "logging.yaml", "--no-ban-check", "true"]
        self.started = time.monotonic()
        self.proc = start(cmd, self.dir, os.path.join(self.dir, "stdout.log"), args.server_cpus, env)

    def poll_ready(self):
        """True once the game loop runs (its first line in the log) and "/" answers."""
        if self.startup_s is not None:
            return True
        if self.proc.poll() is not None:
            raise RuntimeError(f"server {self.index} exited with {self.proc.returncode} during start-up; see {self.dir}")
        try:
            with open(self.log_path, "rb") as f:
                if LOOP_ENTERED.encode() not in f.read():
                    return False
            with urllib.request.urlopen(f"http://127.0.0.1:{self.ping_port}/", timeout=0.5) as r:
                if r.status == 200:
                    self.startup_s = time.monotonic() - self.started
                    return True
        except OSError:
            pass
        return False

    def mark(self, name):
        """Remembers the CPU time, wall time and log position at a phase boundary."""
        size = os.path.getsize(self.log_path) if os.path.exists(self.log_path) else 0
        self.marks[name] = (time.monotonic(), proc_cpu_seconds(self.proc.pid), size)

    def mark_counts(self, name):
        """Remembers the context switches and the allocation count at a phase boundary."""
        self.switches[name] = (time.monotonic(), proc_context_switches(self.proc.pid))
        self.allocations[name] = (time.monotonic(), server_allocations(self.ping_port))

    def switches_per_second(self, a, b):
        """(voluntary, involuntary) context switches per second between two marks."""
        (t0, (v0, i0)), (t1, (v1, i1)) = self.switches[a], self.switches[b]
        if t1 <= t0:
            return float("nan"), float("nan")
        return (v1 - v0) / (t1 - t0), (i1 - i0) / (t1 - t0)

    def allocations_per_tick(self, a, b, tick_rate):
        """Heap allocations per tick between two marks: the difference of the
        counts over the ticks of the window (its seconds times the ticks a
        second); NaN when the server does not count."""
        (t0, n0), (t1, n1) = self.allocations[a], self.allocations[b]
        if n0 is None or n1 is None or t1 <= t0 or not tick_rate > 0:
            return float("nan")
        return (n1 - n0) / ((t1 - t0) * tick_rate)

    def cpu_share(self, a, b):
        (t0, c0, _), (t1, c1, _) = self.marks[a], self.marks[b]
        return (c1 - c0) / (t1 - t0) if t1 > t0 else float("nan")

    def frames(self, a, b):
        """The frame statistics windows logged between two marks, each with
        the time of its line (`logged_at`, seconds since the epoch). The first
        line after the mark closes a window that began before it (in the
        warm-up, while the bots were still connecting), so it is left out
        unless it is the only one."""
        start_at, end_at = self.marks[a][2], self.marks[b][2]
        out = []
        with open(self.log_path, "rb") as f:
            f.seek(start_at)
            text = f.read(end_at - start_at).decode(errors="replace")
        for line in text.splitlines():
            at = line.find(FRAME_MARK)
            if at >= 0 and LOOP_ENTERED not in line:
                try:
                    window = json.loads(line[at + len(FRAME_MARK):])
                    window["logged_at"] = log_time(line)
                    out.append(window)
                except ValueError:
                    pass
        return out[1:] if len(out) > 1 else out


def log_time(line):
    """The time of a log line "[2026-01-31 12:00:00.123] ..." in seconds since the epoch."""
    return datetime.datetime.strptime(line[1:line.index("]")], "%Y-%m-%d %H:%M:%S.%f").timestamp()


def tick_rate(windows, fps):
    """Ticks a second over the windows: the ticks of all but the first over
    the time from the first window's line to the last's. A server that keeps
    up ticks at server.fps; a loaded one falls behind (its frame drops). With
    fewer than two windows, `fps`."""
    if len(windows) < 2 or windows[-1]["logged_at"] <= windows[0]["logged_at"]:
        return fps
    return sum(w["ticks"] for w in windows[1:]) / (windows[-1]["logged_at"] - windows[0]["logged_at"])


def frame_summary(windows):
    work = sorted(w for win in windows for w in win["work_us"])
    systems = {}
    for win in windows:
        for name, us in win["systems_us"].items():
            systems[name] = systems.get(name, 0) + us
    return {
        "ticks": len(work),
        "p50_ms": percentile(work, 0.5) / 1000,
        "p99_ms": percentile(work, 0.99) / 1000,
        "max_ms": (work[-1] / 1000) if work else float("nan"),
        "mean_ms": (sum(work) / len(work) / 1000) if work else float("nan"),
        "frame_drops": sum(win["frame_drops"] for win in windows),
        "systems_us": systems,
    }


def find_program(build_dir, names):
    for name in names:
        for path in (os.path.join(build_dir, name), os.path.join(ROOT, name)):
            if os.path.isfile(path) and os.access(path, os.X_OK):
                return path
    return None


def wait_http(url, proc, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return False
        try:
            with urllib.request.urlopen(url, timeout=0.5):
                return True
        except urllib.error.HTTPError:
            return True  # it answers
        except OSError:
            time.sleep(0.1)
    return False


def main():
    cpus = os.cpu_count() or 1
    p = argparse.ArgumentParser(description="Game servers on the load map under bot load.")
    p.add_argument("--servers", type=int, default=1)
    p.add_argument("--bots", type=int, default=25, help="bots per server (at most 25)")
    p.add_argument("--duration", type=float, default=60, help="seconds of bot load")
    p.add_argument("--idle", type=float, default=10, help="seconds of measured idling before the bots start")
    p.add_argument("--settle", type=float, default=2,
                   help="seconds between the last server answering and the idle measurement: a server answers "
                        "before its first ticks, which still build the map's world (the physics world's first "
                        "step, the spatial hash, the static minimap), start-up work rather than idling")
    p.add_argument("--warmup", type=float, default=None,
                   help="at most this many seconds for the bots to sign in and spawn before the measurement "
                        "(default 30 + 3 per server: every sign-in seals account records with Argon2id)")
    p.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    p.add_argument("--server-cpus", default="0-1" if cpus > 2 else "", help="cores the servers are pinned to")
    p.add_argument("--bot-cpus", default=f"2-{cpus - 1}" if cpus > 2 else "", help="cores the bots are pinned to")
    p.add_argument("--map-tiles", type=int, default=782, help="load map side in tiles (782: about 1,000 units)")
    p.add_argument("--multithreaded", choices=["true", "false"], default=None,
                   help="server.multithreaded for every server (default: as the settings say)")
    p.add_argument("--base-port", type=int, default=21000, help="ports are taken from here on, two per server")
    p.add_argument("--input-every-tick", action=argparse.BooleanOptionalAction, default=True,
                   help="the bots send one input per server tick, move and look changing every time, as game "
                        "clients do (default); --no-input-every-tick: about ten a second, as `make bots`")
    p.add_argument("--json", help="also write the summary as JSON to this file")
    args = p.parse_args()
    if args.bots < 0 or args.bots > 25:
        p.error("--bots must be between 0 and 25 (a server admits 25 connections)")
    if args.servers < 1:
        p.error("--servers must be at least 1")
    if not (math.isfinite(args.settle) and args.settle >= 0):
        p.error("--settle must be a number of seconds, 0 or more")
    if not (math.isfinite(args.idle) and args.idle >= 0):
        p.error("--idle must be a number of seconds, 0 or more")
    if args.warmup is None:
        args.warmup = 30 + 3 * args.servers
    _next_port[0] = args.base_port
    args.server_cpus = parse_cpus(args.server_cpus)
    args.bot_cpus = parse_cpus(args.bot_cpus)
    args.build_dir = os.path.abspath(args.build_dir)
    args.server_bin = os.path.join(args.build_dir, "src", "app", "velmoran-server")
    if not os.access(args.server_bin, os.X_OK):
        p.error(f"no server binary at {args.server_bin}: build first (make build)")
    bot_bin = find_program(args.build_dir, ["tools/bot/velmoran-bot"])
    backend_bin = find_program(args.build_dir, ["tools/test-backend/velmoran-test-backend"])
    if args.bots > 0 and not bot_bin:
        p.error("no bot program (tools/bot/velmoran-bot) in the build folder")

    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, on_signal)

    bench_dir = os.path.join(args.build_dir, "bench-load")
    map_dir = os.path.join(bench_dir, "maps", "load")
    run_dir = os.path.join(bench_dir, "run")
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "mapgen", "make_load_map.py"), map_dir,
                    "--tiles", str(args.map_tiles)], check=True)

    with open(os.path.join(ROOT, "settings", "server.json")) as f:
        fps = int(json.load(f)["server"]["fps"])
    summary = {"servers": args.servers, "bots_per_server": args.bots, "duration_s": args.duration,
               "input_every_tick": args.input_every_tick, "fps": fps, "settle_s": args.settle,
               "server_cpus": cpu_list(args.server_cpus), "bot_cpus": cpu_list(args.bot_cpus),
               "load_average_before": load_average()}
    servers = []
    bot_env = dict(os.environ)
    try:
        backend_url = "http://127.0.0.1:1"  # nothing answers: sign-ins fail fast without a backend
        if backend_bin:
            backend_port = free_port()
            backend = start([backend_bin, "--settings", os.path.join(ROOT, "settings"), "--port", str(backend_port)],
                            run_dir, os.path.join(run_dir, "backend.log"), args.bot_cpus)
            backend_url = f"http://127.0.0.1:{backend_port}"
            if not wait_http(backend_url + "/", backend, 10):
                raise RuntimeError(f"the test backend did not start; see {run_dir}/backend.log")
        elif args.bots > 0:
            raise RuntimeError("no test backend (tools/test-backend/velmoran-test-backend) in the build folder")

        log(f"starting {args.servers} server(s) on cores {cpu_list(args.server_cpus) or 'any'}")
        for i in range(args.servers):
            servers.append(Server(i, args, run_dir, map_dir))
        for s in servers:
            s.launch(args, backend_url)
        deadline = time.monotonic() + 60 + 2 * args.servers
        while not all(s.poll_ready() for s in servers):
            if time.monotonic() > deadline:
                raise RuntimeError("servers not ready after the start-up deadline")
            time.sleep(0.05)
        log(f"all servers up; letting their first ticks pass for {args.settle:g} s, then idling {args.idle:.0f} s")
        time.sleep(args.settle)
        for s in servers:
            s.mark("idle0")
        time.sleep(args.idle)
        for s in servers:
            s.mark("idle1")
        idle_rss = [proc_memory(s.proc.pid)[0] for s in servers]

        bots = []
        bot_logs = []
        counts0 = counts1 = None
        if args.bots > 0:
            log(f"starting {args.bots} bot(s) per server on cores {cpu_list(args.bot_cpus) or 'any'}")
            # The bots play past the measurement and are stopped after it; their
            # progress lines (one a second) give the counts and bytes received.
            bot_seconds = int(args.warmup + args.duration + 10)
            for s in servers:
                cmd = [bot_bin, "--url", f"ws://127.0.0.1:{s.ping_port}", "--settings", os.path.join(ROOT, "settings"),
                       "--bots", str(args.bots), "--duration", str(bot_seconds), "--seed", str(s.index + 1),
                       "--report", os.path.join(s.dir, "bots.json")]
                if args.input_every_tick:
                    cmd.append("--input-every-tick")
                log_path = os.path.join(s.dir, "bots.log")
                bot_logs.append(log_path)
                bots.append(start(cmd, s.dir, log_path, args.bot_cpus, bot_env))
            started = time.monotonic()
            while time.monotonic() - started < args.warmup:
                progress = [last_progress(p) for p in bot_logs]
                if all(x and x["spawned"] + x["errors"] >= args.bots for x in progress):
                    break
                time.sleep(0.5)
            summary["warmup_s"] = time.monotonic() - started
            time.sleep(2)  # the last spawns' start-up frames
            counts0 = [last_progress(p) for p in bot_logs]
        for s in servers:
            s.mark("load0")
            s.mark_counts("load0")
        time.sleep(args.duration)
        for s in servers:
            s.mark("load1")
            s.mark_counts("load1")
        if bots:
            counts1 = [last_progress(p) for p in bot_logs]
        load_mem = [proc_memory(s.proc.pid) for s in servers]
        summary["load_average_after"] = load_average()
        for b in bots:
            b.send_signal(signal.SIGTERM)

        per_server = []
        systems = {}
        total_ticks = 0
        for s, rss_idle, (rss, hwm) in zip(servers, idle_rss, load_mem):
            idle = frame_summary(s.frames("idle0", "idle1"))
            load_windows = s.frames("load0", "load1")
            load = frame_summary(load_windows)
            for name, us in load["systems_us"].items():
                systems[name] = systems.get(name, 0) + us
            total_ticks += load["ticks"]
            voluntary, involuntary = s.switches_per_second("load0", "load1")
            per_server.append({
                "server": s.index, "startup_s": s.startup_s,
                "idle_cpu": s.cpu_share("idle0", "idle1"), "idle_tick_mean_ms": idle["mean_ms"],
                "idle_rss_mib": rss_idle,
                "ticks": load["ticks"], "p50_ms": load["p50_ms"], "p99_ms": load["p99_ms"], "max_ms": load["max_ms"],
                "mean_ms": load["mean_ms"], "frame_drops": load["frame_drops"],
                "cpu": s.cpu_share("load0", "load1"), "rss_mib": rss, "peak_rss_mib": hwm,
                "ticks_per_s": tick_rate(load_windows, fps),
                "allocations_per_tick": s.allocations_per_tick("load0", "load1", tick_rate(load_windows, fps)),
                "voluntary_switches_per_s": voluntary, "involuntary_switches_per_s": involuntary,
            })
        summary["per_server"] = per_server
        cores = len(args.server_cpus) or cpus
        summary["servers_cpu_share_of_pinned_cores"] = sum(x["cpu"] for x in per_server) / cores
        summary["top_systems_us_per_tick"] = sorted(
            ((name, us / total_ticks) for name, us in systems.items() if total_ticks), key=lambda x: -x[1])[:12]
        summary["bots"] = bot_totals(counts0, counts1)
        print_summary(summary)
        if args.json:
            with open(args.json, "w") as f:
                json.dump(summary, f, indent=1)
        return 0
    except KeyboardInterrupt as e:
        log(f"interrupted ({e}); stopping every process")
        return 130
    except RuntimeError as e:
        log(f"error: {e}")
        return 1
    finally:
        # The run folder stays until the next run: its logs explain the figures.
        stop_all()


PROGRESS = re.compile(r"\[\s*([0-9.]+)s/\d+s\] connected (\d+) signed in (\d+) spawned (\d+) disconnected (\d+) "
                      r"errors (\d+) frames (\d+) bytes (\d+)")


def last_progress(path):
    """The last progress line of a bot log as numbers, or None before the first."""
    try:
        with open(path, "rb") as f:
            f.seek(max(0, os.path.getsize(path) - 4096))
            tail = f.read().decode(errors="replace")
    except OSError:
        return None
    found = PROGRESS.findall(tail)
    if not found:
        return None
    keys = ("elapsed", "connected", "signed_in", "spawned", "disconnected", "errors", "frames", "bytes")
    return dict(zip(keys, (float(found[-1][0]),) + tuple(int(v) for v in found[-1][1:])))


def bot_totals(counts0, counts1):
    """Bot counts at the end of the measurement and the bytes each connected
    bot received per second during it."""
    if not counts1:
        return {}
    out = {k: sum(c[k] for c in counts1 if c) for k in ("connected", "signed_in", "spawned", "disconnected", "errors")}
    rates = []
    for a, b in zip(counts0, counts1):
        if a and b and b["elapsed"] > a["elapsed"] and b["connected"] > 0:
            rates.append((b["bytes"] - a["bytes"]) / (b["elapsed"] - a["elapsed"]) / b["connected"])
    if rates:
        out["bytes_per_client_per_second"] = sum(rates) / len(rates)
    return out


def worst(values):
    """The largest of the values that are numbers; NaN when none is."""
    numbers = [v for v in values if v == v]
    return max(numbers) if numbers else float("nan")


def print_summary(s):
    print()
    print(f"== bench-load: {s['servers']} server(s) x {s['bots_per_server']} bot(s), {s['duration_s']:.0f} s measured; "
          f"servers on cores {s['server_cpus'] or 'any'}, bots on {s['bot_cpus'] or 'any'}")
    print(f"   load average before {s['load_average_before']}, after {s.get('load_average_after', '?')}")
    print(f"   bots' input: {'one per tick (' + str(s['fps']) + ' a second), move and look changing every time' if s['input_every_tick'] else 'about ten a second'}")
    print(f"{'server':>6} {'start s':>7} {'idle cpu%':>9} {'idle MiB':>8} {'ticks':>6} {'p50 ms':>7} {'p99 ms':>7} "
          f"{'max ms':>7} {'drops':>5} {'cpu%':>6} {'RSS MiB':>8} {'peak MiB':>8} {'alloc/tick':>10} "
          f"{'vcs/s':>7} {'ivcs/s':>7}")
    for x in s["per_server"]:
        print(f"{x['server']:>6} {x['startup_s']:>7.2f} {100 * x['idle_cpu']:>9.2f} {x['idle_rss_mib']:>8.1f} "
              f"{x['ticks']:>6} {x['p50_ms']:>7.3f} {x['p99_ms']:>7.3f} {x['max_ms']:>7.3f} {x['frame_drops']:>5} "
              f"{100 * x['cpu']:>6.2f} {x['rss_mib']:>8.1f} {x['peak_rss_mib']:>8.1f} "
              f"{x['allocations_per_tick']:>10.0f} {x['voluntary_switches_per_s']:>7.0f} "
              f"{x['involuntary_switches_per_s']:>7.0f}")
    rows = s["per_server"]
    if len(rows) > 1:
        print(f"{'worst':>6} {max(x['startup_s'] for x in rows):>7.2f} {100 * max(x['idle_cpu'] for x in rows):>9.2f} "
              f"{max(x['idle_rss_mib'] for x in rows):>8.1f} {'':>6} {max(x['p50_ms'] for x in rows):>7.3f} "
              f"{max(x['p99_ms'] for x in rows):>7.3f} {max(x['max_ms'] for x in rows):>7.3f} "
              f"{sum(x['frame_drops'] for x in rows):>5} {100 * max(x['cpu'] for x in rows):>6.2f} "
              f"{max(x['rss_mib'] for x in rows):>8.1f} {max(x['peak_rss_mib'] for x in rows):>8.1f} "
              f"{worst(x['allocations_per_tick'] for x in rows):>10.0f} "
              f"{worst(x['voluntary_switches_per_s'] for x in rows):>7.0f} "
              f"{worst(x['involuntary_switches_per_s'] for x in rows):>7.0f}")
    print(f"servers' CPU share of their pinned cores: {100 * s['servers_cpu_share_of_pinned_cores']:.1f}%")
    b = s["bots"]
    if b:
        print(f"bots at the end: " + ", ".join(f"{k.replace('_', ' ')} {b[k]}" for k in
                                                ("connected", "signed_in", "spawned", "disconnected", "errors")) +
              f" (all spawned after {s.get('warmup_s', 0):.1f} s)")
    if "bytes_per_client_per_second" in b:
        print(f"bytes per client per second: {b['bytes_per_client_per_second']:.0f}")
    print("top systems (mean us per tick over all servers; a system's sub-timers, named after it, are part of it):")
    for name, us in s["top_systems_us_per_tick"]:
        print(f"  {name:<40} {us:>9.1f}")


if __name__ == "__main__":
    sys.exit(main())
