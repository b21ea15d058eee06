#!/usr/bin/env python3
"""threephase-report as a user runs it: standard output and files that
cannot be written, runs that write into one folder at once, the CSV styles
read by Python's csv module, JSON read back, PNG and PDF pictures, and a
batch of variants."""
import csv
import errno
import io
import json
import os
import pty
import random
import resource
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
OTHER = ["--emf", "220", "--line", "0.5,2", "--neutral", "3,0.4", "--z1", "20,10,30,2", "--z2", "0,40,0,0"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(*args, **kw):
    return programs.run([REPORT, *args], timeout=120, **kw)


def shimmed(**settings):
    """The environment that preloads the shim with these SHIM_FCHMOD_ settings."""
    env = dict(os.environ, LD_PRELOAD=SHIM, ASAN_OPTIONS="verify_asan_link_order=0")
    env.update({f"SHIM_FCHMOD_{k.upper()}": str(v) for k, v in settings.items()})
    return env


def hidden_files(folder):
    """Every file or folder under `folder` whose name begins with a point."""
    return sorted(os.path.join(d, n) for d, dirs, files in os.walk(folder) for n in dirs + files
                  if n.startswith("."))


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
        self.assertEqual(len(written), 8)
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
        for err, status in cases:
            with self.subTest(errno=errno.errorcode[err]):
                out = self.path(errno.errorcode[err])
                one = run(*CIRCUIT, "--report", out + ".html", env=shimmed(errno=err))
                batch = run("--batch", variants, "--out", out, env=shimmed(errno=err))
                self.assertEqual((one.returncode, batch.returncode), (status, status), batch.stderr)
                if status == 0:
                    self.assertEqual((one.stderr, batch.stderr), (b"", b""))
                    self.assertTrue(read(out + ".html").endswith(b"</html>\n"))
                    self.assertEqual(len(os.listdir(os.path.join(out, "v02"))), 12)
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
        self.assertEqual(b[0][-2:], ["IN, А", "ψ IN, °"])
        for ra, rb in zip(a[1:], b[1:]):
            self.assertEqual(len(rb), 17)
            self.assertEqual([float(v) for v in ra], [float(v.replace(",", ".")) for v in rb])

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
                    "vectors-voltages-beta-10", "vectors-currents-beta-10")))
                for n in names:
                    data = read(os.path.join(d, n))
                    self.assertTrue(data.startswith(magic), n)
                    self.assertGreater(len(data), 5000, n)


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
        folders = [n for n in self.names(out) if n != "index.html"]
        self.assertEqual(len(folders), 30)
        expected = sorted(["report.html", "tables.txt", "tables.csv", "tables.json", "curves-voltages.svg",
                           "curves-currents.svg"] + [f"vectors-{q}-beta-{b}.svg" for q in ("voltages", "currents")
                                                      for b in ("0", "1", "10")])
        for folder in folders:
            self.assertEqual(self.names(os.path.join(out, folder)), expected, folder)
        # A variant's tables are those of the same circuit on the command line.
        self.assertEqual(read(os.path.join(out, "v02", "tables.txt")),
                         run("--emf", "110", "--line", "2,2", "--neutral", "2,1", "--z1", "11,0,1,0").stdout)
        links = Links()
        links.feed(read(os.path.join(out, "index.html")).decode())
        self.assertEqual(len(links.hrefs), 4 * 30)
        from urllib.parse import unquote
        for href in links.hrefs:
            self.assertTrue(os.path.isfile(os.path.join(out, unquote(href))), href)
        self.assertIn("line 9: neutral R: must not be 0", read(os.path.join(out, "index.html")).decode())

    def test_a_variant_that_cannot_be_written_is_named_and_the_rest_done(self):
        variants = self.path("class.csv")
        write_variants(variants, 3, bad_row_at=-1)
        out = self.path("out")
        os.mkdir(out)
        open(os.path.join(out, "v02"), "w").close()  # a file where the folder goes
        r = run("--batch", variants, "--out", out)
        self.assertEqual(r.returncode, 1)
        message = os.path.join(out, "v02") + ": Not a directory"
        self.assertEqual(r.stderr.decode(), "threephase-report: " + message + "\n")
        self.assertEqual(self.names(out), ["index.html", "v02", "v03", "вариант 01"])
        self.assertIn(message, read(os.path.join(out, "index.html")).decode())
        self.assertIn("report.html", self.names(os.path.join(out, "v03")))

    def test_a_variant_folder_that_is_a_symbolic_link_is_not_written_through(self):
        variants = self.path("class.csv")
        write_variants(variants, 3, bad_row_at=-1)
        out, outside = self.path("out"), self.path("outside")
        os.mkdir(out)
        os.mkdir(outside)
        os.symlink("../outside", os.path.join(out, "v02"))
        r = run("--batch", variants, "--out", out)
        self.assertEqual(r.returncode, 1)
        message = os.path.join(out, "v02") + ": a symbolic link; a variant is written only into a folder of its own"
        self.assertEqual(r.stderr.decode(), "threephase-report: " + message + "\n")
        self.assertEqual(os.listdir(outside), [])
        self.assertTrue(os.path.islink(os.path.join(out, "v02")))
        self.assertIn(message, read(os.path.join(out, "index.html")).decode())
        self.assertIn("report.html", self.names(os.path.join(out, "v03")))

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
        self.assertEqual(self.names(out), ["index.html", "v01", "v03"])
        index = read(os.path.join(out, "index.html"))
        # Valid UTF-8, and nothing a terminal that shows it would obey.
        text = index.decode("utf-8")
        self.assertEqual([c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7F <= ord(c) < 0xA0], [])
        for shown in ("title\\e]0;owned\\x07", "nul\\x00bell\\x07", "cp1251 \\xc8\\xe2", "csi\\xc2\\x9b2J"):
            self.assertIn(shown, text)
        self.assertIn("line 3: text after a closing quote", text)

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
