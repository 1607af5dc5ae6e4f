/*
 * Recognises what a file's bytes hold and hands them to the matching reader. readBook first turns
 * away files whose signature belongs to something else, then looks at the start of the document,
 * and picks a branch in a fixed order: zip archive, FictionBook root, HTML by content or name,
 * refused XML, plain text. Each reading branch sets the kind before it calls its reader, so later
 * messages can name it. Refusals travel as BookProblem exceptions. The count of undefined bytes
 * lives outside the book: it is emptied before reading and collected afterwards for the notices.
 */
#include "book_text/book_kind.h"

#include "book_text/code_page_encodings.h"
#include "book_text/epub_reader.h"
#include "book_text/fb2_reader.h"
#include "book_text/html_reader.h"
#include "book_text/xml_handling.h"
#include "book_text/zip_access.h"

#include <cstdio>
#include <string_view>

namespace {

// The start of an archive member tells whether it is a FictionBook, or the whole member does
// when its prolog is longer (which is then kept in `whole`, to be read only once).
bool memberIsFb2(ZipArchive& archive, const std::string& name, std::string& whole) {
    std::string start = archive.readStart(name, fb2SniffBytes);
    Fb2Likeness likeness = Fb2Likeness::no;
    try {
        // UTF-16 takes two bytes for each unit, so an odd last byte would be half a unit and is
        // dropped.
        if (start.size() % 2 != 0) start.pop_back();
        likeness = fb2Likeness(asciiReadable(start, "\"" + name + "\""));
    } catch (const BookProblem&) {
        // Cut inside a character: the whole member decides.
        likeness = Fb2Likeness::undecided;
    }
    // The one byte of slack allows for the byte dropped above. A shorter start is taken as the
    // whole member, where reading again could tell nothing more, so undecided then counts as no.
    if (likeness == Fb2Likeness::undecided && start.size() >= fb2SniffBytes - 1) {
        whole = archive.read(name);
        return looksLikeFb2(whole);
    }
    return likeness == Fb2Likeness::yes;
}

// Changes ASCII letters alone, whatever the locale; the bytes of other characters in a file name
// stay as they are.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The size is compared first because the subtraction would wrap around for a text shorter than the
// ending.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool hasHtmlName(const std::string& fileName) {
    const std::string name = lowerCase(fileName);
    return endsWith(name, ".html") || endsWith(name, ".htm") || endsWith(name, ".xhtml");
}

// EPUB is tested before any member is sniffed. Otherwise the first member that proves to be FB2 is
// the book, in the order names() gives, and later ones are not looked at.
BookText readArchive(const std::string& bytes, BookKind& kind) {
    ZipArchive archive(bytes);
    if (isEpub(archive)) {
        kind = BookKind::epub;
        return readEpub(archive);
    }
    for (const std::string& name : archive.names()) {
        // A name ending in a slash is a folder's entry and has no contents to sniff.
        if (name.empty() || name.back() == '/') continue;
        std::string whole;
        if (!memberIsFb2(archive, name, whole)) continue;
        kind = BookKind::zippedFb2;
        // Still empty when the start alone settled the question; filled when memberIsFb2 had to
        // read the member to its end.
        if (whole.empty()) whole = archive.read(name);
        return readFb2(whole, "\"" + name + "\"");
    }
    throw BookProblem("a zip archive, but neither an EPUB nor an FB2 book in one");
}

// What to do with another kind of file than a book.
enum class Otherwise { convert, unpack, none };

// Other kinds of files that people take for books, by their first bytes: what they are, or ""
// for none of them; `otherwise` says what to do with them: documents can be converted to a
// book, compressed data holds one once unpacked, images and programs hold none.
std::string otherKindOfFile(const std::string& bytes, Otherwise& otherwise) {
    // False when the file ends before the signature would, so short files need no check of their
    // own. The signatures arrive as C strings, so one with a zero byte in it would be cut short
    // there.
    const auto at = [&](size_t offset, std::string_view signature) {
        return bytes.size() >= offset + signature.size() &&
               bytes.compare(offset, signature.size(), signature) == 0;
    };
    // `otherwise` is set ahead of each group of tests and holds for the returns up to the next
    // assignment. A new signature must therefore go into the group whose advice fits it. When
    // nothing matches, it is left at none and the empty result is what counts.
    otherwise = Otherwise::unpack;
    if (at(0, "BZh")) return "bzip2-compressed data";
    // The literal is split because a hexadecimal escape takes in every hex digit after it: the 7
    // would become part of \xFD. The same goes for the E of ELF below.
    if (at(0, "\xFD"
              "7zXZ"))
        return "xz-compressed data";
    if (at(0, "\x28\xB5\x2F\xFD")) return "zstd-compressed data";
    if (at(0, "7z\xBC\xAF\x27\x1C")) return "a 7-Zip archive";
    if (at(0, "Rar!\x1A\x07")) return "a RAR archive";
    if (at(257, "ustar")) return "a tar archive";
    otherwise = Otherwise::convert;
    if (at(0, "%PDF-")) return "a PDF document";
    if (at(0, "{\\rtf")) return "an RTF document";
    // A Palm database has its type and creator codes at offset 60, after the name and the header's
    // other fields, so the first bytes tell nothing here.
    if (at(60, "BOOKMOBI")) return "a Mobipocket or Kindle book (MOBI, AZW3)";
    if (at(60, "TEXtREAd")) return "a PalmDOC book";
    if (at(0, "AT&TFORM")) return "a DjVu document";
    if (at(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return "an old Office document (DOC)";
    otherwise = Otherwise::none;
    if (at(0, "\x89PNG\r\n")) return "a PNG image";
    if (at(0, "\xFF\xD8\xFF")) return "a JPEG image";
    if (at(0, "GIF87a") || at(0, "GIF89a")) return "a GIF image";
    // A plain text may well begin with the letters MZ, so a zero byte among the first 64 bytes is
    // asked for too. Without any zero byte find gives npos, which is far above 64.
    if (at(0, "\x7F"
              "ELF") ||
        (at(0, "MZ") && bytes.find('\0') < 64))
        return "a program";
    return "";
}

// Empty paragraphs are the gaps between others, so a book made of nothing else counts as having no
// text.
bool hasText(const BookText& book) {
    for (const Paragraph& paragraph : book.paragraphs)
        if (!paragraph.text.empty()) return true;
    return false;
}

} // namespace

const char* kindName(BookKind kind) {
    switch (kind) {
    case BookKind::plainText:
        return "a plain text";
    case BookKind::fb2:
        return "an FB2 book";
    case BookKind::zippedFb2:
        return "a zipped FB2 book";
    case BookKind::epub:
        return "an EPUB";
    case BookKind::html:
        return "an HTML book";
    }
    return "";
}

BookText readBook(const std::string& bytes, const PlainTextOptions& plain, BookKind& kind,
                  const std::string& fileName) {
    BookText book;
    takeUndefinedBytes(); // counted from this book on
    Otherwise otherwise = Otherwise::none;
    const std::string other = otherKindOfFile(bytes, otherwise);
    // Tested ahead of everything else, since the plain text branch below takes whatever is left
    // over. The empty name must be checked too: `otherwise` is also none for a file that matched
    // nothing.
    if (!other.empty() && otherwise == Otherwise::none) throw BookProblem(other + ", not a book");
    if (!other.empty())
        throw BookProblem(other +
                          ", which is none of the books read here (EPUB, FB2, HTML or "
                          "text): " +
                          (otherwise == Otherwise::unpack ? "unpack it first"
                                                          : "convert it to one of them first"));
    DocumentStart start;
    if (!looksLikeZip(bytes)) {
        try {
            // The start first; the whole document only when its prolog runs on.
            constexpr size_t first = size_t(64) << 10;
            start = documentStart(asciiReadable(bytes, "the book", first));
            // Only markup whose start was not seen to its end is scanned again, and only in a book
            // of more than 32768 bytes.
            if (start.markup && !start.complete && bytes.size() > first / 2)
                start = documentStart(asciiReadable(bytes, "the book"));
        } catch (const BookProblem&) {
            // No UTF-16 after all: the plain text reader says what is wrong with it.
        }
    }
    // Drops a namespace prefix: "fb:FictionBook" gives "FictionBook". Without a colon find returns
    // npos, and npos + 1 is 0, so the whole name stays.
    const std::string root = start.root.substr(start.root.find(':') + 1);
    if (looksLikeZip(bytes)) {
        book = readArchive(bytes, kind);
    } else if (root == "FictionBook") {
        kind = BookKind::fb2;
        book = readFb2(bytes, "the book");
    } else if (lowerCase(start.root) == "html" || lowerCase(start.doctype) == "html" ||
               hasHtmlName(fileName)) {
        kind = BookKind::html;
        // An encoding given by the caller wins and no search is made. Otherwise the one found is
        // used, and if none is found the reader gets an empty name.
        const std::string found = plain.encoding.empty() ? htmlEncodingFound(bytes) : "";
        book = readHtml(bytes, found.empty() ? plain.encoding : found);
        if (!found.empty()) {
            book.encodingFound = found;
            book.notices.insert(book.notices.begin(), "read as " + found + ", found from the text");
        }
    } else if (plain.encoding.empty() && start.xmlDeclaration) {
        // Reached only when the caller gave no encoding; with one given, an XML document goes on
        // to the plain text branch.
        throw BookProblem("an XML document, but no FictionBook");
    } else {
        kind = BookKind::plainText;
        book = readPlainText(bytes, plain);
    }
    if (!hasText(book)) throw BookProblem(std::string("no text in it (") + kindName(kind) + ")");
    // Has to follow the reader, which does the decoding that is counted.
    const UndefinedBytes undefined = takeUndefinedBytes();
    if (undefined.count > 0) {
        // One byte prints as four characters, such as 0x98, and the terminating zero makes five.
        char first[8];
        std::snprintf(first, sizeof first, "0x%02X", undefined.first);
        book.notices.push_back(std::to_string(undefined.count) +
                               (undefined.count == 1 ? " byte" : " bytes") + " that " +
                               undefined.codePage + " leaves undefined (the first " + first +
                               ") read as \"?\"");
    }
    if (book.notesMoved > 0)
        book.notices.push_back(std::to_string(book.notesMoved) +
                               (book.notesMoved == 1 ? " note" : " notes") +
                               " moved behind the text, each after its mark");
    return book;
}
