#!/usr/bin/env python3
"""The HTML report printed by a real browser: headless Chromium prints it
to PDF, poppler turns the pages into images and text, and the test checks
the page count, that every page carries something, and that no table and
no page of the working is cut across a page; and that the working's
MathML is laid out as mathematics. With --keep DIR the page images stay in
DIR."""
import json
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


# Laid out by the browser: every fraction has a height, its numerator
# stands above its denominator.
MEASURE = """<script>
const fractions = [...document.querySelectorAll("mfrac")].map((f) => {
  const [n, d] = [...f.children].map((c) => c.getBoundingClientRect());
  return {height: f.getBoundingClientRect().height, above: n.bottom <= d.top + 0.5};
});
document.body.setAttribute("data-measured", JSON.stringify({
  maths: document.querySelectorAll("math").length, fractions}));
</script>
"""


def check_mathml(name, html, work):
    with open(html, encoding="utf-8") as f:
        page = f.read()
    measured = os.path.join(work, name + "-measured.html")
    with open(measured, "w", encoding="utf-8") as f:
        f.write(page.replace("</body>", MEASURE + "</body>"))
    run = subprocess.run([chromium.program(), *chromium.arguments(os.path.join(work, "profile")),
                          "--dump-dom", "file://" + measured], stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=180, env=dict(os.environ, HOME=work))
    m = re.search(r'data-measured="([^"]*)"', run.stdout.decode(errors="replace"))
    if m is None:
        fail(f"{name}: the measuring script left nothing: {run.stderr.decode(errors='replace')[-1000:]}")
        return
    got = json.loads(m.group(1).replace("&quot;", '"'))
    fractions = got["fractions"]
    if got["maths"] < 3 * 20 or len(fractions) < 3 * 5:
        fail(f"{name}: {got['maths']} formulas, {len(fractions)} fractions in the working")
    flat = [f for f in fractions if f["height"] <= 0 or not f["above"]]
    if flat:
        fail(f"{name}: {len(flat)} of {len(fractions)} fractions not laid out as fractions: {flat[:3]}")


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
    # The circuit drawn and its values; two tables; two tables and the
    # balance; the curves; the diagrams and then the working, a page for
    # each beta.
    if count != 10:
        fail(f"{name}: {count} pages, want 10")
    texts = [page_text(pdf, p) for p in range(1, count + 1)]
    lines = [[norm(l) for l in t.splitlines()] for t in texts]

    def page_with(caption):
        found = [p for p, ls in enumerate(lines) if caption in ls]
        if len(found) != 1:
            fail(f"{name}: '{caption}' on pages {[p + 1 for p in found]}, want one")
            return None
        return found[0]

    tables = tables_of(subprocess.run([REPORT, *circuit], capture_output=True, text=True).stdout)
    # The four pages of the screen, then the power balance.
    if len(tables) != 5:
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
        if where != [4 + i]:
            fail(f"{name}: '{heading}' on pages {[p + 1 for p in where]}, want {5 + i}")
        # The working, a page of its own from its heading...
        heading = f"Ход решения, β = {beta}"
        where = [p for p, ls in enumerate(lines) if heading in ls]
        if where != [7 + i]:
            fail(f"{name}: '{heading}' on pages {[p + 1 for p in where]}, want {8 + i}")
    # ...to its last line.
    ends = [p for p, ls in enumerate(lines) if "баланс сходится в пределах одинарной точности" in ls]
    if ends != [7, 8, 9]:
        fail(f"{name}: the working ends on pages {[p + 1 for p in ends]}, want 8, 9 and 10")
    check_mathml(name, html, work)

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
