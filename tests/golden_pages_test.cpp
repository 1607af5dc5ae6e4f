// The bytes of the lossless page formats, pinned: sample runs of several pages in BMP and PNG
// with 1, 4 and 8 columns, each page's SHA-256 (as sha256sum prints it) kept here. A change of
// how pages travel to their files must leave every one of them as it is; a change that alters
// what a page holds shows here first, and its new hashes are then a deliberate edit.
//
// Everything the runs read is made here: a strip font of varied widths and glyphs that differ
// from code to code (no system font, which a font package update would change), a text from a
// fixed-seed generator, and settings from the default file with lines 35 to 38 added.
#include "test_support.h"

#include <map>

namespace {

// The glyph pixels of a code: a pattern of its own for every code, so that a glyph in the wrong
// place, or the wrong glyph, changes the page.
bool patternInk(int code, int row, int column) {
    if (code == 32) return false;
    return (code * 7 + row * 3 + column * 5 + (code >> 3) * row) % 7 < 3;
}

std::string goldenFont() {
    StripFontImage font;
    for (int code = 32; code <= 255; ++code)
        font.widths.push_back(3 + (code * 5) % 7); // 3 to 9 pixels
    font.height = 13;                              // 12 glyph rows and the marker row
    font.ink = patternInk;
    return font.file();
}

// Words of Latin and Windows-1251 letters in paragraphs ending in CR LF, with now and then a
// CR alone, an LF alone inside a line, a word longer than any line and an empty paragraph.
std::string goldenText(size_t size) {
    uint32_t state = 12345;
    auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    };
    std::string text;
    while (text.size() < size) {
        const uint32_t kind = next(40);
        if (kind == 0) {
            text += "\r\n";
            continue;
        }
        const uint32_t words = 1 + next(kind < 4 ? 3 : 90);
        for (uint32_t w = 0; w < words; ++w) {
            if (w > 0) text += next(25) == 0 ? "\n" : " ";
            const uint32_t length = next(200) == 0 ? 300 : 1 + next(11);
            for (uint32_t i = 0; i < length; ++i)
                text += next(3) == 0 ? char(0xC0 + next(64)) : char('a' + next(26));
        }
        text += next(10) == 0 ? "\r" : "\r\n";
    }
    text.resize(size);
    return text;
}

struct GoldenRun {
    const char* format;  // line 36
    int columns;         // line 38
    size_t textBytes;    // about two and a half pages
    const char* listing; // sha256sum of the output folder's files, in name order
};

// Column edges of four and of one column, and colours whose three values differ, so that the
// palette's byte order is pinned too.
std::vector<std::string> settingsFor(const GoldenRun& run) {
    std::vector<std::string> lines = defaultSettingsLines();
    if (run.columns == 4) {
        const char* left[] = {"5", "777", "1549", "2321"};
        const char* right[] = {"746", "1518", "2290", "3062"};
        for (int c = 0; c < 4; ++c) {
            lines[size_t(17 + c)] = left[c];
            lines[size_t(26 + c)] = right[c];
        }
        lines[5] = "10"; // background blue, green, red
        lines[6] = "20";
        lines[7] = "30";
        lines[9] = "200"; // text
        lines[10] = "100";
        lines[11] = "50";
    }
    if (run.columns == 1) {
        lines[17] = "60";
        lines[26] = "3011";
        lines[13] = "40";   // text top
        lines[15] = "2264"; // text bottom
    }
    lines.push_back("page format:");
    lines.push_back(run.format);
    lines.push_back("columns:");
    lines.push_back(std::to_string(run.columns));
    return lines;
}

const GoldenRun goldenRuns[] = {
    {"BMP", 8, 200000,
     "639e5ffffaa186c7c47d1d96cf5dc33864079b22513b0aa1c436c64e629028cf  P1000001.bmp\n"
     "8753304ce0677b300b35b6d061c7747329776b6fc181bb59c9545118d22d3c83  P1000002.bmp\n"
     "423509723bccf412fa532e32a844b2f7597e77d28c6e6ff76035b7bb7fce6f46  P1000003.bmp\n"
     "132e8f2597f27d50b38840b9c3995e78a441280f2e5ecdb096d0cfc93c0f6a99  P1000004.bmp\n"},
    {"PNG", 8, 200000,
     "b7ac9817aff7bbe236e5879d146979dac80408eb06097fa1b7a75ee0c7430d36  P1000001.png\n"
     "00a8fb8c612b5724e8e805480c9c09133b1f465ee8b489284e295d36c582f274  P1000002.png\n"
     "bcc06edff297ddc4f0f34963be32a379f4290872dc5f042460a3e3429ea7db58  P1000003.png\n"
     "d2fb254832faac5804a0cb6892bfb1aa60c1b9884d9ef64735a59818ab37cdc4  P1000004.png\n"},
    {"BMP", 4, 200000,
     "e83b9b9bb8cec6510651fa02e69e8cd4c131542f3e85748b7b82cfdc0beeec88  P1000001.bmp\n"
     "05263eca79627ca6992db138d562b7df2c203a771692fdcb5bd0cc3984da061a  P1000002.bmp\n"
     "4ed18b7b1d95cbeb407ab3b5830c4bc18808fdcf8829b77bef1fd6366aede489  P1000003.bmp\n"
     "16279637407bf96dffb4d21c23e5451fbbbf5175e2b46b551099947420509bcf  P1000004.bmp\n"},
    {"PNG", 4, 200000,
     "79ad4229efbab3afaa4fba5726736ca71cc9d176ab84dcd55d92057c8ca2c2ff  P1000001.png\n"
     "2abdab4c4c469c51ddea752f6cf6beae981cbb22e2d87ef9a00edc06b3a3e8e5  P1000002.png\n"
     "210ebb2d01263cbd56ea8022e24cc85aed03bd5539809d19beebb2ebc4e0146b  P1000003.png\n"
     "dd97c69a9a976481de20bf03f756d38d01272bf7e06272dd3f2583e4d0c3a593  P1000004.png\n"},
    {"BMP", 1, 90000,
     "c0ce348968188c3341cd36426de215805df09bc5dad8b93d193936671fef14ff  P1000001.bmp\n"
     "979149ed3f67afa3751c8ee784e6ad8d6f9b641a9e304f36c80b5fbc5eda6afa  P1000002.bmp\n"
     "ca9f63ed6d570c2e5f5f72ff05156541b47b4bfdfd07847a56468d7ce2a50087  P1000003.bmp\n"
     "47f3e4aa2479860717d2cd4083e50ec060fe2be35d58f326271ead07083fbf11  P1000004.bmp\n"},
    {"PNG", 1, 90000,
     "22c7b161c2bb87099b8d04ab80d96d12e4194bb9bc8ad5ee9422fa8895b817b8  P1000001.png\n"
     "614ffc48537b501bebb0aab53c9d8bd1ff847fd29493181983e4b1a36c05b6b7  P1000002.png\n"
     "f40101410915493c64387b998f30bcb944c8df0e977ee2ce0eb9c98828b2758d  P1000003.png\n"
     "685e129ad81177312e198132de902f3971be0e984dfa6891d5ebf31735c46969  P1000004.png\n"},
};

class GoldenPages : public InTempDir {};

TEST_F(GoldenPages, EveryPageOfTheSampleRunsKeepsItsBytes) {
    const std::string font = goldenFont();
    for (const GoldenRun& run : goldenRuns) {
        SCOPED_TRACE(std::string(run.format) + ", " + std::to_string(run.columns) + " columns");
        const std::string folder = directory + "/" + run.format + std::to_string(run.columns);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        writeWholeFile(folder + "/TimesNewRoman13.mzf", font);
        writeWholeFile(folder + "/veltrana.ini", joinLines(settingsFor(run)));
        writeWholeFile(folder + "/text.txt", goldenText(run.textBytes));
        const RunResult result = runConverter(folder);
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        const CommandOutput listing = runCommand("cd '" + folder + "/100_PANA' && sha256sum *");
        ASSERT_TRUE(listing.succeeded);
        EXPECT_GE(std::count(listing.text.begin(), listing.text.end(), '\n'), 3)
            << "a sample run of at least three pages";
        EXPECT_EQ(listing.text, run.listing);
    }
}

} // namespace
