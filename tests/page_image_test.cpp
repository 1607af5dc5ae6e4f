// The page image file: its name, every header byte, the palette and the pixel block.
#include "test_support.h"

#include "output/bmp_page.h"

#include "layout/text_flow.h"
#include "output/page_image.h"
#include "output/page_writers.h"
#include "page/bmp_header.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using PageImage = InTempDir;

namespace {

uint32_t field(const std::string& file, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uint8_t(file[at + size_t(i)]);
    return value;
}

// The BMP layout from its rules and the page size: 14 + 40 header bytes, 256 palette entries
// of 4 bytes, then one byte a pixel.
constexpr uint32_t palette = 14 + 40;
constexpr uint32_t pixelsAt = palette + 256 * 4;
constexpr uint32_t pixelBytes = uint32_t(pageWidth) * pageHeight;
constexpr uint32_t fileBytes = pixelsAt + pixelBytes;

// Writes page `number` (not the first, so that no output folder is made) and reads back the one
// file it made, which must be named `name`.
std::string writeAndRead(int32_t number, const std::string& name) {
    std::vector<std::string> before = listDirectory(".");
    before.push_back(name);
    std::sort(before.begin(), before.end());
    before.erase(std::unique(before.begin(), before.end()), before.end());
    flowState.pageNumber = number;
    writeRasterAsPage(flowState.pageNumber);
    EXPECT_EQ(listDirectory("."), before);
    return readWholeFile(name);
}

} // namespace

TEST(PageFileName, HasAtLeastSixDigitsAndKeepsAtMostEight) {
    const struct {
        int32_t number;
        const char* name;
    } cases[] = {
        {1, "P1000001.bmp"},
        {42, "P1000042.bmp"},
        {999999, "P1999999.bmp"},
        {1000000, "P11000000.bmp"},
        {12345678, "P112345678.bmp"},
        {123456789, "P112345678.bmp"},
        {2147483647, "P121474836.bmp"},
    };
    for (const auto& c : cases) {
        ShortString name;
        composePageFileName(c.number, settings.pageFormat, name);
        EXPECT_EQ(toStdString(name), c.name) << c.number;
    }
}

// The one place the tests state the page's size in numbers; everything else derives from it.
TEST(PageGeometry, APageIs3072By2304PixelsInAFileOf7078966Bytes) {
    EXPECT_EQ(pageWidth, 3072);
    EXPECT_EQ(pageHeight, 2304);
    EXPECT_EQ(pageSize.width, 3072); // without page-size lines
    EXPECT_EQ(pageSize.height, 2304);
    EXPECT_EQ(bmpHeaderBytes, 1078u);
    EXPECT_EQ(bmpPageLength(), 7078966u);
    EXPECT_EQ(finishedPageBytes(), 887040u); // a finished page, with its filter bytes
}

TEST_F(PageImage, HeaderAndPaletteAreExact) {
    useDefaultSettings();
    const uint8_t background[3] = {10, 20, 30};
    const uint8_t text[3] = {200, 100, 50};
    std::copy(background, background + 3, settings.backgroundColour);
    std::copy(text, text + 3, settings.textColour);
    const std::string file = writeAndRead(2, "P1000002.bmp");
    ASSERT_EQ(file.size(), fileBytes);
    EXPECT_EQ(file.substr(0, 2), "BM");
    const struct {
        size_t at;
        int size;
        uint32_t value;
    } fields[] = {
        {2, 4, fileBytes},
        {6, 4, 0},
        {10, 4, pixelsAt},
        {14, 4, 40},
        {18, 4, uint32_t(pageWidth)},
        {22, 4, uint32_t(pageHeight)},
        {26, 2, 1},
        {28, 2, 8},
        {30, 4, 0},
        {34, 4, pixelBytes},
        {38, 4, 0},
        {42, 4, 0},
        {46, 4, 0},
        {50, 4, 0},
        {54, 4, 10 | 20 << 8 | 30 << 16}, // blue, green, red: the values in the order listed
        {58, 4, 200 | 100 << 8 | 50 << 16},
    };
    for (const auto& f : fields)
        EXPECT_EQ(field(file, f.at, f.size), f.value) << "at " << f.at;
    EXPECT_EQ(file.substr(palette + 8, pixelsAt - palette - 8),
              std::string(pixelsAt - palette - 8, '\0'));
}

TEST_F(PageImage, UnwrittenBytesAreZeroOverALongerOldFile) {
    useDefaultSettings();
    writeWholeFile("P1000003.bmp", std::string(8000000, '\xFF'));
    const std::string file = writeAndRead(3, "P1000003.bmp");
    ASSERT_EQ(file.size(), fileBytes);
    EXPECT_EQ(file.substr(6, 4), std::string(4, '\0'));
    EXPECT_EQ(file.substr(palette + 8, pixelsAt - palette - 8),
              std::string(pixelsAt - palette - 8, '\0'));
    EXPECT_EQ(file.find('\xFF', pixelsAt), std::string::npos);
}

TEST_F(PageImage, PixelBlockIsTheRasterBottomRowFirst) {
    useDefaultSettings();
    const int right = pageWidth - 1;
    const int bottom = pageHeight - 1;
    pageRaster.pixels[rasterIndex(0, 0)] = 1;          // top-left
    pageRaster.pixels[rasterIndex(0, bottom)] = 1;     // bottom-left
    pageRaster.pixels[rasterIndex(right, bottom)] = 1; // bottom-right
    pageRaster.pixels[rasterIndex(100, 200)] = 1;
    EXPECT_EQ(rasterIndex(0, 0), uint32_t(bottom) * pageWidth);
    EXPECT_EQ(rasterIndex(right, bottom), uint32_t(right));
    const std::string file = writeAndRead(5, "P1000005.bmp");
    const std::string pixels = file.substr(pixelsAt);
    ASSERT_EQ(pixels.size(), pixelBytes);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[size_t(right)], 1);
    EXPECT_EQ(pixels[pixels.size() - pageWidth], 1); // the top row is the file's last row
    EXPECT_EQ(pixels[size_t(bottom - 200) * pageWidth + 100], 1);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 1), 4);
}

TEST_F(PageImage, FirstPageGoesIntoANewOutputFolder) {
    useDefaultSettings();
    flowState.pageNumber = 1;
    writeRasterAsPage(flowState.pageNumber);
    EXPECT_EQ(readWholeFile(directory + "/100_PANA/P1000001.bmp").size(), fileBytes);
    flowState.pageNumber = 2;
    writeRasterAsPage(flowState.pageNumber); // later pages go into the folder the first one entered
    EXPECT_TRUE(pathExists(directory + "/100_PANA/P1000002.bmp"));
    EXPECT_EQ(listDirectory(directory), std::vector<std::string>{"100_PANA"});
}

TEST_F(PageImage, FailedCreationIsARunError) {
    useDefaultSettings();
    mkdir("P1000002.bmp", 0777); // a folder where the page file should go
    flowState.pageNumber = 2;
    EXPECT_EXIT(writeRasterAsPage(flowState.pageNumber), testing::ExitedWithCode(4),
                "RunError #5 at [0-9A-F]{8}\r\ncannot create page file \"P1000002.bmp\": access "
                "denied");
}

TEST_F(PageImage, EveryFormatNamesItsFilesAndReportsAFailedCreationAlike) {
    const struct {
        PageFormat format;
        const char* name;
    } cases[] = {
        {PageFormat::bmp, "P1000002.bmp"},
        {PageFormat::png, "P1000002.png"},
        {PageFormat::jpeg, "P1000002.jpg"},
    };
    for (const auto& c : cases) {
        useDefaultSettings();
        settings.pageFormat = c.format;
        ShortString name;
        composePageFileName(2, settings.pageFormat, name);
        EXPECT_EQ(toStdString(name), c.name);
        mkdir(c.name, 0777); // a folder where the page file should go
        flowState.pageNumber = 2;
        EXPECT_EXIT(writeRasterAsPage(flowState.pageNumber), testing::ExitedWithCode(4),
                    std::string("RunError #5 at [0-9A-F]{8}\r\ncannot create page file \"") +
                        c.name + "\": access denied");
    }
}

TEST(PngRows, EightPixelsAByteFirstPixelHighestTopRowFirstTheBitsAfterTheWidthZero) {
    // Widths that are a multiple of 16, of 8 but not 16 (1368), and of neither (1366, 100), so
    // that the sixteen-pixel steps and every tail are packed.
    const struct {
        int width, height;
    } sizes[] = {{pageWidth, pageHeight}, {1366, 768}, {1368, 80}, {100, 64}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        setPageSize(size.width, size.height);
        const size_t stride = (size_t(size.width) + 3) / 4 * 4; // a BMP row
        const size_t rowBytes = 1 + (size_t(size.width) + 7) / 8;
        // Ink in a pattern with no period of 8 or 16, so that every bit position of every byte
        // sees both values; the raster's fill bytes after the width stay 0, as they are kept.
        std::vector<uint8_t> raster(stride * size_t(size.height), 0);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                raster[size_t(size.height - 1 - y) * stride + size_t(x)] =
                    uint8_t((uint32_t(y * size.width + x) * 2654435761u >> 13) & 1);
        const std::vector<uint8_t> drawn = raster;
        std::vector<uint8_t> rows(rowBytes * size_t(size.height), 0xAA);
        packRowBand(raster.data(), rows.data(), 0, size.height, true);
        EXPECT_EQ(std::count(raster.begin(), raster.end(), 0), std::ptrdiff_t(raster.size()))
            << "the raster is cleared";
        for (int y = 0; y < size.height; ++y) {
            const uint8_t* row = rows.data() + size_t(y) * rowBytes;
            ASSERT_EQ(row[0], 0) << "filter byte of row " << y;
            for (int x = 0; x < int(rowBytes - 1) * 8; ++x) {
                const int bit = row[1 + x / 8] >> (7 - x % 8) & 1;
                const int expected =
                    x < size.width ? drawn[size_t(size.height - 1 - y) * stride + size_t(x)] : 0;
                ASSERT_EQ(bit, expected) << x << ", " << y;
            }
        }
    }
    setPageSize(pageWidth, pageHeight);
}
