// Times veltrana-text on a 5 MB book of each kind, made here from the benchmark text (UTF-8
// after iconv): a hard-wrapped plain text, an FB2 and an EPUB of 40-paragraph chapters; the
// benchmark text as it is, in Windows-1251, whose encoding is found from its letters; the FB2
// gzip-compressed. Also
// two hostile books, an entity expansion and a zip bomb, which must be refused quickly and in
// little memory. Each run is the real program, timed from fork to exit, with its peak resident
// memory (through /usr/bin/time, which bench/run installs). The plain text and the FB2 are
// also timed with --hyphenate (Russian patterns, as Windows-1251's language), against the same
// book without it. Not a test: it prints figures.
//   veltrana-book-bench [RUNS]   default 5 runs of each book
#include "bench/bench_input.h"
#include "tests/book_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t bookBytes = size_t(5) << 20;

// Collects paragraphs until they hold 5 MB of UTF-8, counting two bytes for each line end. A last
// paragraph cut off before its CR LF is never taken.
std::vector<std::string> utf8Paragraphs() {
    std::string windows = benchText(bookBytes); // about 1.5 bytes of UTF-8 per byte
    iconv_t convert = iconv_open("UTF-8", "WINDOWS-1251");
    // Twice the input is enough: a Cyrillic letter grows from one byte to two, and the three-byte
    // dash is followed by a one-byte blank, so that pair grows from two bytes to four.
    std::string out(windows.size() * 2, '\0');
    char* in = windows.data();
    char* to = out.data();
    size_t inLeft = windows.size(), toLeft = out.size();
    iconv(convert, &in, &inLeft, &to, &toLeft);
    iconv_close(convert);
    // iconv lowers toLeft by the bytes it writes, so the difference is the length of the converted
    // text.
    out.resize(out.size() - toLeft);
    std::vector<std::string> paragraphs;
    size_t start = 0, total = 0;
    while (total < bookBytes) {
        const size_t end = out.find("\r\n", start);
        if (end == std::string::npos) break;
        paragraphs.push_back(out.substr(start, end - start));
        total += end - start + 2;
        start = end + 2;
    }
    return paragraphs;
}

size_t characters(const std::string& text, size_t from, size_t to) {
    size_t count = 0;
    for (size_t i = from; i < to; ++i)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) ++count;
    return count;
}

// Each paragraph broken at blanks into lines of at most 72 characters; empty lines between.
std::string plainBook(const std::vector<std::string>& paragraphs) {
    std::string out;
    for (const std::string& p : paragraphs) {
        size_t lineStart = 0, lastBlank = std::string::npos;
        for (size_t i = 0; i < p.size(); ++i) {
            if (p[i] == ' ') lastBlank = i;
            // The 73rd character triggers the break, at the last blank seen. If that character is
            // itself a blank, the line keeps exactly 72. After a break lastBlank lies before
            // lineStart, so nothing breaks again until a new blank comes, and a word longer than
            // the limit would stay whole.
            if (characters(p, lineStart, i + 1) > 72 && lastBlank != std::string::npos &&
                lastBlank > lineStart) {
                out += p.substr(lineStart, lastBlank - lineStart) + "\n";
                lineStart = lastBlank + 1;
            }
        }
        out += p.substr(lineStart) + "\n\n";
    }
    return out;
}

// In element text only these two characters would be read as markup; quotes matter only inside
// attributes.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// A paragraph's first word in emphasis, as books have it now and then.
std::string markedUp(const std::string& paragraph, size_t number) {
    const size_t blank = paragraph.find(' ');
    // Paragraphs 0, 5, 10 and so on get the markup if they hold a blank. The blank goes with the
    // second piece, outside the element, so the words stay apart.
    if (number % 5 != 0 || blank == std::string::npos) return escaped(paragraph);
    return "<emphasis>" + escaped(paragraph.substr(0, blank)) + "</emphasis>" +
           escaped(paragraph.substr(blank));
}

std::string fb2Book(const std::vector<std::string>& paragraphs) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FictionBook xmlns="
                      "\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body>\n";
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // Paragraph 0 opens chapter 1 and paragraph 40 closes it and opens chapter 2; the return
        // below closes the last section.
        if (i % 40 == 0) {
            if (i > 0) out += "</section>\n";
            out += "<section><title><p>Chapter " + std::to_string(i / 40 + 1) + "</p></title>\n";
        }
        out += "<p>" + markedUp(paragraphs[i], i) + "</p>\n";
    }
    return out + "</section></body></FictionBook>\n";
}

// The full-path must equal the name epubMembers gives the package file, since a reader finds the
// book through it.
const char* const containerXml =
    "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:"
    "xmlns:container\"><rootfiles><rootfile full-path=\"OPS/book.opf\" media-type=\"application/"
    "oebps-package+xml\"/></rootfiles></container>";

std::string chapterXhtml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/"
           "xhtml\"><head><title>c</title></head><body>" +
           body + "</body></html>\n";
}

// EPUB wants the mimetype member first in the archive. The manifest's links are relative to the
// package file's folder, so "c0.xhtml" there is the member "OPS/c0.xhtml". The spine repeats the
// ids in chapter order, which is the reading order.
std::vector<ZipMember> epubMembers(const std::vector<std::string>& chapters) {
    std::string manifest, spine;
    std::vector<ZipMember> members = {{"mimetype", "application/epub+zip", true},
                                      {"META-INF/container.xml", containerXml}};
    for (size_t c = 0; c < chapters.size(); ++c) {
        std::string id = "c";
        id += std::to_string(c);
        manifest += "<item id=\"" + id + "\" href=\"" + id +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        members.push_back({"OPS/" + id + ".xhtml", chapterXhtml(chapters[c])});
    }
    members.push_back({"OPS/book.opf", "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf."
                                       "org/2007/opf\" version=\"3.0\"><manifest>" +
                                           manifest + "</manifest><spine>" + spine +
                                           "</spine></package>"});
    return members;
}

std::vector<std::string> epubChapters(const std::vector<std::string>& paragraphs) {
    std::vector<std::string> chapters;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // True at i = 0, so a chapter exists before back() is first used.
        if (i % 40 == 0)
            chapters.push_back("<h2>Chapter " + std::to_string(i / 40 + 1) + "</h2>\n");
        chapters.back() += "<p>" + escaped(paragraphs[i]) + "</p>\n";
    }
    return chapters;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a timed program reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// peakKib is -1 when no figure could be read, exitCode is -1 when the child did not exit normally.
struct Run {
    double milliseconds;
    long peakKib;
    int exitCode;
};

// The peak resident memory comes from /usr/bin/time, which starts the program from a small
// process: a child forked from this one would count this process's memory as its own.
Run runBookText(const std::string& book, const char* option) {
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl("/usr/bin/time", "/usr/bin/time", "-f", "%M", "-o", "peak.txt", VELTRANA_TEXT_BINARY,
              "-o", "text.txt", book.c_str(), option,
              static_cast<char*>(nullptr)); // no option: ends here
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    long peak = -1;
    if (FILE* file = std::fopen("peak.txt", "r")) { // a line on the exit status may come first
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr)
            if (std::sscanf(line, "%ld", &peak) != 1) peak = -1;
        std::fclose(file);
    }
    return {double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6,
            peak, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

long fileSize(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? long(status.st_size) : 0;
}

// The median time in milliseconds.
double report(const char* name, const std::string& book, int runs,
              const char* option = static_cast<char*>(nullptr)) {
    std::vector<double> times;
    long peak = 0;
    int exitCode = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = runBookText(book, option);
        times.push_back(run.milliseconds);
        peak = std::max(peak, run.peakKib);
        exitCode = run.exitCode;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-26s %7.2f MB -> %6.2f MB  exit %d  median %7.1f ms (%.1f to %.1f)  peak %6.1f "
                "MiB\n",
                name, double(fileSize(book)) / 1e6,
                exitCode == 0 ? double(fileSize("text.txt")) / 1e6 : 0.0, exitCode,
                times[times.size() / 2], times.front(), times.back(), double(peak) / 1024);
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr ? base : "/tmp") + "/veltrana-book-bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) return 1;

    const std::vector<std::string> paragraphs = utf8Paragraphs();
    writeFile("book.txt", plainBook(paragraphs));
    writeFile("book.fb2", fb2Book(paragraphs));
    writeFile("book.epub", zipArchive(epubMembers(epubChapters(paragraphs))));
    writeFile("book-1251.txt", benchText(bookBytes));
    writeFile("book.fb2.gz", gzipped(fb2Book(paragraphs)));

    writeFile("laughs.fb2", entityExpansionFb2(12));
    // One chapter of 1 GiB of blanks, compressed about a thousand times.
    std::string blanks(size_t(1) << 30, ' ');
    writeFile("bomb.epub", zipArchive(epubMembers({"<p>" + blanks + "</p>"})));
    blanks.clear();
    blanks.shrink_to_fit();

    std::printf("veltrana-text, %d runs each, on %ld cores\n", runs, sysconf(_SC_NPROCESSORS_ONLN));
    const double plain = report("plain text (hard-wrapped)", "book.txt", runs);
    const double hyphenatedPlain = report("  with --hyphenate", "book.txt", runs, "--hyphenate");
    std::printf("%-26s %.2f x\n", "  ratio", hyphenatedPlain / plain);
    const double fb2 = report("FB2", "book.fb2", runs);
    const double hyphenatedFb2 = report("  with --hyphenate", "book.fb2", runs, "--hyphenate");
    std::printf("%-26s %.2f x\n", "  ratio", hyphenatedFb2 / fb2);
    report("EPUB", "book.epub", runs);
    report("Windows-1251 text, found", "book-1251.txt", runs);
    report("FB2, gzip-compressed", "book.fb2.gz", runs);
    report("entity expansion (FB2)", "laughs.fb2", runs);
    report("zip bomb (EPUB, 1 GiB)", "bomb.epub", runs);
    for (const char* name : {"book.txt", "book.fb2", "book.epub", "book-1251.txt", "book.fb2.gz",
                             "laughs.fb2", "bomb.epub", "text.txt"})
        std::remove(name);
    if (chdir("/") == 0) rmdir(pattern.c_str());
    return 0;
}
