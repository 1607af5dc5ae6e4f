#!/usr/bin/env python3
"""Counts the letters of UTF-8 texts as letter_frequencies.h gives them: letters per 10,000
letters, small and capital together, for checking or setting a language's row there.

    python3 tools/book_text/letter_counts.py LANGUAGE TEXT...

prints the row for LANGUAGE: every letter beyond ASCII (and for a Cyrillic text all its
letters), most frequent first, as "{U'x', n}".
"""
import collections
import sys


def main():
    language, paths = sys.argv[1], sys.argv[2:]
    counts = collections.Counter()
    letters = 0
    for path in paths:
        with open(path, encoding="utf-8") as file:
            for c in file.read():
                if c.isalpha():
                    letters += 1
                    if ord(c) > 127:
                        counts[c.lower()] += 1
    shares = [(c, round(10000 * n / max(letters, 1))) for c, n in counts.most_common()]
    row = ", ".join(f"{{U'{c}', {n}}}" for c, n in shares if n > 0)
    print(f"inline constexpr LetterShare {language}[] = {{{row}}};")


if __name__ == "__main__":
    main()
