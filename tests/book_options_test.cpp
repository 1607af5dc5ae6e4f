// veltrana-book's page options and the settings they give: the lines after 34 for the option
// combinations and their labels, columns of equal width with equal gutters, the device presets
// and --page, explicit options over a preset, and the line lengths each preset gives on a
// Russian and an English text.
#include "test_support.h"

#include "book/command_line.h"
#include "book/device_presets.h"
#include "book/page_choice.h"
#include "book/settings_text.h"
#include "font_maker/glyph_render.h"
#include "font_maker/strip_image.h"

#include <cmath>
#include <iconv.h>

namespace {

// The options read from `args` and a book name after them.
BookAction readOptions(std::vector<std::string> args, BookOptions& options, std::string& problem) {
    // A program name goes in front because argument parsing starts after argv[0], and a book name
    // goes last so that the options under test form a complete command.
    args.insert(args.begin(), "veltrana-book");
    args.push_back("book.txt");
    // The pointers lead into the strings of `args`, so they are collected after the two
    // insertions, which may move the strings. `args` is a copy, which leaves the caller's list
    // alone.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The null that ends an argv array; it is not counted in the number passed on.
    argv.push_back(nullptr);
    return readBookCommandLine(int(args.size()), argv.data(), options, problem);
}

// For command lines that must be accepted. A refusal fails the test with the parser's message, but
// the options are still returned, as a function with a result cannot use ASSERT.
BookOptions optionsFor(const std::vector<std::string>& args) {
    BookOptions options;
    std::string problem;
    EXPECT_EQ(readOptions(args, options, problem), BookAction::convert) << problem;
    return options;
}

// UTF-8 text in a single-byte code page, by iconv.
std::string inCodePage(const std::string& utf8, const char* codePage) {
    iconv_t converter = iconv_open(codePage, "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    // Room enough: a character of a single-byte code page takes one byte here and at least one in
    // UTF-8. Five Cyrillic letters, for instance, come in as ten bytes and go out as five.
    std::string out(utf8.size(), '\0');
    char* from = const_cast<char*>(utf8.data());
    size_t left = utf8.size(), room = out.size();
    char* to = out.data();
    // iconv returns -1 when a character has no place in the code page, so a sample that does not
    // suit its code page fails here.
    EXPECT_NE(iconv(converter, &from, &left, &to, &room), size_t(-1)) << codePage;
    iconv_close(converter);
    // iconv has lowered `room` to the bytes left unused, which are cut off.
    out.resize(out.size() - room);
    return out;
}

// CR LF ends a line rather than parting two, so a file ending in it yields no extra empty line,
// while an empty line inside the file is kept as "". The tests rely on both when they count lines.
std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < file.size();) {
        const size_t end = file.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF at the end of the file";
            break;
        }
        lines.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The path of the first of the two that exists, or an empty string, on which the test using it is
// skipped.
std::string systemSerif() {
    for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"})
        if (pathExists(path)) return path;
    return "";
}

// The default font and the first fallback, those installed.
std::vector<std::string> defaultSerifs() {
    std::vector<std::string> fonts;
    for (const char* path : {"/usr/share/fonts/truetype/paratype/PTF55F.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"})
        if (pathExists(path)) fonts.push_back(path);
    return fonts;
}

// Paragraphs of running text, ours, one a line.
const char russianSample[] =
    "Утром над рекой стоял густой туман, и лодки у берега казались серыми тенями. Старый "
    "паромщик вышел из дома раньше всех, проверил верёвки, посмотрел на воду и долго слушал, "
    "как где-то за поворотом кричат птицы. Ему нравилось это время: деревня ещё спала, дым из "
    "труб поднимался прямо вверх, а на мокрых досках причала оставались следы его сапог. Он "
    "думал о том, что зима в этом году придёт рано, что сено надо перевезти до дождей и что "
    "внук обещал приехать на каникулы.\n"
    "Библиотека занимала два этажа старого купеческого дома. На первом стояли длинные столы с "
    "зелёными лампами, на втором, под самой крышей, хранились подшивки газет за сто лет и "
    "книги, которые никто не спрашивал десятилетиями. Библиотекарь знала каждую полку наизусть "
    "и могла, не заглядывая в каталог, сказать, где лежит нужный том, кто брал его последним и "
    "почему на сорок второй странице загнут уголок. Читатели приходили к ней не только за "
    "книгами, но и за советом.\n"
    "Поезд шёл через степь всю ночь. В купе было душно, проводник дважды приносил чай в "
    "тяжёлых подстаканниках, а за окном тянулась бесконечная темнота, изредка прерываемая "
    "огнями маленьких станций. Попутчик, немолодой инженер с аккуратной бородкой, рассказывал "
    "о мостах, которые строил в молодости, о реках, которые переходил вброд, и о людях, с "
    "которыми делил палатку в экспедициях. К утру выяснилось, что они родились в одном городе "
    "и учились в соседних школах.\n";

// Like the Russian sample, it must end every paragraph with LF, the last one too, since
// meanFullLine looks for that LF to find where a paragraph stops.
const char englishSample[] =
    "The harbour was quiet that evening. A few fishing boats rocked against the pier, their "
    "lanterns swinging slowly, and the smell of tar and salt hung in the cooling air. Margaret "
    "walked along the sea wall with her hands in her pockets, counting the gulls that had "
    "settled on the railings, and wondering whether the letter she carried would change "
    "anything at all. She had written it three times, and each version had seemed more "
    "foolish than the last.\n"
    "Nobody in the village could remember when the old mill had stopped turning. The children "
    "said it was haunted, the farmers said it was merely rotten, and the schoolmaster, who "
    "liked to be precise about such things, said that the last recorded delivery of grain had "
    "been made in the autumn of a year that none of them had lived through. Still, on windy "
    "nights the great wheel creaked as though it wished to move again, and dogs would not pass "
    "the gate.\n"
    "It is a curious fact that the most important conversations of a life are often held in "
    "kitchens. There, among the kettles and the chipped plates, with the radio murmuring in a "
    "corner, people say what they would never say in a drawing room. Arthur had learned this "
    "from his grandmother, who settled every family quarrel over a pot of strong tea, and he "
    "had come to rely on it himself whenever something difficult had to be decided before the "
    "morning.\n";

// The mean characters of a paragraph's lines but its last, the text (paragraphs ended by LF)
// set ragged in columns of `width` pixels in the font made last: a two-blank indent, each line
// taking the next word while the word fits.
double meanFullLine(const std::string& text, int width) {
    // Sums the advance of each character from madeStrip, so makeBookFont must have run before with
    // the font to be measured. The cells start at the blank, code 32; the cast to unsigned char
    // keeps the Cyrillic bytes, 0x80 and up, from becoming negative indexes.
    const auto pixels = [](const std::string& s) {
        int sum = 0;
        for (const char c : s)
            sum += madeStrip.cell[static_cast<unsigned char>(c) - 32].width;
        return sum;
    };
    double characters = 0;
    int lines = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        std::string line = "  ";
        bool first = true;
        for (size_t word = at; word < end;) {
            size_t blank = text.find(' ', word);
            // The last word of a paragraph has no blank of its own after it: the search finds one
            // in the next paragraph or none at all, so the word is cut at the LF.
            if (blank == std::string::npos || blank > end) blank = end;
            const std::string next = text.substr(word, blank - word);
            word = blank + 1;
            // The indent already stands before the first word, so no further blank is put there.
            const std::string longer = first ? line + next : line + " " + next;
            if (pixels(longer) <= width || line.empty()) {
                line = longer;
                first = false;
                continue;
            }
            // A line is counted when the next word no longer fits, so the line still open at the
            // end of the paragraph is left out. Lines of 58 and 61 characters and a rest of 20
            // give a mean of 59.5. The indent counts as two characters.
            characters += double(line.size());
            ++lines;
            line = next;
        }
        at = end + 1;
    }
    // No line was filled, as with text made of short paragraphs; this also avoids a division by
    // zero.
    return lines == 0 ? 0 : characters / lines;
}

// Checks the geometry for any number of columns: the outer ones touch the text area, all widths
// are equal, all gutters are equal, and no narrower gutter would have done.
void expectEqualColumns(const PageSettings& page) {
    const ColumnEdges edges = columnEdges(page);
    const std::vector<std::string> defaults = defaultSettingsLines(); // 18-25, 27-34
    const int n = page.columns;
    EXPECT_EQ(edges.left[0], page.area.left);
    EXPECT_EQ(edges.right[n - 1], page.area.right);
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(edges.right[k] - edges.left[k], edges.right[0] - edges.left[0]) << k;
        if (k + 1 < n) {
            EXPECT_EQ(gutterAfter(edges, k), gutterAfter(edges, 0)) << k;
        }
    }
    if (n > 1) {
        EXPECT_GE(gutterAfter(edges, 0), page.leastGutter);
        // One pixel more in each of the n - 1 gutters shifts the remainder of the division by n by
        // one, so an even division turns up within n steps from the least gutter.
        EXPECT_LT(gutterAfter(edges, 0), page.leastGutter + n); // the narrowest that divides
    }
    for (int k = n; k < pageColumns; ++k) {
        EXPECT_EQ(std::to_string(edges.left[k]), defaults[size_t(17 + k)]);
        EXPECT_EQ(std::to_string(edges.right[k]), defaults[size_t(26 + k)]);
    }
}

} // namespace

TEST(BookOptions, SettingsAfterLine34ForTheOptions) {
    // The labels are named after the lines they stand on, with the value on the line below. They
    // are converted because the file's bytes are compared, and those are Windows-1251.
    const std::string L35 = inCodePage("Формат страниц (BMP, PNG или JPEG):", "WINDOWS-1251");
    const std::string L37 = inCodePage("Число колонок (1-8):", "WINDOWS-1251");
    const std::string L39 = inCodePage("Набор строк (JUSTIFY, HYPHENS):", "WINDOWS-1251");
    const std::string L41 = inCodePage("Размер страницы (ширина, высота):", "WINDOWS-1251");
    const std::string both = "JUSTIFY HYPHENS";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> after34;
        bool hyphenate;
        // Off the camera page the margins above and below are equal: at 768 rows the top is 768 /
        // 32 = 24 and the bottom 767 - 24 = 743.
        int top, bottom; // lines 14 and 16
    } cases[] = {
        {{}, {L35, "", L37, "", L39, both}, true, 5, 2294},
        {{"--ragged"}, {L35, "", L37, "", L39, "HYPHENS"}, true, 5, 2294},
        {{"--no-hyphens"}, {L35, "", L37, "", L39, "JUSTIFY"}, false, 5, 2294},
        {{"--ragged", "--no-hyphens"}, {}, false, 5, 2294},
        {{"--ragged", "--no-hyphens", "--format", "PNG"}, {L35, "PNG"}, false, 5, 2294},
        {{"--no-hyphens", "--ragged", "--columns", "3"}, {L35, "", L37, "3"}, false, 5, 2294},
        {{"--format=jpeg=80", "--columns", "8"},
         {L35, "JPEG 80", L37, "", L39, both},
         true,
         5,
         2294},
        {{"--device", "camera"}, {L35, "JPEG", L37, "", L39, both}, true, 5, 2294},
        {{"--device", "frame"},
         {L35, "JPEG", L37, "2", L39, both, L41, "1024", "768"},
         true,
         24,
         743},
        {{"--device=tv", "--ragged", "--no-hyphens"},
         {L35, "JPEG", L37, "2", L39, "", L41, "1920", "1080"},
         false,
         54,
         1025},
        {{"--device", "phone", "--format", "bmp", "--columns", "2"},
         {L35, "BMP", L37, "2", L39, both, L41, "1080", "2400"},
         true,
         40,
         2359},
        {{"--page", "1366x768", "--columns", "3", "--format", "PNG"},
         {L35, "PNG", L37, "3", L39, both, L41, "1366", "768"},
         true,
         24,
         743},
        {{"--page", "3072X2304", "--ragged", "--no-hyphens"}, {L35, "JPEG"}, false, 5, 2294},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        BookOptions options = optionsFor(c.args);
        EXPECT_EQ(options.hyphenate, c.hyphenate);
        options.page.lineSpacing = 17;
        const std::vector<std::string> lines = linesOf(settingsFileText(options.page));
        // Has to stop the test on a mismatch, since the lines are indexed and cut at 34 below. For
        // the frame the count is 34 + 9 = 43.
        ASSERT_EQ(lines.size(), 34 + c.after34.size());
        EXPECT_EQ(lines[3], "17");
        EXPECT_EQ(lines[13], std::to_string(c.top));
        EXPECT_EQ(lines[15], std::to_string(c.bottom));
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 34, lines.end()), c.after34);
        // The first 13 lines but line 4 are the default file's.
        const std::vector<std::string> defaults = defaultSettingsLines();
        for (int k : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 25})
            EXPECT_EQ(lines[size_t(k)], defaults[size_t(k)]) << "line " << k + 1;
    }
}

// Typesetting needs the no-break space at 0xA0 and the soft hyphen at 0xAD. Windows-1251, CP1252
// and ISO-8859-5 have them there; CP866 and KOI8-R have other characters at 0xA0, and ASCII ends
// before it.
TEST(BookOptions, CodePagesWithoutNoBreakSpaceAndSoftHyphenGetNoTypesetting) {
    const struct {
        const char* codePage;
        bool takesIt;
    } cases[] = {
        {"WINDOWS-1251", true}, {"CP1252", true},  {"ISO-8859-5", true},
        {"CP866", false},       {"KOI8-R", false}, {"ASCII", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        CodePageMap map;
        ASSERT_EQ(mapCodePage(c.codePage, map), "");
        BookOptions options = optionsFor({"--codepage", c.codePage});
        // Works on the options themselves: where the code page does not fit, it switches off
        // justification and hyphens and returns a message saying so.
        const std::string said = checkTypesetting(options, map);
        EXPECT_EQ(options.page.justify, c.takesIt);
        EXPECT_EQ(options.page.hyphens, c.takesIt);
        EXPECT_EQ(options.hyphenate, c.takesIt);
        if (c.takesIt) {
            EXPECT_EQ(said, "");
        } else {
            // The message must name both the code page and the byte, so that the user can tell why
            // the typesetting was dropped.
            EXPECT_NE(said.find(c.codePage), std::string::npos) << said;
            EXPECT_NE(said.find("0xA0"), std::string::npos) << said;
            // Nothing to drop, nothing said.
            BookOptions plain = optionsFor({"--ragged", "--no-hyphens"});
            EXPECT_EQ(checkTypesetting(plain, map), "");
        }
        EXPECT_EQ(linesOf(settingsFileText(options.page)).size(), c.takesIt ? 40u : 34u);
    }
}

TEST(BookOptions, EqualColumnsWithEqualGuttersOfTwoEm) {
    // The camera page at 13 px: the gutter is the narrowest from 26 that divides evenly.
    const struct {
        // The text area runs from 5 to 3062, both included, 3058 pixels. With 8 columns, gutters
        // of 26 to 29 leave a remainder; 30 gives (3058 - 7 * 30) / 8 = 356, so the first column
        // is 5 to 360 and the second starts at 391. With 4 columns 26 divides at once: (3058 - 3 *
        // 26) / 4 = 745.
        int columns;
        std::vector<int> left, right;
    } figures[] = {
        {8,
         {5, 391, 777, 1163, 1549, 1935, 2321, 2707},
         {360, 746, 1132, 1518, 1904, 2290, 2676, 3062}},
        {4, {5, 776, 1547, 2318}, {749, 1520, 2291, 3062}},
        {1, {5}, {3062}},
    };
    for (const auto& f : figures) {
        PageSettings page;
        page.columns = f.columns;
        const ColumnEdges edges = columnEdges(page);
        EXPECT_EQ(std::vector<int>(edges.left, edges.left + f.columns), f.left);
        EXPECT_EQ(std::vector<int>(edges.right, edges.right + f.columns), f.right);
    }
    // Every count on the camera page and on every preset's page, at its font's 2 em.
    for (const DevicePreset& preset : devicePresets) {
        BookOptions options = optionsFor({"--device", preset.name});
        for (int columns = 1; columns <= pageColumns; ++columns) {
            SCOPED_TRACE(std::string(preset.name) + ", " + std::to_string(columns));
            PageSettings page = options.page;
            page.columns = columns;
            // Set by hand, as no font is made here: two em at the preset's size.
            page.leastGutter = 2 * preset.pixelSize;
            expectEqualColumns(page);
            // The text area lies on the page.
            EXPECT_GE(page.area.top, 0);
            EXPECT_LT(page.area.bottom, page.height);
            EXPECT_LT(page.area.right, page.width);
        }
    }
    // With --columns 8 as without it, whatever the font.
    for (const int size : {13, 20, 46}) {
        // At 20 pixels the least gutter is 40, and the first from there to divide evenly is 46:
        // (3058 - 7 * 46) / 8 = 342.
        BookOptions options = optionsFor({"--size", std::to_string(size), "--columns", "8"});
        options.page.leastGutter = 2 * size;
        expectEqualColumns(options.page);
    }
}

TEST(BookOptions, PresetsAndPageSizesWithExplicitOptionsWinning) {
    const struct {
        const char* name;
        int width, height, columns, pixelSize;
    } presets[] = {
        {"camera", 3072, 2304, 8, 13},    {"frame", 1024, 768, 2, 16},
        {"frame-wide", 1280, 800, 2, 19}, {"tv", 1920, 1080, 2, 28},
        {"tv-4k", 3840, 2160, 3, 38},     {"phone", 1080, 2400, 1, 32},
        {"ereader", 1072, 1448, 1, 32},
    };
    // The table above is written out by hand; a preset added to the program must be added there as
    // well.
    ASSERT_EQ(devicePresetCount, 7);
    for (const auto& p : presets) {
        SCOPED_TRACE(p.name);
        const BookOptions options = optionsFor({"--device", p.name});
        EXPECT_EQ(options.page.width, p.width);
        EXPECT_EQ(options.page.height, p.height);
        EXPECT_EQ(options.page.columns, p.columns);
        EXPECT_EQ(options.pixelSize, p.pixelSize);
        EXPECT_EQ(options.page.format, PageFormatChoice::jpeg);
        EXPECT_NE(devicePresetTable().find(p.name), std::string::npos);
    }
    // Explicit options win, in either order.
    for (const auto& args : {std::vector<std::string>{"--device", "tv", "--size", "20", "--columns",
                                                      "3", "--format", "PNG"},
                             std::vector<std::string>{"--format", "PNG", "--columns=3", "-s", "20",
                                                      "--device", "tv"}}) {
        const BookOptions options = optionsFor(args);
        EXPECT_EQ(options.pixelSize, 20);
        EXPECT_EQ(options.page.columns, 3);
        EXPECT_EQ(options.page.format, PageFormatChoice::png);
        // What was not given explicitly still comes from the preset: the page size and the margin
        // of 54.
        EXPECT_EQ(options.page.width, 1920);
        EXPECT_EQ(options.page.area.left, 54);
    }
    // Without --device and --page: the camera page, 8 columns, BMP, 13 px.
    const BookOptions plain = optionsFor({});
    EXPECT_EQ(plain.page.width, 3072);
    EXPECT_EQ(plain.page.height, 2304);
    EXPECT_EQ(plain.page.columns, 8);
    // Left unset rather than set to BMP, which is why the settings file shows an empty format, or
    // none, for a plain command.
    EXPECT_EQ(plain.page.format, PageFormatChoice::unset);
    EXPECT_EQ(plain.pixelSize, 13);
    // --page: a 45th of the shorter side, 13 at least; columns left to the font and the text.
    const struct {
        const char* size;
        int width, height, pixelSize;
    } pages[] = {{"1366x768", 1366, 768, 17},
                 {"64X64", 64, 64, 13},
                 {"1080x2400", 1080, 2400, 24},
                 {"4096x4096", 4096, 4096, 91}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.size);
        const BookOptions options = optionsFor({"--page", p.size});
        EXPECT_EQ(options.page.width, p.width);
        EXPECT_EQ(options.page.height, p.height);
        EXPECT_EQ(options.pixelSize, p.pixelSize);
        // Stays set until --columns is given, and lets pageForText choose the number once font and
        // text are known.
        EXPECT_TRUE(options.columnsFromText);
        EXPECT_EQ(options.page.format, PageFormatChoice::jpeg);
        EXPECT_FALSE(optionsFor({"--page", p.size, "--columns", "2"}).columnsFromText);
    }
    // Refusals.
    const struct {
        // Sides from 64 to 4096 are accepted, so 63 and 4097 lie just outside. Device names are
        // case-sensitive, and a page size must be two plain numbers with one x between them, with
        // no blanks, sign or further part.
        std::vector<std::string> args;
        const char* problem;
    } refused[] = {
        {{"--device", "watch"},
         "unknown device \"watch\": give one of camera, frame, frame-wide, tv, tv-4k, phone, "
         "ereader, or list"},
        {{"--device", "TV"}, "unknown device \"TV\""},
        {{"--device", ""}, "unknown device \"\""},
        {{"--page", "63x100"}, "bad page size \"63x100\": give WIDTHxHEIGHT, each from 64 to"},
        {{"--page", "100x4097"}, "bad page size \"100x4097\""},
        {{"--page", "1366x"}, "bad page size \"1366x\""},
        {{"--page", "x768"}, "bad page size \"x768\""},
        {{"--page", "1366x768x2"}, "bad page size \"1366x768x2\""},
        {{"--page", "1366 x 768"}, "bad page size \"1366 x 768\""},
        {{"--page", "-100x100"}, "bad page size \"-100x100\""},
        {{"--device", "tv", "--page", "100x100"}, "give --device or --page, not both"},
    };
    for (const auto& r : refused) {
        BookOptions options;
        std::string problem;
        EXPECT_EQ(readOptions(r.args, options, problem), BookAction::fail) << r.problem;
        // Searching backwards from position 0 can match at the start alone, so this asks whether
        // the message begins with the expected text; some cases give just its first words.
        EXPECT_EQ(problem.rfind(r.problem, 0), 0u) << problem;
    }
    BookOptions options;
    std::string problem;
    // "list" is an action of its own, not a device, and neither a failure nor a conversion.
    EXPECT_EQ(readOptions({"--device", "list"}, options, problem), BookAction::showDevices);
}

// Every preset gives full lines of 50 to 80 characters in Russian and in English, and off the
// camera a line spacing of a 50th of the page's shorter side at least.
TEST(BookOptions, PresetsGiveLinesOf50To80Characters) {
    // Each installed font is tested on its own, since the widths of the letters, and with them the
    // length of a line, differ from font to font.
    const std::vector<std::string> fonts = defaultSerifs();
    if (fonts.empty()) GTEST_SKIP() << "neither PT Serif nor Liberation Serif 2 installed";
    for (const std::string& font : fonts)
        for (const DevicePreset& preset : devicePresets) {
            for (const auto& [codePage, sample] :
                 {std::pair{"WINDOWS-1251", russianSample}, std::pair{"CP1252", englishSample}}) {
                SCOPED_TRACE(std::string(preset.name) + " in " + codePage + ", " + font);
                CodePageMap map;
                ASSERT_EQ(mapCodePage(codePage, map), "");
                BookOptions options = optionsFor({"--device", preset.name, "--codepage", codePage});
                options.fontPath = font;
                std::string image;
                // Must come before pageForText and meanFullLine: it fills madeStrip with the
                // widths and sets the line spacing in the options.
                ASSERT_EQ(makeBookFont(options, map, image), "");
                // makeBookFont may lower a size that does not fit the strip; a preset's size must
                // not need that.
                EXPECT_EQ(options.pixelSize, preset.pixelSize);
                // The spacing that suits the font, kept before pageForText, which may widen it but
                // must not narrow it.
                const int fitting = options.page.lineSpacing;
                const std::string text = inCodePage(sample, codePage);
                options.page = pageForText(options, text);
                const ColumnEdges edges = columnEdges(options.page);
                // Both edges belong to the column, so its width is one more than their difference:
                // 5 to 360 is 356 pixels.
                const double mean = meanFullLine(text, edges.right[0] - edges.left[0] + 1);
                EXPECT_GE(mean, 50);
                EXPECT_LE(mean, 80);
                std::printf("%s, %s, %s: %.1f characters a line, line spacing %d\n", preset.name,
                            codePage, font.c_str(), mean, options.page.lineSpacing);
                EXPECT_GE(options.page.lineSpacing, fitting);
                const int shorter = std::min(preset.width, preset.height);
                if (std::string(preset.name) != "camera") {
                    // Multiplied out to avoid rounding: on a shorter side of 1080 a spacing of 21
                    // gives 1050 and fails, 22 gives 1100 and passes.
                    EXPECT_GE(options.page.lineSpacing * 50, shorter);
                } else {
                    // The camera page keeps the font's own spacing, with nothing added.
                    EXPECT_EQ(options.page.lineSpacing, fitting);
                }
            }
        }
}

// --page chooses the columns for lines of 55 to 75 characters of the text, and a font the
// strip can hold when the page's own would not fit.
TEST(BookOptions, PageSizeChoosesColumnsForTheTextAndAFontThatFits) {
    const std::string font = systemSerif();
    if (font.empty()) GTEST_SKIP() << "no Liberation Serif installed";
    CodePageMap map;
    ASSERT_EQ(mapCodePage("WINDOWS-1251", map), "");
    const std::string text = inCodePage(russianSample, "WINDOWS-1251");
    // The same paragraphs ended by CR alone: pageForText must take that for the end of a paragraph
    // as well. The measuring below uses the LF version, as meanFullLine splits at LF.
    std::string withCarriageReturns = text;
    for (char& c : withCarriageReturns)
        if (c == '\n') c = '\r';
    // The pages differ in size and in shape, wide and tall, down to the smallest allowed. A wide
    // one gets two columns where one would make the lines too long.
    const struct {
        const char* size;
        int columns;
    } cases[] = {{"1366x768", 2},  {"1600x900", 2},  {"2560x1440", 2}, {"1280x1024", 1},
                 {"1920x1200", 2}, {"1080x1920", 1}, {"800x480", 2},   {"64x64", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        BookOptions options = optionsFor({"--page", c.size});
        options.fontPath = font;
        std::string image;
        ASSERT_EQ(makeBookFont(options, map, image), "");
        options.page = pageForText(options, withCarriageReturns);
        EXPECT_EQ(options.page.columns, c.columns);
        const ColumnEdges edges = columnEdges(options.page);
        const double mean = meanFullLine(text, edges.right[0] - edges.left[0] + 1);
        // Leaves out 64x64: with letters at least 13 pixels high, 55 of them cannot stand side by
        // side in 64 pixels.
        if (options.page.width >= 200) {
            EXPECT_GE(mean, 55);
            EXPECT_LE(mean, 75);
        }
        // Margins of a 32nd of the shorter side, or wider for shorter lines, alike.
        const int margin =
            int(std::lround(std::min(options.page.width, options.page.height) / 32.0));
        EXPECT_EQ(options.page.area.top, margin);
        // The top margin is exact, but the side margins may grow when the columns would otherwise
        // hold lines that are too long. They must grow alike, which the next check covers by
        // comparing the left margin with the pixels right of the text area.
        EXPECT_GE(options.page.area.left, margin);
        EXPECT_EQ(options.page.area.left, options.page.width - 1 - options.page.area.right);
        std::printf("%s: %d columns of %.1f characters, left x %d\n", c.size, options.page.columns,
                    mean, options.page.area.left);
    }
    // Verse, every line a paragraph of its own, has no full lines: judged by what a line could
    // hold, it gets columns as prose does, not one across the page.
    BookOptions verse = optionsFor({"--page", "1366x768"});
    verse.fontPath = font;
    std::string verseFont;
    ASSERT_EQ(makeBookFont(verse, map, verseFont), "");
    const std::string lines = inCodePage("Над крышей вечер тихий,\r\nв саду шуршит листва,\r\n"
                                         "и падают на землю\r\nнеспешные слова.\r\n",
                                         "WINDOWS-1251");
    // If the lines were judged by their actual length, these short ones would seem to suit a
    // single column.
    EXPECT_GE(pageForText(verse, lines).columns, 2);
    // A 45th of 4096 is too large for a strip font: the largest that fits instead, unless the
    // size was asked for.
    BookOptions large = optionsFor({"--page", "4096x4096"});
    large.fontPath = font;
    std::string image;
    ASSERT_EQ(makeBookFont(large, map, image), "");
    // Below the 91 that the page size gives, but not by more than needed: a size under 40 would
    // mean that the search for a fitting one gave up too much.
    EXPECT_LT(large.pixelSize, 91);
    EXPECT_GE(large.pixelSize, 40);
    EXPECT_FALSE(image.empty());
    BookOptions asked = optionsFor({"--page", "4096x4096", "--size", "91"});
    asked.fontPath = font;
    // A size given with --size is not lowered: makeBookFont returns a message that starts with
    // that size instead of making a smaller font.
    EXPECT_EQ(makeBookFont(asked, map, image).rfind("at size 91", 0), 0u);
}
