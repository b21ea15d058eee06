"""Every #include between the program's folders follows the build files.

    check_layers.py SOURCE_DIR

A library folder is one the top CMakeLists.txt reaches by add_subdirectory
(tests/ and bench/ stand outside) whose CMakeLists.txt makes a target; a
file belongs to the deepest such folder above it. A file of folder F may
include its own folder and the folders whose targets F's CMakeLists.txt
names in target_link_libraries, PRIVATE, PUBLIC or INTERFACE alike. Only
names listed there count, not those reached through another library's
PUBLIC links, so that each build file says plainly what its folder uses;
for the same reason a folder links no library folder it includes nothing
from. A folder with several targets (the browser and terminal backends, the
programs beside their library) is one room: what any of them links, all of
its files may include. Both branches of an if() count, the web edition's
as much as the terminal's. A header made by configure_file belongs to the
folder that makes it.

The README's Layout table lists exactly the library folders, sub-folders
as `report/core/`, each below every folder it links.
"""

import dataclasses
import os
import pathlib
import re
import sys

OUTSIDE = {"tests", "bench"}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".in"}
LINK_KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "LINK_PRIVATE", "LINK_PUBLIC",
                 "LINK_INTERFACE_LIBRARIES", "debug", "optimized", "general"}
INCLUDE_DIR_KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "SYSTEM", "BEFORE", "AFTER"}

COMMAND = re.compile(r"\b(add_subdirectory|add_library|add_executable|target_link_libraries"
                     r"|target_include_directories|configure_file)\s*\(", re.I)
# A string is kept whole, so that a '#' inside it starts no comment.
STRING_OR_COMMENT = re.compile(r'"(?:\\.|[^"\\])*"|#[^\n]*')
ARGUMENT = re.compile(r'"(?:\\.|[^"\\])*"|[^\s"]+')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.M)
LAYOUT_ROW = re.compile(r"^\| `([a-z0-9_]+(?:/[a-z0-9_]+)*)/` \|", re.M)


def commands(text):
    """(name, arguments) of each CMake command the check reads, in order."""
    text = STRING_OR_COMMENT.sub(lambda m: m.group(0) if m.group(0)[0] == '"' else "", text)
    for match in COMMAND.finditer(text):
        depth, end = 1, match.end()
        while depth and end < len(text):
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        arguments = ARGUMENT.findall(text[match.end():end - 1])
        yield match.group(1).lower(), [a.strip('"') for a in arguments]


def alternatives(names):
    return " or ".join(names) if len(names) < 3 else f"{', '.join(names[:-1])} or {names[-1]}"


def joined(folder, path):
    return str(pathlib.PurePosixPath(folder, path)) if folder else path


def binary_path(argument, folder):
    """Where an argument names a place in the build tree, that place
    relative to the top of it; None for the source tree."""
    for prefix in ("${PROJECT_BINARY_DIR}", "${CMAKE_BINARY_DIR}"):
        if argument.startswith(prefix + "/"):
            return argument[len(prefix) + 1:]
    if argument.startswith("${CMAKE_CURRENT_BINARY_DIR}/"):
        return joined(folder, argument[len("${CMAKE_CURRENT_BINARY_DIR}/"):])
    return None


def source_path(argument, folder):
    for prefix in ("${PROJECT_SOURCE_DIR}", "${CMAKE_SOURCE_DIR}"):
        if argument == prefix or argument.startswith(prefix + "/"):
            return argument[len(prefix) + 1:]
    if argument == "${CMAKE_CURRENT_SOURCE_DIR}" or argument.startswith(
            "${CMAKE_CURRENT_SOURCE_DIR}/"):
        return joined(folder, argument[len("${CMAKE_CURRENT_SOURCE_DIR}/"):])
    return None


@dataclasses.dataclass
class Folder:
    targets: list = dataclasses.field(default_factory=list)
    # linked folder -> the names of its targets this folder links
    links: dict = dataclasses.field(default_factory=dict)
    used: set = dataclasses.field(default_factory=set)


@dataclasses.dataclass
class Result:
    problems: list
    folders: dict
    includes: int  # between two library folders, each checked

    def summary(self):
        return (f"{len(self.folders)} library folders, {self.includes} includes between them, "
                f"{len(self.problems)} problem{'' if len(self.problems) == 1 else 's'}")


class Tree:
    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.problems = []
        self.folders = {}
        self.made_in = {}  # target -> folder
        self.generated = {}  # path in the build tree -> the folder that makes it
        self.source_dirs = set()
        self.binary_dirs = set()
        links = []  # (folder of the CMakeLists, target, linked names)
        pending = [""]
        while pending:
            folder = pending.pop(0)
            build_file = self.root / folder / "CMakeLists.txt"
            if not build_file.is_file():
                self.problems.append(f"{folder}/ is added to the build but has no CMakeLists.txt")
                continue
            made = []
            for name, arguments in commands(build_file.read_text(encoding="utf-8")):
                if not arguments:
                    continue
                if name == "add_subdirectory":
                    sub = joined(folder, arguments[0])
                    if sub.split("/")[0] not in OUTSIDE:
                        pending.append(sub)
                elif not folder:
                    continue  # the top file only adds folders
                elif name in ("add_library", "add_executable"):
                    if arguments[0] not in made:  # once in each branch of an if()
                        made.append(arguments[0])
                    self.made_in[arguments[0]] = folder
                elif name == "target_link_libraries":
                    links.append((folder, arguments[0], arguments[1:]))
                elif name == "configure_file" and len(arguments) > 1:
                    made_at = binary_path(arguments[1], folder)
                    if made_at is not None:
                        self.generated[made_at] = folder
                elif name == "target_include_directories":
                    for argument in arguments[1:]:
                        if argument in INCLUDE_DIR_KEYWORDS:
                            continue
                        if (place := source_path(argument, folder)) is not None:
                            self.source_dirs.add(place)
                        elif (place := binary_path(argument, folder)) is not None:
                            self.binary_dirs.add(place)
            if folder:
                self.folders[folder] = Folder(made)
        for folder, target, names in links:
            self.read_links(folder, target, names)

    def read_links(self, folder, target, names):
        owner = self.made_in.get(target)
        if owner is None:
            self.problems.append(f"{folder}/CMakeLists.txt links for {target}, "
                                 "which no library folder makes")
            return
        for name in names:
            if name in LINK_KEYWORDS or "::" in name or name.startswith(("$<", "-")):
                continue
            linked = self.made_in.get(name)
            if linked is None:
                if name.startswith("threephase_"):
                    self.problems.append(f"{folder}/CMakeLists.txt links {name}, "
                                         "which no library folder makes")
            elif linked != owner:
                self.folders[owner].links.setdefault(linked, set()).add(name)

    def owner(self, path):
        """The library folder a file of the source tree belongs to, or None."""
        for parent in pathlib.PurePosixPath(path).parents:
            if str(parent) in self.folders:
                return str(parent)
        return None

    def files(self, folder):
        for path in sorted((self.root / folder).rglob("*")):
            relative = path.relative_to(self.root).as_posix()
            if path.suffix in SOURCE_SUFFIXES and path.is_file() and self.owner(relative) == folder:
                yield relative

    def resolve(self, including, delimiter, name):
        """The library folder of the included file (None outside them) and
        the file (None where there is none), looked for as the compiler does:
        a quoted name beside the including file first."""
        places = [str(pathlib.PurePosixPath(including).parent)] if delimiter == '"' else []
        for place in places + sorted(self.source_dirs):
            path = os.path.normpath(joined(place, name))
            if (self.root / path).is_file():
                return self.owner(path), path
        for place in sorted(self.binary_dirs):
            path = os.path.normpath(joined(place, name))
            if path in self.generated:
                return self.generated[path], name
        return None, None

    def check_includes(self):
        count = 0
        for folder, room in self.folders.items():
            for path in self.files(folder):
                if not room.targets:
                    self.problems.append(f"{path} is in {folder}/, which makes no library")
                    continue
                text = (self.root / path).read_text(encoding="utf-8")
                for delimiter, name in INCLUDE.findall(text):
                    used, found = self.resolve(path, delimiter, name)
                    if found is None:
                        if delimiter == '"':
                            self.problems.append(f"{path} includes {name}, which is no file "
                                                 "of the tree nor a header the build makes")
                        continue
                    if used == folder:
                        continue
                    count += 1
                    if used is None:
                        place = pathlib.PurePosixPath(found).parent
                        self.problems.append(f"{path} includes {name}: {place}/ is in no "
                                             "library folder")
                    elif not self.folders[used].targets:
                        self.problems.append(f"{path} includes {name}: {used}/ makes no library")
                    elif used not in room.links:
                        self.problems.append(f"{path} includes {name}: "
                                             + self.unlinked(folder, used))
                    else:
                        room.used.add(used)
        for folder, room in self.folders.items():
            for linked in sorted(room.links.keys() - room.used):
                self.problems.append(f"{folder}/ links {', '.join(sorted(room.links[linked]))} "
                                     f"but includes nothing from {linked}/")
        return count

    def unlinked(self, folder, used):
        wanted = alternatives(self.folders[used].targets)
        targets = self.folders[folder].targets
        if len(targets) == 1:
            return f"{targets[0]} does not link {wanted}"
        if len(targets) == 2:
            return f"neither {targets[0]} nor {targets[1]} links {wanted}"
        return f"none of {', '.join(targets)} links {wanted}"

    def check_layout(self):
        readme = self.root / "README.md"
        section = readme.read_text(encoding="utf-8").split("\n## Layout\n", 1)
        if len(section) != 2:
            self.problems.append("README.md has no Layout section")
            return
        rows = LAYOUT_ROW.findall(section[1].split("\n## ", 1)[0])
        rank = {folder: i for i, folder in enumerate(rows)}
        libraries = {folder for folder, room in self.folders.items() if room.targets}
        for folder in sorted(libraries - rank.keys()):
            self.problems.append(f"{folder}/ is not in the README's Layout table")
        for folder in sorted(rank.keys() - libraries):
            self.problems.append(f"{folder}/ is in the README's Layout table but makes no library")
        for folder in rows:
            for linked, names in sorted(self.folders.get(folder, Folder()).links.items()):
                if rank.get(linked, -1) > rank[folder]:
                    self.problems.append(
                        f"{folder}/ links {', '.join(sorted(names))}, which the Layout table "
                        f"lists after {folder}/ (a folder uses only those listed above it)")


def check(root):
    tree = Tree(root)
    includes = tree.check_includes()
    tree.check_layout()
    return Result(tree.problems, tree.folders, includes)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.split("\n\n")[1])
    result = check(argv[1])
    for problem in result.problems:
        print(problem)
    print(result.summary())
    return 1 if result.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
