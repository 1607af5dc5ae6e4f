// A plain text or an HTML book that names no encoding and is no UTF-8 has it found from its
// letters: texts written here in Russian, Ukrainian, German, French, Polish and Czech, each in
// the single-byte encodings its readers use, a few paragraphs and four lines of them, read
// without --from give what --from with the right encoding gives.
#include "book_text/book_kind.h"
#include "book_text/encoding_detector.h"
#include "book_text_shown.h"
#include "common/code_page.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The Russian sample is encoded into five different code pages, so it must keep to characters that
// all of them have. A dash or quotation mark that one of them lacks would make encoded() report a
// failure.
const char* const russian =
    "Утром над рекой стоял густой туман, и рыбаки долго не решались выйти на лодках. Старый\n"
    "Михаил сидел у самой воды и чинил сеть, изредка поглядывая на небо и прислушиваясь\n"
    "к далёким гудкам парохода, который где-то за островом никак не мог найти фарватер.\n"
    "\n"
    "К полудню туман рассеялся. Солнце осветило мокрые крыши деревни, и где-то за огородами\n"
    "залаяла собака. Дети побежали к берегу, чтобы посмотреть, кто первым вернётся с уловом.\n"
    "\n"
    "Вечером вся семья собралась за столом. Говорили о погоде, о ценах на рынке и о том, что\n"
    "зима в этом году, по всем приметам, будет ранней и снежной.\n";

// The letters і and ї tell Ukrainian from Russian here: KOI8-U has them in cells where KOI8-R has
// line-drawing characters. Both already occur in the first four lines, which are also read on
// their own.
const char* const ukrainian =
    "Зранку над річкою стояв густий туман, і рибалки довго не наважувалися вийти човнами.\n"
    "Старий Михайло сидів біля самої води й лагодив сітку, час від часу поглядаючи на небо\n"
    "та прислухаючись до далеких гудків пароплава, що десь за островом шукав фарватер.\n"
    "\n"
    "Опівдні туман розвіявся. Сонце освітило мокрі дахи села, а десь за городами загавкав\n"
    "собака. Діти побігли до берега, щоб побачити, хто першим повернеться з уловом.\n"
    "\n"
    "Увечері вся родина зібралася за столом. Говорили про погоду, про ціни на ярмарку і про\n"
    "те, що зима цього року, за всіма прикметами, буде ранньою та сніжною.\n";

// The letters ä, ö, ü and ß have the same bytes in WINDOWS-1252 and ISO-8859-1, so the two encoded
// forms of this text are identical.
const char* const german =
    "Am Morgen lag dichter Nebel über dem Fluss, und die Fischer zögerten lange, mit ihren\n"
    "Booten hinauszufahren. Der alte Michael saß dicht am Wasser und flickte sein Netz,\n"
    "während er hin und wieder zum Himmel blickte und auf das ferne Tuten des Dampfers\n"
    "hörte, der hinter der Insel seine Fahrrinne nicht fand.\n"
    "\n"
    "Gegen Mittag löste sich der Nebel auf. Die Sonne beschien die nassen Dächer des Dorfes,\n"
    "und irgendwo hinter den Gärten bellte ein Hund. Die Kinder liefen zum Ufer, um zu sehen,\n"
    "wer als Erster mit einem Fang zurückkäme.\n"
    "\n"
    "Am Abend saß die ganze Familie am Tisch. Man sprach über das Wetter, über die Preise auf\n"
    "dem Markt und darüber, dass der Winter in diesem Jahr nach allen Zeichen früh käme.\n";

// Keep to letters that ISO-8859-1 has as well: an œ or a curly apostrophe exists in WINDOWS-1252
// only and could not be written in both.
const char* const french =
    "Le matin, un brouillard épais couvrait la rivière, et les pêcheurs hésitèrent longtemps\n"
    "avant de sortir leurs barques. Le vieux Michel était assis tout près de l'eau et\n"
    "réparait son filet, en levant de temps à autre les yeux vers le ciel, l'oreille tendue\n"
    "vers le bateau à vapeur qui cherchait son chenal derrière l'île.\n"
    "\n"
    "Vers midi, le brouillard se dissipa. Le soleil éclaira les toits mouillés du village,\n"
    "et quelque part derrière les jardins un chien aboya. Les enfants coururent jusqu'à la\n"
    "rive pour voir qui reviendrait le premier avec sa pêche.\n"
    "\n"
    "Le soir, toute la famille se réunit autour de la table. On parla du temps, des prix au\n"
    "marché et de l'hiver qui, d'après tous les signes, serait précoce et très enneigé.\n";

// Of the Polish letters only ą, ś and ź have different bytes in WINDOWS-1250 and ISO-8859-2; the
// byte B9, for example, is ą in the first and š in the second. All three occur in the first four
// lines, so the short reading can tell the encodings apart too.
const char* const polish =
    "Rano nad rzeką wisiała gęsta mgła i rybacy długo nie mogli się zdecydować, by wypłynąć\n"
    "łodziami. Stary Michał siedział tuż przy wodzie i naprawiał sieć, od czasu do czasu\n"
    "spoglądając w niebo i nasłuchując dalekiego buczenia parowca, który gdzieś za wyspą\n"
    "nie mógł odnaleźć toru wodnego.\n"
    "\n"
    "Koło południa mgła się rozwiała. Słońce oświetliło mokre dachy wsi, a gdzieś za\n"
    "ogrodami zaszczekał pies. Dzieci pobiegły nad brzeg, żeby zobaczyć, kto pierwszy\n"
    "wróci z połowem.\n"
    "\n"
    "Wieczorem cała rodzina zebrała się przy stole. Rozmawiano o pogodzie, o cenach na targu\n"
    "i o tym, że zima w tym roku, według wszelkich znaków, będzie wczesna i śnieżna.\n";

// In Czech only š, ť and ž differ between WINDOWS-1250 and ISO-8859-2, while ě, ř, č and ů share
// their bytes. The first four lines depend on "síť" and "přičemž" for the difference.
const char* const czech =
    "Ráno ležela nad řekou hustá mlha a rybáři dlouho váhali, zda vyplout na lodích. Starý\n"
    "Michal seděl těsně u vody a spravoval síť, přičemž občas pohlédl k nebi a naslouchal\n"
    "vzdálenému houkání parníku, který kdesi za ostrovem nemohl najít plavební dráhu.\n"
    "\n"
    "Kolem poledne se mlha rozplynula. Slunce ozářilo mokré střechy vesnice a někde za\n"
    "zahradami zaštěkal pes. Děti běžely ke břehu, aby viděly, kdo se první vrátí s úlovkem.\n"
    "\n"
    "Večer se celá rodina sešla u stolu. Mluvilo se o počasí, o cenách na trhu a o tom, že\n"
    "zima bude letos podle všech znamení brzká a bohatá na sníh.\n";

// The UTF-8 text in the code page, every character of it there.
std::string encoded(const std::string& utf8, const char* codePage) {
    CodePageMap map;
    EXPECT_EQ(mapCodePage(codePage, map), "");
    // The code page's table goes from byte to character, so it is turned round here. A cell
    // holding 0 has no character and is left out, and emplace keeps the lowest byte if a character
    // stands in two cells.
    std::map<char32_t, char> byteOf;
    for (int b = 0x80; b <= 0xFF; ++b)
        if (map.characterOf[b - firstCellCode] != 0)
            byteOf.emplace(map.characterOf[b - firstCellCode], char(b));
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = uint8_t(utf8[at]);
        if (lead < 0x80) {
            out += utf8[at++];
            continue;
        }
        // The lead byte gives the number of bytes that follow, and the mask keeps its payload
        // bits: 1F, 0F or 07 for one, two or three followers. For "У", the bytes D0 A3, D0 & 1F is
        // 10, and 10 << 6 | 23 gives U+0423. The follow bytes are not checked, so the input must
        // be well-formed UTF-8.
        const int follow = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        char32_t c = lead & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k)
            c = c << 6 | (uint8_t(utf8[at + size_t(k)]) & 0x3F);
        at += size_t(follow) + 1;
        const auto found = byteOf.find(c);
        // The expectation does not stop the function: a '?' takes the place of the character, so
        // that one run names every character the code page lacks.
        EXPECT_NE(found, byteOf.end()) << "U+" << std::hex << unsigned(c) << " in " << codePage;
        out += found != byteOf.end() ? found->second : '?';
    }
    return out;
}

// The result includes the line break that ends the last line. In "ab\ncd\n" with a count of 2, the
// breaks are found at 2 and then, searching from 3, at 5, and six characters are returned. An end
// of 0 means that no break has been found yet, so the first search starts at 0 and not at 1.
std::string firstLines(const std::string& text, int count) {
    size_t end = 0;
    for (int i = 0; i < count && end != std::string::npos; ++i)
        end = text.find('\n', end == 0 ? 0 : end + 1);
    return text.substr(0, end + 1);
}

struct Found {
    std::string text;
    std::string encodingFound;
    // All notices are joined without a separator, so comparing this with one expected notice also
    // fails when a second one appears.
    std::string notices;
};

// The empty options stand for a run without --from. A BookProblem is not caught here but passes to
// the caller, which the tests of refused texts rely on.
Found readWithout(const std::string& bytes) {
    BookKind kind;
    const BookText book = readBook(bytes, {}, kind);
    Found found{shown(book), book.encodingFound, ""};
    for (const std::string& notice : book.notices)
        found.notices += notice;
    return found;
}

} // namespace

TEST(EncodingDetection, EachSingleByteEncodingIsFoundFromTheLetters) {
    // The bytes are made in the encoding "written", and the reader must name "found". The two
    // differ where the bytes of the sample are the same in both encodings, as with ISO-8859-1 and
    // WINDOWS-1252.
    const struct {
        const char* language;
        const char* text;
        const char* written;
        const char* found; // as --from names it
    } cases[] = {
        {"Russian", russian, "WINDOWS-1251", "WINDOWS-1251"},
        {"Russian", russian, "KOI8-R", "KOI8-R"},
        // The same bytes as KOI8-R: only Ukrainian letters make a text KOI8-U.
        {"Russian", russian, "KOI8-U", "KOI8-R"},
        {"Russian", russian, "CP866", "CP866"},
        {"Russian", russian, "ISO-8859-5", "ISO-8859-5"},
        {"Ukrainian", ukrainian, "WINDOWS-1251", "WINDOWS-1251"},
        {"Ukrainian", ukrainian, "KOI8-U", "KOI8-U"},
        {"German", german, "WINDOWS-1252", "WINDOWS-1252"},
        {"German", german, "ISO-8859-1", "WINDOWS-1252"},
        {"French", french, "WINDOWS-1252", "WINDOWS-1252"},
        {"French", french, "ISO-8859-1", "WINDOWS-1252"},
        {"Polish", polish, "WINDOWS-1250", "WINDOWS-1250"},
        {"Polish", polish, "ISO-8859-2", "ISO-8859-2"},
        {"Czech", czech, "WINDOWS-1250", "WINDOWS-1250"},
        {"Czech", czech, "ISO-8859-2", "ISO-8859-2"},
    };
    for (const auto& c : cases) {
        // Here 0 stands for the whole text; 4 checks that a short sample has letters enough.
        for (const int lines : {0, 4}) {
            SCOPED_TRACE(std::string(c.language) + " in " + c.written +
                         (lines == 0 ? ", whole" : ", four lines"));
            const std::string text = lines == 0 ? c.text : firstLines(c.text, lines);
            const std::string bytes = encoded(text, c.written);
            const Found found = readWithout(bytes);
            EXPECT_EQ(found.encodingFound, c.found);
            EXPECT_EQ(found.notices, std::string("read as ") + c.found + ", found from the text");
            BookKind kind;
            EXPECT_EQ(found.text, shown(readBook(bytes, {c.found, false}, kind)));
            // The comparison above would still pass if both readings used the same wrong table.
            // This one ties the result to the original characters.
            EXPECT_EQ(found.text, shown(readBook(text, {}, kind))); // the UTF-8 text
        }
    }
}

TEST(EncodingDetection, HtmlWithoutCharsetAndTextsItCannotPlace) {
    // An HTML book that names no charset, as a plain text.
    const std::string page = std::string("<html><body><p>") + firstLines(russian, 2) + "</p><p>" +
                             firstLines(ukrainian, 1) + "</p></body></html>";
    // The Russian lines alone would be found as KOI8-R; the Ukrainian line adds the і that makes
    // the page KOI8-U.
    const Found html = readWithout(encoded(page, "KOI8-U"));
    EXPECT_EQ(html.encodingFound, "KOI8-U");
    BookKind kind;
    EXPECT_EQ(html.text, shown(readBook(page, {}, kind)));
    // UTF-8 and declared encodings are no finds.
    EXPECT_EQ(readWithout(russian).encodingFound, "");
    // The declaration is plain ASCII, so encoding the page leaves it readable, and the reader
    // takes the encoding from it and not from the letters.
    EXPECT_EQ(readWithout(encoded(std::string("<?xml version=\"1.0\" encoding=\"koi8-r\"?>"
                                              "<html><body><p>") +
                                      firstLines(russian, 1) + "</p></body></html>",
                                  "KOI8-R"))
                  .encodingFound,
              "");
    // Bytes that read as no language's letters in any of the encodings (noise), or that the
    // encodings of their script leave undefined, are refused with the encodings to try.
    std::string noise;
    // A fixed seed gives the same noise in every run, and the unsigned arithmetic wraps at 32 bits
    // by definition.
    uint32_t state = 12345;
    while (noise.size() < 2000) {
        state = state * 1103515245 + 12345;
        // The byte comes from bits 16 to 23, because the low bits of such a generator repeat after
        // short periods. Zero bytes are skipped, so the loop counts the size reached and not the
        // rounds.
        if ((state >> 16 & 0xFF) != 0) noise += char(state >> 16 & 0xFF);
    }
    // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
    // and the c and e of "ce" are such digits.
    for (const std::string& bytes : {noise, std::string("Pri\x81"
                                                        "ce list\n")}) {
        try {
            readWithout(bytes);
            // This is reached only if the bytes were read without an exception, which is the
            // failure.
            ADD_FAILURE() << bytes << " read";
        } catch (const BookProblem& problem) {
            EXPECT_NE(std::string(problem.what())
                          .find("cannot be told from its letters; name it "
                                "with --from (WINDOWS-1251, KOI8-R"),
                      std::string::npos)
                << problem.what();
        }
    }
    // A UTF-8 text with a stray byte is no single-byte text: refused as damaged UTF-8, not read
    // as KOI8-U (which its bytes would make of it).
    try {
        // D0 announces one more byte, but the text ends there, so a single incomplete character
        // follows text that is otherwise valid UTF-8.
        readWithout(std::string(russian) + "\xD0");
        ADD_FAILURE() << "damaged UTF-8 read";
    } catch (const BookProblem& problem) {
        EXPECT_NE(std::string(problem.what()).find("though the rest of it is UTF-8"),
                  std::string::npos)
            << problem.what();
    }
    // At most the first megabyte is read to tell it.
    const std::string latin = encoded(firstLines(german, 4), "WINDOWS-1252");
    // The filler is exactly as long as the sample and is pure ASCII, which favours no encoding.
    // Russian after it lies outside the sample and gives no find, while German before it lies
    // inside and decides the result.
    std::string long_(encodingSampleBytes, 'a');
    EXPECT_EQ(detectSingleByteEncoding(long_ + encoded(firstLines(russian, 4), "KOI8-R")), "");
    EXPECT_EQ(detectSingleByteEncoding(latin + long_), "WINDOWS-1252");
}
