#!/usr/bin/env python3
"""Runs the benchmarks and writes docs/performance.md.

Each benchmark runs 5 times; the report uses the medians. Every goal is a
figure beside its floor or reference measured in the same run, so the goals
hold or fail whatever the machine's speed. The "before" column comes from a
saved run (bench/baseline.json) of the code as it was before the host's bus
path, timer queue and script slicing were reworked.

  performance_report.py BUILD_DIR [--save-baseline] [--out FILE]
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASELINE = os.path.join(ROOT, "bench", "baseline.json")
PROGRAMS = ["host_bus_bench", "host_timer_bench", "lcd_callbacks_bench", "keypanel_scan_bench", "cpu_bench"]
REPETITIONS = 5


def run_benchmarks(build_dir):
    """Medians of every benchmark, by name: real time in ns and items/s."""
    medians = {}
    for program in PROGRAMS:
        path = os.path.join(build_dir, "bin", program)
        output = subprocess.run(
            [path, f"--benchmark_repetitions={REPETITIONS}", "--benchmark_report_aggregates_only=true",
             "--benchmark_format=json"],
            check=True, capture_output=True, text=True,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
        for entry in json.loads(output)["benchmarks"]:
            if entry.get("aggregate_name") != "median":
                continue
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
            medians[entry["run_name"]] = {
                "ns": entry["real_time"] * scale,
                "items_per_second": entry.get("items_per_second"),
                "allocs": entry.get("allocs/iter"),
                # The processor core's cases: simulated instructions per
                # second, and simulated seconds per wall second.
                "ips": entry.get("ips"),
                "realtime": entry.get("realtime"),
            }
    return medians


# Instructions per access of the busy-polling loops, counted by callgrind
# inside the benchmark function: repeatable where nanoseconds are not.
COUNTED = ["CxxBusyPoll", "LuaBusyPoll", "LuaBusyPollGlobalLookups"]


def count_instructions(build_dir):
    if shutil.which("valgrind") is None:
        return {}
    counts = {}
    program = os.path.join(build_dir, "bin", "host_bus_bench")
    for name in COUNTED:
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "callgrind.out")
            run = subprocess.run(
                ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", "--collect-atstart=no",
                 f"--toggle-collect=*{name}(*", program, f"--benchmark_filter=^{name}$",
                 "--benchmark_min_time=0.001", "--benchmark_format=json"],
                check=True, capture_output=True, text=True)
            entry = json.loads(run.stdout)["benchmarks"][0]
            accesses = entry["items_per_second"] * entry["real_time"] * {"ms": 1e-3, "ns": 1e-9}[entry["time_unit"]]
            with open(out) as data:
                totals = next(line for line in data if line.startswith(("summary:", "totals:")))
            counts[name] = int(totals.split()[1]) / accesses
    return counts


def machine():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()
    return {
        "busy": os.getloadavg()[0] >= 0.75 * (os.cpu_count() or 1),
        "processor": model,
        "cores": os.cpu_count(),
        "system": f"{platform.system()} {platform.release()}",
        "compiler": compiler[0] if compiler else "unknown",
        "load": " ".join(f"{x:.2f}" for x in os.getloadavg()),
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
    }


# Goals: (what, measured, reference, limit, how the two compare).
def goals(m):
    def ns(name):
        return m[name]["ns"]

    def rate(name):
        return m[name]["items_per_second"] / 1e6

    def ips(name):
        return m[name]["ips"] / 1e6

    def realtime(name):
        return m[name]["realtime"]

    scan = [(ns(f"BM_ScanPorts/selected:{k}"), ns(f"BM_BareHostCalls/selected:{k}")) for k in (0, 1, 2)]
    worst_scan = max(s / b for s, b in scan)
    return [
        ("Program read with an empty watch, against one attribute lookup and an indirect call",
         f"{ns('ReadWithEmptyWatch'):.1f} ns vs {ns('FlatTableFloor'):.1f} ns",
         ns("ReadWithEmptyWatch") / ns("FlatTableFloor"), 2.5, "x, at most"),
        ("The same read with 256 more memory watches elsewhere, against none",
         f"{ns('ReadWith256Watches'):.1f} ns vs {ns('ReadWithEmptyWatch'):.1f} ns",
         ns("ReadWith256Watches") / ns("ReadWithEmptyWatch"), 1.2, "x, at most"),
        ("Busy-polling Glyphpane from C++", f"{rate('CxxBusyPoll'):.1f} M accesses/s",
         rate("CxxBusyPoll"), 120, "M/s, at least"),
        ("Busy-polling Glyphpane from a Lua script (bus functions in locals)",
         f"{rate('LuaBusyPoll'):.1f} M accesses/s", rate("LuaBusyPoll"), 18, "M/s, at least"),
        ("Status read running OnStatusRead, against an empty read watch",
         f"{ns('OnStatusReadCost'):.1f} ns vs {ns('EmptyReadWatch'):.1f} ns",
         ns("OnStatusReadCost") / ns("EmptyReadWatch"), 2.0, "x, under"),
        ("ScanPorts against the bare host calls it makes (worst of 0-2 selected lines)",
         ", ".join(f"{s:.0f} vs {b:.0f} ns" for s, b in scan), worst_scan, 1.5, "x, under"),
        ("Arming and stopping a timer with 300 armed, against 3",
         f"{ns('ArmAndStop/armed:300'):.1f} ns vs {ns('ArmAndStop/armed:3'):.1f} ns",
         ns("ArmAndStop/armed:300") / ns("ArmAndStop/armed:3"), 1.2, "x, at most"),
        ("A timer's expiry with 300 armed, against 3",
         f"{ns('ArmAndExpire/armed:300'):.1f} ns vs {ns('ArmAndExpire/armed:3'):.1f} ns",
         ns("ArmAndExpire/armed:300") / ns("ArmAndExpire/armed:3"), 1.2, "x, at most"),
        ("The processor core on a compute loop of register ALU instructions and branches "
         "(floor: a bare switch over the same bytes)",
         f"{ips('ComputeLoop'):.1f} M instructions/s vs floor {ips('ComputeLoopSwitchFloor'):.1f}",
         ips("ComputeLoop"), 100, "M instructions/s, at least"),
        ("Firmware polling Glyphpane's busy flag through the plug-in's watch "
         "(floor: the same loop with no plug-in)",
         f"{ips('LcdBusyPoll'):.1f} M instructions/s vs floor {ips('LcdBusyPollWithoutPluginFloor'):.1f}",
         ips("LcdBusyPoll"), 40, "M instructions/s, at least"),
        ("The calculator firmware with both plug-ins, T3 multiplexing the digits, in simulated seconds per "
         "second at 20 MHz (floor: the same firmware with no plug-in)",
         f"{realtime('ScannerFirmware'):.0f} x vs floor {realtime('ScannerFirmwareWithoutPluginsFloor'):.0f} x "
         f"({ips('ScannerFirmware'):.1f} M instructions/s)",
         realtime("ScannerFirmware"), 20, "x real time, at least"),
    ]


def met(value, limit, how):
    return value >= limit if "least" in how else value <= limit if "most" in how else value < limit


def figure(entry):
    if entry is None:
        return "-"
    if entry.get("realtime"):
        return f"{entry['ips'] / 1e6:.1f} M instr/s, {entry['realtime']:.0f} x real time"
    if entry.get("ips"):
        return f"{entry['ips'] / 1e6:.1f} M instr/s"
    if entry["items_per_second"] and entry["ns"] > 1e5:
        return f"{entry['items_per_second'] / 1e6:.1f} M/s"
    return f"{entry['ns']:.1f} ns"


# The hot paths, each with what it is measured against: (what, benchmark,
# reference benchmark or None).
HOT_PATHS = [
    ("Program read of a byte with one empty watch", "ReadWithEmptyWatch", "FlatTableFloor"),
    ("The same read with 256 more memory watches and 64 more ranges elsewhere", "ReadWith256Watches", None),
    ("Status read running Glyphpane's OnStatusRead", "OnStatusReadCost", "EmptyReadWatch"),
    ("Busy-polling Glyphpane from C++", "CxxBusyPoll", None),
    ("Busy-polling Glyphpane from Lua, bus functions in locals", "LuaBusyPoll", None),
    ("Busy-polling Glyphpane from Lua, mem.read looked up at every call", "LuaBusyPollGlobalLookups", None),
    ("ScanPorts, no line selected (6 host calls)", "BM_ScanPorts/selected:0", "BM_BareHostCalls/selected:0"),
    ("ScanPorts, two lines selected (12 host calls)", "BM_ScanPorts/selected:2", "BM_BareHostCalls/selected:2"),
    ("Arming and stopping a timer, 3 armed", "ArmAndStop/armed:3", None),
    ("Arming and stopping a timer, 300 armed", "ArmAndStop/armed:300", "ArmAndStop/armed:3"),
    ("A timer's expiry, 300 armed", "ArmAndExpire/armed:300", "ArmAndExpire/armed:3"),
    ("The processor core on a compute loop", "ComputeLoop", "ComputeLoopSwitchFloor"),
    ("Firmware polling Glyphpane's busy flag", "LcdBusyPoll", "LcdBusyPollWithoutPluginFloor"),
    ("The calculator firmware with both plug-ins", "ScannerFirmware", "ScannerFirmwareWithoutPluginsFloor"),
]


def hot_paths(after, before):
    lines = ["## The hot paths", "",
             "| Path | Before | After | Measured against (after) |", "|---|---|---|---|"]
    for what, name, reference in HOT_PATHS:
        previous = before["medians"].get(name) if before else None
        against = "-"
        if reference:
            against = f"`{reference}`: {figure(after['medians'][reference])}"
        lines.append(f"| {what} (`{name}`) | {figure(previous)} | {figure(after['medians'][name])} | {against} |")
    return lines + [""]


def instructions(after, before):
    counted = after.get("instructions") or {}
    if not counted:
        return ["(Instruction counts need valgrind, which was not found.)", ""]
    previous = (before or {}).get("instructions") or {}
    lines = ["Instructions per bus access of the busy-polling loops (callgrind, whole loop: script or C++, "
             "host, plug-in):", "", "| Loop | Before | After |", "|---|---|---|"]
    for name in COUNTED:
        was = f"{previous[name]:.0f}" if name in previous else "-"
        lines.append(f"| `{name}` | {was} | {counted.get(name, 0):.0f} |")
    return lines + [""]


def write_report(path, after, before):
    lines = ["# Performance", "",
             "Written by `tools/run-benchmarks.sh` from Google Benchmark medians of "
             f"{REPETITIONS} repetitions of each benchmark in `bench/`. Each goal compares two figures of the same "
             "run, so a busy machine shifts both. \"Before\" is a saved run of the code before the bus path's "
             "attribute table, the timer queue and the script's sliced count hook.", ""]
    m = after["machine"]
    lines += ["## Machine", "", f"- After: {m['processor']}, {m['cores']} cores, {m['system']}, {m['compiler']}; "
              f"load {m['load']} at the start; {m['date']}."]
    if m.get("busy"):
        lines.append("- The machine was shared with other work during this run (load at or above three quarters "
                     "of its cores): every figure is lower than on an idle machine, the floors beside them too.")
    if before:
        b = before["machine"]
        lines.append(f"- Before: {b['processor']}, {b['cores']} cores, {b['system']}, {b['compiler']}; "
                     f"load {b['load']} at the start; {b['date']}. {b.get('note', '')}".rstrip())
    lines += ["", "## Goals", "", "| Goal | Measured | Ratio or rate | Limit | Met |", "|---|---|---|---|---|"]
    failed = 0
    for what, measured, value, limit, how in goals(after["medians"]):
        ok = met(value, limit, how)
        failed += 0 if ok else 1
        lines.append(f"| {what} | {measured} | {value:.2f} | {how.split(',')[1].strip()} {limit} {how.split(',')[0]} "
                     f"| {'yes' if ok else 'NO'} |")
    lines += [""] + hot_paths(after, before) + instructions(after, before)
    lines += ["## Every benchmark, before and after", "",
              "Times per iteration (one access, one callback, one scan...); the busy-polling runs as accesses per "
              "second.", "", "| Benchmark | Before | After | Heap allocations per iteration |", "|---|---|---|---|"]
    for name, entry in after["medians"].items():
        previous = before["medians"].get(name) if before else None
        allocs = entry["allocs"]
        lines.append(f"| `{name}` | {figure(previous)} | {figure(entry)} | "
                     f"{'-' if allocs is None else f'{allocs:g}'} |")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--save-baseline", action="store_true",
                        help="keep this run as the 'before' figures instead of writing the report")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "performance.md"))
    args = parser.parse_args()
    run = {"machine": machine(), "medians": run_benchmarks(args.build_dir),
           "instructions": count_instructions(args.build_dir)}
    if args.save_baseline:
        with open(BASELINE, "w") as out:
            json.dump(run, out, indent=1)
        print(f"saved {BASELINE}")
        return 0
    before = None
    if os.path.exists(BASELINE):
        with open(BASELINE) as f:
            before = json.load(f)
    failed = write_report(args.out, run, before)
    print(f"wrote {args.out}: {failed} goal(s) not met")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
