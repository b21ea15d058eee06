"""What a user or a packager gets besides the programs: the licence, the
manual pages, the bash completion and where `cmake --install` puts them."""

import argparse
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def run(*cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=60, **kw)


def help_options(program):
    """The long options a program's --help names."""
    result = run(program, "--help")
    assert result.returncode == 0, result.stderr
    return sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", result.stdout)))


def rendered(page):
    """The page as man shows it in a UTF-8 terminal, with its warnings."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    result = run("man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", page, env=env)
    # Overstriking for bold and underline, which man keeps when asked to.
    return result, re.sub(r".\x08", "", result.stdout)


def section(text, name):
    match = re.search(rf"(?ms)^{name}\n(.*?)(?=^[A-Z][A-Z ]+\n|\Z)", text)
    return match.group(1) if match else ""


class Licence(unittest.TestCase):
    def test_the_tree_is_under_the_mit_licence(self):
        with open(os.path.join(ARGS.source, "LICENSE"), encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("MIT License\n"))
        self.assertRegex(text, r"Copyright \(c\) \d{4} \S")
        self.assertIn("Permission is hereby granted, free of charge", text)

    def test_both_versions_name_the_version_and_the_licence(self):
        for program, name in ((ARGS.program, "threephase"), (ARGS.report, "threephase-report")):
            with self.subTest(program=name):
                result = run(program, "--version")
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.splitlines()
                self.assertRegex(lines[0], rf"^{name} \d+\.\d+")
                # The programs name the major and minor version of the project's.
                shown = ".".join(ARGS.version.split(".")[:2])
                self.assertEqual(lines[0], f"{name} {shown}")
                self.assertIn("SPDX-License-Identifier: MIT", lines)


class ManPages(unittest.TestCase):
    PAGES = {
        "threephase.1": ("threephase-report(1)", ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS",
                                                  "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"]),
        "threephase-report.1": ("threephase(1)", ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                                                  "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"]),
    }

    def page(self, name):
        return os.path.join(ARGS.build, "doc", name)

    def test_groff_and_man_have_nothing_to_warn_about(self):
        for name in self.PAGES:
            # PostScript has no Cyrillic and the terminal devices have; both
            # must come out clean, as must man the way lintian runs it.
            for device in ([], ["-Tutf8"], ["-Tascii"]):
                with self.subTest(page=name, device=device):
                    result = run("groff", "-ww", "-man", "-z", *device, self.page(name))
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
            with self.subTest(page=name, reader="man"):
                result, text = rendered(self.page(name) + ".gz")
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertGreater(len(text.splitlines()), 40)

    def test_sections_version_and_each_other(self):
        for name, (other, sections) in self.PAGES.items():
            with self.subTest(page=name):
                _, text = rendered(self.page(name))
                headings = re.findall(r"(?m)^([A-Z][A-Z ]+)$", text)
                for heading in sections:
                    self.assertIn(heading, headings)
                # The version of the build, in the footer.
                self.assertRegex(text.splitlines()[-1], rf"^threephase {re.escape(ARGS.version)}\s")
                self.assertIn(other, section(text, "SEE ALSO"))

    def test_every_option_of_the_usage_text_is_described(self):
        for name, program in (("threephase.1", ARGS.program), ("threephase-report.1", ARGS.report)):
            _, text = rendered(self.page(name))
            options = section(text, "OPTIONS")
            for option in help_options(program):
                with self.subTest(page=name, option=option):
                    self.assertRegex(options, rf"(?m)^ +(.*, )?{re.escape(option)}\b")

    def test_each_usage_text_points_to_its_page(self):
        for program, name in ((ARGS.program, "threephase"), (ARGS.report, "threephase-report")):
            with self.subTest(program=name):
                result = run(program, "--help")
                self.assertRegex(result.stdout, rf"\bman {name}\b")

    def test_the_keys_of_every_screen_are_named(self):
        _, text = rendered(self.page("threephase.1"))
        keys = section(text, "KEYS")
        for key in ["F1", "F5", "F10", "Enter", "Esc", "PgUp", "PgDn", "Backspace",
                    "↑", "↓", "←", "→", "+", "-", "2", "4", "6", "8", ",", "keypad"]:
            with self.subTest(key=key):
                self.assertIn(key, keys)
        # What the user is left with when the program ends.
        self.assertIn("alternate screen", section(text, "DESCRIPTION"))
        self.assertIn("NO_COLOR", section(text, "ENVIRONMENT"))


BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def complete(line, cwd=None):
    """What bash offers for the end of `line`, with the completion installed
    into the scratch prefix and found there the way bash-completion finds
    completions on demand."""
    # Split as bash does: at blanks, and an = standing as a word of its own.
    words = re.sub(r"=", " = ", line).split(" ")
    script = f"""
source {BASH_COMPLETION}
__load_completion threephase-report || exit 3
COMP_LINE={line!r}
COMP_POINT=${{#COMP_LINE}}
COMP_WORDS=({' '.join(repr(w) for w in words)})
COMP_CWORD={len(words) - 1}
_threephase_report threephase-report {words[-1]!r} {words[-2]!r}
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    env = dict(os.environ, XDG_DATA_DIRS=os.path.join(ARGS.prefix, "share"),
               XDG_DATA_HOME=os.path.join(ARGS.prefix, "nowhere"),
               BASH_COMPLETION_USER_DIR=os.path.join(ARGS.prefix, "nowhere"))
    result = run("bash", "--norc", "--noprofile", "-c", script, cwd=cwd, env=env)
    if result.returncode != 0:
        raise AssertionError(f"bash failed ({result.returncode}): {result.stderr}")
    return sorted(w for w in result.stdout.split("\n") if w)


class Install(unittest.TestCase):
    def test_layout_of_an_install(self):
        share = os.path.join(ARGS.prefix, "share")
        for program in ("threephase", "threephase-report"):
            with self.subTest(program=program):
                self.assertTrue(os.access(os.path.join(ARGS.prefix, "bin", program), os.X_OK))
                page = os.path.join(share, "man", "man1", program + ".1.gz")
                with open(page, "rb") as f:
                    header = f.read(10)
                # gzip -n: no file name and no time stamp in the header, so
                # that the package is the same from build to build.
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3] & 0x08, 0)
                self.assertEqual(header[4:8], b"\0\0\0\0")
                with open(os.path.join(ARGS.build, "doc", program + ".1"), "rb") as f:
                    self.assertEqual(gzip.decompress(open(page, "rb").read()), f.read())
        with open(os.path.join(share, "doc", "threephase", "copyright"), encoding="utf-8") as f:
            copyright_file = f.read()
        self.assertTrue(copyright_file.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertRegex(copyright_file, r"(?m)^Upstream-Contact: .+ <[^@\s]+@[^@\s]+\.[a-z]+>$")
        # The licence text as LICENSE has it, in the file's own layout.
        with open(os.path.join(ARGS.source, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        body = licence[licence.index("Permission"):].strip()
        quoted = "\n".join(" " + (line or ".") for line in body.split("\n"))
        self.assertIn("License: Expat\n" + quoted + "\n", copyright_file)
        with gzip.open(os.path.join(share, "doc", "threephase", "changelog.Debian.gz"), "rt") as f:
            top = f.readline()
        self.assertRegex(top, rf"^threephase \({re.escape(ARGS.version)}-\d+\) ")


CIRCUIT = ["--emf", "100", "--line", "1,1", "--neutral", "2,1", "--z1", "10,0,0,0"]


def needed(path):
    """The shared libraries an ELF file names as its dependencies."""
    result = run("readelf", "-d", path)
    assert result.returncode == 0, result.stderr
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", result.stdout))


class Renderer(unittest.TestCase):
    """threephase-report opens its PNG and PDF renderer, a library of its own,
    only for PNG and PDF, and finds it where the install put it."""

    def setUp(self):
        self.report = os.path.join(ARGS.prefix, "bin", "threephase-report")
        # lib/threephase, or lib/<triplet>/threephase where the system has one.
        found = glob.glob(os.path.join(ARGS.prefix, "lib", "**", "threephase-render.so"), recursive=True)
        self.assertEqual(len(found), 1, found)
        self.renderer = found[0]
        self.assertEqual(os.path.basename(os.path.dirname(self.renderer)), "threephase")

    def test_the_program_needs_the_runtime_alone_and_the_renderer_the_rest(self):
        # Built in, the C++ runtime's unwinder asks the loader itself.
        runtime = ({"ld-linux-x86-64.so.2"} if ARGS.static_runtime == "ON"
                   else {"libstdc++.so.6", "libgcc_s.so.1"})
        for program in (self.report, os.path.join(ARGS.prefix, "bin", "threephase")):
            with self.subTest(program=os.path.basename(program)):
                self.assertEqual(needed(program) - runtime - {"libtinfo.so.6", "libm.so.6", "libc.so.6"},
                                 set())
        self.assertLessEqual({"librsvg-2.so.2", "libcairo.so.2", "libz.so.1"},
                             needed(self.renderer))
        # A library to be opened, not a program to be run.
        self.assertEqual(os.stat(self.renderer).st_mode & 0o777, 0o644)

    def test_the_installed_program_renders_through_the_installed_renderer(self):
        with tempfile.TemporaryDirectory() as work:
            # The same pictures as the SVG run makes, in the other format.
            svg = os.path.join(work, "svg")
            self.assertEqual(run(self.report, *CIRCUIT, "--plots", svg).returncode, 0)
            pictures = sorted(name[:-len(".svg")] for name in os.listdir(svg))
            for fmt, magic in (("png", b"\x89PNG\r\n\x1a\n"), ("pdf", b"%PDF-")):
                with self.subTest(fmt=fmt):
                    plots = os.path.join(work, fmt)
                    result = run(self.report, *CIRCUIT, "--plots", plots, "--image-format", fmt)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    names = os.listdir(plots)
                    self.assertEqual(sorted(name[:-len("." + fmt)] for name in names), pictures)
                    for name in names:
                        with open(os.path.join(plots, name), "rb") as f:
                            self.assertEqual(f.read(len(magic)), magic, name)

    def test_without_its_renderer_the_program_writes_all_but_png_and_pdf(self):
        with tempfile.TemporaryDirectory() as work:
            lone = os.path.join(work, "bin", "threephase-report")
            os.mkdir(os.path.dirname(lone))
            shutil.copy2(self.report, lone)
            text = run(lone, *CIRCUIT)
            self.assertEqual((text.returncode, text.stdout, text.stderr),
                             (0, run(self.report, *CIRCUIT).stdout, ""))
            svg = run(lone, *CIRCUIT, "--plots", os.path.join(work, "svg"))
            self.assertEqual(svg.returncode, 0, svg.stderr)
            for fmt in ("png", "pdf"):
                with self.subTest(fmt=fmt):
                    plots = os.path.join(work, fmt)
                    result = run(lone, *CIRCUIT, "--plots", plots, "--image-format", fmt)
                    self.assertEqual(result.returncode, 1)
                    # Where the renderer belongs, beside the program's folder.
                    expected = os.path.join(work, "bin", "..",
                                            os.path.relpath(self.renderer, ARGS.prefix))
                    self.assertIn(" the PNG and PDF renderer is not installed: ", result.stderr)
                    self.assertIn(expected, result.stderr)
                    self.assertEqual(os.listdir(plots), [])


class Completion(unittest.TestCase):
    def test_options_are_completed(self):
        offered = complete("threephase-report --")
        # Whatever the usage text names, the completion knows.
        for option in help_options(ARGS.report):
            with self.subTest(option=option):
                self.assertIn(option, offered)
        for option in ["--image-format", "--dpi", "--report", "--input", "--batch", "--out",
                       "--csv-style"]:
            self.assertIn(option, offered)
        self.assertEqual(complete("threephase-report --emf 100 --ne"), ["--neutral"])

    def test_values_of_the_options_with_a_fixed_set(self):
        cases = [
            ("threephase-report --format ", ["csv", "json", "text"]),
            ("threephase-report --format j", ["json"]),
            ("threephase-report --format=c", ["csv"]),
            ("threephase-report --image-format ", ["pdf", "png", "svg"]),
            ("threephase-report --image-format p", ["pdf", "png"]),
            ("threephase-report --csv-style ", ["rfc4180", "ru"]),
            ("threephase-report --beta a", ["all"]),
            # A number cannot be guessed; no file names either.
            ("threephase-report --emf ", []),
            ("threephase-report --z1 ", []),
            ("threephase-report --dpi ", []),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(complete(line), expected)

    def test_folders_and_files_where_they_are_asked_for(self):
        with tempfile.TemporaryDirectory() as work:
            os.mkdir(os.path.join(work, "plots"))
            for name in ("variants.csv", "circuit.json", "notes.txt"):
                open(os.path.join(work, name), "w").close()
            cases = [
                ("threephase-report --plots ", ["plots"]),
                ("threephase-report --out ", ["plots"]),
                ("threephase-report --batch ", ["plots", "variants.csv"]),
                ("threephase-report --input ", ["circuit.json", "plots"]),
            ]
            for line, expected in cases:
                with self.subTest(line=line):
                    self.assertEqual(complete(line, cwd=work), expected)

    def test_the_source_file_is_the_installed_one(self):
        installed = os.path.join(ARGS.prefix, "share", "bash-completion", "completions",
                                 "threephase-report")
        with open(installed) as a, open(os.path.join(ARGS.source, "completion",
                                                     "threephase-report.bash")) as b:
            self.assertEqual(a.read(), b.read())


def readme_command(after):
    """The indented command line that follows the paragraph `after`."""
    with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(rf"{re.escape(after)}\n\n    (.+)\n", text)
    assert match, f"no command after {after!r} in README.md"
    return match.group(1)


class Dependencies(unittest.TestCase):
    """The README's two commands do all of their set-up, and the script they
    start with installs only what is missing, as root or through sudo, and
    the test packages only for the test command."""

    def test_both_readme_commands_start_with_the_dependency_script(self):
        run_command = readme_command("From a fresh clone, build and start the program:")
        test_command = readme_command("Build and run every test:")
        self.assertTrue(run_command.startswith("scripts/install-deps.sh && cmake -S . -B build"), run_command)
        self.assertTrue(test_command.startswith("scripts/install-deps.sh --tests && cmake -S . -B build"),
                        test_command)
        for command in (run_command, test_command):
            # A bare -j starts a compiler for every file at once.
            self.assertIn('cmake --build build -j"$(nproc)" &&', command)
        self.assertTrue(run_command.endswith("&& ./build/threephase"))
        self.assertIn("&& ctest --test-dir build", test_command)
        # CI runs the test command as the README has it.
        with open(os.path.join(ARGS.source, ".ci", "run"), encoding="utf-8") as f:
            self.assertIn("\n" + test_command + "\n", f.read())

    @classmethod
    def setUpClass(cls):
        cls.BUILD = readme_command("programs needs these Debian packages:").split()
        cls.TESTS = readme_command("and the tests need these besides:").split()

    NPM_CI = "npm ci --no-audit --no-fund"

    def install_deps(self, uid, installed, *args, sudo=True, npm=True):
        """The script against stand-ins for id, dpkg-query, sudo, apt-get,
        node and npm, which log their calls; the stand-in sudo clears the
        environment as sudo's env_reset does, and an npm that apt-get is
        asked for comes with it."""
        with tempfile.TemporaryDirectory() as work:
            bin_dir = os.path.join(work, "bin")
            os.mkdir(bin_dir)
            log = os.path.join(work, "log")
            names = " ".join(installed)
            scripts = {
                "id": f"echo {uid}",
                "dpkg-query": f'case " {names} " in *" $4 "*) printf installed;; *) exit 1;; esac',
                "apt-get": f'echo "DEBIAN_FRONTEND=${{DEBIAN_FRONTEND-}} apt-get $*" >> {log}; '
                           f'case " $* " in *" npm "*) cp {bin_dir}/npm-package {bin_dir}/npm;; esac',
                # axe-core is never there yet.
                "node": "exit 1",
                "npm-package": f'echo "npm $*" >> {log}',
            }
            if npm:
                scripts["npm"] = scripts["npm-package"]
            if sudo:
                scripts["sudo"] = f'echo sudo >> {log}; exec env -i PATH="$PATH" "$@"'
            for name, body in scripts.items():
                path = os.path.join(bin_dir, name)
                with open(path, "w") as f:
                    f.write("#!/bin/sh\n" + body + "\n")
                os.chmod(path, 0o755)
            for tool in ("env", "bash", "dirname", "cp"):
                os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
            result = run(shutil.which("bash"), os.path.join(ARGS.source, "scripts", "install-deps.sh"), *args,
                         env={"PATH": bin_dir})
            calls = open(log).read().splitlines() if os.path.exists(log) else []
            return result, calls

    def test_nothing_missing_installs_nothing(self):
        for installed, args in ((self.BUILD, ()), (self.BUILD + self.TESTS, ("--tests",))):
            with self.subTest(args=args):
                result, calls = self.install_deps(1000, installed, *args)
                npm = [self.NPM_CI] if args else []
                self.assertEqual((result.returncode, result.stdout, result.stderr, calls), (0, "", "", npm))

    def test_each_command_installs_its_readme_packages_without_recommends(self):
        for args, packages in (((), self.BUILD), (("--tests",), self.BUILD + self.TESTS),
                               (("--tests", "lintian"), self.BUILD + self.TESTS + ["lintian"])):
            with self.subTest(args=args):
                result, calls = self.install_deps(0, [], *args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "installing: " + " ".join(packages) + "\n")
                npm = [self.NPM_CI] if "--tests" in args else []
                self.assertEqual(calls, ["DEBIAN_FRONTEND= apt-get update -q",
                                         "DEBIAN_FRONTEND=noninteractive apt-get install -y -q "
                                         "--no-install-recommends " + " ".join(packages), *npm])

    def test_the_test_command_brings_npm_where_there_is_none(self):
        result, calls = self.install_deps(0, self.BUILD + self.TESTS, "--tests", npm=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "installing: npm\n")
        self.assertEqual(calls, ["DEBIAN_FRONTEND= apt-get update -q",
                                 "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm",
                                 self.NPM_CI])

    def test_only_what_is_missing_is_named_and_installed(self):
        have = set(self.BUILD + self.TESTS) - {"tmux", "groff-base"}
        install = "apt-get install -y -q --no-install-recommends tmux groff-base lintian"
        for uid, sudo in ((0, []), (1000, ["sudo"])):
            with self.subTest(uid=uid):
                result, calls = self.install_deps(uid, have, "--tests", "lintian")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "installing: tmux groff-base lintian\n")
                # DEBIAN_FRONTEND reaches apt-get through sudo as well.
                self.assertEqual(calls, [*sudo, "DEBIAN_FRONTEND= apt-get update -q",
                                         *sudo, "DEBIAN_FRONTEND=noninteractive " + install, self.NPM_CI])

    def test_without_sudo_a_user_is_told_the_command_for_root(self):
        result, calls = self.install_deps(1000, set(self.BUILD) - {"cmake"}, sudo=False)
        self.assertEqual((result.returncode, result.stdout, calls), (1, "", []))
        self.assertIn("missing: cmake\n", result.stderr)
        self.assertIn("sudo is not installed", result.stderr)
        self.assertIn("\n    apt-get update && apt-get install --no-install-recommends cmake\n", result.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("program", "report", "build", "source", "version", "static-runtime"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    with tempfile.TemporaryDirectory() as prefix:
        ARGS.prefix = prefix
        result = run("cmake", "--install", ARGS.build, "--prefix", prefix)
        if result.returncode != 0:
            sys.exit(f"cmake --install failed:\n{result.stdout}{result.stderr}")
        unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
