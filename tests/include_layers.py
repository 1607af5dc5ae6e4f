#!/usr/bin/env python3
"""Checks the converter's folders against their layers: each folder includes only folders of a
lower layer (or itself), so nothing includes a folder above it and the folders' include graph
has no cycle. Prints every include that breaks the rule and exits 1; exits 0 when none does.

    include_layers.py SOURCE_DIR
    include_layers.py --self-test   checks the checker on small trees of its own
"""
import os
import re
import sys
import tempfile

# From the ground floor up. A folder may include its own files and those of lower layers.
LAYERS = [
    ["fileio"],            # file access, the run's end, the platform boundary
    ["page"],              # the page's geometry, raster, formats and where finished pages go
    ["settings"],          # the settings file and the record it fills
    ["font"],              # the strip font, named by the settings
    ["layout"],            # text flow and glyph drawing
    ["output"],            # the page pipeline, page files and the output folder
    ["app"],               # main and the run sequence
]
LAYER_OF = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def includes_of(root):
    """(folder, file, line number, included folder) for every quoted include of a converter
    folder that names a file in another top-level folder."""
    for folder in LAYER_OF:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if match and "/" in match.group(1):
                            yield folder, os.path.relpath(path, root), number, \
                                match.group(1).split("/")[0]


def find_cycle(edges):
    """A cycle of the folder graph as a list of folders, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for target in sorted(edges.get(node, ())):
            if state.get(target) == "open":
                return trail[trail.index(target):] + [target] if target in trail else [node, target]
            if target not in state:
                found = visit(target, trail + [target])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def problems_of(root):
    problems = []
    edges = {}
    for folder, path, number, target in includes_of(root):
        if target == folder:
            continue
        edges.setdefault(folder, set()).add(target)
        if target not in LAYER_OF:
            problems.append(f"{path}:{number}: includes {target}/, which is no converter folder")
        elif LAYER_OF[target] >= LAYER_OF[folder]:
            problems.append(f"{path}:{number}: {folder}/ includes {target}/, "
                            "which is not below it")
    cycle = find_cycle(edges)
    if cycle:
        problems.append("the folders include each other: " + " -> ".join(cycle))
    return problems


def self_test():
    """Trees with one fault each must be refused, the clean one accepted."""
    cases = {
        "clean": ({"layout/a.cpp": '#include "page/b.h"', "page/b.h": '#include "fileio/c.h"'}, 0),
        "upward": ({"output/a.cpp": '#include "app/run_sequence.h"'}, 1),
        "same layer": ({"settings/a.cpp": '#include "settings/b.h"',
                        "page/b.h": '#include "page/c.h"'}, 0),
        "cycle": ({"layout/a.cpp": '#include "output/b.h"',
                   "output/b.cpp": ' #  include "layout/a.h"'}, 2),
        "unknown": ({"fileio/a.cpp": '#include "gadgets/b.h"'}, 1),
    }
    failed = 0
    for name, (files, expected) in cases.items():
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                    out.write(text + "\n")
            found = problems_of(root)
        if len(found) != expected:
            print(f"self-test {name}: {len(found)} problems, expected {expected}: {found}")
            failed = 1
    return failed


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    problems = problems_of(root)
    for problem in problems:
        print(problem)
    if not problems:
        print("include layers: " + ", ".join(f"{i}: {' '.join(f)}" for i, f in enumerate(LAYERS)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
