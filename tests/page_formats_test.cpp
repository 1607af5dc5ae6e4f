// The PNG and JPEG page formats, end to end against the real converter and checked with
// readers of their own: libpng and pngcheck for PNG pages, exiftool's validation and djpeg for
// JPEG pages. A PNG page must decode to exactly the BMP page of the same run; a JPEG page must
// be a valid camera file that looks like the page.
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sys/stat.h>

namespace {

constexpr int width = pageWidth;
constexpr int height = pageHeight;

bool haveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A font whose glyphs have thin strokes, as text has: a stem, a bar and some dots.
std::string strokeFont() {
    StripFontImage font = uniformStripFont(7, 16);
    font.ink = [](int code, int row, int column) {
        return code != 32 && (column == 2 || row == 4 || (row + column + code) % 5 == 0);
    };
    return font.file();
}

// The settings file with its colours and layout lines changed, and lines 35 to 38 after it.
std::string settingsWith(const std::map<int, std::string>& changes, const std::string& format,
                         const std::string& columns = "") {
    std::vector<std::string> lines = defaultSettingsLines();
    for (const auto& change : changes)
        lines[size_t(change.first - 1)] = change.second;
    lines.insert(lines.end(), {"page format:", format, "columns:", columns});
    return joinLines(lines);
}

std::string manyLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + " of the text, with a few words more\r\n";
    return text;
}

// Runs the converter in a new folder below the test's directory; gives the page files' paths.
std::vector<std::string> convert(const std::string& folder, const std::string& settingsFile,
                                 const std::string& text, const std::string& font) {
    EXPECT_EQ(mkdir(folder.c_str(), 0777), 0);
    writeWholeFile(folder + "/veltrana.ini", settingsFile);
    writeWholeFile(folder + "/text.txt", text);
    writeWholeFile(folder + "/TimesNewRoman13.mzf", font);
    const RunResult result = runConverter(folder);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    std::vector<std::string> paths;
    for (const std::string& name : listDirectory(folder + "/100_PANA"))
        paths.push_back(folder + "/100_PANA/" + name);
    return paths;
}

std::vector<std::string> namesOf(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back(path.substr(path.rfind('/') + 1));
    return names;
}

// The exiftool tags of a file, as "group:name" -> value, numbers as numbers.
std::map<std::string, std::string> exifTags(const std::string& path) {
    std::map<std::string, std::string> tags;
    const CommandOutput output = runCommand("exiftool -a -G1 -s -n '" + path + "'");
    size_t at = 0;
    while (at < output.text.size()) {
        const size_t end = output.text.find('\n', at);
        const std::string line = output.text.substr(at, end - at);
        at = end == std::string::npos ? output.text.size() : end + 1;
        const size_t group = line.find(']');
        const size_t colon = line.find(" : ");
        if (line.empty() || line[0] != '[' || group == std::string::npos ||
            colon == std::string::npos)
            continue;
        std::string name = line.substr(group + 1, colon - group - 1);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        tags[line.substr(1, group - 1) + ":" + name] = line.substr(colon + 3);
    }
    return tags;
}

// The pixels of a decoded JPEG page on the other side of the middle grey than on the black on
// white BMP page; `ink` counts the BMP page's ink.
long pixelsOnTheWrongSide(const RgbPage& decoded, const RgbPage& bmp, long& ink) {
    long wrongSide = 0;
    ink = 0;
    for (size_t i = 0; i < decoded.rgb.size(); i += 3) {
        ink += bmp.rgb[i] == 0;
        wrongSide += (decoded.rgb[i + 1] < 128) != (bmp.rgb[i + 1] == 0);
    }
    return wrongSide;
}

class PageFormats : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        for (const char* tool : {"pngcheck", "exiftool", "djpeg"})
            if (!haveTool(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/test installs it)";
    }
};

} // namespace

TEST_F(PageFormats, PngPagesDecodeToTheBmpPagesPixelForPixel) {
    const struct {
        const char* what;
        std::map<int, std::string> changes;
        std::string columns;
        std::string text;
        size_t pages;
        bool wideFont;
    } cases[] = {
        {"custom colours, three pages",
         {{6, "10"}, {7, "20"}, {8, "30"}, {10, "200"}, {11, "100"}, {12, "50"}},
         "",
         manyLines(2500),
         3,
         false},
        // Lines one row apart, overprinting each other: more lines on a page than the queue of
        // lines waiting to be drawn holds at once.
        {"2275 lines a page", {{4, "1"}}, "1", manyLines(3000), 2, false},
        // One column over the whole page, 110 lines 21 rows apart, glyphs (the blank too) solid
        // blocks 16 pixels wide: the first line is the indent alone, every other one 192
        // glyphs from edge to edge, the last one down to the bottom row.
        {"ink at every edge",
         {{4, "21"},
          {14, "0"},
          {16, std::to_string(pageHeight)},
          {18, "0"},
          {27, std::to_string(pageWidth - 1)}},
         "1",
         std::string(109 * 192, 'W'),
         1,
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = directory + "/case" + std::to_string(n++);
        ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
        StripFontImage wide = uniformStripFont(16, 16);
        wide.ink = [](int, int, int) { return true; };
        const std::string font = c.wideFont ? wide.file() : strokeFont();
        const auto bmp = convert(base + "/bmp", settingsWith(c.changes, ""), c.text, font);
        const auto png =
            convert(base + "/png", settingsWith(c.changes, "PNG", c.columns), c.text, font);
        const auto bmpOneColumn =
            c.columns.empty()
                ? bmp
                : convert(base + "/bmp1", settingsWith(c.changes, "bmp", c.columns), c.text, font);
        ASSERT_EQ(bmpOneColumn.size(), c.pages);
        ASSERT_EQ(png.size(), c.pages);
        for (size_t page = 0; page < c.pages; ++page) {
            SCOPED_TRACE(png[page]);
            EXPECT_EQ(namesOf(png)[page], "P100000" + std::to_string(page + 1) + ".png");
            const CommandOutput check = runCommand("pngcheck '" + png[page] + "'");
            EXPECT_TRUE(check.succeeded) << check.text;
            const RgbPage expected = decodeBmp(readWholeFile(bmpOneColumn[page]));
            const RgbPage decoded = decodePng(readWholeFile(png[page]));
            EXPECT_TRUE(decoded.rgb == expected.rgb);
        }
        if (c.wideFont) {
            const RgbPage page = decodePng(readWholeFile(png[0]));
            for (const auto& corner : {std::pair{0, 0}, {3071, 21}, {0, 2303}, {3071, 2303}})
                EXPECT_EQ(page.at(corner.first, corner.second)[0], 0)
                    << corner.first << ", " << corner.second;
        }
    }
}

TEST_F(PageFormats, PngHeaderHoldsAOneBitPaletteOfTheTwoColours) {
    const auto png = convert(directory + "/run",
                             settingsWith({{6, "10"}, {7, "20"}, {8, "30"}, {10, "200"}}, "png"),
                             "a few words", strokeFont());
    ASSERT_EQ(png.size(), 1u);
    const CommandOutput check = runCommand("pngcheck -v '" + png[0] + "'");
    EXPECT_TRUE(check.succeeded) << check.text;
    EXPECT_NE(check.text.find(std::to_string(width) + " x " + std::to_string(height) +
                              " image, 1-bit palette, non-interlaced"),
              std::string::npos)
        << check.text;
    EXPECT_NE(check.text.find("chunk PLTE at offset 0x00025, length 6: 2 palette entries"),
              std::string::npos);
    for (const char* chunk : {"tIME", "tEXt", "zTXt", "iTXt", "pHYs", "gAMA"})
        EXPECT_EQ(check.text.find(chunk), std::string::npos) << chunk;
    const std::string file = readWholeFile(png[0]);
    // PLTE data: red, green, blue of the background (listed 10, 20, 30), then of the text.
    EXPECT_EQ(file.substr(41, 6), std::string("\x1E\x14\x0A\x00\x00\xC8", 6));
}

TEST_F(PageFormats, JpegPagesAreValidCameraFilesThatShowThePage) {
    const std::string font = strokeFont();
    const std::string text = manyLines(1800);
    const auto bmp = convert(directory + "/bmp", settingsWith({}, ""), text, font);
    const auto jpeg = convert(directory + "/jpeg", settingsWith({}, " jpeg "), text, font);
    ASSERT_EQ(bmp.size(), 2u);
    ASSERT_EQ(namesOf(jpeg), (std::vector<std::string>{"P1000001.jpg", "P1000002.jpg"}));
    for (size_t page = 0; page < jpeg.size(); ++page) {
        SCOPED_TRACE(jpeg[page]);
        const std::string file = readWholeFile(jpeg[page]);
        // SOI, then at once the APP1 segment with the Exif data.
        EXPECT_EQ(file.substr(0, 4), "\xFF\xD8\xFF\xE1");
        EXPECT_EQ(file.substr(6, 6), std::string("Exif\0\0", 6));

        const CommandOutput validation =
            runCommand("exiftool -validate -warning -a -s '" + jpeg[page] + "'");
        EXPECT_NE(validation.text.find("Validate                        : OK"), std::string::npos)
            << validation.text;
        EXPECT_EQ(validation.text.find("Warning"), std::string::npos) << validation.text;

        std::map<std::string, std::string> tags = exifTags(jpeg[page]);
        const std::map<std::string, std::string> expected = {
            {"File:ImageWidth", std::to_string(width)},
            {"File:ImageHeight", std::to_string(height)},
            {"File:EncodingProcess", "0"}, // baseline DCT, Huffman coding
            {"File:ColorComponents", "3"},
            {"File:YCbCrSubSampling", "2 1"},
            {"IFD0:XResolution", "72"},
            {"IFD0:YResolution", "72"},
            {"IFD0:ResolutionUnit", "2"},
            {"IFD0:YCbCrPositioning", "1"},
            {"ExifIFD:ExifVersion", "0232"},
            {"ExifIFD:ComponentsConfiguration", "1 2 3 0"},
            {"ExifIFD:FlashpixVersion", "0100"},
            {"ExifIFD:ColorSpace", "1"},
            {"ExifIFD:ExifImageWidth", std::to_string(width)},
            {"ExifIFD:ExifImageHeight", std::to_string(height)},
            {"InteropIFD:InteropIndex", "R98"},
            {"InteropIFD:InteropVersion", "0100"},
            {"IFD1:Compression", "6"},
            {"IFD1:XResolution", "72"},
            {"IFD1:YResolution", "72"},
            {"IFD1:ResolutionUnit", "2"},
        };
        for (const auto& tag : expected)
            EXPECT_EQ(tags[tag.first], tag.second) << tag.first;
        for (const char* absent :
             {"JFIF:JFIFVersion", "IFD0:ModifyDate", "ExifIFD:DateTimeOriginal"})
            EXPECT_EQ(tags.count(absent), 0u) << absent;

        // The thumbnail is a JPEG of 160 x 120 that djpeg reads.
        const std::string thumbnail = directory + "/thumbnail.jpg";
        ASSERT_TRUE(
            runCommand("exiftool -b -ThumbnailImage '" + jpeg[page] + "' > '" + thumbnail + "'")
                .succeeded);
        EXPECT_EQ(std::to_string(readWholeFile(thumbnail).size()), tags["IFD1:ThumbnailLength"]);
        EXPECT_FALSE(decodeJpeg(thumbnail, 160, 120).rgb.empty());

        // Decoded, it is the page: every pixel on the right side of the middle grey.
        const RgbPage expectedPage = decodeBmp(readWholeFile(bmp[page]));
        const RgbPage decoded = decodeJpeg(jpeg[page]);
        ASSERT_EQ(decoded.rgb.size(), expectedPage.rgb.size());
        long ink = 0;
        const long wrongSide = pixelsOnTheWrongSide(decoded, expectedPage, ink);
        EXPECT_GT(ink, 100000);
        EXPECT_LT(wrongSide, ink / 1000) << "of " << ink << " ink pixels";
    }
}

TEST_F(PageFormats, JpegColoursQualityAndSameBytesForTheSameRun) {
    const std::string font = strokeFont();
    const std::map<int, std::string> colours = {{6, "10"},   {7, "20"},   {8, "30"},
                                                {10, "200"}, {11, "100"}, {12, "50"}};
    const struct {
        const char* format;
        const char* folder;
    } runs[] = {{"JPG 50", "q50"}, {"JPEG", "default"}, {"jpeg\t95", "q95"}, {"jpg 100", "q100"}};
    std::vector<size_t> sizes;
    for (const auto& run : runs) {
        const auto pages = convert(directory + "/" + run.folder, settingsWith(colours, run.format),
                                   manyLines(300), font);
        ASSERT_EQ(pages.size(), 1u) << run.format;
        sizes.push_back(readWholeFile(pages[0]).size());
        // The background far from any text, and the middle of nothing else: red 30, green 20,
        // blue 10 as the settings list them the other way round.
        const RgbPage page = decodeJpeg(pages[0]);
        ASSERT_FALSE(page.rgb.empty());
        const uint8_t* blank = page.at(1500, 2200);
        EXPECT_NEAR(blank[0], 30, 3) << run.format;
        EXPECT_NEAR(blank[1], 20, 3) << run.format;
        EXPECT_NEAR(blank[2], 10, 3) << run.format;
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
    EXPECT_LT(sizes[2], sizes[3]);

    // A second run of the same inputs writes the same bytes, for both formats.
    for (const char* format : {"JPEG", "PNG"}) {
        const std::string first = directory + "/first-" + format;
        const std::string second = directory + "/second-" + format;
        const auto a = convert(first, settingsWith(colours, format), manyLines(2500), font);
        const auto b = convert(second, settingsWith(colours, format), manyLines(2500), font);
        ASSERT_EQ(a.size(), 3u) << format;
        ASSERT_EQ(namesOf(a), namesOf(b));
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(readWholeFile(a[i]) == readWholeFile(b[i])) << a[i];
    }
}

TEST_F(PageFormats, RefusedFormatOrColumnsLineCreatesNothing) {
    const struct {
        std::string format, columns;
        bool lineFeedsAlone;
        const char* detail;
    } cases[] = {
        {"PNG please", "", false, "line 36: \"PNG please\" has more after its page format"},
        {"", "9", false, "line 38: \"9\" is not a number of columns from 1 to 8"},
        // LF alone: the whole file is its first line, and line 4 is the first to fail.
        {"PNG", "4", true, "line 4: \"\" is not a number"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        std::string file = settingsWith({}, c.format, c.columns);
        if (c.lineFeedsAlone) {
            std::string lineFeeds;
            for (char byte : file)
                if (byte != '\r') lineFeeds += byte;
            file = lineFeeds;
        }
        const std::string folder = directory + "/case" + std::to_string(n++);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        writeWholeFile(folder + "/veltrana.ini", file);
        writeWholeFile(folder + "/text.txt", "some text");
        writeWholeFile(folder + "/TimesNewRoman13.mzf", strokeFont());
        const RunResult result = runConverter(folder);
        EXPECT_EQ(result.exitCode, 4);
        if (reportGoesToStandardError()) {
            EXPECT_NE(result.standardError.find("RunError #106 at "), std::string::npos);
            EXPECT_NE(result.standardError.find(c.detail), std::string::npos)
                << result.standardError;
        }
        EXPECT_EQ(listDirectory(folder).size(), 3u);
        EXPECT_EQ(readWholeFile(folder + "/veltrana.ini"), file);
    }
}

TEST_F(PageFormats, NotesAfterLine34LeaveEveryPageAsBefore) {
    const std::string font = strokeFont();
    const std::string text = manyLines(1500);
    const auto plain = convert(directory + "/plain", settingsWith({}, "", ""), text, font);
    std::vector<std::string> lines = defaultSettingsLines();
    lines.insert(lines.end(), {"my notes:", "PNGs would be smaller", "", "eight columns, as ever",
                               "and a fifth line of notes", "", "page:", "camera's", "(as ever)"});
    const auto noted = convert(directory + "/noted", joinLines(lines), text, font);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(namesOf(noted), namesOf(plain));
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_TRUE(readWholeFile(noted[i]) == readWholeFile(plain[i])) << noted[i];
}

namespace {

// Where a page of `width` x `height` lies in the 160 x 120 thumbnail: scaled to fit inside it,
// keeping its shape, and centred.
struct Area {
    int left, top, width, height;
};
Area thumbnailAreaOf(int pageW, int pageH) {
    Area area{0, 0, 160, 120};
    if (pageW * 120 >= pageH * 160)
        area.height = int(std::lround(double(pageH) * 160 / pageW));
    else
        area.width = int(std::lround(double(pageW) * 120 / pageH));
    area.left = (160 - area.width) / 2;
    area.top = (120 - area.height) / 2;
    return area;
}

} // namespace

// Pages of other sizes than 3072 x 2304 in every format, each read by a reader of its own. The
// layout: column 1 across the page, column 2 from 40 pixels before the right edge to far past
// it (its glyphs cut at the edge), column 3 wholly past the edge (drawn nowhere).
TEST_F(PageFormats, PagesOfEverySizeInEveryFormatFollowTheSizeAndClipAtTheEdge) {
    const struct {
        int width, height;
    } sizes[] = {{64, 64}, {1366, 768}, {1080, 2400}, {4096, 4096}};
    const std::string font = strokeFont();
    for (const auto& size : sizes) {
        const int w = size.width;
        const int h = size.height;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        std::vector<std::string> lines = defaultSettingsLines();
        lines[13] = "2";                     // textTop
        lines[15] = std::to_string(h - 3);   // textBottom
        lines[17] = "2";                     // columnLeft[1]
        lines[18] = std::to_string(w - 40);  // columnLeft[2]
        lines[19] = std::to_string(w + 50);  // columnLeft[3]
        lines[26] = std::to_string(w - 3);   // columnRight[1]
        lines[27] = std::to_string(w + 300); // columnRight[2]
        lines[28] = std::to_string(w + 400); // columnRight[3]
        const std::string text = manyLines(h / 5 + 10);
        std::map<std::string, std::vector<std::string>> pages;
        for (const char* format : {"BMP", "PNG", "JPEG"}) {
            std::vector<std::string> withFormat = lines;
            withFormat.insert(withFormat.end(),
                              {"format:", format, "columns:", "3", "", "",
                               "page size:", std::to_string(w), std::to_string(h)});
            pages[format] =
                convert(directory + "/" + std::to_string(w) + "x" + std::to_string(h) + format,
                        joinLines(withFormat), text, font);
        }
        ASSERT_FALSE(pages["BMP"].empty());
        ASSERT_EQ(pages["PNG"].size(), pages["BMP"].size());
        ASSERT_EQ(pages["JPEG"].size(), pages["BMP"].size());

        // BMP, from its header fields: rows padded to a multiple of 4 with zero bytes.
        const std::string bmp = readWholeFile(pages["BMP"][0]);
        const size_t stride = (size_t(w) + 3) / 4 * 4;
        ASSERT_EQ(bmp.size(), 1078 + stride * size_t(h));
        EXPECT_EQ(fieldOf(bmp, 2, 4), bmp.size());
        EXPECT_EQ(fieldOf(bmp, 10, 4), 1078u);
        EXPECT_EQ(fieldOf(bmp, 18, 4), uint32_t(w));
        EXPECT_EQ(fieldOf(bmp, 22, 4), uint32_t(h));
        EXPECT_EQ(fieldOf(bmp, 34, 4), stride * size_t(h));
        for (int row = 0; row < h; ++row)
            for (size_t x = size_t(w); x < stride; ++x)
                ASSERT_EQ(bmp[1078 + size_t(row) * stride + x], 0) << "fill byte of row " << row;
        const RgbPage expected = decodeBmp(bmp, w, h);
        ASSERT_FALSE(expected.rgb.empty());
        // Ink up to the page's last pixel column, cut there: none wraps round to the next row's
        // left edge, left of column 1.
        long inkAtTheEdge = 0;
        long inkOutside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!expected.dark(x, y)) continue;
                inkAtTheEdge += x == w - 1;
                inkOutside += x < 2 || y < 2;
            }
        EXPECT_GT(inkAtTheEdge, 0);
        EXPECT_EQ(inkOutside, 0);

        // PNG: pngcheck's word, and libpng decodes it to the BMP page.
        const CommandOutput check = runCommand("pngcheck '" + pages["PNG"][0] + "'");
        EXPECT_TRUE(check.succeeded) << check.text;
        EXPECT_NE(
            check.text.find("(" + std::to_string(w) + "x" + std::to_string(h) + ", 1-bit palette"),
            std::string::npos)
            << check.text;
        EXPECT_TRUE(decodePng(readWholeFile(pages["PNG"][0]), w, h).rgb == expected.rgb);

        // JPEG: valid for exiftool, of the page's size there and in the Exif data, and djpeg
        // shows the page.
        const std::string& jpeg = pages["JPEG"][0];
        const CommandOutput validation =
            runCommand("exiftool -validate -warning -a -s '" + jpeg + "'");
        EXPECT_NE(validation.text.find("Validate                        : OK"), std::string::npos)
            << validation.text;
        std::map<std::string, std::string> tags = exifTags(jpeg);
        EXPECT_EQ(tags["File:ImageWidth"], std::to_string(w));
        EXPECT_EQ(tags["File:ImageHeight"], std::to_string(h));
        EXPECT_EQ(tags["ExifIFD:ExifImageWidth"], std::to_string(w));
        EXPECT_EQ(tags["ExifIFD:ExifImageHeight"], std::to_string(h));
        const RgbPage decoded = decodeJpeg(jpeg, w, h);
        ASSERT_EQ(decoded.rgb.size(), expected.rgb.size());
        long ink = 0;
        const long wrongSide = pixelsOnTheWrongSide(decoded, expected, ink);
        EXPECT_GT(ink, 0);
        EXPECT_LE(wrongSide, ink / 100) << "of " << ink << " ink pixels";

        // The thumbnail: 160 x 120, the page fitted inside and centred on the background.
        const std::string thumbnail = directory + "/thumbnail.jpg";
        ASSERT_TRUE(runCommand("exiftool -b -ThumbnailImage '" + jpeg + "' > '" + thumbnail + "'")
                        .succeeded);
        const RgbPage small = decodeJpeg(thumbnail, 160, 120);
        ASSERT_FALSE(small.rgb.empty());
        const Area area = thumbnailAreaOf(w, h);
        int darkInside = 0, darkAround = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const uint8_t* pixel = small.at(x, y);
                const bool light = pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
                const bool inside = x >= area.left && x < area.left + area.width && y >= area.top &&
                                    y < area.top + area.height;
                // Three pixels of the edge are left to the encoder's ringing.
                const bool wellAround = x < area.left - 3 || x >= area.left + area.width + 3 ||
                                        y < area.top - 3 || y >= area.top + area.height + 3;
                darkInside += inside && !light;
                darkAround += wellAround && !light;
            }
        EXPECT_GT(darkInside, 0);
        EXPECT_EQ(darkAround, 0);
    }
}
