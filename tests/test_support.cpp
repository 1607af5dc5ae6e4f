/*
 * Sets up the global state the tests work on, runs programs as child processes, and reads back the
 * files and output they leave. A test usually gets a fresh current directory from the fixture,
 * fills the shared settings and strip font, and then either draws in this process or forks the
 * converter. Children report through pipes or files, and their wait status becomes a single exit
 * number. Page files are decoded into one RGB form, whatever their format, so that the same checks
 * serve them all. Because the settings, font, raster and current directory belong to the whole
 * process, a test has to set them before it draws.
 */
#include "test_support.h"

#include "output/bmp_page.h"
#include "output/output_folder.h"
#include "output/page_image.h"
#include "output/page_pipeline.h"
#include "output/page_writers.h"

#include "fileio/file_access.h"
#include "font/strip_font.h"
#include "layout/text_flow.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <iconv.h>
#include <linux/fs.h>
#include <png.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// must tell them apart asks pathExists.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
// existing.
bool pathExists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

ShortString shortString(const std::string& text) {
    ShortString result;
    for (char c : text)
        result.append(uint8_t(c));
    return result;
}

std::string toStdString(const ShortString& text) {
    return std::string(reinterpret_cast<const char*>(text.bytes), text.length);
}

// Draws nothing itself: the caller must have filled pageRaster and settings first. Page 1 has to
// be written before later pages, since it is the one that enters the output folder.
void writeRasterAsPage(int32_t pageNumber) {
    if (pageNumber == 1) enterOutputFolder();
    static FinishedPage page;
    const PageWriter& writer = writerOf(settings.pageFormat);
    page.pageNumber = pageNumber;
    page.raster = pageRaster.pixels;
    // The page object is static and outlives the call, so a failure text left by an earlier page
    // has to be cleared here.
    page.failure[0] = '\0';
    // Writers without an encode step skip the packing, and writePageFile gets the page with its
    // raster pointer alone set. For the others the full page height is packed in one call, and
    // that must come before encode.
    if (writer.encode != nullptr) {
        packRowBand(pageRaster.pixels, page.rows, 0, pageSize.height, false);
        writer.encode(0, page);
    }
    writePageFile(writer, page);
}

// Codes below 32 have no glyph cell, hence the index code - 32, and their advance widths are left
// as they were. For 'a' (97, binary 01100001) bits 0, 5 and 6 are set, so ink goes into array rows
// 0, 5 and 6, plus row 8, which marks that a glyph was drawn.
void useCodeFont(int width) {
    stripFont.fontHeight = codeFontGlyphRows + 1;
    for (int code = 32; code < 256; ++code) {
        stripFont.advanceWidth[code] = uint8_t(width);
        GlyphCell& cell = stripFont.glyphCell[code - 32];
        std::memset(&cell, 0, sizeof cell);
        for (int bit = 0; bit < 8; ++bit)
            cell.ink[bit][0] = uint8_t(code >> bit & 1);
        cell.ink[8][0] = 1;
    }
}

// Both column edges are inclusive: the first column, 5 to 379, is 375 pixels wide. The same
// numbers stand in countInkOfDefaultTextArea, so a change here needs one there. columnsPerPage is
// not assigned here.
void useDefaultSettings() {
    static const uint16_t left[] = {5, 410, 794, 1177, 1560, 1943, 2327, 2702};
    static const uint16_t right[] = {379, 784, 1167, 1550, 1934, 2317, 2700, 3062};
    settings.fontFileName = shortString("TimesNewRoman13.mzf");
    settings.lineSpacing = 15;
    for (int i = 0; i < 3; ++i) {
        settings.backgroundColour[i] = 255;
        settings.textColour[i] = 0;
    }
    settings.textTop = 5;
    settings.textBottom = 2294;
    for (int i = 0; i < 8; ++i) {
        settings.columnLeft[i] = left[i];
        settings.columnRight[i] = right[i];
    }
    setPageSize(defaultPageWidth, defaultPageHeight);
}

// The callback nftw runs for each entry; a non-zero result from remove stops the walk at that
// entry.
static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    chmod(path, 0700);
    return remove(path);
}

void InTempDir::SetUp() {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Kept before the chdir below, because TearDown needs it to get back.
    previous = cwd;
    // A writable array rather than a pointer to a literal, since mkdtemp replaces the X's in
    // place.
    char pattern[] = "/tmp/veltrana-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    ASSERT_EQ(chdir(directory.c_str()), 0);
    resetRunRecords();
}

void InTempDir::TearDown() {
    // The process leaves the directory before deleting it, so the next test does not start in a
    // removed one.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    // FTW_DEPTH visits the contents before their folder, which remove could not delete while it
    // still held entries. FTW_PHYS keeps the walk from following symbolic links out of the
    // directory.
    nftw(directory.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The default file's lines are kept in UTF-8 beside the tests and converted here, so the
// converter's own bytes are checked against an independent source.
std::vector<std::string> defaultSettingsLines() {
    const std::string text =
        readWholeFile(std::string(VELTRANA_SOURCE_DIR) + "/tests/data/default-settings.utf8.txt");
    iconv_t convert = iconv_open("CP1251", "UTF-8");
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // CP1251 takes one byte a character and UTF-8 at least one, so the input's length is
        // always enough room for the output.
        std::string out(line.size(), '\0');
        char* from = line.data();
        char* to = out.data();
        size_t fromLeft = line.size();
        size_t toLeft = out.size();
        iconv(convert, &from, &fromLeft, &to, &toLeft);
        // toLeft is the room iconv did not use. Five Cyrillic letters and two ASCII characters are
        // 12 bytes in and 7 out, so 5 are left and the line is cut to 7.
        out.resize(out.size() - toLeft);
        lines.push_back(out);
    }
    iconv_close(convert);
    return lines;
}

// The ending follows every line, the last included; no lines at all give an empty string.
std::string joinLines(const std::vector<std::string>& lines, const std::string& end) {
    std::string out;
    for (const std::string& line : lines)
        out += line + end;
    return out;
}

// VELTRANA_TEST_BINARY replaces the converter under test (the Windows build, say) and
// VELTRANA_TEST_WRAPPER names a program that runs it (such as wine).
static const char* binaryUnderTest() {
    // A variable that is set but empty counts as unset, and the path built into the tests is used.
    const char* binary = std::getenv("VELTRANA_TEST_BINARY");
    return binary != nullptr && binary[0] != '\0' ? binary : VELTRANA_BINARY;
}

bool reportGoesToStandardError() {
    const char* wrapper = std::getenv("VELTRANA_TEST_WRAPPER");
    return wrapper == nullptr || wrapper[0] == '\0';
}

// The end comes only when every copy of the pipe's write end is closed, so callers close their own
// copy first or this would wait for ever.
std::string readUntilClosed(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, size_t(got));
    close(fd);
    return text;
}

// A child killed by signal 9 gives 137. Each child can be waited for only once.
int exitCodeOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult runConverter(const std::string& directory, void (*inChild)(uint64_t), uint64_t argument) {
    const char* wrapper = std::getenv("VELTRANA_TEST_WRAPPER");
    const char* binary = binaryUnderTest();
    int errorPipe[2];
    if (pipe(errorPipe) != 0) return {-1, "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        dup2(errorPipe[1], STDERR_FILENO);
        close(errorPipe[0]);
        close(errorPipe[1]);
        if (chdir(directory.c_str()) != 0) _exit(127);
        // Runs after the change of directory and before exec, so that resource limits set here
        // pass on to the converter.
        if (inChild != nullptr) inChild(argument);
        if (!reportGoesToStandardError())
            execlp(wrapper, wrapper, binary, static_cast<char*>(nullptr));
        else
            execl(binary, binary, static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which exit would run and flush a second time.
        _exit(127);
    }
    close(errorPipe[1]);
    // The pipe is drained before the wait: a child blocked on a full pipe would never end, and
    // waitpid would never return.
    const std::string errors = readUntilClosed(errorPipe[0]);
    return {exitCodeOf(child), errors};
}

ProgramResult runProgram(const std::string& directory, const char* binary,
                         const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {-1, "", "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (chdir(directory.c_str()) != 0) _exit(127);
        // exec takes pointers to non-const characters but does not change them, hence the casts.
        // The strings belong to args, and the list must end in a null pointer.
        std::vector<char*> argv{const_cast<char*>(binary)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(binary, argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    ProgramResult result{};
    result.standardOutput = readUntilClosed(outPipe[0]);
    result.standardError = readUntilClosed(errPipe[0]);
    result.exitCode = exitCodeOf(child);
    return result;
}

// Relative paths for the two files are taken from the current directory, as nothing here changes
// it. If a file cannot be opened or redirected, the child ends with 127, which the caller learns
// from exitCodeOf.
pid_t startProgram(const std::string& binary, const std::vector<std::string>& args,
                   const std::string& output, const std::string& errors) {
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

bool appears(const std::string& path) {
    for (int k = 0; k < 1000 && !pathExists(path); ++k)
        usleep(10000);
    // Looks once more, for a file made during the last sleep. It shows only that the name exists,
    // not that its contents are complete.
    return pathExists(path);
}

bool setImmutable(const std::string& path, bool immutable) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that the other ones survive the write. If reading fails,
    // the write is skipped, since it would otherwise clear them all.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// Goes from the last byte to the first: 36 04 00 00 gives 0x436, or 1078. The caller must make
// sure the bytes lie within the file, and size is at most 4.
uint32_t fieldOf(const std::string& file, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uint8_t(file[at + size_t(i)]);
    return value;
}

RgbPage decodeBmp(const std::string& file, int width, int height) {
    RgbPage page;
    page.width = width;
    page.height = height;
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        ADD_FAILURE() << "not a BMP file";
        return page;
    }
    const uint32_t offset = fieldOf(file, 10, 4);
    EXPECT_EQ(fieldOf(file, 18, 4), uint32_t(page.width));
    EXPECT_EQ(fieldOf(file, 22, 4), uint32_t(page.height));
    EXPECT_EQ(fieldOf(file, 28, 2), 8u);
    EXPECT_EQ(fieldOf(file, 30, 4), 0u); // no compression
    // Stored rows are padded to a multiple of 4 bytes: a width of 10 takes 12.
    const size_t stride = (size_t(page.width) + 3) / 4 * 4;
    // The expectations above only record a mismatch and carry on, so the same fields are tested
    // again before anything is indexed. The offset limit, 1078, keeps the whole palette in front
    // of the pixels.
    if (fieldOf(file, 18, 4) != uint32_t(page.width) ||
        fieldOf(file, 22, 4) != uint32_t(page.height) || fieldOf(file, 28, 2) != 8 ||
        file.size() < offset + stride * size_t(page.height) || offset < 54 + 4 * 256)
        return page;
    page.rgb.resize(size_t(page.width) * size_t(page.height) * 3);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const auto index =
                uint8_t(file[offset + size_t(page.height - 1 - y) * stride + size_t(x)]);
            const char* entry = &file[54 + 4 * size_t(index)]; // blue, green, red, 0
            uint8_t* out = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
            out[0] = uint8_t(entry[2]);
            out[1] = uint8_t(entry[1]);
            out[2] = uint8_t(entry[0]);
        }
    return page;
}

RgbPage decodePng(const std::string& file, int width, int height) {
    RgbPage page;
    page.width = width;
    page.height = height;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        ADD_FAILURE() << "libpng: " << image.message;
        return page;
    }
    EXPECT_EQ(image.width, uint32_t(page.width));
    EXPECT_EQ(image.height, uint32_t(page.height));
    if (image.width != uint32_t(page.width) || image.height != uint32_t(page.height)) {
        // The image still holds libpng's read state here, and leaving without finishing the read
        // would leak it.
        png_image_free(&image);
        return page;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    page.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, page.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "libpng: " << image.message;
        // Drops partly decoded rows, so that a failed read looks empty to the caller.
        page.rgb.clear();
    }
    return page;
}

// djpeg's reading of a JPEG file as PPM.
RgbPage decodeJpeg(const std::string& path, int width, int height) {
    RgbPage page;
    page.width = width;
    page.height = height;
    const CommandOutput ppm = runCommand("djpeg -pnm '" + path + "'");
    EXPECT_TRUE(ppm.succeeded) << "djpeg failed on " << path;
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    EXPECT_EQ(ppm.text.substr(0, header.size()), header);
    // The text must be exactly header plus pixels: for 100 x 50, 14 + 15000 bytes. Any other
    // length leaves the page empty.
    const size_t pixels = size_t(width) * size_t(height) * 3;
    if (ppm.text.size() == header.size() + pixels)
        page.rgb.assign(ppm.text.begin() + long(header.size()), ppm.text.end());
    return page;
}

RgbPage readPage(const std::string& path, int width, int height) {
    // The comparison is case-sensitive, and any extension other than these two is read as BMP.
    const std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    if (extension == ".png") return decodePng(readWholeFile(path), width, height);
    if (extension == ".jpg") return decodeJpeg(path, width, height);
    return decodeBmp(readWholeFile(path), width, height);
}

// The page must be at least 3063 pixels wide, since columns are marked up to x = 3062. The gaps
// between columns, such as 380 to 409, count as outside, and an empty page gives zero for both.
void countInkOfDefaultTextArea(const RgbPage& page, long& inside, long& outside) {
    static const int left[] = {5, 410, 794, 1177, 1560, 1943, 2327, 2702};
    static const int right[] = {379, 784, 1167, 1550, 1934, 2317, 2700, 3062};
    std::vector<bool> inColumn(size_t(page.width), false);
    for (int c = 0; c < 8; ++c)
        for (int x = left[c]; x <= right[c]; ++x)
            inColumn[size_t(x)] = true;
    inside = outside = 0;
    if (page.rgb.empty()) return;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.dark(x, y))
                (inColumn[size_t(x)] && y >= 5 && y <= 2294 ? inside : outside) += 1;
}

// A directory that cannot be opened gives an empty list, as an empty one does. Sorting is needed
// because readdir promises no order.
std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string settingsFileOf(const std::vector<std::string>& lines,
                           const std::vector<int>& lineFeedAfter) {
    std::string file;
    for (size_t i = 0; i < lines.size(); ++i) {
        // With three lines and {2}, the endings are CR LF, LF, CR LF.
        const bool lineFeed = std::find(lineFeedAfter.begin(), lineFeedAfter.end(), int(i + 1)) !=
                              lineFeedAfter.end();
        file += lines[i] + (lineFeed ? "\n" : "\r\n");
    }
    return file;
}

std::string trueTypeStart() {
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end.
    std::string file("\x00\x01\x00\x00\x00\x0C\x00\x80\x00\x03\x00\x40", 12);
    for (const char* tag : {"FFTM", "GDEF", "GPOS", "GSUB"}) {
        file += tag;
        file += std::string("\x1A\x2B\x3C\x4D\x00\x00\x3C\x53\x00\x00\x01\x20", 12);
    }
    return file + std::string(4096, '\x00');
}

CommandOutput runCommand(const std::string& command) {
    CommandOutput output{false, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.text.append(buffer, n);
    // pclose returns the wait status, which is zero only for a normal exit with 0. Standard error
    // is not captured.
    output.succeeded = pclose(pipe) == 0;
    return output;
}

// The font and settings must be ready beforehand. The thread choice is made before the pipeline
// starts, and the usual choice is put back afterwards for later tests in the same process.
void flowWithoutThreads(const std::string& text) {
    writeWholeFile("text.txt", text);
    startFlowState();
    choosePageThreads(0, false);
    startPagePipeline();
    flowText();
    chooseThreadsByProcessors();
}
