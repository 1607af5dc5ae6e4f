// The entries that veltrana-text's fuzz targets feed their inputs to, one for each reader, and
// the checks on what the reader and the code page output make of them. The crasher regression
// test replays saved inputs through the same entries. A refused book is a normal end; a broken
// check aborts.
#pragma once

#include "book_text/book_kind.h"
#include "book_text/code_page_encodings.h"
#include "book_text/code_page_output.h"
#include "book_text/epub_reader.h"
#include "book_text/fb2_reader.h"
#include "book_text/html_reader.h"
#include "book_text/plain_text_reader.h"
#include "book_text/utf8.h"
#include "book_text/zip_access.h"
#include "common/code_page.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <zip.h>

namespace bookfuzzing {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "book text check failed: %s\n", what);
    std::abort();
}

// What every book must look like, and what the converter's text made of it must look like:
// lines that end in CR LF, no other control byte, no blank at either end of a line nor two in
// a row (but at the start of a preformatted line and inside one), no empty line first or
// twice, one non-empty line for each paragraph counted.
// With `ownBlanks`, the paragraphs themselves are checked for blanks too, as the XML readers
// build them.
inline void checkBook(const BookText& book, bool ownBlanks = true) {
    for (const Paragraph& paragraph : book.paragraphs)
        if (firstInvalidUtf8(paragraph.text) != std::string::npos) fail("a paragraph is no UTF-8");
    static CodePageMap map;
    static const bool mapped = mapCodePage("WINDOWS-1251", map).empty();
    if (!mapped) fail("no Windows-1251");
    OutputSummary summary;
    const std::string text = encodeBook(book, map, summary);
    bool anyPreformatted = false;
    for (const Paragraph& paragraph : book.paragraphs) {
        anyPreformatted = anyPreformatted || paragraph.preformatted;
        const std::string_view t = paragraph.text;
        if (ownBlanks && !paragraph.preformatted && !t.empty() &&
            (t.front() == ' ' || t.back() == ' ' || t.find("  ") != std::string::npos))
            fail("a paragraph with a blank at either end or two in a row");
        if (paragraph.preformatted && !t.empty() && t.back() == ' ')
            fail("a preformatted line with a blank at its end");
    }
    size_t lines = 0, start = 0;
    bool previousEmpty = true;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) fail("the text does not end in CR LF");
        const std::string line = text.substr(start, end - start);
        for (const char b : line)
            if (uint8_t(b) < 32) fail("a control byte inside a line");
        if (line.empty() && previousEmpty) fail("an empty line first or twice");
        if (!line.empty()) {
            ++lines;
            if (line.back() == ' ') fail("a blank at the end of a line");
            if (!anyPreformatted && (line.front() == ' ' || line.find("  ") != std::string::npos))
                fail("a blank at the start of a line or two in a row");
        }
        previousEmpty = line.empty();
        start = end + 2;
    }
    if (lines != summary.paragraphs) fail("the paragraphs counted differ from the lines");
    if (summary.first.size() > shownReplacements) fail("too many replacements kept");
}

// The first byte chooses the options: bit 0 keeps lines, bits 1-2 name an encoding.
inline void readPlainTextFromBytes(const uint8_t* data, size_t size) {
    if (size == 0) return;
    static const char* const encodings[] = {"", "CP1251", "UTF-16LE", "KOI8-R"};
    PlainTextOptions options{encodings[data[0] >> 1 & 3], (data[0] & 1) != 0};
    try {
        checkBook(
            readPlainText(std::string(reinterpret_cast<const char*>(data + 1), size - 1), options),
            false);
    } catch (const BookProblem&) {
    }
}

// The first byte chooses: bit 0 reads the rest as a book of that kind by content (readBook),
// else as an HTML document directly.
inline void readHtmlFromBytes(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if ((data[0] & 1) != 0) {
            BookKind kind;
            checkBook(readBook(bytes, {}, kind, "book.html"));
        } else {
            checkBook(readHtml(bytes, ""));
        }
    } catch (const BookProblem&) {
    }
}

inline void readFb2FromBytes(const uint8_t* data, size_t size) {
    static const bool registered = registerCodePageEncodings().empty();
    if (!registered) fail("no encoding handlers");
    try {
        checkBook(readFb2(std::string(reinterpret_cast<const char*>(data), size), "the book"));
    } catch (const BookProblem&) {
    }
}

// The input is a zip archive when it starts like one; otherwise its parts, split at lines of
// "====", are the container, the package document and the chapters of an EPUB packed here.
constexpr const char* epubPartSeparator = "\n====\n";

inline std::string packedEpub(const std::string& parts) {
    static const char* const names[] = {"META-INF/container.xml", "OPS/package.opf", "OPS/c1.xhtml",
                                        "OPS/c2.xhtml", "OPS/c3.xhtml"};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) fail("cannot make an archive");
    size_t start = 0;
    for (const char* name : names) {
        if (start > parts.size()) break;
        size_t end = parts.find(epubPartSeparator, start);
        if (end == std::string::npos) end = parts.size();
        zip_source_t* member = zip_source_buffer(archive, parts.data() + start, end - start, 0);
        zip_file_add(archive, name, member, 0);
        start = end + std::string(epubPartSeparator).size();
    }
    if (zip_close(archive) != 0) fail("cannot close the archive");
    std::string bytes;
    zip_stat_t status;
    if (zip_source_stat(buffer, &status) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(size_t(status.size));
        if (zip_source_read(buffer, bytes.data(), status.size) != zip_int64_t(status.size))
            fail("cannot read the archive back");
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

inline void readEpubFromBytes(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string bytes = looksLikeZip(input) ? input : packedEpub(input);
    static const bool registered = registerCodePageEncodings().empty();
    if (!registered) fail("no encoding handlers");
    try {
        ZipArchive archive(bytes);
        checkBook(readEpub(archive));
    } catch (const BookProblem&) {
    }
}

} // namespace bookfuzzing
