#!/usr/bin/env python3
"""Runs threephase-report --plots for a few circuits and checks every SVG:
well-formed XML, the phasors where the physics puts them, and a render to
PNG when rsvg-convert is there."""
import cmath
import csv
import io
import math
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

REPORT = sys.argv[1]
SVG = "{http://www.w3.org/2000/svg}"

CIRCUITS = [
    # emf, line, neutral, z1, z2
    ("100", "1,1", "2,1", "10,0,0,0", "0,0,0,0"),
    ("220", "0.5,2", "3,0.4", "20,10,30,2", "0,40,0,0"),
    ("380", "2,5", "1,1", "0,0,50,1", "15,0,0,0"),
]

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


def arrows(root):
    """id -> (x1, y1, x2, y2) of every phasor group."""
    out = {}
    for g in root.iter(SVG + "g"):
        if "data-x1" in g.attrib:
            out[g.attrib["id"]] = tuple(float(g.attrib[k]) for k in ("data-x1", "data-y1", "data-x2", "data-y2"))
    return out


def scale(root):
    for g in root.iter(SVG + "g"):
        if g.attrib.get("id") == "scale-bar":
            return float(g.attrib["data-px"]) / float(g.attrib["data-units"])
    raise AssertionError("no scale bar")


def polar(mag, deg):
    return cmath.rect(float(mag), math.radians(float(deg)))


def check_circuit(emf, line, neutral, z1, z2, workdir):
    args = [REPORT, "--emf", emf, "--line", line, "--neutral", neutral, "--z1", z1, "--z2", z2,
            "--format", "csv", "--beta", "all", "--plots", workdir]
    run = subprocess.run(args, capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{args}: exit {run.returncode}: {run.stderr}")
        return
    rows = list(csv.DictReader(io.StringIO(run.stdout)))
    if len(rows) != 12:
        fail(f"{emf}: {len(rows)} CSV rows")
        return
    lr, lx = (float(v) for v in line.split(","))
    zline = complex(lr, lx)
    files = sorted(os.listdir(workdir))
    expected = 2 + 2 * 12
    if len([f for f in files if f.endswith(".svg")]) != expected:
        fail(f"{emf}: {len(files)} files, want {expected}: {files}")
    for name in files:
        path = os.path.join(workdir, name)
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError as e:
            fail(f"{name}: not well-formed: {e}")
            continue
        if root.tag != SVG + "svg":
            fail(f"{name}: root is {root.tag}")
        if not name.startswith("vectors-"):
            continue
        beta = name.rsplit("-", 1)[1][:-4]
        row = next(r for r in rows if (float(r["beta"]) < 1e-6 and beta == "0") or
                   (float(r["beta"]) >= 1e-6 and f"{float(r['beta']):g}" == beta))
        a = arrows(root)
        k = scale(root)
        if name.startswith("vectors-voltages-"):
            # U_A starts at N', and its end lies on the end of E_A less the
            # drop on the line wire: EA - IA*Zline.
            ia = polar(row["IA_A"], row["IA_deg"])
            drop = ia * zline
            ex, ey = a["E_A"][2], a["E_A"][3]
            want = (ex - k * drop.real, ey + k * drop.imag)
            got = a["U_A"][2:]
            if math.dist(want, got) > 1.0:
                fail(f"{name}: U_A ends at {got}, want {want} (E_A less the line drop)")
            if math.dist(a["U_A"][:2], a["U_nN"][2:]) > 1e-3:
                fail(f"{name}: U_A does not start at N'")
            # U_nN from O has the table's length and angle.
            unn = polar(row["UnN_V"], row["UnN_deg"])
            o = a["U_nN"][:2]
            tip = (o[0] + k * unn.real, o[1] - k * unn.imag)
            tolerance = max(1.0, k * 0.0006 * abs(unn) + 1)
            if abs(unn) > 0.01 and math.dist(tip, a["U_nN"][2:]) > tolerance:
                fail(f"{name}: U_nN tip {a['U_nN'][2:]} want {tip}")
        else:
            o = a["I_A"][:2]
            total = [0.0, 0.0]
            for ph in ("I_A", "I_B", "I_C"):
                total[0] += a[ph][2] - o[0]
                total[1] += a[ph][3] - o[1]
            want = (o[0] + total[0], o[1] + total[1])
            if math.dist(want, a["I_N"][2:]) > 1.0:
                fail(f"{name}: I_N ends at {a['I_N'][2:]}, want the sum {want}")
            ina = float(row["IN_A"])
            got_len = math.dist(a["I_N"][:2], a["I_N"][2:]) / k
            if abs(got_len - ina) > max(0.006, 0.001 * ina) + 1.0 / k:
                fail(f"{name}: I_N length {got_len}, table {ina}")


def render(workdir):
    tool = shutil.which("rsvg-convert")
    if tool is None:
        fail("rsvg-convert not found (Debian librsvg2-bin)")
        return
    for name in sorted(os.listdir(workdir)):
        if not name.endswith(".svg"):
            continue
        png = os.path.join(workdir, name[:-4] + ".png")
        run = subprocess.run([tool, os.path.join(workdir, name), "-o", png], capture_output=True, text=True)
        if run.returncode != 0 or os.path.getsize(png) < 2000:
            fail(f"{name}: rsvg-convert failed: {run.stderr}")


for i, c in enumerate(CIRCUITS):
    with tempfile.TemporaryDirectory() as d:
        check_circuit(*c, d)
        if i == 0:
            render(d)

print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
