#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a floor above its own.

The core is built in floors (docs/architecture.md): a file may include its own floor and the
floors below it, never one above. A lower floor reaches an upper one through a hook or a
signal the upper floor installs, never through an include.

    check_layers.py [--root DIR] [--allow FILE]

--root is the folder holding src/ (default: this checkout); --allow is the allow-list
(default: layering-allowlist.txt beside this script). Prints one line per upward include,
"file:line: ...", and exits 1 when there is any, when an allow-list entry no longer occurs,
or when a folder of src/ has no floor.
"""

import argparse
import os
import re
import sys

# The floors, lowest first: each area folder of src/ sits on exactly one. Every file under a
# folder named "widgets" sits on the widgets floor, whatever its area; an executable's
# main.cpp sits above everything.
FLOORS = [
    ("platform", ["platform"]),
    ("model", ["model"]),
    ("services", ["account", "activity", "archives", "connector", "devices", "diskspace", "drawer",
                  "inspect", "network", "offload", "remote", "search", "settings", "share", "sidebar",
                  "terminal", "ui"]),
    # The folder rules act through the file operations and run their passes for panes, so they
    # sit beside both.
    ("pane model and operations", ["browser", "operations", "rules"]),
    ("window's core code", ["app", "views", "window", "workspaces"]),
    ("widgets", []),
    ("executables", ["mcp-server", "finder-extension"]),
]
WIDGETS_FLOOR = 5
EXECUTABLES_FLOOR = 6

# Areas whose upward includes are all mended: the allow-list may hold nothing for them.
NO_EXCEPTIONS = ["platform", "model", "browser", "operations"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def floor_of_area(area):
    for index, (_, areas) in enumerate(FLOORS):
        if area in areas:
            return index
    return None


def floor_of(path_in_src):
    """The floor of a file given by its path below src/, or None for an area not in FLOORS."""
    parts = path_in_src.split("/")
    if len(parts) > 1 and "widgets" in parts[1:-1]:
        return WIDGETS_FLOOR
    if parts[-1] == "main.cpp":
        return EXECUTABLES_FLOOR
    return floor_of_area(parts[0])


def read_allow_list(path):
    """Entries "src/file -> included/header.h: why", one a line; # starts a comment."""
    entries = {}
    problems = []
    if not path or not os.path.exists(path):
        return entries, problems
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            match = re.fullmatch(r"(\S+)\s*->\s*(\S+?)\s*:\s*(.*)", text)
            if not match or not match.group(3):
                problems.append(f"{path}:{number}: an entry reads \"src/file -> header: why\"")
                continue
            source, header, _ = match.groups()
            area = source.split("/")[1] if source.startswith("src/") and source.count("/") > 1 else ""
            if area in NO_EXCEPTIONS and floor_of(source[len("src/"):]) != WIDGETS_FLOOR:
                problems.append(f"{path}:{number}: src/{area} takes no exceptions: mend {source} instead")
                continue
            entries[(source, header)] = number
    return entries, problems


def resolve(root, including, header):
    """The included file's path below src/, or None when it is not ours (Qt, generated)."""
    src = os.path.join(root, "src")
    beside = os.path.normpath(os.path.join(os.path.dirname(os.path.join(src, including)), header))
    if os.path.exists(beside):
        return os.path.relpath(beside, src).replace(os.sep, "/")
    first = header.split("/")[0]
    if "/" in header and os.path.isdir(os.path.join(src, first)):
        return header
    return None


def check(root, allow_path):
    src = os.path.join(root, "src")
    allowed, problems = read_allow_list(allow_path)
    used = set()

    for area in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, area)) and floor_of_area(area) is None:
            problems.append(f"src/{area}: no floor: add the area to FLOORS in {os.path.basename(__file__)}")

    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            own = floor_of(rel)
            if own is None:
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(root, rel, match.group(1))
                    if target is None:
                        continue
                    theirs = floor_of(target)
                    if theirs is None or theirs <= own:
                        continue
                    key = ("src/" + rel, match.group(1))
                    if key in allowed:
                        used.add(key)
                        continue
                    problems.append(
                        f"src/{rel}:{number}: includes \"{match.group(1)}\" from the {FLOORS[theirs][0]} floor, "
                        f"above its own ({FLOORS[own][0]}); reach it through a hook or a signal instead")

    for key, number in sorted(allowed.items(), key=lambda item: item[1]):
        if key not in used:
            problems.append(f"{allow_path}:{number}: {key[0]} no longer includes {key[1]} upward: "
                            "take the entry off")
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--allow", default=os.path.join(here, "layering-allowlist.txt"))
    args = parser.parse_args()
    problems = check(args.root, args.allow)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering problem(s); the floors are in docs/architecture.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
