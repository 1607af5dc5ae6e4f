#!/usr/bin/env python3
"""Writes replacement_table.h from replacements.txt, the table's one source.

    tools/book_text/make_replacement_table.py          # writes the header beside it
    tools/book_text/make_replacement_table.py --check  # exit 1 when the header differs

The source has a row a character, in the order of the characters:

    == A heading for the rows that follow (a comment in the header)
    00A3 "L" "GBP"          the character's code in hex, then up to three forms, best first
    2009 " "  (thin space)  a name in brackets for a character that shows nothing itself

Forms are written in double quotes, in UTF-8; \\" is a quotation mark, \\\\ a backslash and
\\uXXXX (\\UXXXXXXXX) a character by its code, for those one cannot see. Lines starting with #
and empty lines are left out. The header is formatted with clang-format when it is installed.
"""
import os
import re
import shutil
import subprocess
import sys
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "replacements.txt")
HEADER = os.path.join(HERE, "replacement_table.h")

PREAMBLE = """\
// What a character that the code page lacks is written as: one row a character, sorted by
// character, each with up to three forms, best first. The encoder takes the first form whose
// characters the code page holds; where it holds none of them wholly, the first form whose
// missing characters have rows of their own that it can write (so "ѣ" becomes "е" in a Cyrillic
// code page and "e" in a Latin one); and "?" where nothing fits. This table is the only source
// of replacements, on every build, so that they all write the same bytes. Characters that are
// removed rather than replaced (soft hyphens, zero-width characters, combining marks, control
// codes) have no row; they are told apart in code_page_output.cpp.
//
// Made by make_replacement_table.py from replacements.txt: change that file, then run the
// script.
#pragma once

struct ReplacementRow {
    char32_t character;
    const char32_t* forms[3]; // nullptr after the last
};

inline constexpr ReplacementRow replacementRows[] = {
"""

POSTAMBLE = """\
};

constexpr bool rowsAreSorted() {
    for (const ReplacementRow& row : replacementRows)
        if (&row != replacementRows && (&row)[-1].character >= row.character) return false;
    return true;
}
static_assert(rowsAreSorted(), "replacementRows is sorted by character, one row a character");
"""


def unescaped(text, where):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = text[i + 1 : i + 2]
        if n in ('"', "\\"):
            out.append(n)
            i += 2
        elif n == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", text[i + 2 : i + 6]):
            out.append(chr(int(text[i + 2 : i + 6], 16)))
            i += 6
        elif n == "U" and re.fullmatch(r"[0-9A-Fa-f]{8}", text[i + 2 : i + 10]):
            out.append(chr(int(text[i + 2 : i + 10], 16)))
            i += 10
        else:
            sys.exit(f"{where}: unknown escape \\{n}")
    return "".join(out)


ROW = re.compile(r'^([0-9A-Fa-f]{4,6})((?:\s+"(?:[^"\\]|\\.)*")+)\s*(?:\((.+)\))?\s*$')
FORM = re.compile(r'"((?:[^"\\]|\\.)*)"')


def read_source(path=SOURCE):
    """[("heading", text) | ("row", code, [forms], name)] in the file's order."""
    items, last = [], -1
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\n")
            where = f"{path}:{number}"
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("== "):
                items.append(("heading", line[3:].strip()))
                continue
            match = ROW.match(line)
            if not match:
                sys.exit(f"{where}: not a row: {line}")
            code = int(match.group(1), 16)
            if code <= last:
                sys.exit(f"{where}: U+{code:04X} is not after U+{last:04X}")
            last = code
            forms = [unescaped(f, where) for f in FORM.findall(match.group(2))]
            if not 1 <= len(forms) <= 3:
                sys.exit(f"{where}: one to three forms, not {len(forms)}")
            items.append(("row", code, forms, match.group(3)))
    return items


def literal(form):
    out = []
    for c in form:
        code = ord(c)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= code < 0x7F:
            out.append(c)
        elif code > 0xFFFF:
            out.append(f"\\U{code:08X}")
        else:
            out.append(f"\\u{code:04X}")
    return 'U"' + "".join(out) + '"'


def comment(code, forms, name):
    if name:
        return f"({name}) " + " | ".join(repr(f) for f in forms)
    # A backslash at a comment's end would join the next line to it.
    return chr(code) + " " + " | ".join("backslash" if f == "\\" else f for f in forms)


def header_text(items):
    lines = [PREAMBLE]
    first = True
    for item in items:
        if item[0] == "heading":
            if not first:
                lines.append("\n")
            for part in textwrap.wrap(item[1], 92):
                lines.append(f"    // {part}\n")
        else:
            _, code, forms, name = item
            row = ", ".join(literal(f) for f in forms)
            lines.append(f"    {{0x{code:04X}, {{{row}}}}}, // {comment(code, forms, name)}\n")
        first = False
    lines.append(POSTAMBLE)
    return "".join(lines)


def header_rows(path=HEADER):
    """The rows the header holds: {code: [forms]}."""
    with open(path, encoding="utf-8") as header:
        text = header.read()
    rows = {}
    for match in re.finditer(r"\{0x([0-9A-F]+), \{((?:\s*U\"(?:[^\"\\]|\\.)*\",?)+)\}\}", text):
        forms = re.findall(r'U"((?:[^"\\]|\\.)*)"', match.group(2))
        rows[int(match.group(1), 16)] = [unescaped(f, path) for f in forms]
    return rows


def main():
    items = read_source()
    if sys.argv[1:] == ["--check"]:
        wanted = {i[1]: i[2] for i in items if i[0] == "row"}
        have = header_rows()
        if wanted == have:
            print(f"replacement_table.h holds the {len(wanted)} rows of replacements.txt")
            return 0
        for code in sorted(set(wanted) | set(have)):
            if wanted.get(code) != have.get(code):
                print(f"U+{code:04X}: replacements.txt has {wanted.get(code)}, "
                      f"replacement_table.h has {have.get(code)}")
        print("run tools/book_text/make_replacement_table.py to make the header anew")
        return 1
    if sys.argv[1:]:
        sys.exit(__doc__)
    with open(HEADER, "w", encoding="utf-8") as header:
        header.write(header_text(items))
    formatter = shutil.which("clang-format")
    if formatter:
        subprocess.run([formatter, "-i", HEADER], check=True)
    print(f"wrote {HEADER}: {sum(1 for i in items if i[0] == 'row')} rows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
