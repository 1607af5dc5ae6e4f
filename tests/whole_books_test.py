#!/usr/bin/env python3
"""Books that libxml2 alone would cut short are read whole by veltrana-text: each book is made
here, its paragraphs counted by Python's own parsers (html.parser for HTML, lxml for XML), and
veltrana-text must write as many lines of text, say nothing was lost, and exit 0. A document
that is no HTML or XML at all is refused, naming where reading stopped.

  whole_books_test.py VELTRANA-TEXT
"""
import html.parser
import io
import os
import subprocess
import sys
import tempfile
import zipfile

from lxml import etree


class ParagraphCounter(html.parser.HTMLParser):
    """Paragraphs as html.parser sees them: p elements (and lines of pre) that hold text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.count = 0
        self.open = False  # a paragraph started and holds no text yet
        self.skipping = 0  # inside script or style
        self.pre = False

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self.skipping += 1
        elif tag == "p":
            self.open = True
        elif tag == "pre":
            self.pre = True

    def handle_endtag(self, tag):
        if tag in ("script", "style"):
            self.skipping -= 1
        elif tag == "pre":
            self.pre = False

    def handle_data(self, data):
        if self.skipping:
            return
        if self.pre:
            self.count += sum(1 for line in data.split("\n") if line.strip())
        elif self.open and data.strip():
            self.count += 1
            self.open = False


def html_paragraphs(data, encoding):
    counter = ParagraphCounter()
    counter.feed(data.decode(encoding, errors="replace"))
    counter.close()
    return counter.count


def xml_paragraphs(data):
    root = etree.fromstring(data, etree.XMLParser(huge_tree=True))
    return sum(1 for p in root.iter("{*}p", "p") if "".join(p.itertext()).strip())


def html_page(body, head=""):
    return f"<html><head>{head}</head><body>{body}</body></html>"


def numbered(count, start="After"):
    return "".join(f"<p>{start} {i}.</p>" for i in range(count))


def epub(chapter):
    container = ('<?xml version="1.0"?><container version="1.0" '
                 'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                 '<rootfile full-path="book.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>')
    package = ('<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" '
               'version="3.0"><manifest><item id="c" href="c.xhtml" '
               'media-type="application/xhtml+xml"/></manifest><spine><itemref idref="c"/>'
               '</spine></package>')
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        archive.writestr("META-INF/container.xml", container)
        archive.writestr("book.opf", package)
        archive.writestr("c.xhtml", chapter)
    return out.getvalue()


def fb2(body, encoding="utf-8"):
    return (f'<?xml version="1.0" encoding="{encoding}"?><FictionBook '
            'xmlns="http://www.gribuser.ru/xml/fictionbook/2.0"><body><section>'
            f"{body}</section></body></FictionBook>")


def cases():
    """(name, file name, bytes, expected paragraphs)"""
    unclosed = "".join(f"<p><font>Paragraph {i} of the book.\n" for i in range(1000))
    yield "font never closed", "font.html", html_page(unclosed).encode(), None
    deep = "<div>" * 300 + "<p>Deep inside.</p>" + "</div>" * 300 + numbered(100)
    yield "nesting of 300 elements", "deep.html", html_page(deep).encode(), None
    pre = "<pre>" + ("x" * 99 + "\n") * 110000 + "</pre>" + numbered(3)
    yield "pre over 10,000,000 bytes", "pre.html", html_page(pre).encode(), None
    long_text = "<p>" + "word " * 2200000 + "</p>" + numbered(3)
    yield "text over 10,000,000 bytes", "long.html", html_page(long_text).encode(), None
    script = "<script>" + "var a = 1;\n" * 1100000 + "</script>" + numbered(100)
    yield "11 MB script", "script.html", html_page(script).encode(), None
    # 0x98, which Windows-1251 leaves undefined, where the text has "@": the parsers of the
    # test count the same book with "?" there.
    undefined = "<p>\u0414\u043e\u043c @ here.</p>" + numbered(500, "\u0414\u0430\u043b\u0435\u0435")

    def cp1251(text):
        plain = text.encode("cp1251")
        return plain.replace(b"@", b"\x98"), plain.replace(b"@", b"?")

    page, counted = cp1251(html_page(undefined, '<meta charset="windows-1251">'))
    yield "0x98 in Windows-1251 HTML", "cp1251.html", page, html_paragraphs(counted, "cp1251")
    page, counted = cp1251('<?xml version="1.0" encoding="windows-1251"?><html '
                           'xmlns="http://www.w3.org/1999/xhtml"><body>' + undefined +
                           "</body></html>")
    yield "0x98 in a Windows-1251 EPUB page", "cp1251.epub", epub(page), xml_paragraphs(counted)
    book, counted = cp1251(fb2(undefined, "windows-1251"))
    yield "0x98 in a Windows-1251 FB2", "cp1251.fb2", book, xml_paragraphs(counted)
    broken = ('<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml">'
              "<body><br>" + "".join(f"<p><font>Line {i} of the page.\n" for i in range(502)) +
              "</body></html>")
    yield "EPUB page read as HTML", "broken.epub", epub(broken.encode()), 502
    deep_fb2 = fb2("<section>" * 3000 + "<p>Deep.</p>" + "</section>" * 3000 + numbered(100))
    yield "FB2 nested 3000 deep", "deep.fb2", deep_fb2.encode(), None


def written_lines(path):
    with open(path, "rb") as file:
        return sum(1 for line in file.read().split(b"\r\n") if line.strip())


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for name, file_name, data, expected in cases():
            path = os.path.join(scratch, file_name)
            with open(path, "wb") as out:
                out.write(data)
            if expected is None:
                expected = html_paragraphs(data, "utf-8")
            output = os.path.join(scratch, "text.txt")
            run = subprocess.run([program, "-o", output, path], capture_output=True)
            got = written_lines(output) if run.returncode == 0 else None
            if run.returncode != 0 or got != expected:
                failures.append(f"{name}: exit {run.returncode}, {got} paragraphs of {expected}; "
                                f"{run.stderr.decode(errors='replace').strip()}")
            else:
                print(f"{name}: {got} paragraphs, as the independent parser counts")
            if os.path.exists(output):
                os.remove(output)
        # Bytes that are no text in the encoding the document names (which libxml2 reads
        # through iconv, dropping the rest): refused, saying where reading stopped.
        path = os.path.join(scratch, "not.html")
        with open(path, "wb") as out:
            out.write(b'<html><head><meta charset="EUC-JP"></head><body><p>One.</p>'
                      b"<p>\xff\xfe\xfd two</p><p>Three.</p></body></html>")
        output = os.path.join(scratch, "t.txt")
        run = subprocess.run([program, "-o", output, path], capture_output=True)
        message = run.stderr.decode(errors="replace")
        if run.returncode != 2 or "stopped at line 1 (its bytes are no text in its encoding " \
                "from byte offset 62 on)" not in message or os.path.exists(output):
            failures.append(f"no text in its encoding: exit {run.returncode}, {message.strip()}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
