#!/usr/bin/env python3
"""threephase-report as a user runs it: standard output and files that
cannot be written, runs that write into one folder at once, the CSV styles
read by Python's csv module, JSON read back, PNG and PDF pictures, and a
batch of variants."""
import csv
import errno
import io
import json
import math
import os
import pty
import re
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from html.parser import HTMLParser

from testkit import programs

REPORT = sys.argv.pop(1) if len(sys.argv) > 1 else programs.REPORT
# A library preloaded into the program to make fchmod fail, or to send a
# signal while a temporary file is there (tests/preload).
SHIM = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("THREEPHASE_FCHMOD_SHIM", "")

CIRCUIT = programs.WORKED_EXAMPLE
# A circuit whose neutral current lies within the 0.57 degrees of the real
# axis that the screen shows as 0.
SNAPPED = ["--emf", "100", "--line", "1,0.01", "--neutral", "1,0.01", "--z1", "10,0,0,0"]
OTHER = ["--emf", "220", "--line", "0.5,2", "--neutral", "3,0.4", "--z1", "20,10,30,2", "--z2", "0,40,0,0"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def run(*args, **kw):
    return programs.run([REPORT, *args], timeout=120, **kw)


def shimmed(**settings):
    """The environment that preloads the shim with these SHIM_FCHMOD_ settings."""
    env = dict(os.environ, LD_PRELOAD=SHIM, ASAN_OPTIONS="verify_asan_link_order=0")
    env.update({f"SHIM_FCHMOD_{k.upper()}": str(v) for k, v in settings.items()})
    return env


def hidden_files(folder):
    """Every file or folder under `folder` whose name begins with a point,
    but for the manifest a batch leaves on purpose."""
    return sorted(os.path.join(d, n) for d, dirs, files in os.walk(folder) for n in dirs + files
                  if n.startswith(".") and n != ".threephase-report-batch")


class Scratch(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def names(self, folder=None):
        return sorted(os.listdir(folder or self.dir))


class Failures(Scratch):
    def test_standard_output_that_cannot_be_written(self):
        with open("/dev/full", "wb") as full:
            for args in (CIRCUIT, CIRCUIT + ["--format", "csv"], CIRCUIT + ["--format", "json"],
                         ["--help"], ["-h"], ["--version"]):
                with self.subTest(args=args):
                    r = run(*args, stdout=full)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr, b"threephase-report: standard output: No space left on device\n")

    def test_files_that_cannot_be_written_are_named_with_the_reason(self):
        open(self.path("plots"), "w").close()
        cases = [
            (["--plots", self.path("plots")], self.path("plots") + ": Not a directory"),
            (["--plots", self.path("plots", "sub")], self.path("plots", "sub") + ": Not a directory"),
            (["--report", self.path("missing", "r.html")], self.path("missing", "r.html") + ": No such file or directory"),
        ]
        if os.geteuid() != 0:  # root writes into any folder
            os.mkdir(self.path("locked"), 0o500)
            cases.append((["--report", self.path("locked", "r.html")], self.path("locked", "r.html") + ": Permission denied"))
        for extra, message in cases:
            with self.subTest(extra=extra):
                r = run(*CIRCUIT, *extra)
                self.assertEqual(r.returncode, 1, r.stderr)
                line = r.stderr.decode()
                self.assertTrue(line.startswith("threephase-report: " + message), line)
                self.assertEqual(line.count("\n"), 1, line)

    def test_a_run_cut_short_leaves_no_part_of_a_file(self):
        # A file size limit stands in for a full disk.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (20000, resource.RLIM_INFINITY))
        os.mkdir(self.path("plots"))
        r = run(*CIRCUIT, "--plots", self.path("plots"), "--report", self.path("r.html"), preexec_fn=small_files)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b": File too large\n", r.stderr)
        self.assertEqual(r.stderr.decode().splitlines()[-1], "threephase-report: " + self.path("r.html") +
                         ": File too large")
        # The pictures are below the limit and stand whole; the report is
        # above it and is not there at all, nor any temporary file.
        written = self.names(self.path("plots"))
        self.assertEqual(len(written), 9)  # the curves, three diagrams of two, the circuit
        for n in written:
            self.assertTrue(read(self.path("plots", n)).endswith(b"</svg>\n"), n)
        self.assertEqual(self.names(), ["plots"])

    def test_two_runs_into_one_folder_leave_only_whole_files(self):
        refs = []
        for i, circuit in enumerate((CIRCUIT, OTHER)):
            d = self.path(f"ref{i}")
            self.assertEqual(run(*circuit, "--plots", d, "--beta", "all").returncode, 0)
            refs.append({n: read(os.path.join(d, n)) for n in os.listdir(d)})
        shared = self.path("shared")
        for _ in range(20):
            procs = [subprocess.Popen([REPORT, *c, "--plots", shared, "--beta", "all"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL) for c in (CIRCUIT, OTHER)]
            self.assertEqual([p.wait(timeout=60) for p in procs], [0, 0])
            names = self.names(shared)
            self.assertEqual(names, sorted(refs[0]))
            for n in names:
                data = read(os.path.join(shared, n))
                self.assertTrue(data in (refs[0][n], refs[1][n]), n)

    @unittest.skipUnless(SHIM, "no fchmod shim given")
    def test_a_file_system_without_permissions_still_gets_the_files(self):
        # FAT through FUSE and some network mounts refuse fchmod; a real
        # fault in it is still one.
        cases = [(errno.ENOSYS, 0), (errno.EPERM, 0), (errno.EOPNOTSUPP, 0), (errno.EIO, 1)]
        variants = self.path("class.csv")
        write_variants(variants, 2, bad_row_at=-1)
        # What a variant's folder holds where permissions can be set.
        plain = self.path("plain")
        self.assertEqual(run("--batch", variants, "--out", plain).returncode, 0)
        files = sorted(os.listdir(os.path.join(plain, "v02")))
        for err, status in cases:
            with self.subTest(errno=errno.errorcode[err]):
                out = self.path(errno.errorcode[err])
                one = run(*CIRCUIT, "--report", out + ".html", env=shimmed(errno=err))
                batch = run("--batch", variants, "--out", out, env=shimmed(errno=err))
                self.assertEqual((one.returncode, batch.returncode), (status, status), batch.stderr)
                if status == 0:
                    self.assertEqual((one.stderr, batch.stderr), (b"", b""))
                    self.assertTrue(read(out + ".html").endswith(b"</html>\n"))
                    self.assertEqual(sorted(os.listdir(os.path.join(out, "v02"))), files)
                    self.assertTrue(os.path.isfile(os.path.join(out, "index.html")))
                else:
                    self.assertEqual(one.stderr.decode(), "threephase-report: " + out + ".html: " +
                                     os.strerror(err) + "\n")
                self.assertEqual(hidden_files(self.dir), [])

    def test_a_symbolic_link_under_the_name_is_replaced(self):
        target = self.path("keep.html")
        with open(target, "w") as f:
            f.write("a file of someone else's")
        os.symlink(target, self.path("report.html"))
        r = run(*CIRCUIT, "--report", self.path("report.html"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.islink(self.path("report.html")))
        self.assertEqual(read(target).decode(), "a file of someone else's")
        self.assertTrue(read(self.path("report.html")).decode().startswith("<!DOCTYPE html>"))


class Formats(Scratch):
    def test_help_by_either_name(self):
        short, long = run("-h"), run("--help")
        self.assertEqual((short.returncode, short.stdout, short.stderr), (0, long.stdout, b""))
        text = long.stdout.decode()
        for option in ("--input", "--csv-style", "--image-format", "--dpi", "--report", "--batch", "--out"):
            self.assertIn("  " + option, text)
        self.assertLessEqual(max(len(line) for line in text.splitlines()), 79)

    def test_both_csv_styles_read_by_pythons_csv_module(self):
        rfc = run(*OTHER, "--format", "csv")
        ru = run(*OTHER, "--format", "csv", "--csv-style", "ru")
        self.assertEqual((rfc.returncode, ru.returncode), (0, 0))
        self.assertTrue(ru.stdout.startswith(b"\xef\xbb\xbf"))
        a = list(csv.reader(io.StringIO(rfc.stdout.decode("utf-8"), newline="")))
        b = list(csv.reader(io.StringIO(ru.stdout.decode("utf-8-sig"), newline=""), delimiter=";"))
        self.assertEqual(len(a), 13)
        self.assertEqual(len(b), 13)
        self.assertEqual(b[0][:2], ["β", "UA, В"])
        self.assertEqual(b[0][15:17], ["IN, А", "ψ IN, °"])
        self.assertEqual(b[0][17:], ["Pист, Вт", "Qист, вар", "Pпотр, Вт", "Qпотр, вар", "δS баланса"])
        for ra, rb in zip(a[1:], b[1:]):
            self.assertEqual(len(rb), 22)
            self.assertEqual([float(v) for v in ra], [float(v.replace(",", ".")) for v in rb])

    def test_working_of_the_worked_example(self):
        fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures",
                               "working-worked-example.txt")
        got = run(*CIRCUIT, "--working")
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(got.stdout.decode("utf-8"), read(fixture).decode("utf-8"))
        # The one --beta given; the tables are not printed beside it.
        ten = run(*CIRCUIT, "--working", "--beta", "10").stdout.decode("utf-8")
        self.assertTrue(ten.startswith("Ход решения, β = 10\n"), ten[:80])
        self.assertNotIn("Фаза A", ten)

    def test_json_reads_back_as_the_same_run(self):
        first = run(*OTHER, "--format", "json")
        self.assertEqual(first.returncode, 0)
        with open(self.path("run.json"), "wb") as f:
            f.write(first.stdout)
        again = run("--input", self.path("run.json"), "--format", "json")
        self.assertEqual((again.returncode, again.stdout), (0, first.stdout))
        self.assertEqual(run("--input", self.path("run.json")).stdout, run(*OTHER).stdout)
        data = json.loads(first.stdout)
        data["inputs"]["line_ohm"]["X"] = 1e-50
        with open(self.path("bad.json"), "w") as f:
            json.dump(data, f)
        text = json.dumps(data)
        cases = [
            (text, "inputs.line_ohm.X: 1e-50 is below 0.001, the smallest non-zero value"),
            (text.replace("1e-50", "1e400"), "inputs.line_ohm.X: 1e400 is above 999; values must be from 0 to 999"),
            (text.replace('"X": 1e-50', '"X": 1, "X": 2'), "inputs.line_ohm.X: given twice; each field is given once"),
        ]
        for content, message in cases:
            with self.subTest(message=message):
                with open(self.path("bad.json"), "w") as f:
                    f.write(content)
                bad = run("--input", self.path("bad.json"))
                self.assertEqual(bad.returncode, 2)
                self.assertEqual(bad.stdout, b"")
                self.assertEqual(bad.stderr.decode(), "threephase-report: " + self.path("bad.json") + ": " +
                                 message + "\n")

    def test_inputs_past_the_limits_are_refused_before_they_take_memory(self):
        deep = self.path("deep.json")
        with open(deep, "wb") as f:
            f.write(b"[" * ((16 << 20) - 1))
        with open(self.path("stderr"), "w+b") as stderr:
            p = subprocess.Popen([REPORT, "--input", deep], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=stderr)
            _, status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
        print(f"16 MiB of '[': {usage.ru_maxrss / 1024:.0f} MiB at most", file=sys.stderr)
        self.assertEqual(p.returncode, 2)
        self.assertEqual(read(self.path("stderr")).decode(), "threephase-report: " + deep + ": [0][0][0][0]: "
                         "nested deeper than 4 levels; a circuit file has at most 4\n")
        # The file itself is 16 MiB; a parse of it all would take 1.2 GiB.
        self.assertLess(usage.ru_maxrss, 150 * 1024)
        variants = self.path("class.csv")
        write_variants(variants, 1001, bad_row_at=-1)
        r = run("--batch", variants, "--out", self.path("out"))
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr.decode(), "threephase-report: " + variants + ": more than 1000 variants; "
                         "one run does at most 1000, so split the class\n")
        self.assertEqual(self.names(), ["class.csv", "deep.json", "stderr"])

    def test_json_gives_the_shown_text_and_the_exact_value_beside_each_field(self):
        old_fields = ["beta", "ZA_ohm"] + [f"{q}_{u}" for q in ("UA", "UB", "UC", "UnN") for u in ("V", "deg")] + \
                     [f"{q}_{u}" for q in ("IA", "IB", "IC", "IN") for u in ("A", "deg")]
        rows = json.loads(run(*SNAPPED, "--format", "json").stdout)["rows"]
        text = run(*SNAPPED).stdout.decode().split("\n\n")
        neutral = [line.split() for line in text[3].splitlines()[2:]]
        for k, row in enumerate(rows):
            self.assertEqual(list(row)[:len(old_fields)], old_fields, "the fields that were there stay, in order")
            self.assertEqual(list(row)[len(old_fields):], ["power_balance", "shown", "exact"])
            self.assertEqual(list(row["shown"]), [f for f in old_fields if f != "ZA_ohm"])
            self.assertEqual(list(row["exact"]), list(row["shown"]))
            self.assertEqual([row["shown"][f] for f in ("beta", "UnN_V", "UnN_deg", "IN_A", "IN_deg")], neutral[k])
            for name, exact in row["exact"].items():
                shown = float(row["shown"][name])
                if name.endswith("_deg") and shown == 0:
                    continue
                self.assertLessEqual(abs(exact - shown), 0.0005 if name.endswith("_deg") else 0.05, (k, name))
        # Within about 0.57 degrees of the real axis the screen shows 0; the
        # exact angle is what a student works out by hand.
        self.assertEqual(rows[9]["shown"]["IN_deg"], "0.000")
        self.assertAlmostEqual(rows[9]["exact"]["IN_deg"], -0.452, places=3)
        self.assertEqual(rows[9]["IN_deg"], 0)

    def test_pictures_as_png_and_pdf(self):
        for fmt, magic in (("png", b"\x89PNG\r\n\x1a\n"), ("pdf", b"%PDF-")):
            with self.subTest(fmt=fmt):
                d = self.path(fmt)
                # A folder typed with a slash at its end names its files once.
                r = run(*CIRCUIT, "--plots", d + "/", "--image-format", fmt, "--beta", "0,10")
                self.assertEqual(r.returncode, 0, r.stderr)
                names = self.names(d)
                self.assertEqual(sorted(r.stderr.decode().splitlines()), [os.path.join(d, n) for n in names])
                self.assertEqual(names, sorted(f"{n}.{fmt}" for n in (
                    "curves-voltages", "curves-currents", "vectors-voltages-beta-0", "vectors-currents-beta-0",
                    "vectors-voltages-beta-10", "vectors-currents-beta-10", "circuit")))
                for n in names:
                    data = read(os.path.join(d, n))
                    self.assertTrue(data.startswith(magic), n)
                    self.assertGreater(len(data), 5000, n)

    def test_png_pixels_are_the_drawings_own(self):
        """Each PNG, decoded, is its SVG as librsvg's own converter draws it on
        white at the same zoom: nothing lost or shifted in the writing."""
        from PIL import Image, ImageChops
        for dpi in ("36", "150", "300"):
            with self.subTest(dpi=dpi):
                d = self.path(dpi)
                for fmt in ("svg", "png"):
                    extra = ("--image-format", "png", "--dpi", dpi) if fmt == "png" else ()
                    r = run(*OTHER, "--plots", d, "--beta", "0", *extra)
                    self.assertEqual(r.returncode, 0, r.stderr)
                for name in sorted(n[:-4] for n in self.names(d) if n.endswith(".svg")):
                    drawn = os.path.join(d, name + ".ref.png")
                    subprocess.run(["rsvg-convert", "-z", str(int(dpi) / 96), "-b", "white",
                                    os.path.join(d, name + ".svg"), "-o", drawn], check=True)
                    with Image.open(os.path.join(d, name + ".png")) as ours, Image.open(drawn) as theirs:
                        self.assertEqual(ours.mode, "RGB")
                        self.assertEqual(ours.info["dpi"][0], ours.info["dpi"][1])
                        self.assertAlmostEqual(ours.info["dpi"][0], int(dpi), delta=0.05)
                        self.assertEqual(ours.size, theirs.size, name)
                        diff = ImageChops.difference(ours.convert("RGB"), theirs.convert("RGB"))
                        self.assertIsNone(diff.getbbox(), name)


def submission(circuit, change=None, style="rfc4180"):
    """A student's table of `circuit` as --template lays it out, each value
    typed as the tables show it, `change` applied to the rows of fields."""
    rows = [dict(r["shown"]) for r in json.loads(run(*circuit, "--format", "json").stdout)["rows"]]
    if change:
        change(rows)
    template = run("--template", "--csv-style", style).stdout.decode("utf-8-sig")
    sep = ";" if style == "ru" else ","
    header = template.splitlines()[0]
    names = ["beta"] + [f"{q}_{u}" for q in ("UA", "UB", "UC", "UnN") for u in ("V", "deg")] + \
            [f"{q}_{u}" for q in ("IA", "IB", "IC", "IN") for u in ("A", "deg")]
    lines = [header] + [sep.join(r.get(n, "").replace(".", "," if style == "ru" else ".") for n in names)
                        for r in rows]
    return ("\ufeff" if style == "ru" else "") + "\r\n".join(lines) + "\r\n"


class Check(Scratch):
    def check(self, text, *args):
        path = self.path("answer.csv")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return run("--check", path, *args)

    def test_each_kind_of_answer(self):
        def at(k, field, value):
            def change(rows):
                rows[k][field] = value(rows[k][field]) if callable(value) else value
            return change
        cases = [
            ("a correct submission", None, []),
            ("a correct submission, Russian style", None, []),
            ("a wrong sign", at(3, "UB_deg", lambda v: v[1:] if v.startswith("-") else "-" + v), ["UB"]),
            ("a wrong digit", at(5, "IC_A", lambda v: v[:-1] + ("1" if v[-1] != "1" else "2")), ["IC"]),
            ("the last digit off by one", at(5, "IC_A", lambda v: f"{float(v) + 0.01:.2f}"), []),
            ("a missing value", at(0, "UA_V", ""), ["UA"]),
            ("an angle off by 360", at(2, "IB_deg", lambda v: f"{float(v) + 360:.3f}"), []),
            ("the exact angle instead of the snapped one", at(9, "IN_deg", "-0.452"), []),
            ("the snapped angle as shown", at(9, "IN_deg", "0"), []),
            ("not a number", at(7, "UA_V", "abc"), ["UA"]),
            ("an escape sequence", at(7, "UA_V", "\x1b]0;owned\x07"), ["UA"]),
        ]
        for what, change, bad in cases:
            with self.subTest(what):
                style = "ru" if "Russian" in what else "rfc4180"
                r = self.check(submission(SNAPPED, change, style), *SNAPPED)
                out = r.stdout.decode()
                self.assertEqual(r.returncode, 1 if bad else 0, out)
                self.assertNotIn("\x1b", out)
                lines = [line for line in out.splitlines() if "неверно (" in line or "нет значения (" in line]
                self.assertEqual(len(lines), len(bad), lines)
                for line, name in zip(lines, bad):
                    self.assertIn(name, line)
                total = 192 - len(bad)
                self.assertTrue(out.endswith(f"Верно {total} из 192, неверно {len(bad) - ('missing' in what)}, "
                                             f"нет значения {int('missing' in what)}.\n"), out[-200:])
        # The wrong value is named with the right one beside it.
        rows = [r["shown"] for r in json.loads(run(*SNAPPED, "--format", "json").stdout)["rows"]]
        r = self.check(submission(SNAPPED, at(3, "UB_deg", "1.5")), *SNAPPED)
        self.assertIn(f"ψ UB, ° 1.5 неверно ({rows[3]['UB_deg']})", r.stdout.decode())

    def test_the_report_page_a_template_and_a_class_variant(self):
        template = run("--template").stdout.decode()
        self.assertEqual(len(template.splitlines()), 13)
        # The header of --format csv without the balance, which is no answer to check.
        header = run(*SNAPPED, "--format", "csv").stdout.decode().splitlines()[0].split(",")
        self.assertEqual(header[17:], ["P_sources_W", "Q_sources_var", "P_loads_W", "Q_loads_var",
                                       "balance_relative_difference"])
        self.assertEqual(template.splitlines()[0], ",".join(header[:17]))
        # The program's own table, balance and all, is a right answer.
        own = run(*SNAPPED, "--format", "csv").stdout.decode()
        self.assertEqual(self.check(own, *SNAPPED).returncode, 0)
        r = self.check(template, *SNAPPED)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stdout.decode().endswith("Верно 0 из 192, неверно 0, нет значения 192.\n"))
        # The variant of a class file, and its student on the page.
        variants = self.path("class.csv")
        with open(variants, "w", encoding="utf-8") as f:
            f.write("variant,student,group,emf,line_R,line_X,neutral_R,neutral_X,z1_R,z1_Xc,z1_XL,z1_Rint\n"
                    "7,Иванов <И.>,ЭЛ-21,100,1,0.01,1,0.01,10,,,\n")
        page = self.path("check.html")
        r = self.check(submission(SNAPPED, lambda rows: rows[0].update(UA_V="1")), "--batch", variants,
                       "--variant", "7", "--report", page)
        self.assertEqual(r.returncode, 1)
        html = read(page).decode()
        self.assertIn("<th>Студент</th><td>Иванов &lt;И.&gt;</td>", html)
        self.assertIn('<td class="wrong">1 → ', html)
        self.assertEqual(html.count('<td class="right">'), 191)
        self.assertIn("@page { size: A4;", html)
        r = self.check(template, "--batch", variants, "--variant", "8")
        self.assertEqual((r.returncode, r.stderr.decode()), (2, f"threephase-report: {variants}: no variant '8'\n"))

    def test_a_folder_of_submissions_on_one_page(self):
        variants = self.path("class.csv")
        write_variants(variants, 4, bad_row_at=-1)
        folder = self.path("handed-in")
        os.mkdir(folder)
        circuits = {"вариант 01": ["--emf", "100", "--line", "1,1", "--neutral", "2,1", "--z1", "10,0,0,0",
                                   "--z2", "0,40,0,0"],
                    "v02": ["--emf", "110", "--line", "2,2", "--neutral", "2,1", "--z1", "11,0,1,0"]}
        for name, circuit in circuits.items():
            change = (lambda rows: rows[4].update(IA_A="")) if name == "v02" else None
            with open(os.path.join(folder, name + ".csv"), "w", encoding="utf-8", newline="") as f:
                f.write(submission(circuit, change, "ru" if name == "v02" else "rfc4180"))
        with open(os.path.join(folder, "v99.csv"), "w") as f:
            f.write(run("--template").stdout.decode())
        # A file that is no table: the teacher reads why in Russian too.
        with open(os.path.join(folder, "v03.csv"), "w") as f:
            f.write('beta,UA_V\n1,"100\n')
        page = self.path("summary.html")
        r = run("--check", folder, "--batch", variants, "--report", page)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.decode().splitlines(), [
            "v02.csv: Верно 191 из 192, неверно 0, нет значения 1",
            "v03.csv: не проверен: строка 2: кавычка открыта и не закрыта",
            "v99.csv: не проверен: в классе нет варианта «v99»",
            "вариант 01.csv: Верно 192 из 192, неверно 0, нет значения 0"])
        html = read(page).decode()
        self.assertIn("всё верно", html)
        self.assertIn("β 3.0, IA, А: нет значения, верно", html)
        self.assertIn(">строка 2: кавычка открыта и не закрыта</td>", html)
        self.assertEqual(html.count("не сдано"), 1)  # v04
        self.assertIn("@page { size: A4;", html)


class MakeVariants(Scratch):
    def test_a_class_made_again_from_its_seed_and_solved(self):
        a, b = self.path("a.csv"), self.path("b.csv")
        for path in (a, b):
            r = run("--make-variants", "25", "--seed", "12345", "--out", path)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        self.assertEqual(read(a), read(b))
        self.assertEqual(run("--make-variants", "25", "--seed", "12345").stdout, read(a))
        self.assertNotEqual(run("--make-variants", "25", "--seed", "12346").stdout, read(a))
        rows = list(csv.reader(io.StringIO(read(a).decode(), newline="")))
        self.assertEqual(len(rows), 26)
        self.assertEqual(rows[0][:3], ["variant", "student", "group"])
        # Without a seed, a new class, and the seed that makes it again.
        r = run("--make-variants", "3")
        m = re.fullmatch(r"threephase-report: --seed (\d+) makes this class again\n", r.stderr.decode())
        self.assertIsNotNone(m, r.stderr)
        self.assertEqual(run("--make-variants", "3", "--seed", m.group(1)).stdout, r.stdout)
        # The teacher's next step: the whole class solved.
        r = run("--batch", a, "--out", self.path("out"))
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(len([n for n in self.names(self.path("out")) if n.startswith("В")]), 25)
        for args, message in ((["--make-variants", "0"], "--make-variants: '0' is not a whole number from 1 to 500"),
                              (["--make-variants", "2", "--seed", "-1"], "--seed: '-1' is not a whole number ..."),
                              (["--seed", "1"], "--seed: only with --make-variants")):
            r = run(*args)
            self.assertEqual(r.returncode, 2)
            self.assertTrue(r.stderr.decode().startswith("threephase-report: " + message.removesuffix("...")), r.stderr)


class Links(HTMLParser):
    def __init__(self):
        super().__init__()
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        self.hrefs += [v for k, v in attrs if tag == "a" and k == "href"]


def write_variants(path, count, bad_row_at):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["variant", "emf", "line", "neutral", "z1", "z2"])
        for i in range(count):
            if i == bad_row_at:
                w.writerow(["broken", "100", "1,1", "0,1", "10,0,0,0", ""])
            name = f"вариант {i + 1:02d}" if i % 5 == 0 else f"v{i + 1:02d}"
            w.writerow([name, str(100 + 10 * i), f"{1 + i % 3},{1 + i % 2}", "2,1", f"{10 + i},0,{i % 4},0",
                        "" if i % 2 else "0,40,0,0"])


class Batch(Scratch):
    def test_a_class_in_one_run(self):
        variants = self.path("class.csv")
        write_variants(variants, 30, bad_row_at=7)
        out = self.path("out")
        start = time.monotonic()
        r = run("--batch", variants, "--out", out)
        seconds = time.monotonic() - start
        print(f"30 variants, SVG pictures: {seconds:.3f} s", file=sys.stderr)
        self.assertEqual(r.returncode, 1, "one row failed")
        self.assertEqual(r.stderr.decode(), "threephase-report: " + variants +
                         ": line 9: neutral R: must not be 0; the source and the wires need all five values\n")
        self.assertLess(seconds, 3.0)
        folders = [n for n in self.names(out) if os.path.isdir(os.path.join(out, n))]
        self.assertEqual(len(folders), 30)
        expected = sorted(["report.html", "tables.txt", "tables.csv", "tables.json", "curves-voltages.svg",
                           "curves-currents.svg", "circuit.svg"] + [f"vectors-{q}-beta-{b}.svg" for q in ("voltages", "currents")
                                                      for b in ("0", "1", "10")])
        for folder in folders:
            self.assertEqual(self.names(os.path.join(out, folder)), expected, folder)
        # A variant's tables are those of the same circuit on the command line.
        self.assertEqual(read(os.path.join(out, "v02", "tables.txt")),
                         run("--emf", "110", "--line", "2,2", "--neutral", "2,1", "--z1", "11,0,1,0").stdout)
        links = Links()
        index = read(os.path.join(out, "index.html")).decode()
        links.feed(index)
        # The report, three tables and every picture of each variant.
        self.assertEqual(len(links.hrefs), (4 + 9) * 30 + 3)
        from urllib.parse import unquote
        for href in links.hrefs:
            self.assertTrue(os.path.isfile(os.path.join(out, unquote(href))), href)
        self.assertEqual(sorted({os.path.basename(unquote(h)) for h in links.hrefs if "/" in h}), expected)
        self.assertIn("строка 9: нейтральный провод R: не может быть 0: источнику и проводам нужны все пять "
                      "значений", index)
        self.assertIn("@page { size: A4;", index)
        # A Russian page: no English word outside the file's own names.
        text = re.sub(r"<[^>]*>|<style>.*?</style>", " ", index, flags=re.S).replace(variants, "")
        self.assertEqual(re.findall(r"\b(?:line|neutral|must|not|variant|the)\b", text), [])

    def test_a_variant_that_cannot_be_written_is_named_and_the_rest_done(self):
        variants = self.path("class.csv")
        with open(variants, "w", encoding="utf-8") as f:
            f.write("variant,emf,line_R,line_X,neutral_R,neutral_X,z1_R,z1_Xc,z1_XL,z1_Rint\n"
                    "v01,100,1,1,2,1,10,0,0,0\n" + "я" * 50 + ",100,1,1,2,1,10,0,0,0\nv03,100,1,1,2,1,10,0,0,0\n")
        # A folder so deep that the long variant's path is too long for the
        # system, and the short ones' are not.
        out = self.dir
        while len(out) < 4000:
            out = os.path.join(out, "d" * min(200, 4000 - len(out)))
        os.makedirs(out)
        r = run("--batch", variants, "--out", out)
        self.assertEqual(r.returncode, 1)
        message = os.path.join(out, "я" * 50) + ": File name too long"
        self.assertEqual(r.stderr.decode(), "threephase-report: " + message + "\n")
        self.assertEqual(sorted(n for n in os.listdir(out) if not n.startswith(".")), ["index.html", "key.csv", "key.ru.csv", "key.xlsx", "v01", "v03"])
        index = read(os.path.join(out, "index.html")).decode()
        self.assertIn(os.path.join(out, "я" * 50) + ": слишком длинное имя файла", index)
        self.assertIn("report.html", os.listdir(os.path.join(out, "v03")))

    def test_the_key_is_each_variants_own_tables_field_for_field(self):
        import openpyxl
        variants = self.path("class.csv")
        write_variants(variants, 6, bad_row_at=2)
        out = self.path("out")
        self.assertEqual(run("--batch", variants, "--out", out).returncode, 1)
        names = ["вариант 01", "v02", "v03", "v04", "v05", "вариант 06"]
        # Each variant's tables.txt, page by page: 12 rows of beta and four values.
        own = {}
        for name in names:
            pages = read(os.path.join(out, name, "tables.txt")).decode().split("\n\n")
            # The four pages; the balance after them is no page of the key.
            own[name] = [[line.split() for line in page.strip("\n").split("\n")[2:]] for page in pages[:4]]
            self.assertEqual([len(p) for p in own[name]], [12] * 4)
        for key_file, sep, comma in (("key.csv", ",", "."), ("key.ru.csv", ";", ",")):
            with self.subTest(key_file):
                text = read(os.path.join(out, key_file)).decode("utf-8-sig")
                rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=sep))
                self.assertEqual(len(rows), 1 + 12 * len(names), "the refused row has no place in the key")
                for i, row in enumerate(rows[1:]):
                    name, k = names[i // 12], i % 12
                    self.assertEqual(row[0], name)
                    self.assertEqual(len(row), 4 + 16)
                    want = [own[name][0][k][0]] + [v for p in range(4) for v in own[name][p][k][1:]]
                    self.assertEqual(row[3:], [v.replace(".", comma) for v in want], (name, k))
        book = openpyxl.load_workbook(os.path.join(out, "key.xlsx"))
        self.assertEqual(book.sheetnames[:4], ["Фаза A", "Фаза B", "Фаза C", "Нейтраль"])
        for p, title in enumerate(book.sheetnames[:4]):
            sheet = list(book[title].iter_rows(values_only=True))
            self.assertEqual(sheet[0][:4], ("Вариант", "Студент", "Группа", "β"))
            self.assertEqual(len(sheet), 1 + 12 * len(names))
            for i, row in enumerate(sheet[1:]):
                name, k = names[i // 12], i % 12
                self.assertEqual(row[0], name)
                for cell, shown in zip(row[3:8], own[name][p][k]):
                    self.assertIsInstance(cell, (int, float))
                    self.assertAlmostEqual(cell, float(shown), places=9)
        # The last sheet: each variant's exact values, as its tables.json has them.
        self.assertEqual(book.sheetnames[4:], ["Точные значения"])
        exact = list(book["Точные значения"].iter_rows(values_only=True))
        self.assertEqual(exact[0][:6], ("Вариант", "Студент", "Группа", "β", "UA, В", "ψ UA, °"))
        order = ["beta"] + [f"{q}_{u}" for p in ("A", "B", "C", "N") for q, u in (
            ("UnN" if p == "N" else "U" + p, "V"), ("UnN" if p == "N" else "U" + p, "deg"),
            ("I" + p, "A"), ("I" + p, "deg"))]
        for i, row in enumerate(exact[1:]):
            name, k = names[i // 12], i % 12
            want = json.loads(read(os.path.join(out, name, "tables.json")))["rows"][k]["exact"]
            # A workbook keeps 15 significant digits.
            for got, f in zip(row[3:], order, strict=True):
                self.assertTrue(math.isclose(got, want[f], rel_tol=1e-14, abs_tol=1e-300), (name, k, f, got))
        index = read(os.path.join(out, "index.html")).decode()
        for key_file in ("key.csv", "key.ru.csv", "key.xlsx"):
            self.assertIn(f'href="{key_file}"', index)

    def test_a_name_that_looks_like_a_formula_stays_text_in_the_key(self):
        variants = self.path("class.csv")
        with open(variants, "w", encoding="utf-8") as f:
            f.write("variant,student,group,emf,line_R,line_X,neutral_R,neutral_X,z1_R,z1_Xc,z1_XL,z1_Rint\n"
                    '=1+1,"=HYPERLINK(""http://x"",""y"")",+7,100,1,1,2,1,10,0,0,0\n'
                    "-v2,@SUM(A1),Иванов,100,1,1,2,1,10,5,0,0\n")
        out = self.path("out")
        self.assertEqual(run("--batch", variants, "--out", out).returncode, 0)
        for key_file, sep, comma in (("key.csv", ",", "."), ("key.ru.csv", ";", ",")):
            with self.subTest(key_file):
                text = read(os.path.join(out, key_file)).decode("utf-8-sig")
                lines = text.split("\r\n")
                self.assertTrue(lines[1].startswith(sep.join(['"\'=1+1"', '"\'=HYPERLINK(""http://x"",""y"")"',
                                                              '"\'+7"'])), lines[1])
                self.assertTrue(lines[13].startswith(sep.join(['"\'-v2"', '"\'@SUM(A1)"', "Иванов", ""])), lines[13])
                rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=sep))
                self.assertEqual([r[:3] for r in rows[1::12]],
                                 [["'=1+1", "'=HYPERLINK(\"http://x\",\"y\")", "'+7"], ["'-v2", "'@SUM(A1)", "Иванов"]])
                # The values, negative angles among them, stay bare numbers.
                values = [v for r in rows[1:] for v in r[3:]]
                self.assertTrue(all(re.fullmatch(r"-?\d+(?:[.,]\d+)?", v) for v in values), values)
                self.assertTrue(any(v.startswith("-") for v in values))
                self.assertTrue(all(comma in v or v.lstrip("-").isdigit() for v in values))

    def test_a_batch_run_twice_into_one_folder_replaces_the_first(self):
        first, second = self.path("first.csv"), self.path("second.csv")
        write_variants(first, 30, bad_row_at=-1)
        write_variants(second, 1, bad_row_at=-1)
        out = self.path("out")
        self.assertEqual(run("--batch", first, "--out", out).returncode, 0)
        open(os.path.join(out, "v05", ".report.html.AbC123"), "w").close()  # a write cut short
        open(os.path.join(out, ".index.html.XyZ789"), "w").close()
        r = run("--batch", second, "--out", out)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(self.names(out), [".threephase-report-batch", "index.html", "key.csv", "key.ru.csv",
                                           "key.xlsx", "вариант 01"])
        links = Links()
        links.feed(read(os.path.join(out, "index.html")).decode())
        self.assertEqual(len(links.hrefs), 13 + 3)

    def test_a_folder_with_other_files_is_refused_and_left_alone(self):
        variants = self.path("class.csv")
        write_variants(variants, 2, bad_row_at=-1)
        cases = {
            "a file of its own": lambda out: open(os.path.join(out, "notes.txt"), "w").close(),
            "a file in a variant's folder": lambda out: os.mkdir(os.path.join(out, "v02", "mine")),
            "a manifest of another kind": lambda out: write(os.path.join(out, ".threephase-report-batch"), b"v02\n"),
        }
        for what, spoil in cases.items():
            with self.subTest(what):
                out = self.path(what)
                if what == "a file of its own":
                    os.mkdir(out)
                else:
                    self.assertEqual(run("--batch", variants, "--out", out).returncode, 0)
                spoil(out)
                before = sorted(os.walk(out))
                r = run("--batch", variants, "--out", out)
                self.assertEqual(r.returncode, 2)
                self.assertRegex(r.stderr.decode(), r"^threephase-report: " + re.escape(out) +
                                 r": holds '[^']+', which no batch wrote there; give --out an empty or a new folder")
                self.assertEqual(sorted(os.walk(out)), before)

    def test_a_spoiled_spreadsheet_is_told_and_the_class_in_columns_is_not(self):
        here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "class-files")
        spoiled = os.path.join(here, "packed-libreoffice-ru.csv")
        r = run("--batch", spoiled, "--out", self.path("a"))
        self.assertEqual(r.returncode, 1)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), 3, lines)
        self.assertIn(spoiled + ": line 2: neutral R: must not be 0", lines[0])
        self.assertIn("'0,5' may be a decimal number", lines[0])
        self.assertIn(spoiled + ": warning: line 3: line: '1,2' may be a decimal number", lines[1])
        self.assertIn("line 4: line: '1,1'", lines[2])
        saved = run("--batch", os.path.join(here, "class-libreoffice-ru.csv"), "--out", self.path("b"))
        typed = run("--batch", os.path.join(here, "class.csv"), "--out", self.path("c"))
        self.assertEqual((saved.returncode, saved.stderr, typed.returncode), (0, b"", 0))
        for variant in ("В01", "В02", "В03"):
            self.assertEqual(read(self.path("b", variant, "tables.json")), read(self.path("c", variant, "tables.json")))
        # The class file's student and group head each report and stand in the index.
        report = read(self.path("c", "В02", "report.html")).decode()
        self.assertIn("<title>Петрова, А. · ЭЛ-21 — Вариант В02</title>", report)
        self.assertIn("<th>Студент</th><td>Петрова, А.</td><th>Группа</th><td>ЭЛ-21</td>", report)
        self.assertIn("<td>В02</td><td>Петрова, А.</td><td>ЭЛ-21</td>", read(self.path("c", "index.html")).decode())

    def test_a_variant_folder_that_is_a_symbolic_link_is_not_written_through(self):
        variants = self.path("class.csv")
        write_variants(variants, 3, bad_row_at=-1)
        out, outside = self.path("out"), self.path("outside")
        os.mkdir(out)
        os.mkdir(outside)
        batch = ("--batch", variants, "--out", out)
        # A link that no batch made is the folder's own, and the folder refused.
        os.symlink("../outside", os.path.join(out, "v02"))
        r = run(*batch)
        self.assertEqual(r.returncode, 2)
        self.assertIn(f"{out}: holds 'v02', which no batch wrote there", r.stderr.decode())
        self.assertEqual(os.listdir(outside), [])
        # One put in place of a folder a batch wrote goes with it, not followed.
        os.remove(os.path.join(out, "v02"))
        self.assertEqual(run(*batch).returncode, 0)
        shutil.rmtree(os.path.join(out, "v02"))
        open(os.path.join(outside, "mine"), "w").close()
        os.symlink("../outside", os.path.join(out, "v02"))
        r = run(*batch)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(os.listdir(outside), ["mine"])
        self.assertFalse(os.path.islink(os.path.join(out, "v02")))
        self.assertIn("report.html", self.names(os.path.join(out, "v02")))

    def test_rows_that_cannot_be_read_are_named_escaped_and_the_rest_done(self):
        variants = self.path("class.csv")
        rows = [b"variant,emf,line,neutral,z1", b'v01,100,"1,1","2,1","10,0,0,0"',
                b'"v02,100,"1,1"x,"2,1","10,0,0,0"',  # broken quoting
                b'title\x1b]0;owned\x07,100,"1,1","2,1","10,0,0,0"',
                b'nul\x00bell\x07,100,"1,1","2,1","10,0,0,0"',
                b'cp1251 \xc8\xe2,100,"1,1","2,1","10,0,0,0"',
                b'csi\xc2\x9b2J,100,"1,1","2,1","10,0,0,0"',
                b'v03,100,"1,1","2,1","10,0,0,0"']
        with open(variants, "wb") as f:
            f.write(b"\r\n".join(rows) + b"\r\n")
        out = self.path("out")
        r = run("--batch", variants, "--out", out)
        self.assertEqual(r.returncode, 1)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(lines[0], "threephase-report: " + variants + ": line 3: text after a closing quote")
        self.assertEqual(len(lines), 5)
        self.assertEqual(self.names(out), [".threephase-report-batch", "index.html", "key.csv", "key.ru.csv",
                                           "key.xlsx", "v01", "v03"])
        index = read(os.path.join(out, "index.html"))
        # Valid UTF-8, and nothing a terminal that shows it would obey.
        text = index.decode("utf-8")
        self.assertEqual([c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7F <= ord(c) < 0xA0], [])
        for shown in ("title\\e]0;owned\\x07", "nul\\x00bell\\x07", "cp1251 \\xc8\\xe2", "csi\\xc2\\x9b2J"):
            self.assertIn(shown, text)
        self.assertIn("строка 3: текст после закрывающей кавычки", text)

    @unittest.skipUnless(SHIM, "no fchmod shim given")
    def test_an_ending_signal_leaves_no_temporary_file(self):
        variants = self.path("class.csv")
        write_variants(variants, 3, bad_row_at=-1)
        # The shim sends the signal from within fchmod, when a temporary
        # file is certainly there: the first, the report and the last.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for at in (1, 12, 36):
                with self.subTest(signal=sig.name, at=at):
                    out = self.path(f"{sig.name}-{at}")
                    r = run("--batch", variants, "--out", out, env=shimmed(signal=int(sig), at=at))
                    self.assertEqual(hidden_files(out), [])
                    self.assertEqual(r.returncode, 128 + sig, r.stderr)
                    self.assertEqual(sum(len(files) for _, _, files in os.walk(out)), at - 1)
        # And from outside, at any moment of a run that draws PNG pictures
        # for half a second.
        rng = random.Random(24)
        for i in range(20):
            sig = rng.choice((signal.SIGINT, signal.SIGTERM))
            out = self.path(f"outside-{i}")
            p = subprocess.Popen([REPORT, "--batch", variants, "--out", out, "--image-format", "png"],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.02, 0.5))
            p.send_signal(sig)
            status = p.wait(timeout=60)
            self.assertEqual(hidden_files(out), [], f"run {i}")
            self.assertIn(status, (0, 128 + sig), f"run {i}")

    def test_progress_only_on_a_terminal(self):
        variants = self.path("class.csv")
        write_variants(variants, 3, bad_row_at=-1)
        master, slave = pty.openpty()
        r = run("--batch", variants, "--out", self.path("a"), stderr=slave)
        os.close(slave)
        seen = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        os.close(master)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(seen.decode().replace("\r\n", "\n"), "1/3 вариант 01\n2/3 v02\n3/3 v03\n")
        piped = run("--batch", variants, "--out", self.path("b"))
        self.assertEqual((piped.returncode, piped.stderr), (0, b""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
