#!/usr/bin/env python3
"""Runs threephase-report --plots for a set of circuits at all twelve load
factors and checks every SVG: well-formed XML with a title and a
description, the phasors and points where the physics puts them, labels
that say exactly what they label and never cover one another or an arrow
head, a legend of distinct line styles that matches the lines drawn, text
colours that read on white, and a render to PNG."""
import cmath
import csv
import io
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from testkit.tally import Failures

REPORT = sys.argv[1]
# check_plots.py REPORT --random N [SEED]: N random circuits the forms
# accept instead of the fixed set below, to measure the pictures beyond it.
RANDOM = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--random" else 0
SEED = int(sys.argv[4]) if len(sys.argv) > 4 else 1
SVG = "{http://www.w3.org/2000/svg}"

CIRCUITS = [
    # name, emf, line, neutral, z1, z2
    ("worked example", "100", "1,1", "2,1", "10,0,0,0", "0,0,0,0"),
    # E and U of one phase nearly parallel, and the star points close.
    ("capacitor load", "100", "1,1", "2,1", "0,50,0,0", "0,0,0,0"),
    ("mixed", "220", "0.5,2", "3,0.4", "20,10,30,2", "0,40,0,0"),
    ("inductive", "380", "2,5", "1,1", "0,0,50,1", "15,0,0,0"),
    ("smallest", "0.001", "0.001,0.001", "0.001,0.001", "0.001,0.001,0.001,0.001", "0.001,0.001,0.001,0.001"),
    # Currents of about 1e-4 A, and about a milliampere.
    ("1e-4 A", "0.1", "1,1", "1,1", "999,0,0,0", "0,0,0,0"),
    ("milliamperes", "1.2", "1,1", "2,1", "999,0,0,0", "0,0,0,0"),
    # About 1e6 A in phase A, and about 1e4 V across the loads.
    ("1e6 A", "999", "0.001,0.001", "0.001,999", "0,0.001,0,0", "1,100,0.1,0"),
    ("1e4 V", "999", "1,500", "1,999", "0,0,0,0", "1,999,100,0"),
]

fail = Failures()


# --- reading the SVG back -------------------------------------------------

def text_parts(el):
    """(characters at full size, characters in subscripts) of a <text>."""
    full = el.text or ""
    sub = ""
    for t in el:
        sub += t.text or ""
        full += t.tail or ""
    return full, sub


def text_string(el):
    out = el.text or ""
    for t in el:
        out += (t.text or "") + (t.tail or "")
    return out


def text_box(el):
    """The box of a text from its font size and length: 0.62 em a
    character, 0.75 of that in a subscript, from 0.8 of the size above the
    baseline to 0.3 below."""
    x, y, size = float(el.get("x")), float(el.get("y")), float(el.get("font-size"))
    full, sub = text_parts(el)
    w = size * 0.62 * (len(full) + 0.75 * len(sub))
    anchor = el.get("text-anchor", "start")
    x0 = x - w / 2 if anchor == "middle" else x - w if anchor == "end" else x
    box = (x0, y - 0.8 * size, x0 + w, y + 0.3 * size)
    m = re.match(r"rotate\(-90 ([-\d.]+) ([-\d.]+)\)", el.get("transform", ""))
    if m:
        cx, cy = float(m.group(1)), float(m.group(2))
        pts = [(cx + (py - cy), cy - (px - cx)) for px in (box[0], box[2]) for py in (box[1], box[3])]
        box = (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))
    return box


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def groups(root):
    return {g.get("id"): g for g in root.iter(SVG + "g") if g.get("id")}


def arrows(root):
    """id -> (x1, y1, x2, y2) of every phasor group."""
    return {i: tuple(float(g.get(k)) for k in ("data-x1", "data-y1", "data-x2", "data-y2"))
            for i, g in groups(root).items() if g.get("data-x1") is not None}


def points(root):
    return {i[len("point-"):]: (float(g.get("data-x")), float(g.get("data-y")))
            for i, g in groups(root).items() if i.startswith("point-")}


def line_style(el):
    return (el.get("stroke"), el.get("stroke-width"), el.get("stroke-dasharray", ""))


def number(text):
    m = re.search(r"-?\d+(\.\d+)?", text)
    return float(m.group(0)) if m else None


def on_125_grid(v):
    mantissa = v / 10 ** math.floor(math.log10(v) + 1e-9)
    return min(abs(mantissa - m) for m in (1, 2, 5)) < 1e-9


def angle_tolerance(mag, deg):
    """How far off, relative to its length, a phasor built from the table's
    magnitude and angle may be: the table gives the angle 0 to a phasor
    within 0.01 rad of the positive real axis, and to one whose parts are
    both below 0.01 whatever its direction."""
    if float(deg) != 0:
        return 0.0006
    return 2.0 if float(mag) < 0.0142 else 0.01


def polar(mag, deg):
    return cmath.rect(float(mag), math.radians(float(deg)))


def luminance(colour):
    c = colour.lstrip("#")
    if len(c) == 3:
        c = "".join(ch * 2 for ch in c)
    lin = []
    for i in (0, 2, 4):
        v = int(c[i:i + 2], 16) / 255
        lin.append(v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4)
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def contrast_on_white(colour):
    return 1.05 / (luminance(colour) + 0.05)


def dist_to_segment(p, a, b):
    ax, ay, bx, by = *a, *b
    dx, dy = bx - ax, by - ay
    L = dx * dx + dy * dy
    t = 0 if L == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - ay) * dy) / L))
    return math.dist(p, (ax + t * dx, ay + t * dy))


def box_distance(box, a, b):
    """How far the segment a-b passes from the box (0 when it touches)."""
    def point_to_box(p):
        dx = max(box[0] - p[0], 0, p[0] - box[2])
        dy = max(box[1] - p[1], 0, p[1] - box[3])
        return math.hypot(dx, dy)
    corners = [(x, y) for x in (box[0], box[2]) for y in (box[1], box[3])]
    edges = [(corners[0], corners[1]), (corners[1], corners[3]), (corners[3], corners[2]), (corners[2], corners[0])]
    if any(segments_cross(a, b, e0, e1) for e0, e1 in edges):
        return 0.0
    return min([point_to_box(a), point_to_box(b)] + [dist_to_segment(c, a, b) for c in corners])


def segments_cross(p1, p2, q1, q2):
    def side(o, p, q):
        return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0])
    d1, d2 = side(q1, q2, p1), side(q1, q2, p2)
    d3, d4 = side(p1, p2, q1), side(p1, p2, q2)
    return d1 * d2 < 0 and d3 * d4 < 0


# --- the checks ----------------------------------------------------------

def check_labels(name, root):
    texts = list(root.iter(SVG + "text"))
    boxes = [(text_string(t), text_box(t)) for t in texts]
    for i in range(len(boxes)):
        for j in range(i + 1, len(boxes)):
            if overlap(boxes[i][1], boxes[j][1]):
                fail(f"{name}: labels '{boxes[i][0]}' and '{boxes[j][0]}' overlap")


def numbers(text):
    """The numbers of a text as the report writes them, the minus sign
    read as one."""
    return [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", text.replace("−", "-").replace(" - j", " -"))]


def close(a, b):
    """Equal to the four significant figures the drawing writes."""
    return abs(a - b) <= 6e-4 * max(abs(a), abs(b)) + 1e-12


def head_points_right(group):
    pts = [tuple(float(v) for v in p.split(",")) for p in group.find(SVG + "polygon").get("points").split()]
    return pts[0][0] > max(p[0] for p in pts[1:])


def check_schematic(name, root, circuit):
    """The circuit drawn: every element there, with its values; an absent
    branch left out; the currents and UnN pointing the way they are
    counted."""
    _, emf, line, neutral, z1, z2 = circuit
    g = groups(root)
    texts = {text_string(t) for t in root.iter(SVG + "text")}
    want = ["node-N", "node-n", "neutral", "voltage-UnN", "current-IN"]
    for p in "ABC":
        want += [f"source-{p}", f"line-{p}", f"current-I{p}", f"load-{p}"]
    for ident in want:
        if ident not in g:
            fail(f"{name}: no {ident}")
    if any(i not in g for i in want):
        return
    for p in "ABC":
        if g[f"load-{p}"].get("data-load") != ("Zф/β" if p == "A" else "Zф"):
            fail(f"{name}: load-{p} marked {g[f'load-{p}'].get('data-load')}")
        if not head_points_right(g[f"current-I{p}"]):
            fail(f"{name}: I{p} does not point from the source to the load")
    if head_points_right(g["current-IN"]) or head_points_right(g["voltage-UnN"]):
        fail(f"{name}: IN and UnN do not point from n to N")
    # The wires' values, read back from their labels.
    for ident, wire, label in [(f"line-{p}", line, "Zл = ") for p in "ABC"] + [("neutral", neutral, "ZN = ")]:
        r, x = (float(v) for v in wire.split(","))
        shown = [t for t in g[ident].iter(SVG + "text") if text_string(t).startswith(label)]
        got = numbers(text_string(shown[0])) if shown else []
        if len(got) != 2 or not (close(got[0], r) and close(got[1], x)):
            fail(f"{name}: {ident} shows {[text_string(t) for t in shown]}, want R {r}, X {x}")
    if not any(t.startswith(f"EA = {emf} В") for t in texts):
        fail(f"{name}: no 'EA = {emf} В' among {sorted(texts)}")
    # Each branch drawn in every phase or in none, and its values with the
    # capacitor's loss resistance tgδ·Xc as the program adds it.
    for b, values in (("Z1", z1), ("Z2", z2)):
        r, xc, xl, rint = (float(v) for v in values.split(","))
        absent = not any((r, xc, xl, rint))
        drawn = [p for p in "ABC" if f"load-{p}-{b}" in g]
        if drawn != ([] if absent else ["A", "B", "C"]):
            fail(f"{name}: {b} drawn in phases {drawn}, {'absent' if absent else 'present'}")
        sub = b[0] + "_" + b[1]
        line_of = [t for t in texts if t.startswith(f"Ветвь {b}")]
        if not line_of:
            fail(f"{name}: no values of {b}")
            continue
        if absent:
            if "отсутствует" not in line_of[0]:
                fail(f"{name}: {b} absent but '{line_of[0]}'")
            continue
        got = numbers(line_of[0].split(f"{b} = ")[-1])
        want_z = (r + rint + 0.1 * xc, xl - xc)
        if f"tgδ·XC = 0.1·{values.split(',')[1]} = " not in line_of[0]:
            fail(f"{name}: {b} does not show its loss term: '{line_of[0]}'")
        if want_z[1] == 0:
            ok = len(got) == 1 and close(got[0], want_z[0])
        else:
            ok = len(got) == 2 and close(got[0], want_z[0]) and close(got[1], want_z[1])
        if not ok:
            fail(f"{name}: {b} = {got}, want {want_z}: '{line_of[0]}'")


def check_common(name, root, circuit_emf):
    if root.tag != SVG + "svg":
        fail(f"{name}: root is {root.tag}")
    title, desc = root.find(SVG + "title"), root.find(SVG + "desc")
    if title is None or not (title.text or "").strip():
        fail(f"{name}: no <title>")
    if desc is None or f"E = {circuit_emf} В" not in (desc.text or ""):
        fail(f"{name}: <desc> does not name the circuit: {desc.text if desc is not None else None}")
    elif "vectors-" in name and "β = " not in desc.text:
        fail(f"{name}: <desc> does not name β")

    check_labels(name, root)
    if name.endswith("circuit.svg"):
        return None
    g = groups(root)
    legend = g.get("legend")
    if legend is None:
        fail(f"{name}: no legend")
        return
    rect = legend.find(SVG + "rect")
    frame = tuple(float(rect.get(k)) for k in ("x", "y")) 
    frame = (frame[0], frame[1], frame[0] + float(rect.get("width")), frame[1] + float(rect.get("height")))
    inside = set(id(t) for t in legend.iter(SVG + "text"))
    for t in root.iter(SVG + "text"):
        if id(t) not in inside and overlap(text_box(t), frame):
            fail(f"{name}: '{text_string(t)}' runs into the legend")
    # Every kind of line in the legend looks different even without colour.
    styles = {}
    for entry in legend.iter(SVG + "g"):
        if entry.get("data-style"):
            styles[entry.get("data-style")] = line_style(entry.find(SVG + "line"))
    looks = [s[1:] for s in styles.values()]
    if len(set(looks)) != len(looks):
        fail(f"{name}: legend styles not distinct in black and white: {styles}")
    for el in root.iter():
        fill = el.get("fill") if el.tag == SVG + "text" else None
        if fill and contrast_on_white(fill) < 4.5:
            fail(f"{name}: text colour {fill} has a contrast of {contrast_on_white(fill):.2f} on white")
    return styles


def check_diagram(name, root, row, zline, emf, styles):
    a = arrows(root)
    p = points(root)
    g = groups(root)
    # Each phasor is drawn in the style its legend entry shows.
    for ident, grp in g.items():
        if grp.get("data-x1") is None:
            continue
        shaft = grp.find(SVG + "line")
        want = styles.get(grp.get("data-style"))
        if want is None:
            fail(f"{name}: {ident} has no legend entry")
        elif shaft is not None and line_style(shaft) != want:
            fail(f"{name}: {ident} drawn as {line_style(shaft)}, legend shows {want}")
    # The scale bar's label says the length drawn, at the diagram's scale.
    bar = g["scale-bar"]
    units, px = float(bar.get("data-units")), float(bar.get("data-px"))
    label = next(text_string(t) for t in bar.iter(SVG + "text") if "…" in text_string(t))
    if number(label.split("…")[1]) != units:
        fail(f"{name}: scale bar labelled '{label}', is {units}")
    if not on_125_grid(units):
        fail(f"{name}: scale bar {units} is not a 1-2-5 length")
    drawn = [line for line in bar.iter(SVG + "line") if line.get("y1") == line.get("y2")][0]
    if abs(float(drawn.get("x2")) - float(drawn.get("x1")) - px) > 0.002:
        fail(f"{name}: scale bar drawn {drawn.get('x1')}..{drawn.get('x2')}, {px} px")
    k = px / units
    # Arrow heads, phasors drawn as points and the star points' markers.
    heads = [(i, grp) for i, grp in g.items() if grp.get("data-x1") is not None or i.startswith("point-")]

    if "vectors-voltages-" in name:
        # The EMFs from N at the diagram's scale: the bar is right.
        e_len = math.dist(a["E_A"][:2], a["E_A"][2:])
        if abs(e_len - k * emf) > 1e-6 * e_len + 1e-6:
            fail(f"{name}: E_A is {e_len} px, the bar says {k * emf}")
        for ph, deg in (("A", 0), ("B", -120), ("C", 120)):
            e = cmath.rect(emf, math.radians(deg))
            drawn = (a["E_" + ph][2] - a["E_" + ph][0], a["E_" + ph][3] - a["E_" + ph][1])
            if math.dist(drawn, (k * e.real, -k * e.imag)) > 1e-5 * k * emf:
                fail(f"{name}: E_{ph} drawn as {drawn}, want {emf} V at {deg}°")
        if math.dist(p["N"], a["E_A"][:2]) > 1e-9 or math.dist(p["n"], a["U_nN"][2:]) > 1e-9:
            fail(f"{name}: N or n not at the ends of U_nN")
        for ph in "ABC":
            # U starts at n and ends on E less the drop on the line wire.
            cur = polar(row[f"I{ph}_A"], row[f"I{ph}_deg"])
            drop = cur * zline
            ex, ey = a["E_" + ph][2], a["E_" + ph][3]
            want = (ex - k * drop.real, ey + k * drop.imag)
            got = a["U_" + ph][2:]
            if math.dist(want, got) > 1 + k * abs(drop) * angle_tolerance(row[f"I{ph}_A"], row[f"I{ph}_deg"]):
                fail(f"{name}: U_{ph} ends at {got}, want {want} (E_{ph} less the line drop)")
            u = polar(row[f"U{ph}_V"], row[f"U{ph}_deg"])
            drawn = (a["U_" + ph][2] - a["U_" + ph][0], a["U_" + ph][3] - a["U_" + ph][1])
            if math.dist(drawn, (k * u.real, -k * u.imag)) > 1 + k * abs(u) * angle_tolerance(row[f"U{ph}_V"], row[f"U{ph}_deg"]):
                fail(f"{name}: U_{ph} drawn as {drawn}, the table has {u}")
            if math.dist(a["U_" + ph][:2], a["U_nN"][2:]) > 1e-9:
                fail(f"{name}: U_{ph} does not start at n")
            # The line drop runs from the load terminal to the EMF's tip.
            if math.dist(a["drop-" + ph][:2], a["U_" + ph][2:]) > 1e-9:
                fail(f"{name}: drop-{ph} does not start where U_{ph} ends")
            if math.dist(a["drop-" + ph][2:], a["E_" + ph][2:]) > 1e-9:
                fail(f"{name}: drop-{ph} does not end at the tip of E_{ph}")
            if math.dist(p[ph], a["E_" + ph][2:]) > 1e-9 or math.dist(p[ph.lower()], a["U_" + ph][2:]) > 1e-9:
                fail(f"{name}: points {ph} and {ph.lower()} not at the ends of E_{ph} and U_{ph}")
        unn = polar(row["UnN_V"], row["UnN_deg"])
        o = a["U_nN"][:2]
        tip = (o[0] + k * unn.real, o[1] - k * unn.imag)
        if math.dist(tip, a["U_nN"][2:]) > 1 + k * abs(unn) * angle_tolerance(row["UnN_V"], row["UnN_deg"]):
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
        if abs(got_len - ina) > 1e-4 * max(ina, units) + 1.0 / k:
            fail(f"{name}: I_N length {got_len}, table {ina}")
        for ph in "ABC":
            want = float(row[f"I{ph}_A"])
            got_len = math.dist(a["I_" + ph][:2], a["I_" + ph][2:]) / k
            if abs(got_len - want) > 1e-4 * max(want, units):
                fail(f"{name}: I_{ph} length {got_len}, table {want}")

    zero_phasors = [i for i, ends in a.items() if math.dist(ends[:2], ends[2:]) < 1]
    # Labels: beside their own arrow or point, clear of every arrow head and
    # marker, and a phasor too short to draw says so.
    # A label may stand for several points or phasors that fall together.
    labels = {owner: t for t in root.iter(SVG + "text") for owner in t.get("data-for", "").split()}
    for ident, (x1, y1, x2, y2) in a.items():
        t = labels.get(ident)
        if t is None:
            continue
        box = text_box(t)
        if box_distance(box, (x1, y1), (x2, y2)) > 50:
            fail(f"{name}: label of {ident} is {box_distance(box, (x1, y1), (x2, y2)):.0f} px from it")
        says_zero = text_string(t).endswith("≈ 0")
        if says_zero != (ident in zero_phasors):
            fail(f"{name}: label '{text_string(t)}' of a phasor {math.dist((x1, y1), (x2, y2)):.3f} px long")
    for pname, (x, y) in p.items():
        t = labels.get("point-" + pname)
        if t is not None and box_distance(text_box(t), (x, y), (x, y)) > 50:
            fail(f"{name}: label of point {pname} is far from it")
    for t in root.iter(SVG + "text"):
        box = text_box(t)
        for ident, grp in heads:
            for shape in list(grp.iter(SVG + "polygon")) + list(grp.iter(SVG + "circle")):
                if shape.tag == SVG + "polygon":
                    xy = [tuple(map(float, c.split(","))) for c in shape.get("points").split()]
                else:
                    cx, cy, r = (float(shape.get(v)) for v in ("cx", "cy", "r"))
                    xy = [(cx - r, cy - r), (cx + r, cy + r)]
                hb = (min(q[0] for q in xy), min(q[1] for q in xy), max(q[0] for q in xy), max(q[1] for q in xy))
                if overlap(box, hb):
                    fail(f"{name}: label '{text_string(t)}' covers the head or marker of {ident}")
    return zero_phasors


def check_curves(name, root, rows, styles):
    g = groups(root)
    ticks = sorted((float(t.get("data-value")), t) for i, t in g.items() if i.startswith("tick-y-"))
    labels = [text_string(t.find(SVG + "text")) for _, t in ticks]
    if len(set(labels)) != len(labels):
        fail(f"{name}: tick labels repeat: {labels}")
    ys = []
    for value, t in ticks:
        said = float(text_string(t.find(SVG + "text")))
        if abs(said - value) > 1e-12 * max(1.0, value):
            fail(f"{name}: tick at {value} labelled {said}")
        ys.append(float(t.find(SVG + "line").get("y1")))
    step = ticks[1][0] - ticks[0][0]
    if not on_125_grid(step):
        fail(f"{name}: tick step {step} is not on a 1-2-5 grid")
    # The axes: the grid lines of the ticks run from the y axis to the right
    # edge, the lowest along the x axis, the highest along the top.
    first_grid = ticks[0][1].find(SVG + "line")
    left, right = float(first_grid.get("x1")), float(first_grid.get("x2"))
    bottom, top = ys[0], ys[-1]
    # The x axis is labelled by β: β→0, then 1 to 10, each centred under the
    # point of its load factor.
    under = sorted((float(t.get("x")), text_string(t)) for t in root.iter(SVG + "text")
                   if bottom < float(t.get("y")) <= bottom + 30 and t.get("text-anchor") == "middle")
    x_labels = [text for _, text in under]
    if x_labels != ["β→0"] + [str(b) for b in range(1, 11)]:
        fail(f"{name}: x tick labels {x_labels}")
        under = []
    # Read every curve's points off the axis by its labels: they are the
    # table's magnitudes.
    y0, y1, v1 = ys[0], ys[-1], float(labels[-1])
    quantity = {"U_A": "UA_V", "U_B": "UB_V", "U_C": "UC_V", "U_nN": "UnN_V",
                "I_A": "IA_A", "I_B": "IB_A", "I_C": "IC_A", "I_N": "IN_A"}
    for ident, grp in g.items():
        if not ident.startswith("curve-"):
            continue
        series = ident[len("curve-"):]
        line = grp.find(SVG + "polyline")
        if line_style(line) != styles.get(series):
            fail(f"{name}: {ident} drawn as {line_style(line)}, legend shows {styles.get(series)}")
        pts = [tuple(map(float, c.split(","))) for c in line.get("points").split()]
        for x, y in pts:
            if not (left <= x <= right and top <= y <= bottom):
                fail(f"{name}: {series} has a point at ({x}, {y}), outside the axes "
                     f"{left}..{right} x {top}..{bottom}")
        for label_x, text in under:
            k = next(i for i, row in enumerate(rows) if (float(row["beta"]) < 1e-6 if text == "β→0"
                                                         else float(row["beta"]) == float(text)))
            if abs(pts[k][0] - label_x) > 0.002:
                fail(f"{name}: x tick '{text}' at {label_x}, its point of {series} at {pts[k][0]}")
        for (_, y), row in zip(pts, rows):
            read = (y0 - y) / (y0 - y1) * v1
            want = float(row[quantity[series]])
            if abs(read - want) > 0.002 * v1:
                fail(f"{name}: {series} reads {read} off the axis, table {want}")


def check_circuit(circuit, workdir):
    label, emf, line, neutral, z1, z2 = circuit
    args = [REPORT, "--emf", emf, "--line", line, "--neutral", neutral, "--z1", z1, "--z2", z2,
            "--format", "csv", "--beta", "all", "--plots", workdir]
    run = subprocess.run(args, capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{args}: exit {run.returncode}: {run.stderr}")
        return set()
    rows = list(csv.DictReader(io.StringIO(run.stdout)))
    if len(rows) != 12:
        fail(f"{label}: {len(rows)} CSV rows")
        return set()
    lr, lx = (float(v) for v in line.split(","))
    zline = complex(lr, lx)
    files = sorted(os.listdir(workdir))
    expected = 2 + 2 * 12 + 1  # the curves, the diagrams and the circuit
    if len([f for f in files if f.endswith(".svg")]) != expected:
        fail(f"{label}: {len(files)} files, want {expected}: {files}")
    zeros = set()
    for name in files:
        path = os.path.join(workdir, name)
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError as e:
            fail(f"{label} {name}: not well-formed: {e}")
            continue
        where = f"{label} {name}"
        styles = check_common(where, root, emf)
        if name == "circuit.svg":
            check_schematic(where, root, circuit)
            continue
        if styles is None:
            continue
        if name.startswith("curves-"):
            check_curves(where, root, rows, styles)
            continue
        beta = name.rsplit("-", 1)[1][:-4]
        row = next(r for r in rows if (float(r["beta"]) < 1e-6 and beta == "0") or
                   (float(r["beta"]) >= 1e-6 and f"{float(r['beta']):g}" == beta))
        for z in check_diagram(where, root, row, zline, float(emf), styles):
            zeros.add((beta, z))
    return zeros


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


def random_circuits(n, seed):
    import random
    rnd = random.Random(seed)
    values = [0.001, 0.01, 0.1, 0.5, 1, 2, 5, 10, 20, 50, 100, 300, 999]
    branch_values = [0, 0, 0.001, 0.1, 1, 5, 10, 30, 100, 999]
    out = []
    while len(out) < n:
        z = [[rnd.choice(branch_values) for _ in range(4)] for _ in range(2)]
        for b in z:
            if b[3] and not b[2]:
                b[3] = 0  # an internal resistance needs an inductor
        if not any(z[0] + z[1]):
            continue
        pair = lambda: "%g,%g" % (rnd.choice(values), rnd.choice(values))
        out.append((f"random {len(out)}", "%g" % rnd.choice(values), pair(), pair(),
                    ",".join("%g" % v for v in z[0]), ",".join("%g" % v for v in z[1])))
    return out


if RANDOM:
    CIRCUITS = random_circuits(RANDOM, SEED)

for i, c in enumerate(CIRCUITS):
    with tempfile.TemporaryDirectory() as d:
        zeros = check_circuit(c, d)
        # Balanced, the worked example has no displacement and no neutral
        # current, and phase A carries none as beta goes to 0.
        if c[0] == "worked example" and not {("1", "U_nN"), ("1", "I_N"), ("0", "I_A")} <= zeros:
            fail(f"worked example: zero phasors {sorted(zeros)}, want U_nN and I_N at β = 1, I_A at β → 0")
        if i == 0:
            render(d)

if RANDOM:
    print(f"{len(set(f.split(' ')[1] for f in fail.messages if f.startswith('random')))} of {RANDOM} "
          "circuits had a failure")
fail.exit()
