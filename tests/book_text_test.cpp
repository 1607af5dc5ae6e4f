// veltrana-text's readers and its code page output, on books made by the tests: how plain text
// becomes paragraphs, what FB2 and EPUB elements give, what a character the code page lacks is
// written as, and how hostile books are refused.
#include "test_support.h"

#include "book_fixtures.h"
#include "book_text/book_kind.h"
#include "book_text/book_language.h"
#include "book_text/code_page_encodings.h"
#include "book_text/code_page_output.h"
#include "book_text/epub_reader.h"
#include "book_text/replacement_table.h"
#include "book_text/utf8.h"
#include "book_text_shown.h"

#include "common/code_page.h"
#include <libxml/encoding.h>

namespace {

// Readers are tested through this one string, so a failed expectation shows the whole book at
// once. A BookProblem thrown by readBook is not caught here: refusal() relies on that, and in a
// test that expects text it ends the test as a failure.
std::string read(const std::string& bytes, BookKind* kindOut = nullptr, bool keepLines = false,
                 const std::string& encoding = "") {
    // The start value only gives the variable something defined to hold; readBook takes it by
    // reference and reports the kind of book through it.
    BookKind kind = BookKind::plainText;
    const BookText book = readBook(bytes, {encoding, keepLines}, kind);
    // Reached only when readBook returned, so after a refusal the caller's variable keeps what it
    // held before.
    if (kindOut != nullptr) *kindOut = kind;
    return shown(book);
}

// The problem readBook refuses the bytes with, or "" when it takes them.
std::string refusal(const std::string& bytes) {
    // The text read is dropped, since only the refusal matters. Exceptions of other types are let
    // through and fail the test, so a crash in a parser cannot pass for a refusal.
    try {
        read(bytes);
    } catch (const BookProblem& problem) {
        return problem.what();
    }
    // Callers look for a non-empty fragment in the result. A book that was wrongly accepted gives
    // "", find returns npos, and the expectation fails as it should.
    return "";
}

// Three paragraphs of about 60 characters a line, as a text editor wraps them.
const char* const wrappedLines[] = {
    "The lamp keeper climbed the ninety steps of the tower every",
    "evening, with a can of oil in one hand and a rag in the other,",
    "and he never once looked down at the sea below him.",
    "In the morning he slept, and the gulls walked on the roof of",
    "his house as if it were theirs.",
    "Nobody in the village knew his name.",
};
// What wrapped() must be read as, whichever way it marks its paragraphs: 3 + 2 + 1 lines joined by
// one blank each. It has to be changed together with wrappedLines and the paragraph numbers in
// wrapped().
const char* const wrappedParagraphs =
    "The lamp keeper climbed the ninety steps of the tower every evening, with a can of oil in "
    "one hand and a rag in the other, and he never once looked down at the sea below him.|"
    "In the morning he slept, and the gulls walked on the roof of his house as if it were "
    "theirs.|Nobody in the village knew his name.";

// The wrapped text with `between` between paragraphs and `first` before a paragraph's first
// line, every line ending in `end`.
std::string wrapped(const std::string& end, const std::string& between, const std::string& first) {
    const int paragraphOf[] = {0, 0, 0, 1, 1, 2};
    std::string text;
    for (int i = 0; i < 6; ++i) {
        // The test for i == 0 comes first so that paragraphOf[-1] is never read. At i = 3 the
        // numbers are 1 and 0, so a paragraph starts; at i = 4 both are 1, so the line continues
        // it.
        const bool starts = i == 0 || paragraphOf[i] != paragraphOf[i - 1];
        // Put before a paragraph and not after it, so the text has no separator at its start or
        // end. Since the line above already ended in `end`, a `between` of one line end makes
        // exactly one empty line.
        if (starts && i > 0) text += between;
        // With `first` as four blanks and `between` empty, the indent is the sole sign that a new
        // paragraph begins, which is what the indented cases test.
        text += (starts ? first : "") + wrappedLines[i] + end;
    }
    // The last line ends in `end` too, so the reader also meets a line end with nothing after it.
    return text;
}

} // namespace

// One reader has to tell wrapped prose, one paragraph a line, verse, lists and manual pages apart
// from the lines alone, with no hint but keepLines. The cases therefore pull against each other: a
// rule loosened for one, such as joining more lines, tends to break another, so run the whole
// table after any change.
TEST(PlainText, ParagraphsFromLines) {
    // Far longer than the lines of about 60 characters in wrappedLines. One such line must not
    // make the reader take the wrapped text after it for one paragraph a line, and several such
    // lines are paragraphs of their own even with no empty line between them.
    const std::string longLine(170, 'x');
    const struct {
        const char* name;
        std::string text;
        // Set for verse: each line is then a paragraph of its own, and the empty lines between
        // stanzas come out as one empty paragraph, seen as "||". Without it, empty lines only part
        // paragraphs and leave nothing in the result. Empty lines at the end vanish in both modes.
        bool keepLines;
        // In the notation of shown(). No case here expects "#" or ">", so even "DESCRIPTION" or an
        // indented block of commands from plain text must come out as an ordinary paragraph.
        std::string expected;
    } cases[] = {
        {"wrapped, empty lines between, LF", wrapped("\n", "\n", ""), false, wrappedParagraphs},
        {"wrapped, empty lines between, CR LF", wrapped("\r\n", "\r\n", ""), false,
         wrappedParagraphs},
        {"wrapped, empty lines between, CR", wrapped("\r", "\r", ""), false, wrappedParagraphs},
        {"wrapped, indented first lines", wrapped("\n", "", "    "), false, wrappedParagraphs},
        {"wrapped, a tab before first lines", wrapped("\n", "", "\t"), false, wrappedParagraphs},
        {"wrapped, no-break spaces before first lines", wrapped("\n", "", "\u00A0\u00A0\u00A0"),
         false, wrappedParagraphs},
        {"verse indented with no-break spaces", "\u00A0\u00A0The wind went by,\n \u00A0the door.\n",
         true, "The wind went by,|the door."},
        {"wrapped, empty lines between, after one line longer than any wrap",
         longLine + "\n\n" + wrapped("\n", "\n", ""), false, longLine + "|" + wrappedParagraphs},
        {"one paragraph a line", "A short one.\nThen a much longer paragraph of words.\nOk.\n",
         false, "A short one.|Then a much longer paragraph of words.|Ok."},
        {"one paragraph a line, scenes parted by empty lines",
         "\"Is it you?\" she asked from the top of the stairs.\n\"Yes.\"\n\"Come up.\"\n\n"
         "Morning came.\nHe left before the others were awake.\n",
         false,
         "\"Is it you?\" she asked from the top of the stairs.|\"Yes.\"|\"Come up.\"|"
         "Morning came.|He left before the others were awake."},
        {"long lines with empty lines between stay lines",
         longLine + "\n" + longLine + "\n\n" + longLine + "\n", false,
         longLine + "|" + longLine + "|" + longLine},
        {"verse kept line by line, stanzas kept",
         "  The wind went by,\n  the door stood wide.\n\n\n  A light went on\n  inside.\n\n", true,
         "The wind went by,|the door stood wide.||A light went on|inside."},
        {"blanks and tabs inside become one blank, leading ones go",
         "   Words \t  with\t\tgaps   \n\n   next  line\n", false, "Words with gaps|next line"},
        {"byte order mark", "\xEF\xBB\xBFOne line\n", false, "One line"},
        {"a manual page: words broken at the wrap with groff's hyphen or a soft hyphen",
         "DESCRIPTION\n"
         "       This manpage is a short description of the program. For a discus\u2010\n"
         "       sion, including examples and usage recommendations, read the manual\n"
         "       which comes with it\u2010\u2010or the book, whose first four chap\u00AD\n"
         "       ters cover the same ground as this page and the command\u2010\n"
         "       line options in depth.\n\n"
         "       Some options need an argument, given after the option itself in the\n"
         "       way the short options take it; others take none at all and are\n"
         "       given alone, or grouped together after one single dash, a \u2010\n"
         "       with no blank between the letters, or with a blank and \u2010\n"
         "       Another dash.\n",
         false,
         "DESCRIPTION|This manpage is a short description of the program. For a discus\u2010sion, "
         "including examples and usage recommendations, read the manual which comes with "
         "it\u2010\u2010or the book, whose first four chap\u00ADters cover the same ground as "
         "this page and the command\u2010line options in depth.|Some options need an argument, "
         "given after the option itself in the way the short options take it; others take none "
         "at all and are given alone, or grouped together after one single dash, a \u2010 with "
         "no blank between the letters, or with a blank and \u2010 Another dash."},
        {"a wrapped list, items with hanging lines, with and without empty lines between",
         "Before you start, check the three things on the list below, each of\n"
         "them in its turn, and write down what you find in the log book.\n\n"
         "  a) The lamp must be full of oil and its wick trimmed short, or the\n"
         "     flame will smoke the glass before the night is half over.\n\n"
         "  b) The door at the top of the stairs must open without a sound.\n"
         "  c) Nobody may follow you up the ninety steps of the tower, not even\n"
         "     the dog.\n",
         false,
         "Before you start, check the three things on the list below, each of them in its turn, "
         "and write down what you find in the log book.|a) The lamp must be full of oil and its "
         "wick trimmed short, or the flame will smoke the glass before the night is half over.|"
         "b) The door at the top of the stairs must open without a sound.|c) Nobody may follow "
         "you up the ninety steps of the tower, not even the dog."},
        {"a manual page formatted for a printing terminal: bold and underline struck over",
         "N\bNA\bAM\bME\bE\n       t\bta\bar\br [_\bo_\bp_\bt_\bi_\bo_\bn] \u0416\b\u0416\u0443"
         "\b_\u0440\u2010\b\u2010 _\b_\b_ \bx\n\n\bleft\n",
         false, "NAME|tar [option] \u0416\u0443\u0440\u2010 _x|\bleft"},
        {"a text browser's list: bullets followed by a no-break space, items parted by empty "
         "lines",
         "Such names are made up on the spur of the moment, and the best of them spread\n"
         "from one group of hackers to the next within a few weeks, for example:\n\n"
         "     \u2022\u00A0 Houston (or San Francisco) Chronicle -> the Crocknicle (or the\n"
         "       Comical)\n\n"
         "     \u2022\u00A0 New York Times -> New York Slime\n",
         false,
         "Such names are made up on the spur of the moment, and the best of them spread from one "
         "group of hackers to the next within a few weeks, for example:|\u2022\u00A0 Houston (or "
         "San Francisco) Chronicle -> the Crocknicle (or the Comical)|\u2022\u00A0 New York "
         "Times -> New York Slime"},
        {"lines of dialogue, each opened by a dash, between wrapped paragraphs",
         "\u2014 \u042D\u0442\u043E \u0432\u044B? \u2014 "
         "\u0441\u043F\u0440\u043E\u0441\u0438\u043B\u0430 "
         "\u043E\u043D\u0430 \u0441 \u0432\u0435\u0440\u0445\u043D\u0435\u0439 "
         "\u0441\u0442\u0443\u043F\u0435"
         "\u043D\u044C\u043A\u0438 \u043B\u0435\u0441\u0442\u043D\u0438\u0446\u044B, \u0438 "
         "\u0435\u0451 "
         "\u0433\u043E\u043B\u043E\u0441\n"
         "\u0434\u0440\u043E\u0433\u043D\u0443\u043B \u0432 "
         "\u0442\u0435\u043C\u043D\u043E\u0442\u0435 "
         "\u043F\u0443\u0441\u0442\u043E\u0433\u043E \u0434\u043E\u043C\u0430, \u0433\u0434\u0435 "
         "\u0434\u0430\u0432\u043D\u043E \u043D\u0438\u043A\u0442\u043E \u043D\u0435 "
         "\u0436\u0438\u043B \u0438 \u043D\u0435 \u0445\u043E\u0434\u0438\u043B.\n"
         "\u2014 \u0414\u0430.\n\n"
         "The keeper came down the ninety steps of the tower in the dark, one\n"
         "hand on the rail and the other on the wall, counting them aloud.\n",
         false,
         "\u2014 \u042D\u0442\u043E \u0432\u044B? \u2014 "
         "\u0441\u043F\u0440\u043E\u0441\u0438\u043B\u0430 "
         "\u043E\u043D\u0430 \u0441 \u0432\u0435\u0440\u0445\u043D\u0435\u0439 "
         "\u0441\u0442\u0443\u043F\u0435"
         "\u043D\u044C\u043A\u0438 \u043B\u0435\u0441\u0442\u043D\u0438\u0446\u044B, \u0438 "
         "\u0435\u0451 "
         "\u0433\u043E\u043B\u043E\u0441 "
         "\u0434\u0440\u043E\u0433\u043D\u0443\u043B \u0432 "
         "\u0442\u0435\u043C\u043D\u043E\u0442\u0435 "
         "\u043F\u0443\u0441\u0442\u043E\u0433\u043E \u0434\u043E\u043C\u0430, \u0433\u0434\u0435 "
         "\u0434\u0430\u0432\u043D\u043E \u043D\u0438\u043A\u0442\u043E \u043D\u0435 "
         "\u0436\u0438\u043B \u0438 \u043D\u0435 \u0445\u043E\u0434\u0438\u043B.|\u2014 "
         "\u0414\u0430.|"
         "The keeper came down the ninety steps of the tower in the dark, one hand on the rail "
         "and the other on the wall, counting them aloud."},
        {"a list as pandoc writes it",
         "-   The first item of the list is long enough to be wrapped onto a\n"
         "    second line by the tool that wrote the text out of its source.\n"
         "-   The second item is short.\n\n"
         "After the list, a paragraph of ordinary prose follows, wrapped at the\n"
         "same width as the list items above it were wrapped.\n",
         false,
         "- The first item of the list is long enough to be wrapped onto a second line by the "
         "tool that wrote the text out of its source.|- The second item is short.|After the "
         "list, a paragraph of ordinary prose follows, wrapped at the same width as the list "
         "items above it were wrapped."},
        {"an indented block quote",
         "The keeper wrote in his log every night, and one of the entries reads\n"
         "as follows, in his own hand, on a page stained with lamp oil:\n\n"
         "    The sea was high and the wind was from the north all day, and\n"
         "    the boat from the village did not come out to the rock at all.\n\n"
         "He never wrote of himself in the log, not once in thirty years.\n",
         false,
         "The keeper wrote in his log every night, and one of the entries reads as follows, in "
         "his own hand, on a page stained with lamp oil:|The sea was high and the wind was from "
         "the north all day, and the boat from the village did not come out to the rock at "
         "all.|He never wrote of himself in the log, not once in thirty years."},
        {"a verse stanza inside wrapped prose",
         "The children of the village had a rhyme about him, which they sang\n"
         "whenever they saw him walking down to the harbour in the morning:\n\n"
         "    Up the tower, down the stair,\n"
         "    the keeper is not really there.\n"
         "Nobody knew where the rhyme came from, or who had first made it up,\n"
         "and the keeper himself only laughed when he heard it.\n",
         false,
         "The children of the village had a rhyme about him, which they sang whenever they saw "
         "him walking down to the harbour in the morning:|Up the tower, down the stair,|the "
         "keeper is not really there.|Nobody knew where the rhyme came from, or who had first "
         "made it up, and the keeper himself only laughed when he heard it."},
        {"a man page",
         "NAME\n"
         "       lampctl - trim, fill and light the lamp of a lighthouse\n\n"
         "DESCRIPTION\n"
         "       Lights the lamp at dusk and puts it out at dawn, writing to the\n"
         "       log what it did and when. With no option it only reports.\n\n"
         "       -t, --trim\n"
         "              trim the wick before the lamp is lit, as short as the\n"
         "              burner allows\n",
         false,
         "NAME|lampctl - trim, fill and light the lamp of a lighthouse|DESCRIPTION|Lights the "
         "lamp at dusk and puts it out at dawn, writing to the log what it did and when. With "
         "no option it only reports.|-t, --trim|trim the wick before the lamp is lit, as short "
         "as the burner allows"},
        {"a preformatted block",
         "To light the lamp, the keeper followed the same steps every evening,\n"
         "in the same order, and he had written them on the wall beside the\n"
         "door of the lamp room in chalk, so as not to forget one of them:\n\n"
         "    open the valve of the tank\n"
         "    count to ten\n"
         "      strike the match\n"
         "    close the glass\n\n"
         "After that there was nothing to do but to watch the light go round\n"
         "and round over the water until the sky grew pale in the east and\n"
         "the first boats put out from the harbour.\n",
         false,
         "To light the lamp, the keeper followed the same steps every evening, in the same "
         "order, and he had written them on the wall beside the door of the lamp room in chalk, "
         "so as not to forget one of them:|open the valve of the tank|count to ten|strike the "
         "match|close the glass|After that there was nothing to do but to watch the light go "
         "round and round over the water until the sky grew pale in the east and the first "
         "boats put out from the harbour."},
    };
    // The trace puts the case's name on a failure, and EXPECT lets the remaining cases run, so one
    // change to the line rules shows everything it affects.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text, nullptr, c.keepLines), c.expected);
    }
}

// Covers the two ways an encoding becomes known, a mark at the start of the bytes or a name given
// by the caller, and then three inputs refused as text: a stray byte, a NUL, and nothing but
// blanks.
TEST(PlainText, EncodingsByMarkOrByName) {
    // "Дом у моря" in UTF-16 both ways, and in Windows-1251 named with --from.
    const std::string little("\xFF\xFE\x14\x04\x3E\x04\x3C\x04\x20\x00\x43\x04\x0A\x00", 14);
    // The length is given because UTF-16 text holds zero bytes, at which a string built from a
    // bare literal would stop. It is 2 bytes of mark and 6 characters of 2 bytes, line end
    // included, hence 14.
    const std::string big("\xFE\xFF\x04\x14\x04\x3E\x04\x3C\x00\x20\x04\x43\x00\x0A", 14);
    EXPECT_EQ(read(little), "\u0414\u043E\u043C \u0443");
    EXPECT_EQ(read(big), "\u0414\u043E\u043C \u0443");
    // These bytes carry no mark and are not valid UTF-8, so the name passed in is what makes them
    // readable.
    EXPECT_EQ(read("\xC4\xEE\xEC \xF3\n", nullptr, false, "CP1251"), "\u0414\u043E\u043C \u0443");
    // Offsets count from 0: "a" is 0, "b" is 1 and the stray continuation byte 2. The literal is
    // split after \x81 because the following "c" is a hex digit and would otherwise be taken into
    // the escape.
    EXPECT_NE(refusal("ab\x81"
                      "c au lait\n")
                  .find("not UTF-8 text at byte offset 2"),
              std::string::npos);
    // Built with its length, 16, so that the text goes on past the NUL; without it the string
    // would end at "text" and be accepted.
    EXPECT_NE(refusal(std::string("text\0with a NUL\n", 16)).find("NUL"), std::string::npos);
    // Blanks, a tab and line ends make no paragraph, and a book without one is refused rather than
    // returned empty.
    EXPECT_NE(refusal(" \n\n\t\n").find("no text"), std::string::npos);
}

// Names are accepted in either case, and with or without a mark in the bytes. Since `text` serves
// both as the expected result and as the start of a refusal, one table holds the good and the bad
// input.
TEST(PlainText, NamedEncodingsWithoutIconv) {
    // "Ёж и ёлка" in the code pages --from may name, and "Ёж" in UTF-16 with and without a mark.
    const char* const hedgehog = "\u0401\u0436 \u0438 \u0451\u043B\u043A\u0430";
    // "UTF-16" without a mark is read high byte first: 04 01 is U+0401. With a mark, the mark
    // decides and leaves no character behind, even when the name already gives the order. D83D and
    // DE08 form a pair: 0x10000 + (0x3D << 10) + 0x208 is U+1F608. Refusals give the offset where
    // the bad unit starts: 2 for a lone last byte, 0 for a high surrogate followed by "A".
    const struct {
        const char* encoding;
        // A std::string and not a pointer, because the UTF-16 row for the unpaired surrogate holds
        // a zero byte.
        std::string bytes;
        const char* text; // or the start of the refusal
    } cases[] = {
        {"WINDOWS-1251", "\xA8\xE6 \xE8 \xB8\xEB\xEA\xE0", hedgehog},
        {"cp1251", "\xA8\xE6 \xE8 \xB8\xEB\xEA\xE0", hedgehog},
        {"KOI8-R", "\xB3\xD6 \xC9 \xA3\xCC\xCB\xC1", hedgehog},
        {"CP866", "\xF0\xA6 \xA8 \xF1\xAB\xAA\xA0", hedgehog},
        {"ISO-8859-5", "\xA1\xD6 \xD8 \xF1\xDB\xDA\xD0", hedgehog},
        {"utf-16le", std::string("\x01\x04\x36\x04", 4), "\u0401\u0436"},
        {"UTF-16BE", std::string("\x04\x01\x04\x36", 4), "\u0401\u0436"},
        {"UTF-16", std::string("\xFF\xFE\x01\x04\x36\x04", 6), "\u0401\u0436"},
        {"UTF-16", std::string("\x04\x01\x04\x36", 4), "\u0401\u0436"},
        {"UTF-16LE", std::string("\xFF\xFE\x3D\xD8\x08\xDE", 6), "\U0001F608"},
        {"UTF-8", "\xD0\x81\xD0\xB6", "\u0401\u0436"},
        {"UTF-8", "ok \xD0", "not valid UTF-8 text at byte offset 3"},
        {"UTF-16LE", std::string("\x01\x04\x36", 3), "not valid UTF-16LE text at byte offset 2"},
        {"UTF-16LE", std::string("\x3D\xD8\x41\x00", 4),
         "not valid UTF-16LE text at byte offset 0"},
        {"WINDOWS-1251", "ok \x98",
         "not valid WINDOWS-1251 text at byte offset 3 (a byte the code page"},
        {"SHIFT_JIS", "ok", "encoding \"SHIFT_JIS\" is neither UTF-8, UTF-16 nor a single-byte"},
        {"NO-SUCH", "ok", "unknown encoding \"NO-SUCH\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        try {
            // If a refusal was expected but the bytes were read, this comparison fails, since the
            // text read is not the start of an error message.
            EXPECT_EQ(read(c.bytes, nullptr, false, c.encoding), c.text);
        } catch (const BookProblem& problem) {
            // Searching backwards from position 0 can match only there, so a result of 0 means
            // that the message starts with c.text. What follows in the message is left open.
            EXPECT_EQ(std::string(problem.what()).rfind(c.text, 0), 0u) << problem.what();
        }
    }
}

// An FB2 book that declares a single-byte code page is read through the handler made from our
// own table, as on the Windows build, whose libxml2 has no iconv.
TEST(Fb2, DeclaredCodePagesAreReadFromOurTables) {
    // Must run before the lookups below, so that they can find the handlers made from the
    // project's tables. An empty string means success; ASSERT stops the test otherwise, as nothing
    // after it would then be meaningful.
    ASSERT_EQ(registerCodePageEncodings(), "");
    const struct {
        const char* declared;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"windows-1251", "\xC2\xE5\xF0\xE0, \xB8\xEB\xEA\xE0 \xAB\xB9\xBB",
         "\u0412\u0435\u0440\u0430, \u0451\u043B\u043A\u0430 \u00AB\u2116\u00BB"},
        {"KOI8-R", "\xF7\xC5\xD2\xC1, \xA3\xCC\xCB\xC1 \xBF\x9F",
         "\u0412\u0435\u0440\u0430, \u0451\u043B\u043A\u0430 \u00A9\u00F7"},
        {"cp866", "\x82\xA5\xE0\xA0, \xF1\xAB\xAA\xA0 \xFC",
         "\u0412\u0435\u0440\u0430, \u0451\u043B\u043A\u0430 \u2116"},
    };
    // Each round tests the handler by itself, in both directions, and then a whole book through
    // the parser, so a failure shows whether the table or the lookup by declared name is at fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(c.declared);
        // The pointer is used right below, so a null one must end the test and not just be noted.
        ASSERT_NE(handler, nullptr);
        EXPECT_NE(handler->input, nullptr) << "iconv's converter, not ours";
        // The other way, as libxml2 would write the code page: a character it lacks stops.
        const std::string utf8 = "\u0401\u0436\u4E2D";
        unsigned char out[8];
        // Both lengths go in and out: on the call they are the room in `out` and the bytes
        // offered, on return the bytes written and the bytes consumed.
        int outLength = sizeof out, inLength = int(utf8.size());
        ASSERT_NE(handler->output, nullptr);
        // libxml2's converters report a character they cannot write with -2. What was converted
        // before it is still delivered, which the next two checks rely on.
        EXPECT_EQ(handler->output(out, &outLength,
                                  reinterpret_cast<const unsigned char*>(utf8.data()), &inLength),
                  -2);
        // The two Cyrillic letters take 2 bytes each in UTF-8. The 3 bytes of U+4E2D must stay
        // unconsumed, so that the caller can tell which character stopped the conversion.
        EXPECT_EQ(inLength, 4);
        // One byte for each of the two letters. The value is passed to the decoder below as its
        // input length, so a wrong one ends the test.
        ASSERT_EQ(outLength, 2);
        unsigned char decoded[8];
        int decodedLength = sizeof decoded, encodedLength = outLength;
        // Back again, the 2 code page bytes give 4 bytes of UTF-8, and here the converter returns
        // the number written.
        EXPECT_EQ(handler->input(decoded, &decodedLength, out, &encodedLength), 4);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), size_t(decodedLength)),
                  "\u0401\u0436");
        // The handler is finished with before the book is read: the parser finds its own by the
        // name in the XML declaration.
        xmlCharEncCloseFunc(handler);
        // The markup is ASCII, which has the same bytes in these three code pages, so the raw
        // bytes can be set between the tags and the whole book is in the declared encoding.
        const std::string book = std::string("<?xml version=\"1.0\" encoding=\"") + c.declared +
                                 "\"?>\n<FictionBook><body><section><p>" + c.bytes +
                                 "</p></section></body></FictionBook>\n";
        // No encoding is passed, so the declaration alone must lead to the right table.
        EXPECT_EQ(read(book), c.text);
    }
    // A byte the declared code page leaves undefined is "?", counted in a notice, and the book
    // goes on after it.
    BookKind kind;
    // Calls readBook directly, because read() returns the paragraphs only and the notices would be
    // lost.
    const BookText undefined =
        readBook("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<FictionBook><body><section>"
                 "<p>\xC4\x98\xEC \x98</p><p>\xC4\xEE\xEC</p></section></body></FictionBook>\n",
                 {}, kind);
    // The undefined byte stands once between letters and once alone after a blank. Both leave a
    // "?" in their place, and the second paragraph shows that parsing did not stop there.
    EXPECT_EQ(shown(undefined), "\u0414?\u043C ?|\u0414\u043E\u043C");
    // Both bytes share one notice. The size is asserted first because the next line indexes the
    // vector.
    ASSERT_EQ(undefined.notices.size(), 1u);
    EXPECT_EQ(undefined.notices[0],
              "2 bytes that WINDOWS-1251 leaves undefined (the first 0x98) read as \"?\"");
}

// The same book is read bare and zipped and must give the same paragraphs; only the reported kind
// may differ. In the archive it is the second member, under a name without an extension, so
// neither its place nor its name gives it away.
TEST(Fb2, ElementsBecomeParagraphsHeadingsAndPlainText) {
    BookKind kind;
    EXPECT_EQ(read(fb2Sample(), &kind), fb2SampleParagraphs);
    EXPECT_EQ(kind, BookKind::fb2);
    // Zipped, under any member name.
    EXPECT_EQ(read(zipArchive({{"readme.txt", "not the book"}, {"lamp", fb2Sample()}}), &kind),
              fb2SampleParagraphs);
    EXPECT_EQ(kind, BookKind::zippedFb2);
}

// An EPUB and a zipped FB2 are both zip archives that come in through the same call, so the kind
// is checked along with the text.
TEST(Epub, ChaptersInSpineOrderNotArchiveOrder) {
    BookKind kind;
    EXPECT_EQ(read(zipArchive(epubSampleMembers()), &kind), epubSampleParagraphs);
    EXPECT_EQ(kind, BookKind::epub);
}

TEST(Epub, ADocumentListedOncePerSectionIsReadOnce) {
    // The spine names one chapter three times, through items whose references point at its
    // sections, and a second chapter between them.
    const std::string package = R"(<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0">
  <manifest><item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>
    <item id="a#s1" href="a.xhtml#s1" media-type="application/xhtml+xml"/>
    <item id="b" href="b.xhtml" media-type="application/xhtml+xml"/>
    <item id="a#s2" href="a.xhtml#s2" media-type="application/xhtml+xml"/></manifest>
  <spine><itemref idref="a"/><itemref idref="a#s1"/><itemref idref="b"/><itemref idref="a#s2"/>
  </spine>
</package>
)";
    // The tests rely on the order of the fixture's members: index 2 is the package document and
    // index 3 the chapter.
    std::vector<ZipMember> members = epubWithChapter("<p id=\"s1\">One</p><p id=\"s2\">Two</p>");
    members[2].contents = package;
    // Renamed to match the hrefs of the new package, which no longer mentions the fixture's own
    // chapter name.
    members[3].name = "a.xhtml";
    // A second fixture is built just to take its chapter, which is a complete XHTML document
    // around the paragraph.
    members.push_back({"b.xhtml", epubWithChapter("<p>Three</p>")[3].contents});
    // "a#s1" and "a#s2" lead to a.xhtml once the part after "#" is dropped, and that document was
    // already read for "a". So "One" and "Two" appear once, before b.xhtml, and the empty
    // paragraph between "Two" and "Three" marks the change of document.
    EXPECT_EQ(read(zipArchive(members)), "One|Two||Three");
}

// A paragraph holding only no-break or thin spaces counts as an empty line, and two in a row still
// give one, so "One" and "Two" have a single empty paragraph between them.
TEST(Epub, SpacerParagraphsAreEmptyLines) {
    EXPECT_EQ(read(zipArchive(epubWithChapter("<p>One</p><p>&nbsp;</p><p>&#x2009; &nbsp;</p>"
                                              "<p>Two</p>"))),
              "One||Two");
}

// The first argument is the directory of the referring document, ending in "/" or empty for the
// archive's root; the second is the reference as written there.
TEST(Epub, MemberPathsStayInsideTheArchive) {
    // The part after "#" goes and %20 becomes a blank, because members are looked up by their
    // plain names.
    EXPECT_EQ(memberPath("OPS/", "Text/a%20b.xhtml#top"), "OPS/Text/a b.xhtml");
    // ".." takes away one directory of the base, here "Text/".
    EXPECT_EQ(memberPath("OPS/Text/", "../x.xhtml"), "OPS/x.xhtml");
    // A leading "/" means the root of the archive, so the base is ignored.
    EXPECT_EQ(memberPath("OPS/", "/root.xhtml"), "root.xhtml");
    // The first ".." uses up "OPS/" and the second has nothing left to remove. Such a path is
    // refused, not cut off at the root; with an empty base a single ".." is already too many.
    EXPECT_THROW(memberPath("OPS/", "../../x"), BookProblem);
    EXPECT_THROW(memberPath("", "../x"), BookProblem);
}

// Each refusal must name its own cause, since the message is what a user gets to see. The table
// checks a fragment of it, so the wording around the fragment may change.
TEST(Books, BrokenOrIncompleteBooksAreRefused) {
    std::vector<ZipMember> noPackage = epubSampleMembers();
    // Each list starts from a fresh copy of the sample, because erase shifts the members after the
    // one removed and an index would then mean another member.
    noPackage.erase(noPackage.begin() + 2); // the package document
    std::vector<ZipMember> noContainer = epubSampleMembers();
    noContainer.erase(noContainer.begin() + 1);
    // Used twice: whole, it is a sound archive with no book in it; cut in half, it lacks the
    // directory that a zip keeps at its end, which is a different refusal.
    const std::string zipped = zipArchive({{"a.txt", "just text"}});
    const struct {
        const char* name;
        // A std::string because the Kindle case starts with 60 zero bytes; its signature follows
        // at offset 60, not at the start of the data as with PDF and RTF.
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"FB2 with a tag left open", "<?xml version=\"1.0\"?><FictionBook><body><p>x</body>",
         "broken XML in the book, line 1"},
        {"XML that is no FictionBook", "<?xml version=\"1.0\"?><svg/>", "no FictionBook"},
        {"EPUB without its package document", zipArchive(noPackage),
         "an EPUB without its package document \"OPS/package.opf\""},
        {"EPUB without a container", zipArchive(noContainer), "without META-INF/container.xml"},
        {"a zip of no book", zipped, "neither an EPUB nor an FB2"},
        {"a cut zip", zipped.substr(0, zipped.size() / 2), "broken zip archive"},
        {"a PDF", "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", "a PDF document, which is none"},
        {"an RTF document", "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}} Text.\\par}",
         "an RTF document, which is none of the books read here (EPUB, FB2, HTML or text)"},
        {"a Kindle book", std::string(60, '\0') + "BOOKMOBI" + std::string(20, '\0'),
         "a Mobipocket or Kindle book"},
        {"FB2 of empty sections",
         "<?xml version=\"1.0\"?><FictionBook><body><section/></body>"
         "</FictionBook>",
         "no text in it (an FB2 book)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full message is printed on failure. An empty one there means that the book was
        // accepted.
        EXPECT_NE(refusal(c.bytes).find(c.problem), std::string::npos) << refusal(c.bytes);
    }
}

using HostileBooks = InTempDir;

TEST_F(HostileBooks, ExternalEntitiesBringNothingIn) {
    // The file must really exist where the entities point. Without it the references would come
    // out empty even if the parser did load external files, and the test would prove nothing.
    writeWholeFile("secret.txt", "PRIVATE");
    // The same file is named by absolute path, by relative name and by URL, as a loader may treat
    // these differently. The internal entity is the counterpart: it needs no file and must still
    // be expanded.
    const std::string book = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE FictionBook [\n"
                             "  <!ENTITY byPath SYSTEM \"" +
                             directory +
                             "/secret.txt\">\n"
                             "  <!ENTITY byName SYSTEM \"secret.txt\">\n"
                             "  <!ENTITY byUrl SYSTEM \"file://" +
                             directory +
                             "/secret.txt\">\n"
                             "  <!ENTITY plain \"inner\">\n"
                             "]>\n"
                             "<FictionBook><body><p>a &byPath; b &byName; c &byUrl; &plain;</p>"
                             "</body></FictionBook>\n";
    // The three external references leave nothing, and the blanks on both sides of each shrink to
    // one.
    EXPECT_EQ(read(book), "a b c inner");
    // And in a chapter of an EPUB.
    const std::string chapterWithEntity = "<p>x &ext; y</p>";
    std::vector<ZipMember> members = epubWithChapter(chapterWithEntity);
    // A reference into the vector, so the edits below change the member that zipArchive packs
    // afterwards.
    std::string& xhtml = members.back().contents;
    // Replacing 0 characters is an insertion: the new DOCTYPE goes right before the <html> tag and
    // so after the one the fixture already has.
    xhtml.replace(xhtml.find("<html"), 0,
                  "<!DOCTYPE html [ <!ENTITY ext SYSTEM \"file://" + directory +
                      "/secret.txt\"> ]>\n");
    // XML allows one DOCTYPE only, so the fixture's own is cut, from its start up to the start of
    // the new one. This has to follow the insertion, because the new DOCTYPE marks where the cut
    // ends.
    xhtml.erase(xhtml.find("<!DOCTYPE html PUBLIC"),
                xhtml.find("<!DOCTYPE html [") - xhtml.find("<!DOCTYPE html PUBLIC"));
    EXPECT_EQ(read(zipArchive(members)), "x y");
}

TEST_F(HostileBooks, EntityExpansionIsRefused) {
    // Part of the expected text is libxml2's own wording, and the line number depends on how the
    // fixture is laid out, so a change in either calls for a new expectation here.
    EXPECT_NE(refusal(entityExpansionFb2(10))
                  .find("broken XML in the book, line 15: Detected an "
                        "entity reference loop"),
              std::string::npos)
        << refusal(entityExpansionFb2(10));
}

TEST_F(HostileBooks, ZipBombsAreRefused) {
    // 2 MiB of zeros deflate to about 2 KiB; the sizes the headers claim are only claims.
    const std::string zeros =
        "<?xml version=\"1.0\"?><FictionBook><body><p>" + std::string(size_t(2) << 20, '\0');
    // About 2 MiB once expanded, far below the 64 MiB a member may have, so it is the ratio to its
    // packed size that gets it refused, not the size.
    const std::string bomb = zipArchive({{"book.fb2", zeros}});
    std::vector<ZipMember> epub = epubWithChapter("<p>x</p>");
    // The zeros follow a complete chapter, so the start of the member is an ordinary document and
    // its expansion is what must stop it.
    epub.back().contents += zeros;
    // The two altered headers test both directions. 96u << 20 claims 96 MiB and is refused on the
    // claim. 400000 claims less than the 2097152 zeros really there, so the data runs past its
    // stated size and the archive counts as broken.
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"expands a thousand times", bomb, "member \"book.fb2\" expands "},
        {"claims more than a member may hold", withClaimedSize(bomb, 96u << 20),
         "member \"book.fb2\" expands to 96 MiB, more than the 64 MiB a book member may"},
        {"holds more than it claims", withClaimedSize(bomb, 400000), "broken zip archive"},
        {"an EPUB chapter", zipArchive(epub), "member \"c.xhtml\" expands "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(refusal(c.bytes).find(c.problem), std::string::npos) << refusal(c.bytes);
    }
}

// Two cases are set apart: an odd name that nothing refers to does no harm and the book reads as
// usual, while a reference that climbs out of the archive makes the whole book refused.
TEST_F(HostileBooks, MemberNamesAreNeverPaths) {
    // A member named "../x" is only a name, and a spine entry that climbs out of the archive is
    // refused.
    std::vector<ZipMember> members = epubSampleMembers();
    // No spine entry names this member, so its text must not turn up in the result.
    members.push_back({"../x", "<html><body><p>outside</p></body></html>"});
    EXPECT_EQ(read(zipArchive(members)), epubSampleParagraphs);
    std::vector<ZipMember> climbing = epubWithChapter("<p>x</p>");
    // The 14 in the replacement is the length of href="c.xhtml". The edit has to come before the
    // push_back on `climbing`, which may move the members and leave this reference dangling.
    std::string& package = climbing[2].contents;
    package.replace(package.find("href=\"c.xhtml\""), 14, "href=\"../x\"");
    // The member exists under exactly the name the spine gives, so the refusal must come from the
    // path itself and not from a failed lookup.
    climbing.push_back({"../x", "<html><body><p>outside</p></body></html>"});
    EXPECT_NE(refusal(zipArchive(climbing)).find("\"../x\" lies outside the archive"),
              std::string::npos);
}

// The paragraphs' one buffer: what goes in comes out in order, empty lines too (those after a
// paragraph kept as a mark on it), and pop_back and back see the last one of either kind.
TEST(Paragraphs, GiveBackWhatWasPushedInOrder) {
    // Unlike shown(), this puts "|" after each paragraph and not between them. One empty paragraph
    // gives "|" and none gives "", so empty lines at the end can be counted.
    const auto shownAll = [](const Paragraphs& paragraphs) {
        std::string text;
        for (const Paragraph& p : paragraphs)
            text += std::string(p.heading ? "#" : "") + (p.preformatted ? ">" : "") +
                    std::string(p.text) + "|";
        return text;
    };
    Paragraphs paragraphs;
    EXPECT_TRUE(paragraphs.empty());
    EXPECT_EQ(shownAll(paragraphs), "");
    // The values in braces are text, heading, preformatted. An empty heading is in the list
    // because it is not an empty line: it must come back as "#" and not be folded into a mark on
    // the paragraph before it.
    const Paragraph pushed[] = {
        {""}, {""}, {"Title", true}, {""}, {"  code", false, true}, {"", true}, {"x"}, {""}, {""},
    };
    for (const Paragraph& p : pushed)
        paragraphs.push_back(p);
    // The size counts paragraphs as pushed, including empty lines that are stored as a mark and
    // have no record of their own.
    EXPECT_EQ(paragraphs.size(), 9u);
    EXPECT_EQ(shownAll(paragraphs), "||#Title||>  code|#|x|||");
    paragraphs.pop_back(); // the second empty line, a record of its own
    EXPECT_EQ(shownAll(paragraphs), "||#Title||>  code|#|x||");
    // This empty line exists only as a mark on "x", yet back() must present it as a paragraph with
    // empty text.
    EXPECT_EQ(paragraphs.back().text, "");
    paragraphs.pop_back(); // the empty line that was a mark on "x"
    // Popping the marked empty line clears the mark and leaves the paragraph that carried it.
    EXPECT_EQ(paragraphs.back().text, "x");
    paragraphs.pop_back();
    paragraphs.pop_back(); // the empty heading
    EXPECT_EQ(paragraphs.back().text, "  code");
    EXPECT_TRUE(paragraphs.back().preformatted);
    // The first letter is two valid bytes and passes unchanged. The two bad bytes give one U+FFFD
    // each and are not merged, and the "z" after them is kept.
    paragraphs.push_back({"\u0414\xF8\xFFz"}); // bytes UTF-8 never has become U+FFFD
    EXPECT_EQ(shownAll(paragraphs), "||#Title||>  code|\u0414\uFFFD\uFFFDz|");
    // 9 pushed, 4 popped, 1 pushed again. The count must hold although some of those steps only
    // set or cleared a mark.
    EXPECT_EQ(paragraphs.size(), 6u);
    // Goes down to the two empty lines at the start, which have no text before them to be marked
    // on, so pop_back is tried on those as well.
    for (size_t i = 0; i < 6; ++i)
        paragraphs.pop_back();
    EXPECT_TRUE(paragraphs.empty());
    EXPECT_EQ(shownAll(paragraphs), "");
}

namespace {

// The map is kept beside the bytes and the summary because summaryLine needs it again after the
// encoding is done.
struct Encoded {
    CodePageMap map;
    std::string bytes;
    OutputSummary summary;
};

Encoded encode(const std::vector<std::string>& paragraphs, const char* codePage) {
    Encoded out;
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one. An unknown code page is therefore noted as a failure and the
    // encoding still runs.
    EXPECT_EQ(mapCodePage(codePage, out.map), "");
    BookText book;
    for (const std::string& text : paragraphs)
        book.paragraphs.push_back({text, false});
    // The summary is filled through the reference. Each call of this helper has its own, so counts
    // do not carry over from one case to the next.
    out.bytes = encodeBook(book, out.map, out.summary);
    return out;
}

} // namespace

TEST(BookLanguage, ChoosesTheCodePageFromTheLanguageThenTheEncoding) {
    // The language is asked first and wins over the encoding: "de-de" gives CP1252 although the
    // text was in Windows-1251. The encoding counts when the language is empty or, like "ja",
    // settles nothing; then comes the default. A script inside the language tag matters too: "sr"
    // is Cyrillic, "sr-latn-rs" gets the Central European page.
    const struct {
        const char* language;
        const char* encoding;
        const char* codePage;
        const char* why;
    } cases[] = {
        {"ru", "", "WINDOWS-1251", "from the book's language (ru)"},
        {"uk-ua", "", "WINDOWS-1251", "from the book's language (uk-ua)"},
        {"sr", "", "WINDOWS-1251", "from the book's language (sr)"},
        {"sr-latn-rs", "", "WINDOWS-1250", "from the book's language (sr-latn-rs)"},
        {"de-de", "WINDOWS-1251", "CP1252", "from the book's language (de-de)"},
        {"pl", "", "WINDOWS-1250", "from the book's language (pl)"},
        {"hu", "", "WINDOWS-1250", "from the book's language (hu)"},
        {"el", "", "WINDOWS-1253", "from the book's language (el)"},
        {"tr", "", "WINDOWS-1254", "from the book's language (tr)"},
        {"lv", "", "WINDOWS-1257", "from the book's language (lv)"},
        {"", "ISO-8859-1", "CP1252", "from the text's encoding"},
        {"", "KOI8-U", "WINDOWS-1251", "from the text's encoding"},
        {"ja", "ISO-8859-2", "WINDOWS-1250", "from the text's encoding"},
        {"ja", "", "WINDOWS-1251", "the default"},
        {"", "", "WINDOWS-1251", "the default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.encoding);
        // Filled by codePageForBook with the reason for its choice. Checking it shows that a right
        // code page was not reached by the wrong rule, as the default and the Russian rule give
        // the same page.
        std::string why;
        EXPECT_EQ(codePageForBook(c.language, c.encoding, why), c.codePage);
        EXPECT_EQ(why, c.why);
    }
}

TEST(CodePageOutput, CharactersTheCodePageLacks) {
    const struct {
        const char* codePage;
        const char* text;
        const char* bytes;
        // Characters of the text are counted, not bytes written: in the ISO-8859-5 row the
        // ellipsis becomes three dots but adds 1 to the 6. Characters that the code page has add
        // nothing, and removed ones are kept out of `replaced`.
        size_t replaced, removed;
    } cases[] = {
        // Windows-1251 has the dashes, the typographic quotes, the ellipsis and the no-break
        // space; thin spaces become blanks, the narrow no-break space the no-break space.
        {"WINDOWS-1251", "\u0414\u0430 \u2014 \u00AB\u201E\u2026\u00A0\u2009\u202F",
         "\xC4\xE0 \x97 \xAB\x84\x85\xA0 \xA0", 2, 0},
        // ISO-8859-5 has Cyrillic and the no-break space, but none of the typography.
        {"ISO-8859-5", "\u0414\u2014\u2013\u201C\u2019\u2026\u00AB\u00A0", "\xB4--\"'...\"\xA0", 6,
         0},
        // Latin-1: accents off where it lacks the letter, iconv's transliteration, then "?".
        {"ISO-8859-1", "\u00E9\u0107\u0141\u00A9\uFB01\u4E2D\u0416",
         "\xE9"
         "cL\xA9"
         "fi?ZH",
         5, 0},
        // Soft hyphens, zero-width characters and combining marks go.
        {"WINDOWS-1251", "re\u00ADad\u200By e\u0301", "ready e", 0, 3},
        {"WINDOWS-1252", "v\u20D7 a\u1DC4 o\uFE20o\uFE21 x\u1AB0", "v a oo x", 0, 5},
        // Pre-1918 spelling in today's letters; i stays where the code page has it.
        {"WINDOWS-1251",
         "\u0412\u0463\u0440\u0430 \u0473\u0435\u0430\u0442\u0440\u044A "
         "\u043C\u0475\u0440\u043E \u0456 \u0472\u0462\u0474",
         "\xC2\xE5\xF0\xE0 \xF4\xE5\xE0\xF2\xF0\xFA \xEC\xE8\xF0\xEE \xB3 \xD4\xC5\xC8", 6, 0},
        {"KOI8-R", "\u0463\u0456\u0406\u0457", "\xC5\xC9\xE9\xC9", 4, 0},
        // Letters of other Cyrillic languages as the nearest Russian letter.
        {"KOI8-R", "\u04D9\u04E9\u04AF\u04B1\u049B\u0493\u04A3\u04BB\u04D8\u049A",
         "\xC1\xCF\xD5\xD5\xCB\xC7\xCE\xC8\xE1\xEB", 10, 0},
        // Where no Cyrillic is, the replacement is replaced in turn: through "е" to "e".
        {"WINDOWS-1252", "\u0463 \u0416 \u0473", "e ZH f", 3, 0},
        // Math, arrows, superscripts and subscripts in ASCII.
        {"WINDOWS-1251", "\u2248\u221A\u2192\u2190\u2191\u2193\u2264\u2265\u2260\u00D7",
         "~sqrt-><-^v<=>=!=x", 10, 0},
        // A note's arrow back to its reference, where it is text and no link (a text-style
        // variation selector after it goes).
        {"WINDOWS-1251", "\u0414\u0430.\u21A9\uFE0E \u21AA", "\xC4\xE0.<- ->", 2, 1},
        {"CP866", "x\u00B2+y\u00B3 H\u2082O 10\u207B\u2079", "x2+y3 H2O 10-9", 5, 0},
        // Box drawing of every weight, double lines and rounded corners too.
        {"WINDOWS-1251", "\u2554\u2550\u2557\u2551\u250F\u2501\u2503\u256D\u2574\u2572\u2571",
         "+=+|+-|+-\\/", 11, 0},
        // A second form where the first is missing: the rouble sign.
        {"KOI8-R", "5\u20BD", "5\xD2\xD5\xC2.", 1, 0},
        {"WINDOWS-1252", "5\u20BD", "5RUB", 1, 0},
        // Signs of books that Windows-1251 lacks: the pound, set signs in words, brackets,
        // the dashes of withheld names, mathematical script letters.
        {"WINDOWS-1251", "\u00A35 x\u2208A\u2286B \u27E8u\u27E9", "GBP 5 x in A subseteq B <u>", 5,
         0},
        {"WINDOWS-1251", "Mr. \u2E3A, \u2E3B \U0001D49E\U0001D4A2", "Mr. \x97\x97, \x97\x97\x97 CG",
         4, 0},
        {"KOI8-R", "\u2E3A", "----", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.text);
        const Encoded out = encode({c.text}, c.codePage);
        // The line end is CR LF whatever the code page, and the last paragraph gets one too.
        EXPECT_EQ(out.bytes, std::string(c.bytes) + "\r\n");
        // A replacement reached in several steps counts once. In Windows-1252 U+0463 goes through
        // a Cyrillic letter to "e", yet the three letters of that row give 3.
        EXPECT_EQ(out.summary.replaced, c.replaced);
        EXPECT_EQ(out.summary.removed, c.removed);
    }
}

// Signs found in real books that once came out as "?" in Windows-1251.
TEST(CodePageOutput, SignsOfBooksHaveReplacements) {
    // The blanks between the signs are in the code page and do not count, so the number of signs
    // is the number of replacements expected below.
    const char* const signs =
        "\u00A3 \u025B \u026A \u2208 \u2209 \u2218 \u2225 \u2229 \u222A \u2282 \u2284 \u2286 "
        "\u2288 \u228A \u2295 \u22A0 \u22C6 \u22EF \u2300 \u25AB \u25B3 \u25B4 \u25FC \u2666 "
        "\u27E8 \u27E9 \u2E3A \u2E3B \U0001D49E \U0001D4A2 \U0001D4A6 \U0001D4A9 \U0001D4AA "
        "\U0001D4AE";
    const Encoded out = encode({signs}, "WINDOWS-1251");
    // There are 34 signs in the list, so adding one means raising this number. A sign that was
    // removed, or passed through unchanged, would show up as a lower count.
    EXPECT_EQ(out.summary.replaced, 34u);
    // Needed besides the count above, because a character written as "?" is also counted as
    // replaced.
    EXPECT_EQ(out.summary.asQuestion, 0u) << out.bytes;
}

// Every row ends in something an ASCII-only code page can write, and in a Cyrillic code page
// a Cyrillic letter is never written in Latin letters.
TEST(CodePageOutput, EveryReplacementReachesPlainText) {
    // ASCII is the hardest target, with nothing beyond 7 bits to fall back on; KOI8-R stands for
    // the Cyrillic pages in the second check. Both must load, or the loop would test nothing,
    // hence the ASSERTs.
    CodePageMap ascii, koi8;
    ASSERT_EQ(mapCodePage("ASCII", ascii), "");
    ASSERT_EQ(mapCodePage("KOI8-R", koi8), "");
    for (const ReplacementRow& row : replacementRows) {
        std::string text;
        appendUtf8(text, row.character);
        SCOPED_TRACE(text);
        BookText book;
        // The brackets exist in both code pages and are not letters, so they are neither replaced
        // themselves nor caught by the isalpha check below.
        book.paragraphs.push_back({"<" + text + ">", false});
        OutputSummary summary;
        const std::string plain = encodeBook(book, ascii, summary);
        // A row whose first form itself contains "?" is left out, since there the question mark is
        // what the table asks for. For the others it would mean that the chain of replacements
        // ended in a character without a row.
        if (std::u32string_view(row.forms[0]).find(U'?') == std::u32string_view::npos) {
            EXPECT_EQ(summary.asQuestion, 0u) << plain;
        }
        // Only the Cyrillic block goes on to the second check. Other signs may well be written in
        // Latin letters in a Cyrillic page, as U+2208 is with "in".
        if (row.character < 0x0400 || row.character > 0x04FF) continue;
        // A separate summary, so that the counts of the ASCII pass are not mixed with these; only
        // the bytes are looked at here.
        OutputSummary cyrillicSummary;
        const std::string cyrillic = encodeBook(book, koi8, cyrillicSummary);
        // Bytes of Cyrillic letters are above 0x7F and negative where char is signed, which
        // isalpha must not be given, hence the cast. In the default "C" locale it is true for A to
        // Z and a to z only, so a hit means a Latin letter.
        for (const char b : cyrillic)
            EXPECT_FALSE(std::isalpha((unsigned char)b)) << cyrillic;
    }
}

TEST(CodePageOutput, LinesEmptyLinesAndTheSummary) {
    // The two empty paragraphs and the one holding just a soft hyphen fall together into one empty
    // line before "Two". The empty paragraph at the start is dropped, but the one at the end is
    // written, which is why the bytes end in two line ends.
    const Encoded out =
        encode({"", "\u2014 One", "", "", "\u00AD", "Two \u4E2D\u4E2D\u00AD", "", "\u2192", ""},
               "ISO-8859-1");
    // No empty line at the start, none twice, none for a paragraph of removed characters.
    EXPECT_EQ(out.bytes, "- One\r\n\r\nTwo ??\r\n\r\n->\r\n\r\n");
    EXPECT_EQ(out.summary.paragraphs, 3u);
    // Replaced are the dash, U+4E2D twice and the arrow, which makes 4, and the soft hyphens
    // removed make 2, 6 together. The list after "first" names each character once, in the order
    // in which the text first uses it, so the second U+4E2D is missing there.
    EXPECT_EQ(summaryLine(out.summary, "ISO-8859-1", out.map),
              "6 characters are not in ISO-8859-1: 4 replaced (2 by \"?\"), 2 removed (2 soft "
              "hyphens); first U+2014 \"\u2014\" as \"-\", U+00AD (soft hyphen) removed, U+4E2D "
              "\"\u4E2D\" as \"?\", U+2192 \"\u2192\" as \"->\"");
    const Encoded plain = encode({"plain"}, "ISO-8859-1");
    // When nothing was replaced or removed the line is empty, so a caller can tell from it that
    // there is nothing to report.
    EXPECT_EQ(summaryLine(plain.summary, "ISO-8859-1", plain.map), "");
}
