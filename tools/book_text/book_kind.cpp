#include "book_text/book_kind.h"

#include "book_text/epub_reader.h"
#include "book_text/fb2_reader.h"
#include "book_text/utf8.h"
#include "book_text/zip_access.h"

namespace {

bool isXmlDocument(const std::string& bytes) {
    return bytes.compare(byteOrderMarkLength(bytes), 5, "<?xml") == 0;
}

BookText readArchive(const std::string& bytes, BookKind& kind) {
    ZipArchive archive(bytes);
    if (isEpub(archive)) {
        kind = BookKind::epub;
        return readEpub(archive);
    }
    for (const std::string& name : archive.names()) {
        if (name.empty() || name.back() == '/') continue;
        if (!looksLikeFb2(archive.readStart(name, fb2SniffBytes))) continue;
        kind = BookKind::zippedFb2;
        return readFb2(archive.read(name), "\"" + name + "\"");
    }
    throw BookProblem("a zip archive, but neither an EPUB nor an FB2 book in one");
}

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
    }
    return "";
}

BookText readBook(const std::string& bytes, const PlainTextOptions& plain, BookKind& kind) {
    BookText book;
    if (looksLikeZip(bytes)) {
        book = readArchive(bytes, kind);
    } else if (looksLikeFb2(bytes)) {
        kind = BookKind::fb2;
        book = readFb2(bytes, "the book");
    } else if (plain.encoding.empty() && isXmlDocument(bytes)) {
        throw BookProblem("an XML document, but no FictionBook");
    } else {
        kind = BookKind::plainText;
        book = readPlainText(bytes, plain);
    }
    if (!hasText(book)) throw BookProblem(std::string("no text in it (") + kindName(kind) + ")");
    return book;
}
