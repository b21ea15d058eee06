"""The layer check fails where the build files and the includes disagree:
on a small tree built for each case, and on a copy of the project's own
tree with an include that breaks the layers.

    test_check_layers.py SOURCE_DIR
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import check_layers  # noqa: E402

SOURCE_DIR = None

LAYOUT = """\
| `base/` | helpers |
| `platform/` | the machine |
| `platform/terminal/` | the terminal backend |
| `screen/` | windows |
| `model/` | data |
| `report/draw/` | pictures |
| `report/core/` | tables |
| `shell/` | main |
"""

# Libraries at three depths, a folder with two targets and one with none,
# a header the build makes, and tests/ outside.
FIXTURE = {
    "README.md": f"# fixture\n\n## Layout\n\n| Folder | What it holds |\n|---|---|\n{LAYOUT}"
                 "\n## Style\n\n| `calc/` | a table of another section |\n",
    "CMakeLists.txt": "add_subdirectory(base)\nadd_subdirectory(platform)\n"
                      "add_subdirectory(screen)\nadd_subdirectory(model)\n"
                      "add_subdirectory(report)\nadd_subdirectory(shell)\n"
                      "if(THREEPHASE_TESTS)\n  add_subdirectory(tests)\nendif()\n",
    "base/CMakeLists.txt":
        "add_library(threephase_base INTERFACE)\n"
        "target_include_directories(threephase_base INTERFACE ${PROJECT_SOURCE_DIR})\n",
    "base/misuse.h": "#pragma once\n",
    "platform/CMakeLists.txt": "add_library(threephase_platform STATIC display.cpp)\n"
                               "target_link_libraries(threephase_platform PUBLIC threephase_base)\n"
                               "add_subdirectory(terminal)\n",
    "platform/display.h": '#pragma once\n#include "base/misuse.h"\n',
    "platform/display.cpp": '#include "platform/display.h"\n\n#include <vector>\n',
    "platform/terminal/CMakeLists.txt":
        '# The only code that says "#include <ncurses.h>" (and knows curses).\n'
        "add_library(threephase_terminal STATIC terminal.cpp)\n"
        "target_link_libraries(threephase_terminal PUBLIC threephase_platform\n"
        "                      PRIVATE PkgConfig::NCURSESW)\n",
    "platform/terminal/terminal.h": "#pragma once\n",
    "platform/terminal/terminal.cpp": '#include "platform/terminal/terminal.h"\n'
                                      '#include "platform/display.h"\n\n#include <ncurses.h>\n',
    "screen/CMakeLists.txt":
        "add_library(threephase_screen STATIC window_stack.cpp)\n"
        "target_link_libraries(threephase_screen PUBLIC threephase_platform)\n",
    "screen/window_stack.h": '#pragma once\n#include "platform/display.h"\n',
    "screen/window_stack.cpp": '#include "window_stack.h"\n',
    "model/CMakeLists.txt":
        "add_library(threephase_model STATIC format_mask.cpp)\n"
        "configure_file(version.h.in ${PROJECT_BINARY_DIR}/generated/model/version.h @ONLY)\n"
        "target_include_directories(threephase_model PUBLIC ${PROJECT_BINARY_DIR}/generated)\n"
        "target_link_libraries(threephase_model PUBLIC threephase_base)\n",
    "model/version.h.in": "#pragma once\n",
    "model/format_mask.h": "#pragma once\n",
    "model/format_mask.cpp": '#include "model/format_mask.h"\n#include "model/version.h"\n'
                             '#include "base/misuse.h"\n',
    "report/CMakeLists.txt": "add_subdirectory(draw)\nadd_subdirectory(core)\n",
    "report/draw/CMakeLists.txt":
        "add_library(threephase_report_draw STATIC svg.cpp)\n"
        "target_link_libraries(threephase_report_draw PUBLIC threephase_base)\n",
    "report/draw/svg.h": "#pragma once\n",
    "report/draw/svg.cpp": '#include "report/draw/svg.h"\n#include "base/misuse.h"\n',
    "report/core/CMakeLists.txt":
        "add_library(threephase_report_core STATIC table.cpp)\n"
        "target_link_libraries(threephase_report_core\n"
        "                      PUBLIC threephase_report_draw threephase_model)\n",
    "report/core/table.h": "#pragma once\n",
    "report/core/table.cpp": '#include "report/core/table.h"\n#include "report/draw/svg.h"\n'
                             '#include "model/format_mask.h"\n',
    "shell/CMakeLists.txt":
        "add_library(threephase_shell STATIC main_loop.cpp)\n"
        "target_link_libraries(threephase_shell PUBLIC threephase_screen threephase_model\n"
        "                      threephase_report_core)\n"
        "if(NOT EMSCRIPTEN)\n  add_executable(threephase main.cpp)\n"
        "  target_link_libraries(threephase PRIVATE threephase_shell threephase_terminal)\n"
        "endif()\n",
    "shell/main_loop.cpp": '#include "screen/window_stack.h"\n#include "model/version.h"\n'
                           '#include "report/core/table.h"\n',
    "shell/main.cpp": '#include "platform/terminal/terminal.h"\n',
    "tests/CMakeLists.txt": "add_executable(model_tests model_test.cpp)\n"
                            "target_link_libraries(model_tests PRIVATE threephase_model)\n",
    "tests/support/session.h": "#pragma once\n",
}

ROW_RULE = "(a folder uses only those listed above it)"

# (what is broken, edits as (file, text replaced or None to add at the
# end, new text), the problems the check names)
CASES = [
    ("an include of a folder not linked",
     [("model/format_mask.cpp", None, '#include "screen/window_stack.h"\n')],
     ["model/format_mask.cpp includes screen/window_stack.h: "
      "threephase_model does not link threephase_screen"]),
    ("a sub-folder library including one above it",
     [("report/draw/svg.cpp", None, '#include "report/core/table.h"\n')],
     ["report/draw/svg.cpp includes report/core/table.h: "
      "threephase_report_draw does not link threephase_report_core"]),
    ("what a linked library links PUBLIC is not linked",
     [("report/core/table.cpp", None, '#include "base/misuse.h"\n')],
     ["report/core/table.cpp includes base/misuse.h: "
      "threephase_report_core does not link threephase_base"]),
    ("a sub-folder includes its parent folder only by a link",
     [("platform/terminal/CMakeLists.txt", "PUBLIC threephase_platform", "")],
     ["platform/terminal/terminal.cpp includes platform/display.h: "
      "threephase_terminal does not link threephase_platform"]),
    ("a folder's two targets link for all its files, and neither links base",
     [("shell/main.cpp", None, '#include "base/misuse.h"\n')],
     ["shell/main.cpp includes base/misuse.h: "
      "neither threephase_shell nor threephase links threephase_base"]),
    ("the header the build makes is its folder's",
     [("screen/window_stack.cpp", None, '#include "model/version.h"\n')],
     ["screen/window_stack.cpp includes model/version.h: "
      "threephase_screen does not link threephase_model"]),
    ("an include of no file",
     [("model/format_mask.cpp", None, '#include "model/absent.h"\n')],
     ["model/format_mask.cpp includes model/absent.h, "
      "which is no file of the tree nor a header the build makes"]),
    ("an include from outside the libraries",
     [("model/format_mask.cpp", None, '#include "tests/support/session.h"\n')],
     ["model/format_mask.cpp includes tests/support/session.h: "
      "tests/support/ is in no library folder"]),
    ("a folder that makes no library",
     [("report/notes.h", None, '#pragma once\n#include "model/format_mask.h"\n'),
      ("report/core/table.cpp", None, '#include "report/notes.h"\n')],
     ["report/notes.h is in report/, which makes no library",
      "report/core/table.cpp includes report/notes.h: report/ makes no library"]),
    ("a link nothing is included from",
     [("model/CMakeLists.txt", "threephase_base)", "threephase_base threephase_platform)")],
     ["model/ links threephase_platform but includes nothing from platform/"]),
    ("a link to a target no folder makes",
     [("model/CMakeLists.txt", "threephase_base)", "threephase_base threephase_nothing)")],
     ["model/CMakeLists.txt links threephase_nothing, which no library folder makes"]),
    ("a folder added to the build without a CMakeLists.txt",
     [("CMakeLists.txt", None, "add_subdirectory(calc)\n")],
     ["calc/ is added to the build but has no CMakeLists.txt"]),
    ("a library folder left out of the Layout table",
     [("README.md", "| `report/core/` | tables |\n", "")],
     ["report/core/ is not in the README's Layout table"]),
    ("rows for folders that make no library",
     [("README.md", "| `shell/`", "| `report/` | the report |\n| `calc/` | sums |\n| `shell/`")],
     ["calc/ is in the README's Layout table but makes no library",
      "report/ is in the README's Layout table but makes no library"]),
    ("the Layout table lists a folder below one it links",
     [("README.md", "| `model/` | data |\n", ""),
      ("README.md", "| `shell/`", "| `model/` | data |\n| `shell/`")],
     ["report/core/ links threephase_model, which the Layout table lists after report/core/ "
      + ROW_RULE]),
]


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def edit(root, name, old, new):
    path = root / name
    if old is None:
        path.parent.mkdir(parents=True, exist_ok=True)
        with path.open("a", encoding="utf-8") as f:
            f.write(new)
        return
    text = path.read_text(encoding="utf-8")
    assert old in text, f"{name} has no {old!r}"
    path.write_text(text.replace(old, new, 1), encoding="utf-8")


def run_check(root):
    return subprocess.run([sys.executable, str(HERE / "check_layers.py"), str(root)],
                          capture_output=True, text=True, timeout=60)


def scratch_dir(test):
    scratch = tempfile.TemporaryDirectory()
    test.addCleanup(scratch.cleanup)
    return pathlib.Path(scratch.name)


class Fixture(unittest.TestCase):
    def fixture(self, edits=()):
        root = scratch_dir(self)
        write_tree(root, FIXTURE)
        for name, old, new in edits:
            edit(root, name, old, new)
        return root

    def test_the_fixture_passes(self):
        result = check_layers.check(self.fixture())
        self.assertEqual(result.problems, [])
        self.assertEqual(sorted(result.folders),
                         ["base", "model", "platform", "platform/terminal", "report",
                          "report/core", "report/draw", "screen", "shell"])
        self.assertEqual(result.includes, 11)

    def test_each_broken_rule_is_named(self):
        for what, edits, problems in CASES:
            with self.subTest(what):
                self.assertCountEqual(check_layers.check(self.fixture(edits)).problems, problems)


class ProjectTree(unittest.TestCase):
    """The two includes that the old check, which only ranked folders in a
    line, let through."""

    def copy(self):
        root = scratch_dir(self)
        for name in ("README.md", "CMakeLists.txt"):
            shutil.copy(SOURCE_DIR / name, root / name)
        for top in sorted({f.split("/")[0] for f in check_layers.Tree(SOURCE_DIR).folders}):
            shutil.copytree(SOURCE_DIR / top, root / top)
        return root

    def assert_fails_on(self, name, include, expected):
        root = self.copy()
        self.assertEqual(check_layers.check(root).problems, [], "the copy before the include")
        edit(root, name, None, f'\n#include "{include}"\n')
        result = run_check(root)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 2, result.stdout)
        expected(lines[0])
        self.assertTrue(lines[1].endswith(", 1 problem"), lines[1])

    def test_model_including_the_window_stack(self):
        self.assert_fails_on(
            "model/format_mask.cpp", "screen/window_stack.h",
            lambda line: self.assertEqual(line, "model/format_mask.cpp includes "
                                          "screen/window_stack.h: threephase_model does not "
                                          "link threephase_screen"))

    def test_the_report_svg_including_an_entry_form(self):
        # Wherever the report's folders put the SVG writer.
        found = sorted(SOURCE_DIR.glob("report/**/svg.cpp"))
        self.assertEqual(len(found), 1, found)
        svg = found[0].relative_to(SOURCE_DIR).as_posix()

        def expected(line):
            self.assertTrue(line.startswith(f"{svg} includes entry/entry_form.h: "), line)
            self.assertRegex(line, r"(does not link|links) threephase_entry$")

        self.assert_fails_on(svg, "entry/entry_form.h", expected)


if __name__ == "__main__":
    SOURCE_DIR = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
