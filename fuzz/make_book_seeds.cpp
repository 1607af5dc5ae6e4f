// Writes seed corpora for veltrana-text's fuzz targets from the books the tests make.
//   veltrana_fuzz_book_seeds <folder>   makes <folder>/plain_text, fb2 and epub
#include "fuzz/book_text_entries.h"
#include "fuzz/seed_files.h"
#include "tests/book_fixtures.h"

namespace {

const char* const wrappedText = "The keeper climbed the ninety steps of the tower every\n"
                                "evening, with a can of oil in one hand.\n"
                                "\n"
                                "  In the morning he slept, and the gulls walked on the\n"
                                "roof of his house \xE2\x80\x94 as if it were theirs\xE2\x80\xA6\n";

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    seedFolder = argv[1];
    mkdir(seedFolder.c_str(), 0777);
    writeSeed("plain_text", "wrapped", std::string("\x00", 1) + wrappedText);
    writeSeed("plain_text", "indented",
              std::string("\x00", 1) + "    First line of one\nand its end.\n"
                                       "    Second one\nends here.\r\n");
    writeSeed("plain_text", "verse", std::string("\x01") + "  A line,\r  another;\r\r  the end.\r");
    writeSeed("plain_text", "cp1251", std::string("\x02") + "\xC4\xEE\xEC \xF3 \xEC\xEE\xF0\xFF\n");
    writeSeed("plain_text", "utf16", std::string("\x04") + std::string("a\0 \0b\0\n\0", 8));

    writeSeed("fb2", "sample", fb2Sample());
    writeSeed("fb2", "entities",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE FictionBook [<!ENTITY e \"inner &#x44F;\">]>\n"
              "<FictionBook><body><title><p>T&nbsp;&mdash;</p></title><poem><stanza>"
              "<v>&e;</v></stanza></poem><empty-line/><table><tr><td>a</td><td>b</td></tr>"
              "</table></body></FictionBook>\n");

    const std::vector<ZipMember> epub = epubSampleMembers();
    writeSeed("epub", "archive", zipArchive(epub));
    const std::string separator = bookfuzzing::epubPartSeparator;
    const std::string package =
        "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest>"
        "<item id=\"a\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"b\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
        "<spine><itemref idref=\"b\"/><itemref idref=\"a\"/></spine></package>\n";
    const std::string& container = epub[1].contents; // names OPS/package.opf already
    writeSeed("epub", "parts",
              container + separator + package + separator +
                  epubWithChapter("<h1>A</h1>").back().contents + separator +
                  epubWithChapter("<p>x<br/>y <img alt=\"z\"/></p><aside epub:type=\"footnote\">"
                                  "<p>n</p></aside>")
                      .back()
                      .contents);
    return 0;
}
