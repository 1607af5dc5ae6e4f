// veltrana-text's hyphenation on texts made here: the break points against libhyphen's own
// answer with Debian's patterns (/usr/share/hyphen, the test packages), what is left unbroken,
// the no-break spaces, code pages without a soft hyphen or a no-break space, the choice of the
// language, and the program's option.
#include "test_support.h"

#include "book_text/book_file.h"
#include "book_text/code_page_output.h"
#include "book_text/hyphenation.h"
#include "book_text/utf8.h"

#include "common/code_page.h"
#include <algorithm>
#include <hyphen.h>
#include <iconv.h>
#include <map>
#include <memory>

namespace {

// mapCodePage reports a failure as a message and success as an empty string. The message is thrown
// on, so that a test does not run with a map that was never filled.
CodePageMap codePage(const char* name) {
    CodePageMap map;
    const std::string problem = mapCodePage(name, map);
    if (!problem.empty()) throw std::runtime_error(problem);
    return map;
}

// The code page's bytes back in UTF-8, the soft hyphen shown as "=" and the no-break space
// as "_".
std::string shownBytes(const std::string& bytes, const CodePageMap& map) {
    std::string shown;
    for (const char b : bytes) {
        const auto byte = uint8_t(b);
        const char32_t c = byte < firstCellCode ? byte : map.characterOf[byte - firstCellCode];
        // The test is on the character and not on the byte, since code pages place these two
        // differently: the no-break space is 0xA0 in Windows-1251 but 0x9A in KOI8-R. A "=" or "_"
        // of the text itself comes out the same as a mark, which matters when a test text has one.
        if (c == 0xAD)
            shown += '=';
        else if (c == 0xA0)
            shown += '_';
        else
            appendUtf8(shown, c);
    }
    return shown;
}

struct Hyphenated {
    std::string text; // shownBytes of the paragraphs, "|" between them
    std::vector<std::string> notices;
};

// Runs paragraphs through TextHyphenation and encodeBook as a whole book and gives the result back
// as readable text. An empty language leaves the choice to bookLanguage and, if that is empty too,
// to the code page.
Hyphenated hyphenate(const std::vector<Paragraph>& paragraphs, const CodePageMap& map,
                     const std::string& language, const std::string& bookLanguage = "") {
    BookText book;
    for (const Paragraph& paragraph : paragraphs)
        book.paragraphs.push_back(paragraph);
    Hyphenated result;
    TextHyphenation hyphenation({true, language}, bookLanguage, map, result.notices);
    OutputSummary summary;
    const std::string bytes = encodeBook(book, map, summary, &hyphenation);
    std::string text;
    // Cuts the bytes at CR LF and puts "|" between the pieces, so "one\r\ntwo\r\n" becomes
    // "one|two". Anything after the last line end would be dropped. No "|" is written while text
    // is still empty, so empty paragraphs at the start leave no trace.
    for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        text.append(text.empty() ? "" : "|").append(bytes, start, end - start);
    result.text = shownBytes(text, map);
    return result;
}

Hyphenated hyphenate(const std::string& paragraph, const char* codePageName,
                     const std::string& language) {
    return hyphenate({{paragraph}}, codePage(codePageName), language);
}

// Converts a whole text with iconv or throws, for an unknown encoding as for a text that does not
// convert. The parameters run from source to target, while iconv_open wants the target first.
std::string converted(const std::string& text, const char* from, const char* to) {
    iconv_t conversion = iconv_open(to, from);
    if (conversion == iconv_t(-1)) throw std::runtime_error(std::string("no iconv for ") + from);
    // iconv wants a pointer to writable input, hence the copy. The output gets four bytes for each
    // input byte, which covers one-byte letters growing to UTF-8, and four more so that it is
    // never empty.
    std::string in = text, out(text.size() * 4 + 4, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t done = iconv(conversion, &inAt, &inLeft, &outAt, &outLeft);
    // Closed before the result is looked at, so that the throw below does not leave the descriptor
    // open.
    iconv_close(conversion);
    if (done == size_t(-1)) throw std::runtime_error("cannot convert " + text);
    out.resize(out.size() - outLeft);
    return out;
}

// libhyphen's own hyphenation of a lowercase word, "=" at each point, with the file read by
// libhyphen itself and the word converted to its encoding by iconv.
std::string libhyphenWord(const std::string& file, const std::string& word) {
    struct Free {
        void operator()(HyphenDict* dict) const { hnj_hyphen_free(dict); }
    };
    // Kept for the whole run, so that a pattern file is parsed once however many words are asked
    // for. A file that failed to load leaves an empty pointer and is tried again on the next call.
    static std::map<std::string, std::unique_ptr<HyphenDict, Free>> loaded;
    auto& dict = loaded[file];
    if (!dict) dict.reset(hnj_hyphen_load(file.c_str()));
    if (!dict) throw std::runtime_error("cannot load " + file);
    // The first line of a pattern file names its encoding, and the first 64 bytes are searched for
    // it. Without a line end in them the whole piece would be taken as the name, and iconv_open
    // would refuse it.
    const std::string start = readWholeFile(file).substr(0, 64);
    const std::string encoding = start.substr(0, start.find('\n'));
    const std::string bytes = converted(word, "UTF-8", encoding.c_str());
    // hyphens takes a value for each byte of the word; marked takes the word with at most one "="
    // after each byte, and a final zero. For the 11 bytes of "hyphenation" that makes 16 and 27.
    // The sizes count bytes in the dictionary's encoding, not letters.
    std::vector<char> hyphens(bytes.size() + 5), marked(bytes.size() * 2 + 5);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dict.get(), bytes.c_str(), int(bytes.size()), hyphens.data(),
                          marked.data(), &rep, &pos, &cut);
    // rep is set when a break would change the spelling, which a "=" between two letters cannot
    // show. Such a word is no use as an expected value here, so it stops the test.
    if (rep != nullptr) throw std::runtime_error("a non-standard break in " + word);
    return converted(marked.data(), encoding.c_str(), "UTF-8");
}

} // namespace

// The words of a language go through the program's hyphenation as one paragraph and through
// libhyphen one at a time, and the two must agree. That also shows that a word's neighbours do not
// change its points.
TEST(Hyphenation, BreakPointsAreLibhyphensForEachLanguage) {
    const struct {
        const char* language;
        const char* codePage;
        const char* file;
        std::vector<std::string> words; // lowercase
        // Written out here because the other expected values come from the same pattern files: if
        // both sides found no points at all they would still agree, but this string would be
        // missing. It may be the start of a word, as "пере=несе" is of "перенесення".
        const char* known;              // one word as a reader would break it
    } cases[] = {
        {"ru",
         "WINDOWS-1251",
         "hyph_ru_RU.dic",
         {"электрификация", "непредсказуемость", "достопримечательность", "автоматически",
          "переносятся", "хорошо", "ёлочка", "объявление", "подъезд", "взаимодействие",
          "государство", "тридцатилетний"},
         "элек=три=фи=ка=ция"},
        {"uk",
         "WINDOWS-1251",
         "hyph_uk_UA.dic",
         {"перенесення", "українська", "мовознавство", "п'ятниця", "держава", "їжачок",
          "батьківщина", "знаходження", "пам'ятати", "щоденник"},
         "пере=несе"},
        {"en-us",
         "CP1252",
         "hyph_en_US.dic",
         {"hyphenation", "typesetting", "tradition", "dictionary", "extraordinary", "information",
          "computer", "responsibility", "characteristically", "unbelievable", "paragraph"},
         "hy=phen=ation"},
        {"en-gb",
         "CP1252",
         "hyph_en_GB.dic",
         {"hyphenation", "typesetting", "tradition", "dictionary", "extraordinary", "information",
          "colour", "responsibility", "characteristically", "unbelievable", "paragraph"},
         "hy=phen=a=tion"},
        {"de",
         "CP1252",
         "hyph_de_DE.dic",
         {"donaudampfschifffahrtsgesellschaft", "silbentrennung", "häuser", "straßen", "übergrößen",
          "bundesverfassungsgericht", "eichhörnchen", "wörterbuch", "zusammenarbeit"},
         "sil=ben=tren=nung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const std::string file = std::string("/usr/share/hyphen/") + c.file;
        std::string paragraph, expected;
        for (const std::string& word : c.words) {
            paragraph.append(paragraph.empty() ? "" : " ").append(word);
            expected.append(expected.empty() ? "" : " ").append(libhyphenWord(file, word));
        }
        const Hyphenated result = hyphenate(paragraph, c.codePage, c.language);
        EXPECT_EQ(result.text, expected);
        EXPECT_NE(result.text.find(c.known), std::string::npos) << result.text;
        ASSERT_EQ(result.notices.size(), 0u) << result.notices[0];
    }
    // Capitals, quotes and punctuation around a word leave its points as they are.
    const std::string russian = "/usr/share/hyphen/hyph_ru_RU.dic";
    // substr(2) drops the first letter, which as a Cyrillic one takes two bytes in UTF-8, and the
    // capital written before it takes its place, since libhyphen is asked for the lowercase word.
    EXPECT_EQ(hyphenate("«Электрификация», Государство!", "WINDOWS-1251", "ru").text,
              "«Э" + libhyphenWord(russian, "электрификация").substr(2) + "», Г" +
                  libhyphenWord(russian, "государство").substr(2) + "!");
    // A compound is broken in each part, never next to its hyphen.
    EXPECT_EQ(hyphenate("extraordinary-responsibility", "CP1252", "en").text,
              libhyphenWord("/usr/share/hyphen/hyph_en_US.dic", "extraordinary") + "-" +
                  libhyphenWord("/usr/share/hyphen/hyph_en_US.dic", "responsibility"));
}

TEST(Hyphenation, WhatATypesetterWouldNotBreakStaysWhole) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"digits", "information2 3information 1990s", "information2 3information 1990s"},
        {"a link and a mail address",
         "http://information.org/dictionary www.information.org information@dictionary.org",
         "http://information.org/dictionary www.information.org information@dictionary.org"},
        {"capitals: abbreviations and names with capitals inside",
         "INFORMATION McInformation Information", "INFORMATION McInformation In=for=ma=tion"},
        {"a word with soft hyphens of its own keeps them, and only them",
         "infor\u00ADmation dictionary", "infor=mation dic=tio=nary"},
        {"code", "dictionary_information information+dictionary Information::Dictionary",
         "dictionary_information information+dictionary Information::Dictionary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hyphenate(c.text, "CP1252", "en").text, c.expected);
    }
    // Headings and preformatted lines are left as they are; the book's own soft hyphens in
    // them are kept.
    const CodePageMap map = codePage("CP1252");
    // The members of Paragraph are set by position: the second makes a heading, the third a
    // preformatted line. The first paragraph is an ordinary one and shows that the hyphenation is
    // at work.
    EXPECT_EQ(hyphenate({{"Information"},
                         {"The information", true},
                         {"  information  dic\u00ADtionary", false, true}},
                        map, "en")
                  .text,
              "In=for=ma=tion|The information|  information  dic=tionary");
}

// A one-letter word is tied to the word after it, so in "и к саду" both blanks change and the
// three stay together. A dash is tied to the word before it, which leaves a dash that opens the
// paragraph as it is. A comma after the letter prevents the tie, as in "я, он", and single letters
// that are no words, such as "ж", are not tied. The English row stays unchanged.
TEST(Hyphenation, OneLetterWordsAndDashesHoldToTheirNeighbours) {
    const struct {
        const char* language;
        std::string text;
        std::string expected; // "_" for a no-break space
    } cases[] = {
        {"ru", "в дом и к саду", "в_дом и_к_саду"},
        {"ru", "В доме. А потом", "В_доме. А_потом"},
        {"ru", "(в нём) «и тут»", "(в_нём) «и_тут»"},
        {"ru", "я, он и я", "я, он и_я"},
        {"ru", "Он \u2014 врач \u2013 и - всё", "Он_\u2014 врач_\u2013 и_- всё"},
        {"ru", "\u2014 Да, \u2014 сказал он", "\u2014 Да,_\u2014 сказал он"},
        {"ru", "ж ы ь", "ж ы ь"},
        {"uk", "з ним і з нею", "з_ним і_з_нею"},
        {"bg", "в града с нея", "в_града с_нея"},
        {"be", "ў хаце і ў полі", "ў_хаце і_ў_полі"},
        {"en", "a dog \u2014 I think", "a dog \u2014 I think"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Words too short to break: only the blanks change.
        EXPECT_EQ(hyphenate(c.text, "WINDOWS-1251", c.language).text, c.expected);
    }
    // A code page without a no-break space gets none.
    CodePageMap noNoBreakSpace = codePage("WINDOWS-1251");
    for (char32_t& c : noNoBreakSpace.characterOf)
        if (c == 0xA0) c = 0;
    EXPECT_EQ(hyphenate({{"в дом \u2014 и"}}, noNoBreakSpace, "ru").text, "в дом \u2014 и");
}

TEST(Hyphenation, CodePagesWithoutASoftHyphenGetNone) {
    // The book's own soft hyphen goes as it does without --hyphenate.
    const std::string text = "Электри\u00ADфикация \u2014 в доме";
    for (const char* name : {"KOI8-R", "CP866"}) {
        SCOPED_TRACE(name);
        const Hyphenated result = hyphenate(text, name, "ru");
        // Both have a no-break space, which still ties; neither has the dash.
        EXPECT_EQ(result.text, "Электрификация_- в_доме");
        ASSERT_EQ(result.notices.size(), 1u);
        EXPECT_EQ(result.notices[0], "hyphenation: the code page has no soft hyphen, so no "
                                     "break points are written");
    }
}

TEST(Hyphenation, TheLanguageAskedForThenTheBooksThenTheCodePages) {
    const CodePageMap cp1252 = codePage("CP1252"), cp1251 = codePage("WINDOWS-1251");
    const struct {
        const char* name;
        // Some rows bind this reference to a temporary, as codePage("KOI8-U") gives one.
        // Initialising an aggregate in braces extends such a temporary's life to that of the
        // array, so the map is still there in the loop.
        const CodePageMap& map;
        std::string asked, book;
        std::string expectedLanguage;
        // Null where just the chosen language is checked, so that the row does not need that
        // language's patterns to be installed.
        const char* file; // the patterns the summary names
    } cases[] = {
        {"asked over the book's", cp1252, "en-GB", "de", "en-gb", "hyph_en_GB.dic"},
        {"the book's over the code page's", cp1252, "", "de-AT", "de-at", "hyph_de_AT.dic"},
        {"a region without patterns: the language's", cp1252, "", "de-IT", "de-it",
         "hyph_de_DE.dic"},
        {"English without a region: US", cp1252, "", "en", "en", "hyph_en_US.dic"},
        {"New Zealand English: GB", cp1252, "en-NZ", "", "en-nz", "hyph_en_GB.dic"},
        {"CP1252: English", cp1252, "", "", "en", "hyph_en_US.dic"},
        {"WINDOWS-1251: Russian", cp1251, "", "", "ru", "hyph_ru_RU.dic"},
        {"KOI8-U: Ukrainian", codePage("KOI8-U"), "", "", "uk", nullptr},
        {"CP1250: Polish", codePage("CP1250"), "", "", "pl", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notices;
        TextHyphenation hyphenation({true, c.asked}, c.book, c.map, notices);
        EXPECT_EQ(hyphenation.language(), c.expectedLanguage);
        if (c.file != nullptr) {
            EXPECT_TRUE(notices.empty());
            EXPECT_EQ(hyphenation.summary().rfind(
                          "hyphenation: " + c.expectedLanguage + " from " + c.file + ", ", 0),
                      0u)
                << hyphenation.summary();
        }
    }
    // The choice shows in the breaks: British and American English differ.
    EXPECT_EQ(hyphenate({{"hyphenation"}}, cp1252, "", "en-gb").text, "hy=phen=a=tion");
    EXPECT_EQ(hyphenate({{"hyphenation"}}, cp1252, "en-us", "en-gb").text, "hy=phen=ation");
    // A language without patterns: one line naming the package, and no soft hyphens but the
    // book's own.
    const Hyphenated none = hyphenate({{"hyphenation hyphen\u00ADation"}}, cp1252, "eo");
    EXPECT_EQ(none.text, "hyphenation hyphen=ation");
    ASSERT_EQ(none.notices.size(), 1u);
    EXPECT_EQ(none.notices[0], "hyphenation: no patterns for \"eo\" in /usr/share/hyphen (install "
                               "the Debian package hyphen-eo where there is one), so no break "
                               "points are written");
}

using HyphenationRun = InTempDir;

// Runs the program twice on one book, without and with --hyphenate, and compares the results. Both
// runs write text.txt in the same directory, so the first must be read before the second starts.
TEST_F(HyphenationRun, TheOptionAddsOnlySoftHyphensAndNoBreakSpaces) {
    std::string story;
    // Forty sentences, each with "в", "и" and a dash once as words of their own, give the 40 × 3 =
    // 120 no-break spaces in the message below. The title adds none.
    for (int i = 0; i < 40; ++i)
        story += "Электрификация всей страны \u2014 это в первую очередь государственная "
                 "задача, и решать её надо сообща.\n\n";
    writeWholeFile("story.fb2",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FictionBook><description>"
                   "<title-info><lang>ru</lang></title-info></description><body><section>"
                   "<title><p>Глава первая</p></title><p>" +
                       story + "</p></section></body></FictionBook>\n");
    const ProgramResult plain = runProgram(directory, VELTRANA_TEXT_BINARY, {"story.fb2"});
    ASSERT_EQ(plain.exitCode, 0) << plain.standardError;
    const std::string before = readWholeFile("text.txt");
    const ProgramResult hyphenated =
        runProgram(directory, VELTRANA_TEXT_BINARY, {"--hyphenate", "story.fb2"});
    ASSERT_EQ(hyphenated.exitCode, 0) << hyphenated.standardError;
    const std::string after = readWholeFile("text.txt");
    // Three blanks tied in each sentence: after "в" and "и", and before the dash.
    EXPECT_EQ(hyphenated.standardError,
              "veltrana-text: hyphenation: ru from hyph_ru_RU.dic, " +
                  std::to_string(std::count(after.begin(), after.end(), '\xAD')) +
                  " soft hyphens, 120 no-break spaces\n");
    // Needed beside the check below, which would also hold if the option had done nothing.
    EXPECT_NE(after, before);
    // Windows-1251: 0xAD the soft hyphen, 0xA0 the no-break space.
    std::string back;
    // Undoes what the option may do, dropping the soft hyphens and turning no-break spaces into
    // blanks. What is left must be the first run's file byte for byte, line ends included.
    for (const char b : after)
        if (b != '\xAD') back += b == '\xA0' ? ' ' : b;
    EXPECT_EQ(back, before);
    // A language tag that is none is refused.
    const ProgramResult refused =
        runProgram(directory, VELTRANA_TEXT_BINARY, {"--hyphenate=ru ru", "story.fb2"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(
        refused.standardError,
        "veltrana-text: --hyphenate=ru ru: no language tag (ru, uk, en-us, en-gb, de, ...)\n");
}
