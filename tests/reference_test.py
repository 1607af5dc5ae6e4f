#!/usr/bin/env python3
"""The settings lines, their ranges and the codes are told once, in the table of veltrana(1);
`veltrana --help` and the Windows README.txt repeat them in short. This fails when one of them
disagrees with the man page on a line number, a range ("A to B", B a number or the page's
"width" or "height", less one or not) or a code.

  reference_test.py MAN-PAGE VELTRANA-BINARY WINDOWS-README
"""
import re
import subprocess
import sys

# "0 to 255", "left x to 3071", "0 to width-1": a bound is a number or the page's side.
RANGE = re.compile(r"(\w+) to (\d+|(?:width|height)(?:-1)?)")
ENCODING = re.compile(r"UTF-(?:8|16)")
LINES = re.compile(r"^\s*lines?\s+(\d+(?:-\d+)?)\s+(.*)$")


def man_tables(path):
    """The rows of each tbl table in the man page, by section: a list of fields a row."""
    text = open(path, encoding="utf-8").read()
    tables = {}
    section = None
    rows = None
    row = None
    block = None
    for line in text.splitlines():
        if line.startswith(".SH "):
            section = line[4:].strip()
        elif line == ".TS":
            rows = []
            tables.setdefault(section, []).append(rows)
            row = None
            spec_pending = True
        elif line == ".TE":
            rows = None
        elif rows is not None:
            if spec_pending:  # the format line ends with "."
                spec_pending = not line.endswith(".")
                continue
            if block is not None:
                if line.startswith("T}"):
                    row[-1] = " ".join(block)
                    block = None
                else:
                    block.append(line)
                continue
            row = [field.replace("\\-", "-") for field in line.split("\t")]
            if row[-1] == "T{":
                block = []
            rows.append(row)
    return tables


def ranges(text):
    return sorted(set(RANGE.findall(text)))


def man_reference(path):
    tables = man_tables(path)
    settings = tables["SETTINGS"][0]
    assert settings[0][:3] == ["Line", "Setting", "Range"], settings[0]
    values = {}
    labels = set()
    for fields in settings[1:]:
        line, setting, value_range = fields[0], fields[1], fields[2]
        if value_range.strip():
            values[line] = ranges(setting + " " + value_range)
        else:
            labels.add(line)
    codes_table = tables["DIAGNOSTICS"][0]
    assert codes_table[0][:2] == ["Code", "Meaning"], codes_table[0]
    codes = {int(fields[0]): fields[1] for fields in codes_table[1:]}
    assert len(values) >= 10 and len(codes) >= 10, "the man page's tables were not found"
    return values, labels, codes


def entries(text):
    """Setting lines ("line 4 ...", "lines 6-8 ...") with the indented lines under them."""
    found = {}
    current = None
    for line in text.splitlines():
        match = LINES.match(line)
        if match:
            current = match.group(1)
            found[current] = match.group(2)
        elif current is not None and line.startswith("    ") and line.strip():
            found[current] += " " + line.strip()
        else:
            current = None
    return found


def compare(where, values, labels, found, failures):
    for line in sorted(set(values) | (set(found) - labels)):
        if line not in found:
            failures.append(f"{where}: no line {line}")
        elif line not in values:
            failures.append(f"{where}: line {line}, which the man page does not have as a value line")
        elif ranges(found[line]) != values[line]:
            failures.append(f"{where}: line {line} has ranges {ranges(found[line])}, "
                            f"the man page {values[line]}")


def main():
    man, binary, windows_readme = sys.argv[1:4]
    values, labels, codes = man_reference(man)
    failures = []

    help_text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    settings_part = help_text.split("veltrana.ini\", by line", 1)[1].split("\n\n", 1)[0]
    compare("--help", values, labels, entries(settings_part), failures)
    codes_part = help_text.split("Codes:", 1)[1]
    help_codes = {int(n) for n in re.findall(r"\b\d+\b", codes_part.split("veltrana(1)")[0])}
    if help_codes != set(codes):
        failures.append(f"--help: codes {sorted(help_codes)}, the man page {sorted(codes)}")

    readme = open(windows_readme, encoding="utf-8").read()
    # The settings tables, without the examples that follow them.
    settings_part = readme.split("The settings file veltrana.ini", 1)[1].split("\nWith fewer columns", 1)[0]
    compare("README.txt", values, labels, entries(settings_part), failures)
    errors_part = readme.split("When an error box appears", 1)[1]
    readme_codes = {int(n) for n in re.findall(r"^  (\d+)  ", errors_part, re.M)}
    windows_codes = {code for code, meaning in codes.items() if not meaning.startswith("on Linux")}
    if readme_codes != windows_codes:
        failures.append(f"README.txt: codes {sorted(readme_codes)}, the man page {sorted(windows_codes)}")

    # Where the man page's meaning of a code names text encodings (UTF-8, UTF-16), the README's
    # entry for that code and the sentence of --help that gives it name them too.
    readme_entries = {}
    for match in re.finditer(r"^  (\d+)  (.*(?:\n {7}\S.*)*)", errors_part, re.M):
        readme_entries[int(match.group(1))] = " ".join(match.group(2).split())
    help_sentences = re.split(r"(?<=\.)\s+", " ".join(help_text.split()))
    for code, meaning in sorted(codes.items()):
        encodings = set(ENCODING.findall(meaning))
        if not encodings:
            continue
        readme_named = set(ENCODING.findall(readme_entries.get(code, "")))
        if code in windows_codes and not encodings <= readme_named:
            failures.append(f"README.txt: code {code} names {sorted(readme_named)}, "
                            f"the man page {sorted(encodings)}")
        help_named = set()
        for sentence in help_sentences:
            if re.search(rf"\bcode {code}\b", sentence):
                help_named |= set(ENCODING.findall(sentence))
        if not encodings <= help_named:
            failures.append(f"--help: code {code} names {sorted(help_named)}, "
                            f"the man page {sorted(encodings)}")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"{len(values)} value lines and {len(codes)} codes agree in veltrana(1), --help and README.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
