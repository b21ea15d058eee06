"""Every #include between the program's folders goes down the layers that
the README's Layout table lists, top row at the bottom. A row may name a
sub-folder (report/core/), a layer of its own.

    check_layers.py SOURCE_DIR
"""

import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
readme = (root / "README.md").read_text(encoding="utf-8")
section = readme.split("\n## Layout\n", 1)
if len(section) != 2:
    sys.exit("README.md has no Layout section")
layers = re.findall(r"^\| `([a-z_]+(?:/[a-z_]+)*)/` \|", section[1].split("\n## ", 1)[0], re.M)
if not layers:
    sys.exit("the Layout section lists no folders")
rank = {folder: i for i, folder in enumerate(layers)}

problems = []
# A folder with a CMakeLists.txt and sources of its own; one that only
# adds the folders below it (report/) is no layer.
on_disk = set()
for cmake in [*root.glob("*/CMakeLists.txt"), *root.glob("*/*/CMakeLists.txt")]:
    folder = cmake.parent.relative_to(root).as_posix()
    if folder.split("/")[0] in ("tests", "bench"):
        continue
    if any(p.suffix in (".h", ".cpp") for p in cmake.parent.iterdir()):
        on_disk.add(folder)
for folder in sorted(on_disk - rank.keys()):
    problems.append(f"{folder}/ is not in the README's Layout table")
for folder in sorted(rank.keys() - on_disk):
    problems.append(f"{folder}/ is in the Layout table but not in the tree")

include = re.compile(r'^\s*#\s*include\s+"([a-z_]+(?:/[a-z_]+)*)/[^"/]+"', re.M)


def layer_of(included):
    """The layer an included file's folder is, the deepest that is one."""
    parts = included.split("/")
    for n in range(len(parts), 0, -1):
        if "/".join(parts[:n]) in rank:
            return "/".join(parts[:n])
    return parts[0]


for folder in layers:
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in"):
            continue
        if layer_of(path.relative_to(root).parent.as_posix()) != folder:
            continue  # a layer below this folder checks it
        for used in map(layer_of, include.findall(path.read_text(encoding="utf-8"))):
            if used == folder:
                continue
            if used not in rank:
                problems.append(f"{path.relative_to(root)} includes {used}/, which is no layer")
            elif rank[used] > rank[folder]:
                problems.append(f"{path.relative_to(root)} includes {used}/, a layer above {folder}/")

for p in problems:
    print(p)
print(f"{len(layers)} layers, {len(problems)} problems")
sys.exit(1 if problems else 0)
