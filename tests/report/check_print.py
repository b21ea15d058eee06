#!/usr/bin/env python3
"""The HTML report printed by a real browser: headless Chromium prints it
to PDF, poppler turns the pages into images and text, and the test checks
the page count, that every page carries something, and that no table is
cut across a page. With --keep DIR the page images stay in DIR."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from testkit import chromium
from testkit.programs import WORKED_EXAMPLE
from testkit.tally import Failures

REPORT = sys.argv[1]
KEEP = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None

CIRCUITS = {
    "worked-example": WORKED_EXAMPLE,
    # Values too wide for the screen's fields: the widest cells.
    "wide-values": ["--emf", "999", "--line", "0.001,0.001", "--neutral", "0.001,0.001", "--z1", "0.001,0,0,0"],
}

fail = Failures()


def tool(name):
    path = shutil.which(name)
    if path is None:
        fail(f"{name} not found (scripts/install-deps.sh installs it)")
    return path


def browser_print(html, pdf, work):
    args = [chromium.program(), *chromium.arguments(os.path.join(work, "profile")),
            "--no-pdf-header-footer", f"--print-to-pdf={pdf}", "file://" + html]
    # Whatever it keeps besides the profile stays in the scratch folder too.
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_CACHE_HOME=os.path.join(work, "cache"))
    run = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=180, env=env)
    if run.returncode != 0 or not os.path.exists(pdf):
        fail(f"chromium: exit {run.returncode}: {run.stderr.decode(errors='replace')[-2000:]}")
        return False
    return True


def pages_of(pdf):
    info = subprocess.run([tool("pdfinfo"), pdf], capture_output=True, text=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def page_text(pdf, page):
    return subprocess.run([tool("pdftotext"), "-layout", "-f", str(page), "-l", str(page), pdf, "-"],
                          capture_output=True, text=True).stdout


def norm(line):
    return " ".join(line.split())


def ink(pgm_path):
    """The share of pixels that are not white in a binary PGM."""
    with open(pgm_path, "rb") as f:
        data = f.read()
    m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    pixels = data[m.end():]
    return sum(1 for b in pixels if b < 200) / max(1, len(pixels))


def tables_of(text_tables):
    """The four pages of --format text: title -> the rows as normalised text."""
    tables, title = {}, None
    for line in text_tables.splitlines():
        if not line.strip():
            title = None
        elif title is None:
            title = line.strip()
            tables[title] = []
        elif "β" not in line:
            tables[title].append(norm(line))
    return tables


def check(name, circuit, work):
    html = os.path.join(work, name + ".html")
    run = subprocess.run([REPORT, *circuit, "--report", html], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{name}: exit {run.returncode}: {run.stderr}")
        return
    pdf = os.path.join(work, name + ".pdf")
    if not browser_print(html, pdf, work):
        return
    count = pages_of(pdf)
    # Circuit and two tables; two tables; the curves; one page per beta.
    if count != 6:
        fail(f"{name}: {count} pages, want 6")
    texts = [page_text(pdf, p) for p in range(1, count + 1)]
    lines = [[norm(l) for l in t.splitlines()] for t in texts]

    def page_with(caption):
        found = [p for p, ls in enumerate(lines) if caption in ls]
        if len(found) != 1:
            fail(f"{name}: '{caption}' on pages {[p + 1 for p in found]}, want one")
            return None
        return found[0]

    tables = tables_of(subprocess.run([REPORT, *circuit], capture_output=True, text=True).stdout)
    if len(tables) != 4:
        fail(f"{name}: {len(tables)} tables in the text output")
    for title, rows in tables.items():
        p = page_with(title)
        if p is None:
            continue
        for row in rows:
            if not any(row in l for l in lines[p]):
                fail(f"{name}: table '{title}' is on page {p + 1} but its row '{row}' is not")
    for caption, last in (("Исходные данные, Ом и В", "Ветвь Z2"), ("Сопротивления фазы, Ом", "Zф + Zл")):
        p = page_with(caption)
        if p is not None and not any(l.startswith(last) for l in lines[p]):
            fail(f"{name}: table '{caption}' is cut: '{last}' is not on page {p + 1}")
    for i, beta in enumerate(("0", "1", "10")):
        heading = f"Векторные диаграммы, β = {beta}"
        where = [p for p, t in enumerate(texts) if heading + " " in t.replace("\n", " ") or heading + ";" in t]
        if where != [3 + i]:
            fail(f"{name}: '{heading}' on pages {[p + 1 for p in where]}, want {4 + i}")

    prefix = os.path.join(work, name)
    subprocess.run([tool("pdftoppm"), "-r", "30", "-gray", pdf, prefix], check=True)
    images = sorted(f for f in os.listdir(work) if f.startswith(name + "-") and f.endswith(".pgm"))
    if len(images) != count:
        fail(f"{name}: {len(images)} page images for {count} pages")
    for img in images:
        if ink(os.path.join(work, img)) < 0.002:
            fail(f"{name}: {img} is blank")
    if KEEP:
        os.makedirs(KEEP, exist_ok=True)
        subprocess.run([tool("pdftoppm"), "-r", "70", "-png", pdf, os.path.join(KEEP, name)], check=True)


with tempfile.TemporaryDirectory() as work:
    for name, circuit in CIRCUITS.items():
        check(name, circuit, work)

fail.exit()
