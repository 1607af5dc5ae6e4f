// Writes seed corpora for veltrana-text's fuzz targets from the books the tests make, one seed
// or more for every feature of each reader.
//   veltrana_fuzz_book_seeds <folder>   makes <folder>/plain_text, fb2, epub and html
#include "fuzz/book_text_entries.h"
#include "fuzz/seed_files.h"
#include "tests/book_fixtures.h"

namespace {

// Each seed is built in memory as a string and goes to writeSeed with the name of a target's
// folder and a name for the seed. One straight pass in main does it all, plain text first, then
// fb2, epub and html, once seedFolder is set. The plain text and html seeds carry one extra byte
// ahead of the text, while the fb2 and epub seeds begin with the book itself. The structure and
// notes bodies are shared, so the epub and html targets meet the same markup.
const char* const wrappedText = "The keeper climbed the ninety steps of the tower every\n"
                                "evening, with a can of oil in one hand.\n"
                                "\n"
                                "  In the morning he slept, and the gulls walked on the\n"
                                "roof of his house \xE2\x80\x94 as if it were theirs\xE2\x80\xA6\n";

// A chapter's body for each structure the XHTML rules know.
const char* const structureBody =
    "<h1>T</h1><pre>\n  $ make\n\tdone\n\n</pre><p>a<br/>b</p><ul><li>x</li><li><p>y</p></li>"
    "</ul><table><tr><th>A</th><td>b</td></tr><tr><td><p>c</p><p>d</p><p>e</p></td></tr>"
    "</table><p><img alt=\"n\"/><img alt=\"s\"/> and <img alt=\"in\"/> text</p>"
    "<pre><![CDATA[a &nbsp; <b>]]></pre><!-- &nbsp; -->";

// Notes of each kind: EPUB 3 by type and by role, a list of them, EPUB 2 marks and arrows.
const char* const notesBody =
    "<p>w<a epub:type=\"noteref\" href=\"#n1\">1</a> v<sup><a href=\"#n2\">2</a></sup></p>"
    "<aside epub:type=\"footnote\" id=\"n1\"><p><a href=\"#r\">1</a> One.</p></aside>"
    "<section role=\"doc-endnotes\"><h2>N</h2><ol><li id=\"e\" role=\"doc-endnote\"><p>E<a "
    "role=\"doc-backlink\" href=\"#x\">\xE2\x86\xA9</a></p></li><li>F</li></ol></section>"
    "<p id=\"n2\">Two <a href=\"#r\">\xE2\x86\x91</a></p>";

// The body goes in as it is, so a caller may close the body element and open another inside it, as
// fb2Notes does. The declaration names UTF-8 whatever bytes the body holds; seeds in another
// encoding rename it with swapped.
std::string fb2With(const std::string& body, const std::string& prolog = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog +
           "<FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\"><body>" + body +
           "</body></FictionBook>\n";
}

// Replaces the first match only, which in an FB2 text is the name in the declaration. The two
// strings may differ in length. A text without a match comes back unchanged and with no sign of
// it.
std::string swapped(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    seedFolder = argv[1];
    // The result is not looked at, so a folder left by an earlier run will do. Only the last part
    // of the path is made; its parent has to exist.
    mkdir(seedFolder.c_str(), 0777);
    // The length is needed: built from the bare literal, the string would stop at the zero byte
    // and be empty, and the seed would lose its leading byte.
    writeSeed("plain_text", "wrapped", std::string("\x00", 1) + wrappedText);
    writeSeed("plain_text", "indented",
              std::string("\x00", 1) + "    First line of one\nand its end.\n"
                                       "    Second one\nends here.\r\n");
    // Line ends here are lone carriage returns, two in a row making the empty line between verses.
    writeSeed("plain_text", "verse", std::string("\x01") + "  A line,\r  another;\r\r  the end.\r");
    writeSeed("plain_text", "cp1251", std::string("\x02") + "\xC4\xEE\xEC \xF3 \xEC\xEE\xF0\xFF\n");
    // Four UTF-16 units, low byte first and with no byte order mark. The count of 8 keeps the zero
    // bytes, the first of which would otherwise end the string after one letter.
    writeSeed("plain_text", "utf16", std::string("\x04") + std::string("a\0 \0b\0\n\0", 8));
    // No encoding named: found from the letters (Windows-1251, KOI8-R, CP866, Windows-1250).
    writeSeed("plain_text", "found-cp1251",
              std::string(1, '\0') + "\xC4\xEE\xEC \xF3 \xEC\xEE\xF0\xFF, \xE8 \xF1\xE0\xE4.\n");
    writeSeed("plain_text", "found-koi8",
              std::string(1, '\0') + "\xE4\xCF\xCD \xD5 \xCD\xCF\xD2\xD1, \xC9 \xD3\xC1\xC4.\n");
    writeSeed("plain_text", "found-cp866",
              std::string(1, '\0') + "\x84\xAE\xAC \xE3 \xAC\xAE\xE0\xEF, \xA8 \xE1\xA0\xA4.\n");
    // The literal is split after \xB3 because a hex escape takes in every hex digit that follows,
    // and the next letter is an a.
    writeSeed("plain_text", "found-cp1250",
              std::string(1, '\0') + "Rano nad rzek\xB9 wisia\xB3"
                                     "a g\xEAsta mg\xB3"
                                     "a.\n");

    writeSeed("fb2", "sample", fb2Sample());
    // Only e is declared; nbsp and mdash are not among the entities XML itself defines. The value
    // of e holds a character reference in turn.
    writeSeed("fb2", "entities",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE FictionBook [<!ENTITY e \"inner &#x44F;\">]>\n"
              "<FictionBook><body><title><p>T&nbsp;&mdash;</p></title><poem><stanza>"
              "<v>&e;</v></stanza></poem><empty-line/><table><tr><td>a</td><td>b</td></tr>"
              "</table></body></FictionBook>\n");

    const std::string fb2Notes =
        "<section><table><tr><th>a</th><td>b</td></tr></table><p>w<a l:href=\"#n1\" "
        "type=\"note\">[1]</a> <image l:href=\"#i\" alt=\"x\"/>.</p></section></body><body "
        "name=\"notes\"><title><p>N</p></title><section id=\"n1\"><title><p>1</p></title><p>n"
        "</p></section><section id=\"n2\"><p>m</p></section>";
    writeSeed("fb2", "notes", fb2With(fb2Notes));
    // The name is changed while the text is still in single bytes; after utf16 the search would no
    // longer find it.
    const std::string sample16 = swapped(fb2Sample(), "UTF-8", "UTF-16");
    writeSeed("fb2", "utf16le", utf16(sample16, false, true));
    writeSeed("fb2", "utf16be", utf16(sample16, true, true));
    writeSeed("fb2", "utf16-unmarked", utf16(sample16, false, false));
    // The long comment puts the root element more than 5000 bytes into the file.
    writeSeed("fb2", "late-root",
              fb2With("<p>x</p>", "<!-- " + std::string(5000, 'c') + " --><?pi x?>\n"));
    // The mark says UTF-8 and the declaration windows-1251. The two body bytes are one letter by
    // the mark and two characters by the declaration.
    writeSeed("fb2", "bom-vs-declaration",
              "\xEF\xBB\xBF" + swapped(fb2With("<p>\xD0\x94</p>"), "UTF-8", "windows-1251"));
    writeSeed("fb2", "cp1251", swapped(fb2With("<p>\xC4\xEE\xEC</p>"), "UTF-8", "windows-1251"));
    // Only the middle &nbsp; is a reference; in the CDATA section and in the comment the same form
    // is plain text.
    writeSeed("fb2", "cdata", fb2With("<p><![CDATA[&nbsp; <x>]]>&nbsp;<!-- &mdash; --></p>"));
    writeSeed("fb2", "crowded", fb2With(crowdedTag("p", 50) + "x</p>"));
    writeSeed("fb2", "attribute-entities",
              fb2With("<image alt=\"&big;&big;\"/><p a=\"&big;\">x</p>",
                      bigEntityDoctype("FictionBook")));

    const std::vector<ZipMember> epub = epubSampleMembers();
    writeSeed("epub", "archive", zipArchive(epub));
    const std::string separator = bookfuzzing::epubPartSeparator;
    const std::string package =
        "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest>"
        "<item id=\"a\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"b\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
        "<spine><itemref idref=\"b\"/><itemref idref=\"a\"/></spine></package>\n";
    // Relies on the container being the second sample member, and refers into epub, which must
    // stay unchanged while this is in use.
    const std::string& container = epub[1].contents; // names OPS/package.opf already
    writeSeed("epub", "parts",
              container + separator + package + separator +
                  epubWithChapter("<h1>A</h1>").back().contents + separator +
                  epubWithChapter("<p>x<br/>y <img alt=\"z\"/></p><aside epub:type=\"footnote\">"
                                  "<p>n</p></aside>")
                      .back()
                      .contents);
    writeSeed("epub", "structure", zipArchive(epubWithChapter(structureBody)));
    writeSeed("epub", "notes", zipArchive(epubWithChapter(notesBody)));
    // The mail address looks like a tag but cannot be one in XML, and both the b and the last p
    // stay open.
    writeSeed("epub", "broken-page",
              zipArchive(epubWithChapter("<p>Mail <name@host> <b>now</p><p>&nbsp;")));
    std::vector<ZipMember> stored = epubSampleMembers();
    for (ZipMember& member : stored)
        member.stored = true;
    writeSeed("epub", "stored", zipArchive(stored));
    // Works on the stored archive because its text stands there uncompressed. Both phrases have 9
    // bytes, so sizes and offsets still hold and only the checksum disagrees. If the sample loses
    // the phrase, this seed turns into a copy of the stored one.
    writeSeed("epub", "bad-crc", swapped(zipArchive(stored), "Snow fell", "Snow felt"));
    writeSeed("epub", "zipped-fb2", zipArchive({{"book.fb2", utf16(sample16, false, true)}}));
    writeSeed("epub", "parts-notes",
              container + separator + package + separator +
                  epubWithChapter(notesBody).back().contents + separator +
                  epubWithChapter("<p>x <x@y> y").back().contents);

    // The HTML target: the first byte 0 reads HTML directly, 1 tells the kind first.
    writeSeed("html", "sample", std::string("\x00", 1) + htmlSample());
    writeSeed("html", "sample-by-kind", "\x01" + htmlSample());
    writeSeed("html", "structure",
              std::string("\x00", 1) + "<html><body>" + structureBody + "</body></html>");
    writeSeed("html", "notes", std::string("\x00", 1) + "<html><body>" + notesBody + "</body>");
    writeSeed("html", "xhtml", "\x01" + epubWithChapter(structureBody).back().contents);
    writeSeed("html", "broken-xhtml", "\x01" + epubWithChapter("<p><a@b> c").back().contents);
    writeSeed("html", "utf16", "\x01" + utf16(htmlSample(), false, true));
    // The bytes of the word are in the encoding the meta element names. Tags change case, and the
    // first p is left for the next one to close.
    writeSeed("html", "meta-charset",
              std::string("\x00", 1) +
                  "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                  "charset=windows-1251\"></head><body><p>\xC4\xEE\xEC<P>x</BODY>");
    writeSeed("html", "crowded", "\x01<html><body>" + crowdedTag("p", 60) + "x");
    return 0;
}
