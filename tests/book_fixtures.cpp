/*
 * Builds the inputs of the book tests in memory: zip archives, FB2, EPUB and HTML documents,
 * UTF-16 text and gzip streams, some of them hostile. The EPUB functions return lists of members,
 * which a test may still change before zipArchive packs them; withClaimedSize then patches the
 * packed bytes. A sample book stands beside the text expected from it, in which a bar parts
 * paragraphs, # marks a heading and an empty paragraph parts sections, so the two must be changed
 * together. The functions share no state, and a zip or gzip stream that cannot be made ends in a
 * std::runtime_error.
 */
#include "book_fixtures.h"

#include <zlib.h>

#include <stdexcept>
#include <zip.h>

// libzip does not copy the contents handed to zip_source_buffer and reads them when zip_close
// writes the archive, so `members` must stay alive and unchanged until then. The order matters to
// callers: an EPUB's mimetype has to come first, and withClaimedSize patches the first member.
std::string zipArchive(const std::vector<ZipMember>& members) {
    // Built in memory, so that tests running side by side never share a file.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* store = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (store == nullptr) throw std::runtime_error("cannot make a zip fixture");
    // zip_close drops the archive's own reference to the source; without this second one the
    // finished bytes would be freed with it.
    zip_source_keep(store); // read back after the archive is closed
    zip_t* archive = zip_open_from_source(store, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(store);
        throw std::runtime_error("cannot create a zip fixture");
    }
    for (const ZipMember& member : members) {
        zip_source_t* source =
            zip_source_buffer(archive, member.contents.data(), member.contents.size(), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, 0);
        if (index < 0) throw std::runtime_error("cannot add " + member.name);
        // Takes effect when zip_close writes the member, so it has to come between zip_file_add,
        // which gives the index, and the close.
        if (member.stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write a zip fixture");
    std::string bytes;
    zip_stat_t stat;
    // The size is known once zip_close has written the archive into the source, and the source
    // must be opened again before it can be read.
    if (zip_source_stat(store, &stat) != 0 || zip_source_open(store) != 0) {
        zip_source_free(store);
        throw std::runtime_error("cannot read a zip fixture back");
    }
    bytes.resize(size_t(stat.size));
    const zip_int64_t read = zip_source_read(store, bytes.data(), stat.size);
    zip_source_close(store);
    zip_source_free(store);
    // Compared after the source is closed and released, so that both happen on failure too. A
    // failed read returns -1, which differs from the size just as a short read does.
    if (read != zip_int64_t(stat.size)) throw std::runtime_error("cannot read a zip fixture back");
    return bytes;
}

namespace {

// Overwrites four bytes in place, lowest first: 0x01020304 becomes 04 03 02 01. The string is not
// extended, so at + 3 must lie inside it.
void putLittleEndian32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i) & 0xFF);
}

} // namespace

// Changes a copy, the argument being taken by value. Both headers get the same claim, while the
// compressed size and the data stay as they were, so the claim contradicts what unpacking yields.
std::string withClaimedSize(std::string archive, uint32_t claimed) {
    // Local header: uncompressed size at 22; central directory entry: at 24.
    if (archive.compare(0, 4, "PK\x03\x04") != 0) throw std::runtime_error("not a zip");
    putLittleEndian32(archive, 22, claimed);
    // The first central directory entry describes the first member. The search starts at the front
    // of the archive, so no member's data may hold these four bytes.
    const size_t central = archive.find("PK\x01\x02");
    if (central == std::string::npos) throw std::runtime_error("no central directory");
    putLittleEndian32(archive, central + 24, claimed);
    return archive;
}

// The runs of blanks and the line break inside the first paragraph must each shrink to one blank.
// &nbsp; is used with no declaration for it, and the numeric references come in both forms:
// &#x445; is U+0445, &#1086; is U+043E and &#8212; is U+2014.
std::string fb2Sample() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0"
             xmlns:l="http://www.w3.org/1999/xlink">
  <description><title-info><book-title>The Lamp Keeper</book-title></title-info></description>
  <body>
    <title><p>The Lamp Keeper</p><p>A Tale</p></title>
    <section>
      <title><p>One</p></title>
      <p>Every   evening the <emphasis>keeper</emphasis> climbed
         the <strong>tower</strong><a l:href="#n1" type="note">[1]</a>.</p>
      <image l:href="#lamp" alt="The lamp at night"/>
      <p>It took him&nbsp;&#x445;&#1086; minutes&#8212;no more.</p>
      <poem><stanza><v>Light the wick,</v><v>trim the glass.</v></stanza></poem>
    </section>
    <section>
      <title><p>Two</p></title>
      <subtitle>Morning</subtitle>
      <p>He slept till <a l:href="http://example.org/">noon</a>.</p>
    </section>
  </body>
  <body name="notes"><section id="n1"><p>A tower of ninety steps.</p></section></body>
  <binary id="lamp" content-type="image/png">iVBORw0KGgo=</binary>
</FictionBook>
)";
}

// The image is expected as its alternative text, each verse as a paragraph, and the note at the
// end under a Notes heading with the number of its reference.
const char* const fb2SampleParagraphs = "#The Lamp Keeper|#A Tale||#One|"
                                        "Every evening the keeper climbed the tower[1].|"
                                        "The lamp at night|"
                                        "It took him\u00A0\u0445\u043E minutes\u2014no more.|"
                                        "Light the wick,|trim the glass.||#Two||#Morning|"
                                        "He slept till noon.||#Notes|[1] A tower of ninety steps.";

namespace {

// The path goes into the attribute as it is, so it must hold no quote, ampersand or angle bracket.
std::string container(const std::string& packagePath) {
    return R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path=")" +
           packagePath + R"(" media-type="application/oebps-package+xml"/></rootfiles>
</container>
)";
}

// The body is inserted unescaped, as markup. The title and the style rule in the head must not
// turn up in the text read.
std::string chapter(const std::string& body) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>Chapter</title><style>p { margin: 0 }</style></head>
<body>)" + body +
           "</body></html>\n";
}

} // namespace

std::vector<ZipMember> epubSampleMembers() {
    const std::string package = R"(<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
  <metadata/>
  <manifest>
    <item id="first" href="Text/first%20part.xhtml" media-type="application/xhtml+xml"/>
    <item id="second" href="second.xhtml" media-type="application/xhtml+xml"/>
    <item id="cover" href="cover.png" media-type="image/png"/>
    <item id="notes" href="notes.xhtml" media-type="application/xhtml+xml"/>
  </manifest>
  <spine><itemref idref="first"/><itemref idref="notes" linear="no"/><itemref idref="second"/></spine>
</package>
)";
    // This chapter lies one folder deeper than the notes, so its links start with "../". One note
    // is an aside in the same page, the other an element of notes.xhtml; the script's text must be
    // left out.
    const std::string first = chapter(
        R"(<h1>Chapter One</h1><p>The river&nbsp;was <em>cold</em>&mdash;and wide<a epub:type="noteref" href="#fn1">1</a>.</p>
<div>Roads<br/>and bridges<a epub:type="noteref" href="../notes.xhtml#n2">2</a></div><p><img src="../cover.png" alt="A bridge"/></p>
<aside epub:type="footnote" id="fn1"><p>Cold as ice.</p></aside><script>var a = 1;</script>)");
    const std::string second =
        chapter(R"(<h2>Chapter Two</h2><p>Snow fell on the <span>village</span>.</p>)");
    return {
        {"mimetype", "application/epub+zip", true},
        {"META-INF/container.xml", container("OPS/package.opf")},
        {"OPS/package.opf", package},
        {"OPS/second.xhtml", second},
        {"OPS/notes.xhtml",
         chapter("<h1>Notes</h1><p id=\"n1\">Not referred to.</p><p id=\"n2\">At the end.</p>")},
        {"OPS/cover.png", "\x89PNG not really"},
        {"OPS/Text/first part.xhtml", first},
    };
}

// The footnote follows its chapter and the endnote comes last, numbered on across chapters. "Not
// referred to." is missing because no link leads to it.
const char* const epubSampleParagraphs = "#Chapter One|The river\u00A0was cold\u2014and wide[1].|"
                                         "Roads|and bridges[2]|A bridge||#Notes|[1] Cold as ice.||"
                                         "#Chapter Two|Snow fell on the village.||#Notes|"
                                         "[2] At the end.";

// The package lies at the root of the archive here, so the chapter's href is its member name.
std::vector<ZipMember> epubWithChapter(const std::string& body) {
    const std::string package = R"(<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0">
  <manifest><item id="c" href="c.xhtml" media-type="application/xhtml+xml"/></manifest>
  <spine><itemref idref="c"/></spine>
</package>
)";
    return {
        {"mimetype", "application/epub+zip", true},
        {"META-INF/container.xml", container("content.opf")},
        {"content.opf", package},
        {"c.xhtml", chapter(body)},
    };
}

// With levels 2, a2 is ten times a1 and a1 ten times a0, so the paragraph is 100 times "ha", 200
// bytes. Each level adds one short line to the file but multiplies the text by ten; with levels 0
// the paragraph is a0 itself.
std::string entityExpansionFb2(int levels) {
    std::string book = "<?xml version=\"1.0\"?>\n<!DOCTYPE FictionBook [\n<!ENTITY a0 \"ha\">\n";
    for (int level = 1; level <= levels; ++level) {
        book += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            book += "&a" + std::to_string(level - 1) + ";";
        book += "\">\n";
    }
    return book + "]>\n<FictionBook><body><p>&a" + std::to_string(levels) +
           ";</p></body></FictionBook>\n";
}

// The input must be well-formed UTF-8: sequence lengths are taken from the lead byte, with no
// check of the bytes that follow or of the end of the string.
std::string utf16(const std::string& utf8, bool bigEndian, bool byteOrderMark) {
    std::string out;
    const auto put = [&](uint32_t unit) {
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    if (byteOrderMark) put(0xFEFF);
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = uint8_t(utf8[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: for C3 A9 the length is 2, C3 & 1F
        // gives 3, and 3 << 6 | 29 gives E9.
        uint32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = c << 6 | (uint8_t(utf8[i + size_t(k)]) & 0x3F);
        i += size_t(length);
        // Above U+FFFF a character takes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
        // upper bits give D83D and lower ten bits DE00.
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

std::string bigEntityDoctype(const std::string& name) {
    // 10,000 bytes written out, then ten times that.
    std::string doctype = "<!DOCTYPE " + name + " [\n<!ENTITY e0 \"" + std::string(10000, 'x') +
                          "\">\n<!ENTITY big \"";
    for (int i = 0; i < 10; ++i)
        doctype += "&e0;";
    return doctype + "\">\n]>\n";
}

// Five bytes a reference in the file, 100,000 once expanded: ten references are 50 bytes that
// stand for a million.
std::string bigReferences(size_t count) {
    std::string references;
    for (size_t i = 0; i < count; ++i)
        references += "&big;";
    return references;
}

// The index in the name keeps the attributes distinct, since XML refuses a repeated one. The
// element is left open for the caller to close.
std::string crowdedTag(const std::string& name, size_t count) {
    std::string tag = "<" + name;
    for (size_t i = 0; i < count; ++i)
        tag += " a" + std::to_string(i) + "=\"\"";
    return tag + ">";
}

// The paragraphs have no end tags, so the next <p> or the end of the body has to close them, and
// <br> is expected to split one in two.
std::string htmlSample() {
    return R"(<!-- made by hand -->
<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>The Ferry</title>
<style>p { text-indent: 1em }</style><script>document.title = "x";</script></head>
<body>
<h1>The Ferry</h1>
<p>It left at six&nbsp;&mdash; never later.
<p>The <i>captain</i> kept a log.<br>Every day.
<!-- a comment between paragraphs -->
</body></html>
)";
}

const char* const htmlSampleParagraphs = "#The Ferry|It left at six\u00A0\u2014 never later.|"
                                         "The captain kept a log.|Every day.";

// Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
std::string gzipped(const std::string& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // The whole stream has to fit, as deflate is called once with Z_FINISH; with too little room
    // it would not return Z_STREAM_END and the function would throw.
    std::string out(deflateBound(&stream, uLong(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}
