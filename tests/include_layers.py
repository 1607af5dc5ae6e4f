#!/usr/bin/env python3
"""Checks the converter's folders against their layers: each folder includes only folders of a
lower layer (or itself), so nothing includes a folder above it and the folders' include graph
has no cycle; and, in the built code, no folder's object uses a symbol (calls a function, reads
a table) that only an object of a folder above it defines. Prints every include and every use
that breaks the rule and exits 1; exits 0 when none does.

    include_layers.py SOURCE_DIR
    include_layers.py --symbols SOURCE_DIR LIBRARY...   the objects of the built libraries, by nm
    include_layers.py --self-test [C++ COMPILER]        checks the checker on small trees of its
                                                        own, compiled objects among them
"""
import os
import re
import subprocess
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


def folder_of_sources(root):
    """Each source file's name (as an archive names its object, "name.cpp.o") -> its folder."""
    folders = {}
    for folder in LAYER_OF:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith(".cpp"):
                    folders.setdefault(name + ".o", set()).add(folder)
    return folders


def symbols_of(library):
    """(object, kind, symbol) for every symbol nm lists in the library's objects; kind is nm's
    letter (U: used but not defined there)."""
    output = subprocess.run(["nm", "-A", library], check=True, capture_output=True,
                            text=True).stdout
    for line in output.splitlines():
        # "library:object:address kind symbol", or "library:object: U symbol" with no address
        head, _, rest = line.rpartition(":")
        fields = rest.split()
        if len(fields) < 2:
            continue
        kind, symbol = fields[-2], fields[-1]
        yield os.path.basename(head.rsplit(":", 1)[-1]), kind, symbol


# Letters of a definition that belongs to one object alone; weak ones (W, V: inline functions,
# templates) may stand in many, and lower-case ones are local.
STRONG = set("TDBRCG")


def symbol_problems_of(root, libraries):
    folders = folder_of_sources(root)
    problems = []
    defined = {}  # symbol -> folders whose objects define it
    used = []     # (folder, object, symbol)
    for library in libraries:
        for member, kind, symbol in symbols_of(library):
            owners = folders.get(member)
            if not owners:
                continue  # not a converter folder's object (a tool's, say)
            if len(owners) > 1:
                problems.append(f"{member}: a source of that name in {sorted(owners)}")
                continue
            folder = next(iter(owners))
            if kind in STRONG:
                defined.setdefault(symbol, set()).add(folder)
            elif kind == "U":
                used.append((folder, member, symbol))
    for folder, member, symbol in used:
        owners = defined.get(symbol, set())
        if owners and all(LAYER_OF[owner] > LAYER_OF[folder] for owner in owners):
            problems.append(f"{folder}/{member[:-2]}: uses {symbol}, defined in "
                            f"{', '.join(sorted(owners))}/, which is not below it")
    return sorted(set(problems))


def symbol_self_test(compiler):
    """Compiled objects: one calling down, one calling up and one reading a table above it."""
    files = {
        "page/low.cpp": "int lowWork() { return 1; }",
        "layout/middle.cpp": "int lowWork();\nint middleWork() { return lowWork(); }",
        "output/high.cpp": "int highWork() { return 2; }\nextern const int highTable[] = {3};",
        "settings/up.cpp": "int highWork();\nextern const int highTable[];\n"
                           "int upWork() { return highWork() + highTable[0]; }",
    }
    with tempfile.TemporaryDirectory() as root:
        objects = []
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text + "\n")
            objects.append(os.path.join(root, os.path.basename(path) + ".o"))
            subprocess.run([compiler, "-c", os.path.join(root, path), "-o", objects[-1]],
                           check=True)
        library = os.path.join(root, "libplanted.a")
        subprocess.run(["ar", "rc", library] + objects, check=True)
        found = symbol_problems_of(root, [library])
    expected = ["settings/up.cpp: uses _Z8highWorkv, defined in output/, which is not below it",
                "settings/up.cpp: uses highTable, defined in output/, which is not below it"]
    if found != expected:
        print(f"self-test upward call: {found}, expected {expected}")
        return 1
    return 0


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
    if sys.argv[1:2] == ["--self-test"]:
        compiler = sys.argv[2] if len(sys.argv) > 2 else "c++"
        return self_test() | symbol_self_test(compiler)
    if sys.argv[1:2] == ["--symbols"] and len(sys.argv) > 3:
        problems = symbol_problems_of(sys.argv[2], sys.argv[3:])
        for problem in problems:
            print(problem)
        if not problems:
            print("symbol layers: no folder uses a symbol defined only above it")
        return 1 if problems else 0
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    problems = problems_of(root)
    for problem in problems:
        print(problem)
    if not problems:
        print("include layers: " + ", ".join(f"{i}: {' '.join(f)}" for i, f in enumerate(LAYERS)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
