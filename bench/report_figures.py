#!/usr/bin/env python3
"""How fast threephase-report starts and writes its pictures.

    python3 bench/report_figures.py BUILD_DIR [--before PROGRAM] [--runs N]

Measured in one run, side by side: one circuit's tables as text beside an
empty C++ program (built here with the system's g++) and beside Debian's
ngspice doing the same twelve AC analyses of the same circuit (its answers
checked against the report's); the libraries each loads, its peak memory
and page faults; the PNG pictures of one circuit (every load factor and
the circuit drawn) with their total size; and at each resolution of
PNG_DPIS, the writing of those pictures alone, the earlier way (libpng)
beside the report's own, in time and bytes. With --before, another
threephase-report (an earlier build) stands beside this one in every row,
and the pixels of every PNG both write are compared for several circuits
and resolutions (python3-pil): a difference is an error, not a figure.

Times come from hyperfine (no shell, warm-up runs first). The figures go
into their own section of bench/RESULTS.md, between the markers below.
Needs hyperfine and ngspice: bench/install-deps.sh. Not a test.
"""

import argparse
import datetime
import glob
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
BEGIN = "<!-- report: bench/report_figures.py -->"
END = "<!-- /report -->"

# The worked example: 100 V, line wires 1 + j1 ohm, neutral 2 + j1 ohm,
# 10 ohm in each phase (phase A's divided by the load factor).
CIRCUIT = ["--emf", "100", "--line", "1,1", "--neutral", "2,1", "--z1", "10,0,0,0"]
BETAS = ["1e-10", "0.5", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"]
# Phase A's load voltage for each load factor, as the report's table shows it.
EXPECTED_UA = [114.17, 101.18, 90.54, 74.39, 62.88, 54.35, 47.81, 42.64, 38.46, 35.02, 32.14, 29.69]
# The resolutions the writing alone is timed at, with bench/png_bench's
# rounds at each: the earlier way takes some seconds a round at the top.
PNG_DPIS = [(36, 9), (96, 9), (150, 9), (300, 5), (600, 3), (1200, 3)]
# The circuits and resolutions whose PNG pixels are compared with --before.
PIXEL_CASES = [
    (CIRCUIT, "150"),
    (CIRCUIT, "36"),
    (["--emf", "127", "--line", "0.5,2", "--neutral", "3,4", "--z1", "10,5,3,0.5", "--z2", "0,40,0,0"],
     "300"),
    (["--emf", "220", "--line", "2,0.1", "--neutral", "1,1", "--z1", "5,0,8,0"], "96"),
]


class BenchError(Exception):
    pass


def netlist(path):
    """The same circuit for ngspice: three sources 120 degrees apart, the
    wires as R and L at 50 Hz, and phase A's resistor changed for each load
    factor before its AC analysis."""
    henry = 1 / (2 * math.pi * 50)  # 1 ohm of reactance at 50 Hz
    lines = ["* threephase-report's worked example, twelve load factors"]
    for phase, angle in (("A", 0), ("B", -120), ("C", 120)):
        p = phase.lower()
        lines += [f"V{phase} {p} 0 DC 0 AC 100 {angle}", f"RW{phase} {p} {p}1 1",
                  f"LW{phase} {p}1 {p}2 {henry:.9g}", f"R{phase} {p}2 n 10"]
    lines += ["RN n n1 2", f"LN n1 0 {henry:.9g}", ".control", "foreach beta " + " ".join(BETAS),
              "  let ra = 10 / $beta", "  alter RA = $&ra", "  ac lin 1 50 50",
              "  print vm(a2,n) vp(a2,n) vm(n)", "end",
              # Batch mode would end with status 1 for want of a .print line.
              "quit 0", ".endc", ".end"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def check_ngspice(cir):
    out = subprocess.run(["ngspice", "-b", cir], capture_output=True, text=True, check=True).stdout
    ua = [float(v) for v in re.findall(r"^vm\(a2,n\) = (\S+)$", out, re.M)]
    if len(ua) != 12 or any(abs(a - b) > 0.006 for a, b in zip(ua, EXPECTED_UA)):
        raise BenchError(f"ngspice's phase A voltages {ua} are not the report's {EXPECTED_UA}")


def empty_programs(scratch):
    """An empty C++ program as g++ links it (libc alone), and the same
    with the C++ runtime loaded, as any program using the standard library
    has it."""
    source = os.path.join(scratch, "empty.cpp")
    with open(source, "w") as f:
        f.write("int main() { return 0; }\n")
    plain, runtime = os.path.join(scratch, "empty"), os.path.join(scratch, "empty-runtime")
    subprocess.run(["g++", "-O2", source, "-o", plain], check=True)
    subprocess.run(["g++", "-O2", source, "-o", runtime, "-Wl,--no-as-needed", "-lstdc++", "-lm"],
                   check=True)
    return plain, runtime


def hyperfine(commands, runs, warmup, scratch):
    """Median and range of each command line, in seconds."""
    export = os.path.join(scratch, "hyperfine.json")
    subprocess.run(["hyperfine", "-N", "--style", "none", "--warmup", str(warmup), "--runs", str(runs),
                    "--export-json", export] + [" ".join(c) for c in commands],
                   check=True, cwd=scratch, stdout=subprocess.DEVNULL)
    with open(export) as f:
        results = json.load(f)["results"]
    return [(r["median"], r["min"], r["max"]) for r in results]


def loaded_libraries(argv, scratch):
    """The shared objects the loader maps for this command, the program's
    own dependencies and those it opens itself."""
    env = dict(os.environ, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(scratch, "ld"))
    for old in glob.glob(os.path.join(scratch, "ld.*")):
        os.remove(old)
    subprocess.run(argv, cwd=scratch, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    names = set()
    for log in glob.glob(os.path.join(scratch, "ld.*")):
        with open(log) as f:
            names |= set(re.findall(r"file=(\S+) \[0\];  needed by|file=(\S+) \[0\];  dynamically loaded",
                                    f.read()))
    count = len({a or b for a, b in names})
    return f"{count} {'library' if count == 1 else 'libraries'}"


def usage(argv, scratch):
    """Peak resident memory (kB) and minor page faults of one run, by GNU
    time: a child forked from Python would count Python's pages too."""
    time_tool = shutil.which("time", path="/usr/bin:/bin")
    if not time_tool:
        return "–", "–"
    out = subprocess.run([time_tool, "-f", "%M %R"] + argv, cwd=scratch, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    rss, faults = out.stderr.splitlines()[-1].split()
    return rss, faults


def png_encoding(build, pngs, rounds):
    """bench/png_bench over the pictures: the earlier way of writing them
    and the report's own, each read back to the same pixels."""
    tool = os.path.join(build, "bench", "png_bench")
    if not os.access(tool, os.X_OK) or not pngs:
        return None
    out = subprocess.run([tool, str(rounds)] + sorted(pngs), capture_output=True, text=True)
    if out.returncode != 0:
        raise BenchError(f"png_bench: {out.stderr.strip()}")
    ways = {}
    for line in out.stdout.splitlines():
        name, median, low, high, size = line.split()
        ways[name] = ((float(median), float(low), float(high)), int(size))
    return ways["libpng-level6-sub"], ways["own"]


def png_by_dpi(build, report, scratch):
    """The writing alone at each resolution: the pictures of one circuit
    drawn by the report at that resolution, then written both ways."""
    rows = []
    for dpi, rounds in PNG_DPIS:
        d = os.path.join(scratch, f"dpi-{dpi}")
        subprocess.run([report] + CIRCUIT + ["--plots", d, "--image-format", "png", "--beta", "all",
                                             "--dpi", str(dpi)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pngs = glob.glob(os.path.join(d, "*.png"))
        encoding = png_encoding(build, pngs, rounds)
        if not encoding:
            return []
        (old_t, old_size), (own_t, own_size) = encoding
        rows.append((str(dpi), str(len(pngs)), f"{old_size} B", f"{own_size} B",
                     f"{own_size / old_size:.2f} ×", ms(old_t), ms(own_t),
                     f"{old_t[0] / own_t[0]:.2f} × faster"))
        shutil.rmtree(d, ignore_errors=True)
    return rows


def ms(t):
    return f"{t[0] * 1e3:.2f} ms ({t[1] * 1e3:.2f}–{t[2] * 1e3:.2f})"


def decoded(path):
    try:
        from PIL import Image
    except ImportError:
        raise BenchError("comparing pixels needs python3-pil (Debian's python3 has it)")
    with Image.open(path) as im:
        return im.mode, im.size, im.info.get("dpi"), im.convert("RGB").tobytes()


def compare_pixels(programs, scratch):
    """Every PNG of every case, written by each program, decoded alike."""
    compared = 0
    for n, (circuit, dpi) in enumerate(PIXEL_CASES):
        dirs = []
        for i, program in enumerate(programs):
            d = os.path.join(scratch, f"pixels-{n}-{i}")
            subprocess.run([program] + circuit + ["--plots", d, "--image-format", "png", "--dpi", dpi,
                                                  "--beta", "all"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            dirs.append(d)
        names = sorted(os.listdir(dirs[0]))
        if names != sorted(os.listdir(dirs[1])) or not names:
            raise BenchError(f"the two programs wrote different pictures: {dirs}")
        for name in names:
            a, b = (decoded(os.path.join(d, name)) for d in dirs)
            if (a[1], a[2], a[3]) != (b[1], b[2], b[3]):
                raise BenchError(f"{name} at {dpi} dpi: the pixels differ")
            compared += 1
    return compared


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="a build directory made beforehand")
    parser.add_argument("--before", help="an earlier threephase-report to stand beside this one")
    parser.add_argument("--runs", type=int, default=300, help="timed runs of each short command")
    args = parser.parse_args()
    for tool in ("hyperfine", "ngspice", "g++"):
        if not shutil.which(tool):
            sys.exit(f"bench/report_figures.py needs {tool} (bench/install-deps.sh)")
    report = os.path.abspath(os.path.join(args.build, "threephase-report"))
    programs = [("threephase-report", report)]
    if args.before:
        programs.insert(0, ("before", os.path.abspath(args.before)))
    scratch = tempfile.mkdtemp(prefix="threephase-report-bench-")
    try:
        cir = os.path.join(scratch, "example.cir")
        netlist(cir)
        check_ngspice(cir)
        empty, runtime = empty_programs(scratch)
        text = [[p] + CIRCUIT for _, p in programs]
        times = hyperfine([[empty], [runtime]] + text + [["ngspice", "-b", cir]], args.runs, 20, scratch)
        empty_t, runtime_t, ngspice_t = times[0], times[1], times[-1]
        pngs = [[p] + CIRCUIT + ["--plots", "P" + str(i), "--image-format", "png", "--beta", "all"]
                for i, (_, p) in enumerate(programs)]
        png_times = hyperfine(pngs, 10, 2, scratch)
        rows = [("empty C++ program (g++ -O2, `int main() { return 0; }`)", ms(empty_t), "1.00", "",
                 f"{loaded_libraries([empty], scratch)}"),
                ("the same with the C++ runtime (`-Wl,--no-as-needed -lstdc++ -lm`)", ms(runtime_t),
                 f"{runtime_t[0] / empty_t[0]:.2f}", f"{ngspice_t[0] / runtime_t[0]:.1f}",
                 f"{loaded_libraries([runtime], scratch)}")]
        png_rows, sizes = [], []
        for i, (label, program) in enumerate(programs):
            t = times[2 + i]
            rss, faults = usage(text[i], scratch)
            rows.append((f"{label}: one circuit as text", ms(t), f"{t[0] / empty_t[0]:.2f}",
                         f"{ngspice_t[0] / t[0]:.1f}",
                         f"{loaded_libraries(text[i], scratch)}, {rss} kB peak, {faults} page faults"))
            files = glob.glob(os.path.join(scratch, f"P{i}", "*.png"))
            size = sum(os.path.getsize(f) for f in files)
            sizes.append(size)
            png_rows.append((f"{label}: {len(files)} PNG pictures of one circuit, 150 dpi",
                             ms(png_times[i]), f"{size} B", f"{loaded_libraries(pngs[i], scratch)}"))
        dpi_rows = png_by_dpi(args.build, report, scratch)
        rows.append(("ngspice -b: the same twelve AC analyses", ms(ngspice_t),
                     f"{ngspice_t[0] / empty_t[0]:.2f}", "1.0", f"{loaded_libraries(['ngspice', '-b', cir], scratch)}"))
        pixel_note = ""
        if args.before:
            compared = compare_pixels([p for _, p in programs], scratch)
            pixel_note = (f"The pixels of {compared} PNG pictures ({len(PIXEL_CASES)} circuits and "
                          "resolutions, every load factor) are the same from both programs, decoded.")
            png_rows.append(("whole run: ratio", f"{png_times[0][0] / png_times[1][0]:.2f} × faster",
                             f"{sizes[1] / sizes[0]:.2f} × the size", ""))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    def table(header, body):
        out = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
        return out + ["| " + " | ".join(r) + " |" for r in body]

    command = "python3 bench/report_figures.py " + args.build + (" --before " + args.before if args.before else "")
    section = "\n".join([
        BEGIN,
        "## threephase-report",
        "",
        f"- command: `{command}`",
        f"- date: {datetime.date.today().isoformat()}",
        f"- cores (nproc): {os.cpu_count()}",
        "",
        *table(["run", "time, median (range)", "× empty program", "ngspice ÷ this", "loads"], rows),
        "",
        *table(["pictures", "time, median (range)", "size", "loads"], png_rows),
        "",
        *(table(["dpi", "pictures", "libpng, level 6, Sub", "own writer", "own ÷ libpng",
                 "libpng: writing alone, median (range)", "own: writing alone", "libpng ÷ own"],
                dpi_rows) + [""] if dpi_rows else []),
        f"Times by hyperfine without a shell: {args.runs} runs of each short command, 10 of the",
        "pictures, after warm-up runs. Libraries: the shared objects the loader maps, the",
        "program's own dependencies and those it opens (LD_DEBUG=files). ngspice runs the",
        "same circuit (the wires' reactances as inductors at 50 Hz) with one AC analysis for",
        "each load factor, and its phase A voltages are checked against the report's table.",
        "Writing alone: bench/png_bench over the rasters of one circuit's pictures drawn at",
        "each resolution, " + ", ".join(f"{r} rounds at {d} dpi" for d, r in PNG_DPIS) + ";",
        "the earlier way is libpng at zlib level 6 with the Sub filter from RGB rows, and",
        "each file of either way is read back by libpng to the same pixels.",
        *([pixel_note] if pixel_note else []),
        END,
    ])
    print(section)
    keep(section)


def keep(section):
    """The section in bench/RESULTS.md in place of its last version, or at
    the end; the rest of the file as it was."""
    path = os.path.join(BENCH_DIR, "RESULTS.md")
    try:
        with open(path, encoding="utf-8") as f:
            old = f.read()
    except FileNotFoundError:
        old = ""
    before, found, rest = old.partition(BEGIN)
    after = rest.partition(END)[2] if found else "\n"
    if not found:
        before = before.rstrip("\n") + "\n\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(before + section + after)


if __name__ == "__main__":
    try:
        main()
    except BenchError as e:
        sys.exit(f"bench/report_figures.py: {e}")
