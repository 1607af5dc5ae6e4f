// veltrana-text's XML and HTML readers on books made here: HTML books, EPUB pages that are no
// well-formed XML, the structure of XHTML (listings, line breaks, lists, tables, images),
// notes in each format, and hostile documents, each read in a child process under an
// address-space limit so that a missing bound fails the test and not the machine.
#include "test_support.h"

#include "book_fixtures.h"
#include "book_text/book_kind.h"
#include "book_text_shown.h"

#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Read {
    std::string text;    // shown(), or "refused: " and the problem
    std::string notices; // joined by "\n"
    BookKind kind = BookKind::plainText;
};

// Reads a book and turns a refusal into text, so that tables of cases can compare both alike. Just
// BookProblem is caught: other exceptions, such as one for memory that ran out, pass through to
// the caller, and readInChild relies on that.
Read read(const std::string& bytes, const std::string& fileName = "") {
    Read result;
    try {
        const BookText book = readBook(bytes, {}, result.kind, fileName);
        result.text = shown(book);
        for (const std::string& notice : book.notices)
            result.notices += (result.notices.empty() ? "" : "\n") + notice;
    } catch (const BookProblem& problem) {
        result.text = std::string("refused: ") + problem.what();
    }
    return result;
}

// The book read in a child process whose address space is limited to 256 MiB (not in the
// sanitizer build, whose shadow memory needs more); the child's exit code is 0 when it read
// the book or refused it, anything else when it ran out of memory (124) or crashed.
struct ChildRead {
    // Beside the codes named above: 125 when the text could not be written to the pipe, 126 when
    // the limit could not be set, -1 when there was no pipe and so no child.
    int exitCode;
    std::string text; // as read() gives it
};

// The child does the reading under the limit and sends the text through a pipe; the parent
// collects the text and then the exit code. The limit is set after the fork, so it binds the child
// and leaves the test runner's own memory alone.
ChildRead readInChild(const std::string& bytes, const std::string& fileName = "") {
    int fds[2];
    if (pipe(fds) != 0) return {-1, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
#ifndef VELTRANA_SANITIZED
        const rlimit limit{rlim_t(256) << 20, rlim_t(256) << 20};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
#endif
        std::string text;
        try {
            text = read(bytes, fileName).text;
        } catch (...) {
            _exit(124); // out of memory, say: never back into the test runner
        }
        // write may take less than it is given, as a pipe holds a limited amount, so the loop goes
        // on from what was written. An empty text writes nothing.
        for (size_t written = 0; written < text.size();) {
            const ssize_t n = write(fds[1], text.data() + written, text.size() - written);
            if (n <= 0) _exit(125);
            written += size_t(n);
        }
        // _exit and not exit: the child has copies of the runner's buffered output and exit
        // handlers, and exit would flush and run them a second time.
        _exit(0);
    }
    // The parent must give up its own writing end, or the pipe would never count as closed and the
    // next read would wait for ever.
    close(fds[1]);
    ChildRead result;
    // Read to the end before the exit code is asked for: a child with more text than the pipe
    // holds waits for its reader, and a parent waiting for that child first would never get to
    // reading.
    result.text = readUntilClosed(fds[0]);
    result.exitCode = exitCodeOf(child);
    return result;
}

// Changes the first occurrence and leaves later ones: "a" to "x" in "a, b, a" gives "x, b, a". A
// missing text throws, since a fixture that no longer holds it would otherwise be tested
// unchanged.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at == std::string::npos) throw std::runtime_error("no " + what);
    return text.replace(at, what.size(), with);
}

std::string fb2WithBody(const std::string& body, const std::string& prolog = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog +
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><body>" +
           body + "</body></FictionBook>\n";
}

std::string epubOf(const std::string& body) {
    return zipArchive(epubWithChapter(body));
}

// The same, its page declaring a language.
std::string epubInLanguage(const std::string& body, const std::string& language) {
    std::vector<ZipMember> members = epubWithChapter(body);
    members.back().contents =
        replaced(members.back().contents, "<html ", "<html lang=\"" + language + "\" ");
    return zipArchive(members);
}

} // namespace

// The kind comes from the content where it starts like HTML, after a byte order mark, blanks or a
// comment, and otherwise from the file name, whatever its capitals: "story.HTM" makes HTML of a
// bare paragraph.
TEST(HtmlBooks, ByContentOrByName) {
    const struct {
        const char* name;
        std::string bytes;
        std::string fileName;
        std::string expected;
    } cases[] = {
        {"doctype after a comment", htmlSample(), "", htmlSampleParagraphs},
        {"byte order mark, capitals, no doctype",
         "\xEF\xBB\xBF  <HTML><BODY><P>One<P>Two</BODY></HTML>", "", "One|Two"},
        {"named .htm, content without html element", "<p>Only a <b>paragraph</b>.</p>", "story.HTM",
         "Only a paragraph."},
        {"XHTML with its XML declaration", epubWithChapter("<p>A&nbsp;b</p>").back().contents,
         "c.xhtml", "A\u00A0b"},
        {"HTML in Windows-1251 named by its meta element",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=windows-1251\"></head><body><p>\xC4\xEE\xEC</p></body></html>",
         "", "\u0414\u043E\u043C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read result = read(c.bytes, c.fileName);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.kind, BookKind::html);
        EXPECT_EQ(result.notices, "");
    }
    // Not UTF-8 and no charset named: its encoding found from its letters, as for a plain
    // text, giving what --from gives; a text it cannot be told of is refused.
    const std::string unnamed = "<html><body><p>\xC4\xEE\xEC</p></body></html>";
    // The bytes C4 EE EC are the three letters in Windows-1251 and are not valid UTF-8. An
    // encoding found this way is reported in a notice, unlike a charset that the page itself
    // names.
    EXPECT_EQ(read(unnamed).text, "\u0414\u043E\u043C");
    EXPECT_EQ(read(unnamed).notices, "read as WINDOWS-1251, found from the text");
    BookKind kind;
    EXPECT_EQ(shown(readBook(unnamed, {"CP1251", false}, kind)), "\u0414\u043E\u043C");
    // The literal is cut after \x81 because the following c would be read as one more hex digit.
    // Offset 17 counts from 0: the html, body and p tags take 15 bytes, "ab" two more.
    EXPECT_EQ(
        read("<html><body><p>ab\x81"
             "c</p></body></html>")
            .text.rfind(
                "refused: not UTF-8 text at byte offset 17, and its encoding cannot be told", 0),
        0u);
    // Text that only mentions a tag stays plain text.
    EXPECT_EQ(read("<html> is where it starts, they said.\n", "notes.txt").kind, BookKind::html);
    EXPECT_EQ(read("Use <html> to start.\n").kind, BookKind::plainText);
}

// The language comes out in one form whatever the book writes: "uk_UA" as "uk-ua", " RU " as "ru",
// "en-US" as "en-us". A value that is no single tag, such as "ru, en", counts as none.
TEST(Books, KeepTheLanguageTheyDeclare) {
    // An EPUB whose package document and first page say what is given (empty: nothing).
    const auto epub = [](const std::string& dcLanguage, const std::string& pageAttributes) {
        // The members are addressed by their place in the fixture, 2 for the package document and
        // 3 for the page, so its order matters here.
        std::vector<ZipMember> members = epubWithChapter("<p>Text</p>");
        if (!dcLanguage.empty())
            members[2].contents = replaced(
                members[2].contents, "<manifest>",
                "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title>"
                "<dc:language>" +
                    dcLanguage + "</dc:language></metadata><manifest>");
        members[3].contents =
            replaced(members[3].contents, "<html ", "<html " + pageAttributes + " ");
        return zipArchive(members);
    };
    const std::string fb2 = fb2Sample();
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"EPUB dc:language", epub("ru", ""), "ru"},
        {"EPUB dc:language over the page's", epub("en-GB", "xml:lang=\"de\""), "en-gb"},
        {"EPUB without dc:language: the first page's xml:lang", epub("", "xml:lang=\"uk_UA\""),
         "uk-ua"},
        {"EPUB without dc:language: the first page's lang", epub("", "lang=\"DE\""), "de"},
        {"EPUB declaring none", epub("", ""), ""},
        {"FB2 title-info lang", replaced(fb2, "<book-title>", "<lang> RU </lang><book-title>"),
         "ru"},
        {"FB2 lang outside title-info",
         replaced(fb2, "<description>",
                  "<description><document-info><lang>en</lang>"
                  "</document-info>"),
         ""},
        {"FB2 declaring none", fb2, ""},
        {"HTML lang", "<!DOCTYPE html><html lang=\"en-US\"><body><p>Text</p></body></html>",
         "en-us"},
        {"XHTML xml:lang",
         replaced(epubWithChapter("<p>Text</p>").back().contents, "<html ",
                  "<html xml:lang=\"ru-RU\" "),
         "ru-ru"},
        {"HTML lang that is no tag", "<html lang=\"ru, en\"><body><p>Text</p></body></html>", ""},
        {"plain text", "Text, with <html lang=\"ru\"> in it.\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookKind kind;
        EXPECT_EQ(readBook(c.bytes, {}, kind, "book").language, c.expected);
    }
}

// A page that fails as XML goes through the HTML parser, and its text must not suffer beyond the
// broken place. A notice names the page by its path in the archive; a good page beside it is not
// named.
TEST(HtmlBooks, BrokenXhtmlIsReadAsHtml) {
    // An e-mail address in angle brackets, as metadata pages have it: no well-formed XML.
    const std::string broken = "<h1>About</h1><p>Write to <name@host> today.</p>";
    const Read book = read(epubOf("<p>Before</p>" + broken));
    // An "@" cannot stand in an element's name in XML. As HTML the address is taken for a tag and
    // leaves no text, and the blanks on its two sides come out as one.
    EXPECT_EQ(book.text, "Before||#About|Write to today.");
    EXPECT_EQ(book.notices, "1 page read as HTML: c.xhtml");
    // One broken page among good ones: the good ones as ever, the broken one named.
    std::vector<ZipMember> members = epubSampleMembers();
    members[3].contents = replaced(members[3].contents, "village</span>.", "village</span>. <x");
    const Read sample = read(zipArchive(members));
    EXPECT_EQ(sample.text, epubSampleParagraphs);
    EXPECT_EQ(sample.notices,
              "1 page read as HTML: OPS/second.xhtml\n1 note moved behind the text, each after "
              "its mark");
    // A single XHTML file likewise.
    const Read single = read(epubWithChapter(broken).back().contents, "about.xhtml");
    EXPECT_EQ(single.text, "#About|Write to today.");
    EXPECT_EQ(single.notices.rfind("read as HTML: broken XML in the book, line 5", 0), 0u)
        << single.notices;
    // The declarations of a document type's internal subset give no text as HTML.
    const Read subset =
        read("<?xml version=\"1.0\"?>\n<!DOCTYPE html [ <!ENTITY e \"in\"> <!ENTITY f \"&e;\"> "
             "]>\n<html><body><p>a <b@c> z</p></body></html>",
             "page.xhtml");
    EXPECT_EQ(subset.text, "a z");
    // Only a book with no text at all is refused.
    EXPECT_EQ(read(epubOf("<p><x y=z")).text, "refused: no text in it (an EPUB)");
}

TEST(XhtmlStructure, ListingsBreaksListsTablesImages) {
    const struct {
        const char* name;
        std::string body;
        // A bare "|" parts paragraphs, while " | " with blanks parts the cells of a row, so "Linux
        // |" is a row whose second cell is empty. "#" marks a heading and ">" a line that keeps
        // its blanks. In the first listing the empty line shows as two bars in a row, the tab
        // before "done" has become eight blanks, and the blanks after it are gone.
        std::string expected;
    } cases[] = {
        {"each line of pre a paragraph, blanks kept, tabs to eight columns",
         "<p>Run:</p><pre>\n$ make\n  $ make   install\n\n\tdone  \n</pre><p>After</p>",
         "Run:|>$ make|>  $ make   install||>        done|After"},
        {"markup inside pre", "<pre><b>bold</b> and\n  <i>more</i></pre>", ">bold and|>  more"},
        {"br starts a line", "<p>one<br/>two<br />three</p>", "one|two|three"},
        {"list items", "<ul><li>first</li><li><p>second</p><ol><li>inner</li></ol></li></ul>",
         "first|second|inner"},
        {"cells apart",
         "<table><tr><th>System</th><th>Machines</th></tr><tr><td>HP Unix</td><td>ia64, "
         "<em>hppa</em></td></tr><tr><td><p>Linux</p></td><td></td></tr></table>",
         "System | Machines|HP Unix | ia64, hppa|Linux |"},
        {"a table for layout keeps its paragraphs",
         "<table><tr><td><h2>Part</h2><p>One.</p><p>Two.</p><p>Three.</p></td></tr></table>",
         "#Part|One.|Two.|Three."},
        {"neighbouring images stand apart",
         "<p><img alt=\"North\"/><img alt=\"South\"/></p><p>A <img alt=\"star\"/>in text</p>",
         "North|South|A star in text"},
        {"MathML formulas give their TeX, else their content in a line, else their alttext",
         "<p>So <math><semantics><mrow><mi>E</mi><mo>=</mo><msup><mi>c</mi><mn>2</mn></msup>"
         "</mrow><annotation encoding=\"application/x-tex\">E=c^2</annotation></semantics>"
         "</math>, <math alttext=\"a + b\"><mi>a</mi></math>, <math alttext=\"a picture\">"
         "<mglyph src=\"f.png\"/></math> and <math><msqrt><mn>2</mn>"
         "</msqrt><mo>\u2248</mo><mn>1.4</mn><annotation-xml><mi>q</mi></annotation-xml></math>"
         ".</p><math display=\"block\"><mi>x</mi><mo>&lt;</mo><mn>1</mn></math><p>End.</p>",
         "So E=c^2, a, a picture and sqrt(2) \u2248 1.4.|x < 1|End."},
        {"headings' permalinks are left out, a pilcrow in the text stays",
         "<h2>Intro<a class=\"headerlink\" href=\"#intro\" title=\"Permalink\">\u00B6</a></h2>"
         "<p>Text<a href=\"#p1\">\u00B6</a> and \u00B6 3, see <a href=\"b.xhtml\">\u00B6 4</a>"
         ".</p>",
         "#Intro|Text and \u00B6 3, see \u00B6 4."},
        {"an image without alternative text gives nothing", "<p>a<img src=\"x.png\"/>b</p>", "ab"},
        {"a figure's caption that repeats the alternative text gives it once",
         "<figure><img alt=\"A  bridge\"/><figcaption aria-hidden=\"true\">A bridge"
         "</figcaption></figure><figure><p><a href=\"b.png\"><img alt=\"Map\"/></a></p>"
         "<figcaption>Map</figcaption></figure>"
         "<figure><img alt=\"Ford\"/><figcaption>The ford at dawn</figcaption></figure>",
         "A bridge|Map|Ford|The ford at dawn"},
        {"CDATA stays as it is", "<pre><![CDATA[if (a &nbsp; b) <x>]]></pre>",
         ">if (a &nbsp; b) <x>"},
        {"comments are left alone", "<!-- &nbsp; <![CDATA[ --><p>x&nbsp;y</p><!-- ]]> --><p>z</p>",
         "x\u00A0y|z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(epubOf(c.body)).text, c.expected);
    }
    // The HTML parser gives the same, a listing's first line break aside.
    EXPECT_EQ(read("<html><body><pre>\n a\nb</pre><table><tr><td>1<td>2</table>").text,
              "> a|>b|1 | 2");
}

// The rules that the rows fix: operators between two operands get a blank on both sides, a leading
// minus none; a subscript of several letters goes into brackets, while a number such as 10 counts
// as one; a numerator that is a sum gets brackets, so a + b over 2 is "(a + b)/2". A matrix has
// blanks between its cells and ";" between its rows. The invisible sign for function application,
// U+2061, is dropped.
TEST(Formulas, InALineAsPlainTextWritesThem) {
    const struct {
        const char* name;
        std::string math;
        std::string expected;
    } cases[] = {
        {"a subscript, an operator between operands",
         "<msub><mi>x</mi><mn>1</mn></msub><mo>+</mo><mi>y</mi>", "x_1 + y"},
        {"a subscript of two letters in brackets",
         "<msub><mi>a</mi><mrow><mi>i</mi><mi>j</mi></mrow></msub>", "a_(ij)"},
        {"powers, a number as one",
         "<msup><mi>x</mi><mn>2</mn></msup><mo>=</mo><msup><mn>2</mn>"
         "<mn>10</mn></msup>",
         "x^2 = 2^10"},
        {"a root and a fraction",
         "<msqrt><mi>x</mi></msqrt><mo>-</mo><mfrac><mi>a</mi><mi>b</mi>"
         "</mfrac>",
         "sqrt(x) - a/b"},
        {"a fraction of sums",
         "<mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mn>2</mn></mfrac>", "(a + b)/2"},
        {"a leading minus, function application",
         "<mo>-</mo><mi>f</mi><mo>&#x2061;</mo><mo>(</mo><mi>x</mi><mo>)</mo>", "-f(x)"},
        {"a sum with its limits",
         "<munderover><mo>&#x2211;</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi>"
         "</munderover><msub><mi>x</mi><mi>i</mi></msub>",
         "\u2211_(i = 1)^n x_i"},
        {"an accent over a letter", "<mover accent=\"true\"><mi>v</mi><mo>&#x2192;</mo></mover>",
         "v"},
        {"a matrix",
         "<mrow><mo>[</mo><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr>"
         "<mtd><mn>0</mn></mtd><mtd><mn>1</mn></mtd></mtr></mtable><mo>]</mo></mrow>",
         "[[1 0; 0 1]]"},
        {"a set", "<mi>x</mi><mo>&#x2208;</mo><mi>A</mi><mo>&#x2286;</mo><mi>B</mi>",
         "x \u2208 A \u2286 B"},
        {"fenced with its separators",
         "<mfenced open=\"&#x27E8;\" close=\"&#x27E9;\"><mi>u</mi><mi>v</mi></mfenced>",
         "\u27E8u, v\u27E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read("<html><body><p><math>" + c.math + "</math></p></body></html>").text,
                  c.expected);
    }
    // An alternative text that five formulas share says nothing of them; one of its own does.
    std::string placeholders;
    // The number before each formula keeps its paragraph from being empty, so the result shows
    // five paragraphs from which the shared text is gone.
    for (int i = 0; i < 5; ++i)
        placeholders += "<p>(" + std::to_string(i) +
                        ")<math alttext=\"Alternative text not available\"><mglyph "
                        "src=\"m.png\"/></math></p>";
    EXPECT_EQ(read("<html><body>" + placeholders +
                   "<p><math alttext=\"a circle\"><mglyph src=\"c.png\"/></math></p>")
                  .text,
              "(0)|(1)|(2)|(3)|(4)|a circle");
}

// What is left out is known by its class or role, such as "navheader", "related-links" or the role
// "navigation", by the nav element, or, for a plain paragraph, by holding nothing but links whose
// words lead around. "« Previous | Up | Next »" goes, as does "Zurück" alone, while "See the next
// page." stays because its link is part of a sentence.
TEST(Navigation, BarsAndLinksAroundTheTextAreLeftOut) {
    const struct {
        const char* name;
        std::string body;
        std::string expected;
    } cases[] = {
        {"DocBook's bars and its docnav list",
         "<div class=\"navheader\"><table><tr><td><a accesskey=\"p\" href=\"a.html\">"
         "\u041F\u0440\u0435\u0434.</a></td><td><a href=\"c.html\">\u0421\u043B\u0435\u0434."
         "</a></td></tr></table><hr/></div><h2>\u0413\u043B\u0430\u0432\u0430</h2><p>\u0422\u0435"
         "\u043A\u0441\u0442.</p><div class=\"navfooter\"><a href=\"index.html\">\u041D\u0430"
         "\u0447\u0430\u043B\u043E</a></div><ul class=\"docnav\"><li><a href=\"a.html\">"
         "Prev</a></li></ul>",
         "#\u0413\u043B\u0430\u0432\u0430|\u0422\u0435\u043A\u0441\u0442."},
        {"DITA's related links and family links",
         "<h1>Topic</h1><p>Body.</p><div class=\"related-links\"><div class=\"familylinks\">"
         "<div class=\"parentlink\"><strong>Parent topic:</strong> <a href=\"p.html\">Guide"
         "</a></div></div></div><div class=\"familylinks\"><div class=\"previouslink\"><strong>"
         "Previous topic:</strong> <a href=\"a.html\">A</a></div></div>",
         "#Topic|Body."},
        {"Sphinx's relbar and sidebar, a nav element, role navigation",
         "<div class=\"related\" role=\"navigation\"><ul><li><a href=\"g.html\">index</a>"
         "</li></ul></div><div class=\"sphinxsidebar\"><h3>Contents</h3><p>x</p></div><nav>"
         "<a href=\"e.epub\">Download the ebook</a></nav><p>Prose.</p>",
         "Prose."},
        {"a paragraph of links that only lead around; such a word inside a sentence stays",
         "<p>Read on.</p><p>&#xAB; <a href=\"1.html\">Previous</a> | <a href=\"top.html\">Up"
         "</a> | <a href=\"3.html\">Next</a> &#xBB;</p><p>See the <a href=\"3.html\">next</a>"
         " page.</p><p><a href=\"a.html\">Zur\u00FCck</a></p>",
         "Read on.|See the next page."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each body is read twice, as a bare HTML page and below as an EPUB chapter, so that the
        // two ways in cannot drift apart.
        EXPECT_EQ(read("<html><body>" + c.body + "</body></html>").text, c.expected);
        EXPECT_EQ(read(epubOf(c.body)).text, c.expected);
    }
}

// A reference gets its mark in square brackets, "1" as "[1]", and one that has them already,
// "[*]", does not get a second pair. The note starts with the same mark. The number or back-link
// inside the note goes, or "[1] First." would have its number twice.
TEST(Notes, KeptAfterTheTextWithTheirMarks) {
    // Notes are known by epub:type, by ARIA role, by the FB2 notes body or, in EPUB 2, by the link
    // that leads to them. In the calibre row a numbered heading that a reference points at becomes
    // the mark, so "1" above "First." gives "[1] First."; "Second note" has words of its own and
    // "3" has no reference, so both remain headings.
    const struct {
        const char* name;
        std::string bytes;
        // The heading over the notes is the book's own where it has one, such as "Endnotes".
        // Otherwise one is supplied in the book's language: "Notes", "Anmerkungen" for a page in
        // de-DE, and the Russian word for the Russian text that declares no language.
        std::string expected;
        // Counts the notes that stood amid the text and were carried behind it. The two asides
        // before "More text." give 2; a section of notes already at the end gives 0.
        size_t moved;
    } cases[] = {
        {"EPUB 3 footnotes in the chapter",
         epubOf("<h1>One</h1><p>A word<a epub:type=\"noteref\" href=\"#n1\">1</a> and "
                "another<sup><a epub:type=\"noteref\" href=\"#n2\">[*]</a></sup>.</p>"
                "<aside epub:type=\"footnote\" id=\"n1\"><p><a href=\"#r1\">1</a> First.</p>"
                "</aside><aside epub:type=\"footnote\" id=\"n2\"><p>Second,</p><p>two "
                "paragraphs.</p></aside><p>More text.</p>"),
         "#One|A word[1] and another[*].|More text.||#Notes|[1] First.|[*] Second,|"
         "two paragraphs.",
         2},
        {"endnotes by ARIA role, their heading and back-links",
         epubOf("<p>Text<a role=\"doc-noteref\" href=\"#fn1\"><sup>1</sup></a>.</p><section "
                "role=\"doc-endnotes\"><hr/><h2>Endnotes</h2><ol><li id=\"fn1\" "
                "role=\"doc-endnote\"><p>The note.<a href=\"#fnref1\" "
                "role=\"doc-backlink\">\u21A9\uFE0E</a></p></li></ol></section>"),
         "Text[1].||#Endnotes|[1] The note.", 0},
        {"a list of notes whose items are not typed",
         epubOf("<p>X<a epub:type=\"noteref\" href=\"#a\">a</a></p><div "
                "epub:type=\"endnotes\"><ol><li id=\"a\">Alpha.</li><li>Beta.</li></ol></div>"),
         "X[a]||#Notes|[a] Alpha.|Beta.", 0},
        {"EPUB 2: marks in superscript, back arrows dropped, notes where they are",
         epubOf("<p>\u043F\u0435\u0440\u0435\u043C\u0435\u043D\u043D\u044B\u043C<a "
                "href=\"notes.xhtml#n1\" id=\"r1\"><sup>1</sup></a> and 2<sup>10</sup>.</p>"
                "<h2>Notes</h2><p id=\"n1\"><sup><a href=\"#r1\">1</a></sup> A note. <a "
                "href=\"#r1\">\u2191</a> <a href=\"#r1\">[\u21A9]</a></p>"),
         "\u043F\u0435\u0440\u0435\u043C\u0435\u043D\u043D\u044B\u043C[1] and 210.||#Notes|"
         "[1] A note.",
         0},
        {"EPUB 2 as calibre makes it of an FB2 book: a note's number is a heading",
         epubOf("<h1>One</h1><p>Word<a href=\"#n1\"><sup>[1]</sup></a>, word<a href=\"#n2\">"
                "<sup>[2]</sup></a>.</p><h1 id=\"n1\">1 <br/></h1><div>First.</div><p>More.</p>"
                "<h1 id=\"n2\">Second note</h1><div>Second.</div><h2 id=\"x\">3</h2><p>Three.</p>"),
         "#One|Word[1], word[2].|[1] First.|More.||#Second note|Second.||#3|Three.", 0},
        {"EPUB 2 as pandoc makes it: the note's mark from its reference",
         epubOf("<p>Spring<a href=\"#fn1\" class=\"footnote-ref\" id=\"fnref1\">1</a>.</p>"
                "<div class=\"footnotes\"><hr/><ol><li id=\"fn1\"><p>April.<a href=\"#fnref1\" "
                "class=\"footnote-back\">\u21A9\uFE0E</a></p></li></ol></div>"),
         "Spring[1].|[1] April.", 0},
        {"FB2 notes body with its title, a note without reference",
         fb2WithBody("<section><p>Word<a l:href=\"#n1\" type=\"note\">1</a> and word<a "
                     "l:href=\"#n2\" type=\"note\">[2]</a>.</p></section></body><body "
                     "name=\"notes\"><title><p>\u041F\u0440\u0438\u043C\u0435\u0447\u0430\u043D"
                     "\u0438\u044F</p></title><section id=\"n1\"><title><p>1</p></title><p>One."
                     "</p></section><section id=\"n2\"><p>Two,</p><p>continued.</p></section>"
                     "<section><title><p>Part two</p></title><section id=\"n3\"><title><p>3"
                     "</p></title><p>Three.</p></section></section>"),
         "Word[1] and word[2].||#\u041F\u0440\u0438\u043C\u0435\u0447\u0430\u043D\u0438\u044F|"
         "[1] One.|[2] Two,|continued.||#Part two|[3] Three.",
         0},
        {"FB2 sample", fb2Sample(), fb2SampleParagraphs, 0},
        {"FB2 notes body before a body of the text: its notes move",
         fb2WithBody("<p>Word<a l:href=\"#n1\" type=\"note\">1</a>.</p></body><body "
                     "name=\"notes\"><section id=\"n1\"><p>One.</p></section></body><body><p>"
                     "Epilogue.</p>"),
         "Word[1].||Epilogue.||#Notes|[1] One.", 1},
        {"a section of rear notes with an introduction and headings of its parts",
         epubOf("<p>April<a epub:type=\"noteref\" href=\"#n1\">1</a>, lilacs<a "
                "epub:type=\"noteref\" href=\"#n2\">2</a>.</p><section "
                "epub:type=\"rearnotes\"><h2>Notes on the poem</h2><p>Not only the title.</p>"
                "<p>A second word.</p><h3>I. The burial</h3><ol><li id=\"n1\" "
                "epub:type=\"rearnote\"><p>Line 1.<a epub:type=\"backlink\" href=\"#r1\">"
                "\u21A9</a></p></li></ol><h3>II. A game</h3><p>An aside between parts.</p><aside "
                "epub:type=\"rearnote\" id=\"n2\"><p>Line 2.</p></aside></section>"),
         "April[1], lilacs[2].||#Notes on the poem|Not only the title.|A second word.||"
         "#I. The burial|[1] Line 1.||#II. A game|An aside between parts.|[2] Line 2.",
         0},
        {"footnotes amid the text move behind it; the heading in the book's language",
         epubInLanguage("<p>Wort<a epub:type=\"noteref\" href=\"#n1\">1</a>.</p><aside "
                        "epub:type=\"footnote\" id=\"n1\"><p>Eins.</p></aside><p>Weiter.</p>",
                        "de-DE"),
         "Wort[1].|Weiter.||#Anmerkungen|[1] Eins.", 1},
        {"a Russian FB2 that names no language: its notes heading in Russian",
         fb2WithBody("<p>\u0421\u043B\u043E\u0432\u043E<a l:href=\"#n1\" type=\"note\">1</a>."
                     "</p></body><body name=\"notes\"><section id=\"n1\"><p>\u041E\u0434\u0438"
                     "\u043D.</p></section>"),
         "\u0421\u043B\u043E\u0432\u043E[1].||#\u041F\u0440\u0438\u043C\u0435\u0447\u0430"
         "\u043D\u0438\u044F|[1] \u041E\u0434\u0438\u043D.",
         0},

    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookKind kind;
        // readBook is called directly and not through read(), because notesMoved is a member of
        // the book that read() does not pass on.
        const BookText book = readBook(c.bytes, {}, kind);
        EXPECT_EQ(shown(book), c.expected);
        EXPECT_EQ(book.notesMoved, c.moved);
    }
}

// A table gives its rows as in XHTML, with " | " between cells. A paragraph that holds nothing but
// a code element is a line of a listing and keeps its blanks, even with white space around the
// element; the empty one here gives no line. Code within a sentence is ordinary text, so the two
// blanks before "code." become one.
TEST(Fb2Structure, CellsApartAndImagesInText) {
    EXPECT_EQ(read(fb2WithBody("<table><tr><th>Name</th><th>Size</th></tr><tr><td>a</td><td>"
                               "<emphasis>1</emphasis></td></tr></table><p>A <image "
                               "l:href=\"#i\" alt=\"ship\"/>sails.</p>"))
                  .text,
              "Name | Size|a | 1|A ship sails.");
    // A listing, a paragraph of code a line (as pandoc writes it): its lines keep their blanks.
    EXPECT_EQ(read(fb2WithBody("<p>Run:</p><p><code>for i in 1 2; do</code></p><p> <code>    "
                               "echo  \"$i\"</code>\n</p><p><code>done</code></p><p><code>"
                               "</code></p><p>A <code>word</code> in  code.</p>"))
                  .text,
              "Run:|>for i in 1 2; do|>    echo  \"$i\"|>done|A word in code.");
}

// The hostile classes: every case is read in a child under the address-space limit, and
// must end there with the text or the refusal given.
struct Hostile {
    const char* name;
    std::string bytes;
    std::string expected; // the text, or the start of the refusal
};

void expectEachEndsSoundly(const std::vector<Hostile>& cases) {
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRead result = readInChild(c.bytes);
        // 0 is expected for a refusal as well, since read() gives it as text and the child then
        // ends like one that read the book.
        EXPECT_EQ(result.exitCode, 0);
        // Compared as far as expected goes, so a row can give the start of a refusal or of a long
        // text; it must not be empty, as that would match anything. The message on failure is cut
        // to 300 bytes because a text may be very long.
        EXPECT_EQ(result.text.substr(0, c.expected.size()), c.expected)
            << result.text.substr(0, 300);
    }
}

TEST(HostileXml, EntitiesExpandedInsideAttributesAreBounded) {
    // 10,000 references to 100 KiB each: 1 GB if built whole.
    const std::string many = bigReferences(10000);
    // The 1 GB is almost four times the child's 256 MiB, so a reader that built the value first
    // would run out of memory. The bound of 64 MiB is passed by the 656th reference. The EPUB row
    // drops the first itemref from the spine, since its archive holds no such page and the refusal
    // has to come from second.xhtml. The note type in the last row never reaches the text, so
    // there the book is read as usual.
    expectEachEndsSoundly({
        {"FB2 image alt",
         fb2WithBody("<p>x</p><image l:href=\"#i\" alt=\"" + many + "\"/>",
                     bigEntityDoctype("FictionBook")),
         "refused: the text grows beyond 64 MiB"},
        {"EPUB img alt",
         zipArchive({{"mimetype", "application/epub+zip", true},
                     {"META-INF/container.xml", epubSampleMembers()[1].contents},
                     {"OPS/package.opf",
                      replaced(epubSampleMembers()[2].contents, "<itemref idref=\"first\"/>", "")},
                     {"OPS/second.xhtml", "<?xml version=\"1.0\"?>" + bigEntityDoctype("html") +
                                              "<html><body><p>x<img alt=\"" + many +
                                              "\"/></p></body></html>"}}),
         "refused: the text grows beyond 64 MiB"},
        // An attribute that only steers the reading is cut short: the book reads.
        {"FB2 note type",
         fb2WithBody("<p>y<a type=\"" + many + "\">z</a></p>", bigEntityDoctype("FictionBook")),
         "yz"},
    });
}

// The bound is on the attributes of one tag, and it holds for those with values and for bare
// names; attribute lists in the document type have the same bound with a message of their own. The
// last row has 4000 in one tag, just under 4096, and must read.
TEST(HostileXml, CrowdedTagsAreRefusedBeforeParsing) {
    const std::string crowded = crowdedTag("p", 200000);
    std::string bareNames; // attributes without values, as HTML allows
    for (int i = 0; i < 200000; ++i)
        bareNames += " b" + std::to_string(i);
    // For the document type row, replaced turns the opening "<" of a tag without a name into a
    // blank, which leaves a bare run of attributes to stand inside the ATTLIST declaration.
    expectEachEndsSoundly({
        {"FB2", fb2WithBody(crowded + "x</p>"),
         "refused: the book, line 2: a tag with more than 4096 attributes"},
        {"EPUB chapter", epubOf(crowded + "x</p>"),
         "refused: c.xhtml, line 5: a tag with more than 4096 attributes"},
        {"HTML without values", "<html><body><p" + bareNames + ">x</p></body></html>",
         "refused: the book, line 1: a tag with more than 4096 attributes"},
        {"declared in the document type",
         fb2WithBody("<p>x</p>", "<!DOCTYPE FictionBook [<!ATTLIST p" +
                                     replaced(crowdedTag("", 20000), "<", " ") + "]>"),
         "refused: the book declares more than 4096 attributes"},
        {"a few thousand are fine", fb2WithBody(crowdedTag("p", 4000) + "x</p>"), "x"},
    });
}

// libxml2 spends 130 to 160 bytes on each node of its tree: a document of millions of tiny
// elements, 4 bytes each, would take gigabytes. Each is refused from a count before parsing,
// and so is a book of many pages each under that bound.
TEST(HostileXml, DocumentsOfMillionsOfNodesAreRefusedBeforeParsing) {
    // bytes is the size to reach, not a number of units: 2,400,000 bytes of an 8-byte paragraph
    // are 300,000 paragraphs. The last unit may overshoot the size by less than its own length,
    // which the 16 spare bytes cover for the short units used here.
    const auto many = [](const char* unit, size_t bytes) {
        std::string out;
        out.reserve(bytes + 16);
        while (out.size() < bytes)
            out += unit;
        return out;
    };
    // 33,554,432 bytes, so 8,388,608 elements of 4 bytes, more than eight times the bound of
    // 1,000,000 for one document.
    constexpr size_t large = size_t(32) << 20; // 8 million elements of 4 bytes
    const struct {
        const char* name;
        // A function and not the bytes themselves, so that a book of 32 MiB is built when its row
        // is run and freed after it. A table of finished books would hold them all at once, and
        // each child would start with a copy of them inside its 256 MiB.
        std::function<std::string()> book;
        std::string expected;
    } cases[] = {
        {"FB2 of empty elements", [&] { return fb2WithBody(many("<p/>", large)); },
         "refused: the book holds more than 1000000 elements, attributes and runs of text"},
        {"FB2 of attributes", [&] { return fb2WithBody("<p>x</p>" + many("<a b=''/>", large)); },
         "refused: the book holds more than 1000000"},
        {"EPUB page, kept uncompressed",
         [&] {
             std::vector<ZipMember> members = epubWithChapter(many("<p/>", large));
             for (ZipMember& member : members)
                 member.stored = true;
             return zipArchive(members);
         },
         "refused: c.xhtml holds more than 1000000"},
        {"broken EPUB page read as HTML",
         [&] {
             // The opening p and the br elements are not closed, so the page is no well-formed XML
             // and takes the way to the HTML parser; the bound has to hold there too.
             std::vector<ZipMember> members = epubWithChapter("<p>x" + many("<br>", large));
             for (ZipMember& member : members)
                 member.stored = true;
             return zipArchive(members);
         },
         "refused: c.xhtml holds more than 1000000"},
        {"HTML book of line breaks",
         [&] { return "<html><body>" + many("x<br>", large) + "</body></html>"; },
         "refused: the book holds more than 1000000"},
        {"EPUB of twelve pages under the bound each",
         [&] {
             std::vector<ZipMember> members = epubSampleMembers();
             std::string manifest, spine;
             // 1,800,000 bytes at 9 a paragraph are 200,000 paragraphs, counted at four nodes
             // each. That stays below the bound for one document, so it takes the sum over the
             // book to refuse it.
             const std::string page = many("<p>x</p>\n", 1800000); // 800,000 nodes
             // Ten pages reach 8,000,000 with their paragraphs alone, and the elements around
             // these take the sum beyond it. So the refusal names p9, the tenth page, and p10 and
             // p11 are not needed to get there.
             for (int i = 0; i < 12; ++i) {
                 std::string id = "p";
                 id += std::to_string(i);
                 manifest += "<item id=\"" + id + "\" href=\"" + id +
                             ".xhtml\" media-type=\"application/xhtml+xml\"/>";
                 spine += "<itemref idref=\"" + id + "\"/>";
                 members.push_back({"OPS/" + id + ".xhtml",
                                    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + page +
                                        "</body></html>",
                                    true});
             }
             // The new pages go to the front of the spine, so they are counted from p0 on, and the
             // sample's own pages, which come later, do not shift the page that is named.
             members[2].contents = replaced(members[2].contents, "<spine>", "<spine>" + spine);
             members[2].contents =
                 replaced(members[2].contents, "<manifest>", "<manifest>" + manifest);
             return zipArchive(members);
         },
         "refused: the book's documents up to OPS/p9.xhtml hold more than 8000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRead result = readInChild(c.book());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.text.substr(0, c.expected.size()), c.expected)
            << result.text.substr(0, 300);
    }
    // A long novel's worth of paragraphs, close to the bound, reads.
    EXPECT_EQ(readInChild(fb2WithBody(many("<p>x</p>", 2400000))).text.substr(0, 10), "x|x|x|x|x|");
}

TEST(HostileXml, Utf16AndLateRootsAreSeenAsFb2) {
    const std::string sample16 = replaced(fb2Sample(), "UTF-8", "UTF-16");
    // The root element comes after more than 105,000 bytes of comment and instruction, so the kind
    // cannot be told from a short piece at the start of the file.
    const std::string lateRoot = replaced(fb2Sample(), "?>\n",
                                          "?>\n<!-- " + std::string(100000, 'c') + " -->\n<?pi " +
                                              std::string(5000, 'x') + "?>\n");
    // The entity's value is 6000 closing brackets and a ">", all inside quotes. Read without
    // regard to the quotes, the "]>" at its end would look like the end of the document type.
    const std::string withSubset = replaced(fb2Sample(), "?>\n",
                                            "?>\n<!DOCTYPE FictionBook [ <!ENTITY long \"" +
                                                std::string(6000, ']') + ">\"> ]>\n");
    // The comment that is never closed must lead to a refusal and not to a search without end. The
    // other rows, zipped or not, must give the same text as the plain UTF-8 sample.
    expectEachEndsSoundly({
        {"UTF-16 LE with its mark", utf16(sample16, false, true), fb2SampleParagraphs},
        {"UTF-16 BE with its mark", utf16(sample16, true, true), fb2SampleParagraphs},
        {"UTF-16 LE without a mark", utf16(sample16, false, false), fb2SampleParagraphs},
        {"UTF-16 zipped", zipArchive({{"book.fb2", utf16(sample16, false, true)}}),
         fb2SampleParagraphs},
        {"root after a long comment and instruction", lateRoot, fb2SampleParagraphs},
        {"root after a long internal subset", withSubset, fb2SampleParagraphs},
        {"late root zipped", zipArchive({{"book.fb2", lateRoot}}), fb2SampleParagraphs},
        {"a comment that never ends", "<?xml version=\"1.0\"?>\n<!-- " + std::string(9000, 'x'),
         "refused: an XML document, but no FictionBook"},
    });
}

TEST(HostileXml, ByteOrderMarkOverrulesTheDeclaration) {
    // UTF-8 text declared as windows-1251 after a UTF-8 mark: UTF-8 it is, and the notice says so.
    const std::string cyrillic = "<p>\u0414\u043E\u043C</p>";
    // Just the declaration changes; the bytes stay UTF-8. Read as declared, the six bytes of the
    // three letters would come out as six Windows-1251 characters.
    const std::string declared = replaced(fb2WithBody(cyrillic), "UTF-8", "windows-1251");
    const Read utf8 = read("\xEF\xBB\xBF" + declared);
    EXPECT_EQ(utf8.text, "\u0414\u043E\u043C");
    EXPECT_EQ(utf8.notices, "the book: its byte order mark says UTF-8, its declaration "
                            "windows-1251; read as UTF-8");
    const Read wide = read(utf16(fb2WithBody(cyrillic), true, true));
    EXPECT_EQ(wide.text, "\u0414\u043E\u043C");
    EXPECT_EQ(wide.notices, "the book: its byte order mark says UTF-16, its declaration UTF-8; "
                            "read as UTF-16");
    // In an EPUB chapter, named by its member.
    std::vector<ZipMember> members = epubWithChapter(cyrillic);
    members.back().contents =
        "\xEF\xBB\xBF" + replaced(members.back().contents, "utf-8", "windows-1251");
    const Read epub = read(zipArchive(members));
    EXPECT_EQ(epub.text, "\u0414\u043E\u043C");
    EXPECT_EQ(epub.notices, "c.xhtml: its byte order mark says UTF-8, its declaration "
                            "windows-1251; read as UTF-8");
    // Without a mark the declaration decides, as before, and nothing is said.
    const Read plain = read(replaced(fb2WithBody("<p>\xC4\xEE\xEC</p>"), "UTF-8", "windows-1251"));
    EXPECT_EQ(plain.text, "\u0414\u043E\u043C");
    EXPECT_EQ(plain.notices, "");
}

TEST(HostileXml, ZipMembersWithBadCrcAreRefused) {
    // The book stored uncompressed, one byte of it changed: sizes agree, the CRC does not.
    std::vector<ZipMember> members = epubSampleMembers();
    for (ZipMember& member : members)
        member.stored = true;
    const std::string good = zipArchive(members);
    // The new text has the same length, so the offsets and sizes in the archive still fit, and the
    // CRC written for the old bytes is what disagrees. In compressed members the phrase would not
    // stand there to be replaced.
    const std::string bad = replaced(good, "Snow fell", "Snow felt");
    const std::string zippedFb2 = zipArchive({{"book.fb2", fb2Sample(), true}});
    // The unchanged archive is read too, which shows that the refusal comes from the altered byte
    // and not from the way the members are stored. The message names the member whose bytes do not
    // match.
    expectEachEndsSoundly({
        {"good", good, epubSampleParagraphs},
        {"EPUB chapter", bad, "refused: broken zip archive: member \"OPS/second.xhtml\" (CRC"},
        {"zipped FB2", replaced(zippedFb2, "ninety", "nineTy"),
         "refused: broken zip archive: member \"book.fb2\" (CRC"},
    });
}
