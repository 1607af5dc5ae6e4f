// Benchmarks of the conversion's parts with the default settings and a 16-pixel font: drawing
// a full page of lines, flowing a page of text (no page write), writing a page, clearing the
// raster and loading the font. All of them run the converter's own code in a scratch folder,
// on tmpfs when there is one. VELTRANA_BENCH_FONT names a strip font to use instead of the
// generated test font.
#include "bench/bench_input.h"
#include "font/strip_font.h"
#include "layout/glyph_drawing.h"
#include "layout/text_flow.h"
#include "output/bmp_page.h"
#include "output/page_image.h"
#include "output/page_writers.h"
#include "page/finished_pages.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int linesPerColumn = 152; // 5, 20, ..., 2270 with the default settings

std::string scratch; // the scratch folder, also the current directory

// The flow's lines drawn at once into the page raster, and no page written: the flow and the
// drawing timed without the pipeline's threads and files.
int32_t drawAtOnce(const ShortString& line, int32_t penX, int32_t penY) {
    return drawLineInto(pageRaster.pixels, line, penX, penY);
}
void pageDropped(int32_t) {}
void nothingLeft() {}
const PageReceiver drawingOnly = {drawAtOnce, pageDropped, nothingLeft};

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::string fontBytes() {
    const char* path = std::getenv("VELTRANA_BENCH_FONT");
    if (path == nullptr || *path == '\0') return testFontFile();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void enterScratchFolder(const std::string& path) {
    if (chdir(path.c_str()) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// A scratch folder with the default settings file and the font, loaded into the records.
void prepareRecords() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/veltrana-bench.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    scratch = name.data();
    enterScratchFolder(scratch);
    writeFile("TimesNewRoman13.mzf", fontBytes());
    readSettings();
    loadStripFont();
    receivePagesBy(&drawingOnly);
}

int32_t widthOf(const std::string& text) {
    int32_t width = 0;
    for (unsigned char byte : text)
        width += stripFont.advanceWidth[byte];
    return width;
}

int32_t columnWidth(size_t column) {
    return int32_t(settings.columnRight[column]) - settings.columnLeft[column] + 1;
}

// Lines of the benchmark text filled word by word to the width of the column they go into.
std::vector<ShortString> pageOfLines() {
    const std::string text = benchText(400 * 1000);
    std::vector<ShortString> lines;
    std::string line;
    std::string word;
    auto place = [&]() {
        ShortString out;
        for (unsigned char byte : line)
            out.append(byte);
        lines.push_back(out);
        line.clear();
    };
    for (size_t i = 0; i < text.size() && lines.size() < columnCount * linesPerColumn; ++i) {
        const char byte = text[i];
        if (byte == '\r' || byte == '\n') continue;
        word += byte;
        if (byte != ' ') continue;
        const int32_t width = columnWidth(lines.size() / linesPerColumn);
        if (widthOf(line + word) > width || line.size() + word.size() > 255) place();
        line += word;
        word.clear();
    }
    return lines;
}

void drawPage(const std::vector<ShortString>& lines) {
    for (int column = 0; column < columnCount; ++column)
        for (int row = 0; row < linesPerColumn; ++row) {
            flowState.penX = settings.columnLeft[column];
            flowState.penY = settings.textTop + row * settings.lineSpacing;
            drawLine(lines[size_t(column * linesPerColumn + row)]);
        }
}

void BM_DrawLineFullPage(benchmark::State& state) {
    const std::vector<ShortString> lines = pageOfLines();
    if (lines.size() < columnCount * linesPerColumn) {
        state.SkipWithError("the text is too short for a page");
        return;
    }
    int64_t glyphs = 0;
    for (const ShortString& line : lines)
        glyphs += line.length;
    for (auto _ : state) {
        drawPage(lines);
        benchmark::DoNotOptimize(pageRaster.pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * glyphs);
    state.counters["glyphs"] = double(glyphs);
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawLineFullPage)->Unit(benchmark::kMillisecond);

// True when flowing `size` bytes of the text stays on page 1. A text that does not fit writes
// page 1 into a new output folder and enters it, so each trial runs in a folder of its own.
bool textFitsOnePage(size_t size) {
    const std::string trial = scratch + "/fit-" + std::to_string(size);
    std::string command = "mkdir -p '" + trial + "'";
    if (std::system(command.c_str()) != 0) std::exit(1);
    enterScratchFolder(trial);
    writeFile("text.txt", benchText(size));
    startFlowState();
    flowText();
    const bool fits = flowState.pageNumber == 1;
    enterScratchFolder(scratch);
    return fits;
}

// The text flow over the longest text of whole kilobytes that fills page 1 without a page
// change, so that no page is written while it is timed.
void BM_FlowOnePage(benchmark::State& state) {
    size_t low = 1024;
    size_t high = 512 * 1024;
    while (high - low > 1024) {
        const size_t middle = (low + high) / 2 / 1024 * 1024;
        (textFitsOnePage(middle) ? low : high) = middle;
    }
    writeFile("text.txt", benchText(low));
    for (auto _ : state) {
        startFlowState();
        flowText();
        if (flowState.pageNumber != 1) {
            state.SkipWithError("the text left page 1");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(low));
    state.counters["text bytes"] = double(low);
    state.counters["columns"] = double(flowState.column);
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlowOnePage)->Unit(benchmark::kMillisecond);

// One BMP page file written by the converter's page writer, replacing the file of the last
// pass.
void BM_WritePage(benchmark::State& state) {
    static FinishedPage page;
    page.pageNumber = 2; // page 1 would make and enter an output folder first
    page.raster = pageRaster.pixels;
    for (auto _ : state)
        writePageFile(writerOf(PageFormat::bmp), page);
    state.SetBytesProcessed(int64_t(state.iterations()) * bmpPageLength());
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WritePage)->Unit(benchmark::kMillisecond);

// The clearing of the raster at every page change.
void BM_ClearRaster(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(pageRaster.pixels, 0, pageSize.bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * pageSize.bytes);
}
BENCHMARK(BM_ClearRaster)->Unit(benchmark::kMillisecond);

void BM_LoadFont(benchmark::State& state) {
    for (auto _ : state)
        loadStripFont();
}
BENCHMARK(BM_LoadFont)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    prepareRecords();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::string command = "rm -rf '" + scratch + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
