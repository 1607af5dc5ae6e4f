// The page pipeline: the same pages whatever threads draw and encode them, and no finished page
// lost when the run ends with a run error.
#include "test_support.h"

#include "fileio/io_codes.h"
#include "fileio/run_end.h"
#include "font/strip_font.h"
#include "layout/text_flow.h"
#include "output/page_pipeline.h"
#include "page/finished_pages.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Glyphs with a little structure, so that pages differ from row to row and from glyph to glyph.
StripFontImage patternFont() {
    StripFontImage font;
    font.widths.assign(223, 6);
    font.height = 12;
    font.ink = [](int code, int row, int column) { return (code * 7 + row * 3 + column) % 5 < 2; };
    return font;
}

std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + " of the text, and a few words more\r\n";
    return text;
}

struct Threads {
    uint32_t encoders;
    bool drawing;
};

// Converts in `folder` as a run does, in this process and with the given threads; gives the
// page files, in page order.
std::vector<std::string> convertIn(const std::string& folder, const std::string& format,
                                   const Threads& threads, const std::string& typesetting = "") {
    char previous[4096];
    EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
    EXPECT_EQ(mkdir(folder.c_str(), 0777), 0);
    EXPECT_EQ(chdir(folder.c_str()), 0);
    std::vector<std::string> lines = defaultSettingsLines();
    lines[1] = "font.mzf";
    lines.insert(lines.end(),
                 {"page format:", format, "columns:", "1", "typesetting:", typesetting});
    writeWholeFile("veltrana.ini", joinLines(lines));
    writeWholeFile("font.mzf", patternFont().file());
    std::string text = numberedLines(700);
    if (!typesetting.empty()) { // paragraphs of five lines, soft hyphens to break at
        std::string paragraphs;
        for (size_t at = 0, line = 1; at < text.size(); at += 2, ++line) {
            const size_t end = text.find("\r\n", at);
            paragraphs += text.substr(at, end - at) + (line % 5 == 0 ? "\r\n" : " ");
            at = end;
        }
        text.clear();
        for (const char c : paragraphs)
            text += c == 'w' ? std::string("w\xAD") : std::string(1, c);
    }
    writeWholeFile("text.txt", text);
    resetRunRecords();
    choosePageThreads(threads.encoders, threads.drawing);
    readSettings();
    loadStripFont();
    startFlowState();
    startPagePipeline();
    flowText();
    pageFinished(flowState.pageNumber);
    pagesFinished();
    chooseThreadsByProcessors();
    EXPECT_EQ(chdir(previous), 0);
    std::vector<std::string> pages;
    for (const std::string& name : listDirectory(folder + "/100_PANA"))
        pages.push_back(readWholeFile(folder + "/100_PANA/" + name));
    return pages;
}

class PagePipeline : public InTempDir {};
using PagePipelineDeathTest = PagePipeline;

} // namespace

TEST(PagePipelineThreads, OneEncoderLessThanTheProcessorsAtMostEightAsManyOnOneOrTwo) {
    const struct {
        uint32_t processors, encoders;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {8, 7}, {9, 8}, {15, 8}, {64, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(encoderThreadsFor(c.processors), c.encoders) << c.processors << " processors";
}

TEST_F(PagePipeline, EveryChoiceOfThreadsGivesTheSamePages) {
    const Threads choices[] = {{0, false}, {1, true}, {8, true}, {3, false}, {0, true}};
    for (const char* format : {"BMP", "PNG", "JPEG 80"}) {
        SCOPED_TRACE(format);
        const std::string base = directory + "/" + std::string(format).substr(0, 3);
        ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
        const auto alone = convertIn(base + "/alone", format, choices[0]);
        ASSERT_EQ(alone.size(), 5u);
        EXPECT_NE(alone[0], alone[1]);
        for (size_t i = 1; i < std::size(choices); ++i) {
            const Threads& threads = choices[i];
            SCOPED_TRACE(std::to_string(threads.encoders) + " encoders, drawing thread " +
                         (threads.drawing ? "yes" : "no"));
            const auto pages = convertIn(base + "/run" + std::to_string(i), format, threads);
            ASSERT_EQ(pages.size(), alone.size());
            for (size_t page = 0; page < pages.size(); ++page)
                EXPECT_TRUE(pages[page] == alone[page]) << "page " << page + 1;
        }
    }
}

TEST_F(PagePipeline, TypesetPagesAreTheSameWhateverThreadsDrawThem) {
    // Justified lines go to the drawing thread in pieces, one a widened blank.
    for (const char* format : {"BMP", "PNG"}) {
        SCOPED_TRACE(format);
        const std::string base = directory + "/" + format;
        ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
        const auto alone = convertIn(base + "/alone", format, {0, false}, "JUSTIFY HYPHENS");
        const auto plain = convertIn(base + "/plain", format, {0, false});
        ASSERT_GE(alone.size(), 2u);
        EXPECT_TRUE(alone[0] != plain[0]);
        const auto threaded = convertIn(base + "/threads", format, {3, true}, "JUSTIFY HYPHENS");
        ASSERT_EQ(threaded.size(), alone.size());
        for (size_t page = 0; page < alone.size(); ++page)
            EXPECT_TRUE(threaded[page] == alone[page]) << "page " << page + 1;
    }
}

namespace {

// Hands over `pages` finished pages of lines, each page's lines a little apart from the last's,
// then the first lines of one more page, which is never finished.
void composePages(int pages) {
    ShortString line = shortString("Pages handed over before the run ends");
    for (int page = 1; page <= pages + 1; ++page) {
        for (int row = 0; row < 40; ++row)
            placeLine(line, 10 + 7 * page, 50 * row + page);
        if (page <= pages) pageFinished(page);
    }
}

void readyFontAndSettings(const char* format) {
    useDefaultSettings();
    writeWholeFile("font.mzf", patternFont().file());
    settings.fontFileName = shortString("font.mzf");
    writeWholeFile("veltrana.ini",
                   joinLines(defaultSettingsLines()) + "format:\r\n" + format + "\r\n");
    readSettings(); // the format's line, as a run reads it
    settings.fontFileName = shortString("font.mzf");
    loadStripFont();
}

} // namespace

TEST_F(PagePipelineDeathTest, ARunErrorFirstWritesEveryFinishedPageThenReportsItself) {
    for (const char* format : {"BMP", "PNG", "JPEG"}) {
        SCOPED_TRACE(format);
        const std::string base = directory + "/" + format;
        ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
        ASSERT_EQ(chdir(base.c_str()), 0);
        resetRunRecords();
        readyFontAndSettings(format);
        // The pages as they come out one at a time, without the pipeline's threads.
        ASSERT_EQ(mkdir("alone", 0777), 0);
        ASSERT_EQ(chdir("alone"), 0);
        choosePageThreads(0, false);
        startPagePipeline();
        composePages(4);
        pagesFinished();
        std::memset(pageRaster.pixels, 0, pageSize.bytes);
        ASSERT_EQ(chdir(base.c_str()), 0);
        // With the threads, a run error raised while they hold pages.
        EXPECT_EXIT(
            {
                choosePageThreads(3, true);
                startPagePipeline();
                composePages(4);
                failRun(codeNoRoomForLine, "the run's own error");
            },
            testing::ExitedWithCode(4),
            "^Error!\r\nRunError #107 at [0-9A-F]{8}\r\nthe run's own error\r\n$");
        const auto expected = listDirectory(base + "/alone/100_PANA");
        ASSERT_EQ(expected.size(), 4u);
        ASSERT_EQ(listDirectory(base + "/100_PANA"), expected);
        for (const std::string& name : expected)
            EXPECT_TRUE(readWholeFile(base + "/100_PANA/" + name) ==
                        readWholeFile(base + "/alone/100_PANA/" + name))
                << name;
        ASSERT_EQ(chdir(directory.c_str()), 0);
    }
}
