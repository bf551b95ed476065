#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a floor above its own, or when areas need each other.

The core is built in floors (docs/architecture.md): a file may include its own floor and the
floors below it, never one above. A lower floor reaches an upper one through a hook or a
signal the upper floor installs, never through an include. Within a floor, the areas depend
one way too: the includes between areas (each area's widgets/ folder counted as an area of
its own) form no cycle, except among the areas of one of the GROUPS.

    check_layers.py [--root DIR] [--allow FILE] [--allow-cycles FILE]

--root is the folder holding src/ (default: this checkout); --allow is the allow-list of
upward includes (default: layering-allowlist.txt beside this script), --allow-cycles the
allow-list of cycles (default: layering-cycles-allowlist.txt beside it). Prints one line per
upward include, "file:line: ...", and each cycle as "cycle: a → b → a" followed by one
include of each step; exits 1 when there is any, when an entry of either allow-list no longer
occurs, or when a folder of src/ has no floor.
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
NO_EXCEPTIONS = ["platform", "model", "account", "activity", "archives", "connector", "devices", "diskspace", "drawer",
                 "inspect", "network", "offload", "remote", "search", "settings", "share", "sidebar", "terminal",
                 "ui", "browser", "operations", "rules", "app", "views", "window", "workspaces", "mcp-server",
                 "finder-extension"]

# Areas that sit beside each other and may include each other both ways; a cycle that stays
# inside one group is no finding. "*/widgets" names every widgets/ folder: the widgets are one
# floor of one library, drawn in each other.
GROUPS = [
    # The pane model acts through the file operations, the operations select their results
    # in the pane, and the folder rules run their passes for panes through both.
    ("pane model and operations", ["browser", "operations", "rules"]),
    ("widgets", ["*/widgets"]),
]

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


def area_of(path_in_src):
    """The area a file belongs to for the cycle check: its folder below src/, or "<area>/widgets"
    for a file under a widgets/ folder; None for an executable's main.cpp."""
    parts = path_in_src.split("/")
    if parts[-1] == "main.cpp":
        return None
    if len(parts) > 1 and "widgets" in parts[1:-1]:
        return parts[0] + "/widgets"
    return parts[0]


def group_of(area):
    """The name of the group the area sits in, or None."""
    for name, members in GROUPS:
        for member in members:
            if member == area or (member.startswith("*/") and area.endswith(member[1:])):
                return name
    return None


def entry_lines(path):
    """The (line number, text) of each entry of an allow-list: blank lines and those starting
    with # are none. Nothing for a list that is not there."""
    if not path or not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if text and not text.startswith("#"):
                yield number, text


def read_allow_list(path):
    """Entries "src/file -> included/header.h: why", one a line; # starts a comment."""
    entries = {}
    problems = []
    for number, text in entry_lines(path):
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


def read_cycle_allow_list(path):
    """Entries "a → b → a: why", one a line; # starts a comment. Answers {steps: line number},
    the steps a tuple of (from, to) pairs, the first of them the one still to mend."""
    entries = {}
    problems = []
    for number, text in entry_lines(path):
        match = re.fullmatch(r"(.+?)\s*:\s*(.*)", text)
        nodes = [node.strip() for node in match.group(1).split("→")] if match else []
        if not match or not match.group(2) or len(nodes) < 3 or nodes[0] != nodes[-1]:
            problems.append(f"{path}:{number}: an entry reads \"a → b → a: why\"")
            continue
        entries[tuple(zip(nodes, nodes[1:]))] = number
    return entries, problems


def cycle_key(nodes):
    """A cycle written from its smallest node on, so that each cycle has one spelling."""
    start = nodes.index(min(nodes))
    turned = nodes[start:] + nodes[:start]
    return " → ".join(turned + [turned[0]])


def strongly_connected(nodes, edges):
    """The strongly connected components of the graph (Tarjan), each a sorted list."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    components = []
    counter = [0]

    def visit(start):
        # Iterative, so that a deep chain of areas cannot exhaust Python's stack.
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter[0]
                    counter[0] += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges.get(successor, ())))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return components


def shortest_path(start, goal, members, edges):
    """The shortest path from `start` to `goal` inside `members` (a breadth-first search), as its
    list of nodes with both ends; None when there is none."""
    previous = {start: None}
    queue = [start]
    for node in queue:
        if node == goal:
            path = [node]
            while previous[path[-1]] is not None:
                path.append(previous[path[-1]])
            return list(reversed(path))
        for successor in sorted(edges.get(node, ())):
            if successor in members and successor not in previous:
                previous[successor] = node
                queue.append(successor)
    return None


def node_of(area):
    """The node of an area in the graph of areas: its group, or itself."""
    return group_of(area) or area


def find_cycles(includes, left_out=()):
    """The cycles among areas: `includes` maps (from, to) of two areas to the first include
    "src/file:line includes \"header\"" that makes the step; the steps of `left_out` (pairs of
    nodes) are not followed. A group counts as one node, so a cycle inside it is none. Every
    step that lies on a cycle is named in one of them. Answers (key, [(from, to, include)]) in
    key order."""
    edges = {}
    example = {}
    for (source, target), include in sorted(includes.items()):
        a, b = node_of(source), node_of(target)
        if a == b or (a, b) in left_out:
            continue
        edges.setdefault(a, set()).add(b)
        # A group's step is shown by the areas of its first include.
        example.setdefault((a, b), (source, target, include))
    nodes = set(edges) | {b for targets in edges.values() for b in targets}
    cycles = {}
    for component in strongly_connected(nodes, edges):
        if len(component) < 2:
            continue
        members = set(component)
        # The shortest cycle through each step not yet in a named cycle, shortest first, so that
        # every pair of areas that need each other is named, not only one cycle of a tangle.
        candidates = []
        for a in component:
            for b in sorted(edges[a] & members):
                candidates.append([a] + shortest_path(b, a, members, edges)[:-1])
        covered = set()
        for path in sorted(candidates, key=lambda path: (len(path), cycle_key(path))):
            steps = {(path[i], path[(i + 1) % len(path)]) for i in range(len(path))}
            if steps <= covered:
                continue
            covered |= steps
            first = path.index(min(path))
            path = path[first:] + path[:first]
            cycles.setdefault(cycle_key(path), [example[(path[i], path[(i + 1) % len(path)])] for i in range(len(path))])
    return sorted(cycles.items())


def check(root, allow_path, cycles_path=None):
    src = os.path.join(root, "src")
    allowed, problems = read_allow_list(allow_path)
    allowed_cycles, cycle_problems = read_cycle_allow_list(cycles_path)
    problems += cycle_problems
    used = set()
    between_areas = {}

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
                    if theirs is None:
                        continue
                    source_area, target_area = area_of(rel), area_of(target)
                    # An upward include is a finding of its own (or allowed), so the cycles are
                    # looked for among the rest: those of areas on one floor.
                    if theirs <= own and source_area and target_area and source_area != target_area:
                        between_areas.setdefault(
                            (source_area, target_area), f"src/{rel}:{number} includes \"{match.group(1)}\"")
                    if theirs <= own:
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

    # An allowed cycle's first step is the one still to mend: the search does not follow it, so
    # the rest of the graph stays checked. An entry whose cycle has a step no include makes is
    # mended, and must go.
    present = {(node_of(a), node_of(b)) for a, b in between_areas}
    for steps, number in sorted(allowed_cycles.items(), key=lambda item: item[1]):
        if not all(step in present for step in steps):
            written = " → ".join([steps[0][0]] + [b for _, b in steps])
            problems.append(f"{cycles_path}:{number}: the cycle {written} no longer occurs: take the entry off")
    left_out = {steps[0] for steps in allowed_cycles}
    for key, steps in find_cycles(between_areas, left_out):
        lines = [f"cycle: {key}: these areas need each other; reach one from the other through a hook, "
                 "a signal or a type a floor down"]
        lines += [f"  {source} → {target}: {include}" for source, target, include in steps]
        problems.append("\n".join(lines))
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--allow", default=os.path.join(here, "layering-allowlist.txt"))
    parser.add_argument("--allow-cycles", default=os.path.join(here, "layering-cycles-allowlist.txt"))
    args = parser.parse_args()
    problems = check(args.root, args.allow, args.allow_cycles)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering problem(s); the floors are in docs/architecture.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
