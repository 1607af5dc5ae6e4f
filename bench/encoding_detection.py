#!/usr/bin/env python3
"""How often veltrana-text finds the encoding of a plain text by itself.

Each text of a folder per language (UTF-8, a file a text) is written in the single-byte
encodings of its language and given to veltrana-text without --from, whole (at most its first
megabyte is read) and as four lines of it that hold letters beyond ASCII. A text counts as
read right when the encoding found reads its bytes as the encoding it was written in does (so
KOI8-R for a Ukrainian text with no Ukrainian letter counts, as does WINDOWS-1252 for a text
written in ISO-8859-1).

    bench/encoding_detection.py build/veltrana-text CORPUS

CORPUS holds a folder per language code (ru, uk, de, fr, ..., pl, cs, ...). docs/performance.md
tells how the figures there were made from the translated manual pages Debian installs.
"""
import os
import subprocess
import sys
import tempfile

ENCODINGS = {
    "ru": ["WINDOWS-1251", "KOI8-R", "CP866", "ISO-8859-5"],
    "uk": ["WINDOWS-1251", "KOI8-U"],
    "bg": ["WINDOWS-1251", "CP866", "ISO-8859-5"],
}
for language in ["de", "fr", "es", "it", "pt", "sv", "da", "fi", "nl"]:
    ENCODINGS[language] = ["WINDOWS-1252", "ISO-8859-1"]
for language in ["pl", "cs", "sk", "hu", "ro", "sl", "hr"]:
    ENCODINGS[language] = ["WINDOWS-1250", "ISO-8859-2"]
CODECS = {"WINDOWS-1251": "cp1251", "KOI8-R": "koi8_r", "KOI8-U": "koi8_u", "CP866": "cp866",
          "ISO-8859-5": "iso8859_5", "WINDOWS-1252": "cp1252", "ISO-8859-1": "latin_1",
          "WINDOWS-1250": "cp1250", "ISO-8859-2": "iso8859_2"}


def found_encoding(program, path):
    run = subprocess.run([program, "-o", os.devnull, path], capture_output=True, text=True)
    for line in run.stderr.splitlines():
        if ", found from the text" in line:
            return line.split("read as ", 1)[1].split(",", 1)[0]
    return None


def four_lines(text):
    lines = [line for line in text.splitlines() if any(ord(c) > 127 for c in line)]
    middle = len(lines) // 2
    return "\n".join(lines[middle:middle + 4]) + "\n"


def main():
    program, corpus = sys.argv[1], sys.argv[2]
    totals = {}
    misses = []
    with tempfile.TemporaryDirectory() as scratch:
        for language in sorted(os.listdir(corpus)):
            if language not in ENCODINGS:
                continue
            folder = os.path.join(corpus, language)
            for name in sorted(os.listdir(folder)):
                with open(os.path.join(folder, name), encoding="utf-8") as file:
                    whole = file.read()
                # A page that is itself UTF-8 read as Latin-1 ("Ã³") is no language's text.
                if any(a == "Ã" and "\x80" <= b <= "\xbf" for a, b in zip(whole, whole[1:])):
                    continue
                for kind, text in (("whole", whole), ("four lines", four_lines(whole))):
                    for encoding in ENCODINGS[language]:
                        data = text.encode(CODECS[encoding], errors="replace")
                        if all(b < 128 for b in data):
                            continue
                        path = os.path.join(scratch, "text.txt")
                        with open(path, "wb") as out:
                            out.write(data)
                        found = found_encoding(program, path)
                        right = found is not None and \
                            data.decode(CODECS[found], errors="replace") == \
                            data.decode(CODECS[encoding], errors="replace")
                        key = (language, encoding, kind)
                        good, count = totals.get(key, (0, 0))
                        totals[key] = (good + right, count + 1)
                        if not right:
                            misses.append(f"{language}/{name} {encoding} {kind}: {found}")
    print(f"{'language':8} {'encoding':13} {'whole':>12} {'four lines':>12}")
    rows = sorted({(k[0], k[1]) for k in totals})
    sums = {"whole": [0, 0], "four lines": [0, 0]}
    for language, encoding in rows:
        cells = []
        for kind in ("whole", "four lines"):
            good, count = totals.get((language, encoding, kind), (0, 0))
            sums[kind][0] += good
            sums[kind][1] += count
            cells.append(f"{good}/{count}")
        print(f"{language:8} {encoding:13} {cells[0]:>12} {cells[1]:>12}")
    for kind, (good, count) in sums.items():
        print(f"all, {kind}: {good}/{count} ({100.0 * good / max(count, 1):.1f} %)")
    for miss in misses[:40]:
        print("missed:", miss)


if __name__ == "__main__":
    main()
