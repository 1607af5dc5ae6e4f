// The real veltrana-text, run on books made here: what it writes and says, how it refuses bad
// books and options (one line, exit code 2, nothing left behind, an earlier text unchanged),
// and an EPUB taken all the way to pages by the converter.
#include "test_support.h"

#include "book_fixtures.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ProgramResult runBookText(const std::string& directory, const std::vector<std::string>& args) {
    return runProgram(directory, VELTRANA_TEXT_BINARY, args);
}

// Changes only the first occurrence, and throws when there is none, so a changed fixture fails the
// test instead of leaving the book as it was.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at == std::string::npos) throw std::runtime_error("no " + what);
    return text.replace(at, what.size(), with);
}

// Runs veltrana-text in `directory` with its address space bounded, so that a reader that
// keeps too much fails the test rather than the machine: the exit code and standard error.
ProgramResult runBookTextWithin(const std::string& directory, rlim_t bytes,
                                const std::vector<std::string>& args, int resource = RLIMIT_AS) {
    // Carries the child's standard error only; its standard output goes to /dev/null, so
    // standardOutput stays empty in the result.
    int errPipe[2];
    if (pipe(errPipe) != 0) return {-1, "", "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        // Soft and hard limit are the same, so an unprivileged program cannot raise its own bound
        // again.
        const rlimit limit{bytes, bytes};
        // The limit is set after fork, so it binds the child alone, and it survives execv. A
        // failed setup leaves with 126 or 127, which cannot be taken for the 0 or 2 the tests
        // expect.
        if (setrlimit(resource, &limit) != 0) _exit(126);
        // A signal ignored by the test's own parent would stay ignored through fork and execv, and
        // the program would then pass without doing its part.
        signal(SIGXFSZ, SIG_DFL); // as a shell leaves it: the program must ignore it itself
        dup2(errPipe[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        // After dup2 the child needs neither original end. Descriptor 2 is then its only hold on
        // the pipe, so the parent sees the end of the stream when the program exits.
        close(errPipe[0]);
        close(errPipe[1]);
        if (chdir(directory.c_str()) != 0) _exit(127);
        // The pointers lead into `args`, which outlives the call to execv; the cast is needed
        // because execv takes char* and not const char*.
        std::vector<char*> argv{const_cast<char*>(VELTRANA_TEXT_BINARY)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(VELTRANA_TEXT_BINARY, argv.data());
        // Reached only if execv failed, since it does not return otherwise; _exit leaves without
        // running the exit handlers copied from the test process.
        _exit(127);
    }
    // The parent must drop its own write end before reading: while it stays open the pipe never
    // reports its end, and the read below would wait for ever.
    close(errPipe[1]);
    ProgramResult result{};
    // Read before the exit code is asked for: a child that writes more than the pipe holds stops
    // until somebody reads, so waiting for its end first could hang both.
    result.standardError = readUntilClosed(errPipe[0]);
    result.exitCode = exitCodeOf(child);
    return result;
}

} // namespace

using BookTextRun = InTempDir;

TEST_F(BookTextRun, CodePageAutoTakesTheBooksLanguage) {
    writeWholeFile("ksiazka.html", "<html lang=\"pl-PL\"><body><p>Za\u017C\u00F3\u0142\u0107 "
                                   "g\u0119\u015Bl\u0105 ja\u017A\u0144.</p></body></html>");
    // No input encoding is named and the page declares none; the code page comes from
    // lang="pl-PL", which the message repeats in lower case.
    const ProgramResult result = runBookText(directory, {"--codepage=Auto", "ksiazka.html"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(readWholeFile("text.txt"), "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1.\r\n");
    EXPECT_EQ(result.standardError,
              "veltrana-text: code page WINDOWS-1250, from the book's language (pl-pl)\n");
    // 18 characters, one byte each in a single-byte code page, and the CR LF make 20 bytes; the
    // same letters take more in the UTF-8 source.
    EXPECT_EQ(result.standardOutput,
              "text.txt: 1 paragraph, 20 bytes in WINDOWS-1250, from an HTML book\n");
}

TEST_F(BookTextRun, WritesCrLfParagraphsAndSummarisesReplacements) {
    writeWholeFile("story.txt", "First paragraph, with a dash \xE2\x80\x94 here,\n"
                                "and its second line.\n"
                                "\n"
                                "Second \xE4\xB8\xAD paragraph.\n");
    const ProgramResult result = runBookText(directory, {"-c", "ISO-8859-5", "story.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // The single line end inside the first paragraph becomes a space, while the empty line parts
    // the two. The dash has a near likeness and becomes "-", the Chinese character has none and
    // becomes "?". With their line ends the paragraphs take 59 and 21 bytes, 80 in all.
    EXPECT_EQ(readWholeFile("text.txt"),
              "First paragraph, with a dash - here, and its second line.\r\n"
              "Second ? paragraph.\r\n");
    EXPECT_EQ(result.standardOutput,
              "text.txt: 2 paragraphs, 80 bytes in ISO-8859-5, from a plain text\n");
    // The "1 by ?" is part of the 2 replaced, not added to them: the dash was replaced too, by a
    // hyphen.
    EXPECT_EQ(result.standardError, "veltrana-text: 2 characters are not in ISO-8859-5: 2 "
                                    "replaced (1 by \"?\"), 0 removed; first U+2014 \"\xE2\x80\x94"
                                    "\" as \"-\", U+4E2D \"\xE4\xB8\xAD\" as \"?\"\n");
    // Another output name; nothing on standard error when every character is in the code page.
    writeWholeFile("verse.txt", "A dash \xE2\x80\x94 here,\r\n  and there.\r\n\r\nThe end\r\n");
    // Options are taken after the book's name as well, and a value may follow its option as the
    // next argument or after "=".
    const ProgramResult plain = runBookText(
        directory, {"-o", "other.txt", "--keep-lines", "verse.txt", "--codepage=CP1251"});
    ASSERT_EQ(plain.exitCode, 0) << plain.standardError;
    EXPECT_EQ(plain.standardError, "");
    // CP1251 has the dash, as byte 0x97, so nothing is reported. With --keep-lines the line end
    // inside the paragraph and the empty line stay, but the two leading spaces of "  and there."
    // go.
    EXPECT_EQ(readWholeFile("other.txt"), "A dash \x97 here,\r\nand there.\r\n\r\nThe end\r\n");
}

TEST_F(BookTextRun, SaysWhichPagesWereReadAsHtmlAndHowManyNotesMoved) {
    std::vector<ZipMember> members = epubSampleMembers();
    // "@" cannot stand in an XML tag name, so this page is not well-formed XML and has to be read
    // as HTML instead.
    members.push_back({"OPS/metadata.xhtml", "<html><body><p>Mail <name@host></p></body></html>"});
    // A page needs both an itemref in the spine, which puts it in the reading order, and an item
    // in the manifest under the same id, which gives its file. Member 2 of the sample is the
    // package document that holds both lists.
    members[2].contents = replaced(members[2].contents, "<itemref idref=\"second\"/>",
                                   "<itemref idref=\"second\"/><itemref idref=\"meta\"/>");
    // The href is relative to the package document in OPS, so metadata.xhtml means the member
    // OPS/metadata.xhtml.
    members[2].contents = replaced(members[2].contents, "<manifest>",
                                   "<manifest><item id=\"meta\" href=\"metadata.xhtml\" "
                                   "media-type=\"application/xhtml+xml\"/>");
    writeWholeFile("book.epub", zipArchive(members));
    const ProgramResult result = runBookText(directory, {"book.epub"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError,
              "veltrana-text: 1 page read as HTML: OPS/metadata.xhtml\n"
              "veltrana-text: 1 note moved behind the text, each after its mark\n");
    // The address was taken for an unknown tag and dropped, which leaves "Mail" as a paragraph of
    // its own.
    EXPECT_NE(readWholeFile("text.txt").find("\r\nMail\r\n"), std::string::npos);
    // An HTML book by its name.
    writeWholeFile("ferry.htm", "<p>One<br>two</p><table><tr><td>a<td>b</table>");
    // Without --codepage the text is written in WINDOWS-1251.
    const ProgramResult html = runBookText(directory, {"-o", "ferry.txt", "ferry.htm"});
    ASSERT_EQ(html.exitCode, 0) << html.standardError;
    EXPECT_EQ(html.standardOutput, "ferry.txt: 3 paragraphs, 17 bytes in WINDOWS-1251, from an "
                                   "HTML book\n");
    // The <br> parts the paragraph in two, and the cells of a row share one line, joined by " | "
    // although their tags are never closed. The lines take 5, 5 and 7 bytes, the 17 of the
    // summary.
    EXPECT_EQ(readWholeFile("ferry.txt"), "One\r\ntwo\r\na | b\r\n");
}

TEST_F(BookTextRun, BadBooksAndOptionsLeaveNothingBehind) {
    mkdir("folder.epub", 0777);
    // The length is given because the data holds zero bytes, at the first of which a plain C
    // string would end. The literal is split after \x7F since the E that follows would be read as
    // one more hex digit.
    writeWholeFile("binary.txt", std::string("\x7F"
                                             "ELF\x02\x01\x01\0\0\0",
                                             10));
    // Split for the same reason: "c" is a hex digit. The offset 2 in the expected message counts
    // from 0, so it points at the byte after "ab".
    writeWholeFile("unplaced.txt", "ab\x81"
                                   "c\n"); // a byte no Latin code page defines
    writeWholeFile("broken.fb2", "<?xml version=\"1.0\"?>\n<FictionBook><body><p>open</body>\n");
    const std::string epub = zipArchive(epubSampleMembers());
    // A zip archive closes with an end record of at least 22 bytes, by which readers find the
    // directory. Cutting 40 bytes takes it away, so the file no longer counts as an archive at
    // all.
    writeWholeFile("cut.epub", epub.substr(0, epub.size() - 40));
    std::vector<ZipMember> members = epubSampleMembers();
    // Takes out the package document, OPS/package.opf, and keeps the other members, so the book is
    // still known as an EPUB and the message can name what it lacks.
    members.erase(members.begin() + 2);
    writeWholeFile("nopackage.epub", zipArchive(members));
    writeWholeFile("laughs.fb2", entityExpansionFb2(12));
    // 8 MiB of spaces pack into a very small member, so it is the ratio of the sizes that gives
    // this book away.
    writeWholeFile("bomb.epub", zipArchive(epubWithChapter(std::string(size_t(8) << 20, ' '))));
    writeWholeFile("book.txt", "a fine text\n");
    const struct {
        std::vector<std::string> args;
        const char* message; // the line but for "veltrana-text: " and the line end, or its start
    } cases[] = {
        {{"missing.txt"}, "missing.txt: cannot read it: No such file or directory"},
        {{"folder.epub"}, "folder.epub: cannot read it: Is a directory"},
        {{"binary.txt"}, "binary.txt: a program, not a book"},
        {{"broken.fb2"},
         "broken.fb2: broken XML in the book, line 3: Premature end of data in tag body line 2"},
        {{"cut.epub"}, "cut.epub: broken zip archive (Not a zip archive)"},
        {{"nopackage.epub"},
         "nopackage.epub: an EPUB without its package document \"OPS/package.opf\""},
        {{"laughs.fb2"},
         "laughs.fb2: broken XML in the book, line 17: Detected an entity "
         "reference loop"},
        {{"unplaced.txt"},
         "unplaced.txt: not UTF-8 text at byte offset 2, and its encoding cannot be told from its "
         "letters; name it with --from (WINDOWS-1251, KOI8-R, KOI8-U, CP866, ISO-8859-5, "
         "WINDOWS-1252, WINDOWS-1250, ISO-8859-2)"},
        {{"bomb.epub"}, "bomb.epub: member \"c.xhtml\" expands "}, // about 1000 times
        {{"--codepage", "UTF-8", "book.txt"}, "code page \"UTF-8\" is not a single-byte code page"},
        {{"--from", "NO-SUCH-ENCODING", "book.txt"},
         "book.txt: unknown encoding \"NO-SUCH-ENCODING\""},
        {{"--frm", "x", "book.txt"}, "unknown option '--frm' (see --help)"},
        {{"-c"}, "option '-c' needs a value"},
        {{}, "no book given (see --help)"},
        {{"book.txt", "book.txt"}, "give one book, not several"},
    };
    // All cases run twice, first over an earlier text.txt, which must keep its content, then
    // without one, when none may appear.
    for (const bool earlier : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            if (earlier) writeWholeFile("text.txt", "EARLIER\r\n");
            // Taken after the earlier text is written, so the comparison below covers it, and a
            // temporary file left behind would show as an extra name.
            const std::vector<std::string> before = listDirectory(".");
            const ProgramResult result = runBookText(directory, c.args);
            EXPECT_EQ(result.exitCode, 2);
            const std::string& line = result.standardError;
            // rfind with position 0 can match only at the very start, which makes this a "begins
            // with" test.
            EXPECT_EQ(line.rfind(std::string("veltrana-text: ") + c.message, 0), 0u) << line;
            // The first line end must be the last character, so the message is one line exactly.
            // An empty message has already failed the check above.
            EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
            // A message ending in a space is only the start of the line, as for bomb.epub, whose
            // exact ratio depends on the compressor; the others must match to the last character.
            if (std::string(c.message).back() != ' ') {
                EXPECT_EQ(line, std::string("veltrana-text: ") + c.message + "\n");
            }
            EXPECT_EQ(result.standardOutput, "");
            EXPECT_EQ(listDirectory("."), before);
            if (earlier) {
                EXPECT_EQ(readWholeFile("text.txt"), "EARLIER\r\n");
                // Without this the second round would start with a text.txt left from the first.
                std::remove("text.txt");
            }
        }
    }
}

TEST_F(BookTextRun, TheOutputFileIsNoBook) {
    const std::string book = "A book saved as the output \xE2\x80\x94 by its default name.\n";
    writeWholeFile("text.txt", book);
    ASSERT_EQ(symlink("text.txt", "alias.txt"), 0);
    // A hard link has no target path to follow: it is recognised as the output only by the
    // identity of the file, not by comparing names.
    ASSERT_EQ(link("text.txt", "hard.txt"), 0);
    // The directory must exist for "sub/../text.txt" to lead anywhere.
    mkdir("sub", 0777);
    // Where -o is absent the output is the default text.txt. `book` is the name as given on the
    // command line, since the message repeats it unresolved.
    const struct {
        std::vector<std::string> args;
        const char* book;
    } cases[] = {
        {{"text.txt"}, "text.txt"},
        {{"./text.txt"}, "./text.txt"},
        {{"-o", "sub/../text.txt", "text.txt"}, "text.txt"},
        {{"alias.txt"}, "alias.txt"},
        {{"-o", "alias.txt", "text.txt"}, "text.txt"},
        {{"hard.txt"}, "hard.txt"},
    };
    const std::vector<std::string> before = listDirectory(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProgramResult result = runBookText(directory, c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.standardError, std::string("veltrana-text: ") + c.book +
                                            ": it is the output file too; name another with "
                                            "--output\n");
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(readWholeFile("text.txt"), book);
        EXPECT_EQ(listDirectory("."), before);
    }
    // A copy of the book is another file.
    writeWholeFile("copy.txt", book);
    // The content is the same but the file is not, so the run goes ahead and replaces text.txt.
    const ProgramResult copied = runBookText(directory, {"copy.txt"});
    EXPECT_EQ(copied.exitCode, 0) << copied.standardError;
    EXPECT_EQ(readWholeFile("text.txt"),
              "A book saved as the output \x97 by its default name.\r\n");
    // hard.txt still holds the old book, which shows that the new text came as a new file under
    // the name text.txt; writing into the existing file would have changed both names.
    EXPECT_EQ(readWholeFile("hard.txt"), book);
}

// An output that is a symbolic link stays one, the file it leads to written; one that is no
// plain file (a named pipe here, /dev/stdout or /dev/null elsewhere) is written as it is, never
// replaced by a plain file.
TEST_F(BookTextRun, OutputThroughLinksAndPipesKeepsThemAsTheyAre) {
    writeWholeFile("book.txt", "One paragraph.\n");
    mkdir("texts", 0777);
    writeWholeFile("texts/real.txt", "old");
    ASSERT_EQ(symlink("texts/real.txt", "link.txt"), 0);
    const ProgramResult linked = runBookText(directory, {"-o", "link.txt", "book.txt"});
    ASSERT_EQ(linked.exitCode, 0) << linked.standardError;
    struct stat status;
    // lstat looks at the link itself, where stat would follow it and report the plain file behind
    // it.
    ASSERT_EQ(lstat("link.txt", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(readWholeFile("texts/real.txt"), "One paragraph.\r\n");
    // The exact list also shows that no temporary file stays beside the link's target.
    EXPECT_EQ(listDirectory("texts"), std::vector<std::string>{"real.txt"});

    ASSERT_EQ(mkfifo("pipe", 0666), 0);
    // O_NONBLOCK lets the reading end open at once although no writer is there yet. With a reader
    // present, the program's open for writing does not wait either, so one thread can play both
    // sides.
    const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ProgramResult piped = runBookText(directory, {"-o", "pipe", "book.txt"});
    EXPECT_EQ(piped.exitCode, 0) << piped.standardError;
    char received[64] = {};
    // The program has ended by now, but its 16 bytes stay in the pipe because the reader was open
    // all along.
    const ssize_t got = read(reader, received, sizeof received);
    close(reader);
    // A failed read gives -1, which as a size would be enormous; it counts as an empty text and
    // fails the comparison.
    EXPECT_EQ(std::string(received, got > 0 ? size_t(got) : 0), "One paragraph.\r\n");
    ASSERT_EQ(lstat("pipe", &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A plain text costs a small multiple of its size: 64 MiB of line ends (which, kept as records
// of 32 bytes a line, took 2 GiB) are read within an address space of 256 MiB.
TEST_F(BookTextRun, MillionsOfLinesFitInASmallMultipleOfTheFile) {
#ifdef VELTRANA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the bound";
#else
    {
        // The inner scope frees this string before the run. The forked child starts with a copy of
        // this process's address space, which counts against the bound until execv replaces it.
        std::string lines(size_t(64) << 20, '\n');
        for (size_t at = 1; at < lines.size(); at += 3)
            lines[at] = '\r'; // LF, CR LF and CR line ends
        lines += "The end of it.\n";
        writeWholeFile("lines.txt", lines);
    }
    const ProgramResult result = runBookTextWithin(directory, rlim_t(256) << 20, {"lines.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    // The millions of empty lines before the text leave no empty paragraph at its start.
    EXPECT_EQ(readWholeFile("text.txt"), "The end of it.\r\n");
#endif
}

// Ten million paragraphs of one letter, one a line or parted by empty lines: kept as records
// of 40 bytes each, they took 700 MiB.
TEST_F(BookTextRun, MillionsOfShortParagraphsFitInASmallMultipleOfTheFile) {
#ifdef VELTRANA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the bound";
#else
    constexpr size_t count = 10000000;
    const struct {
        const char* name;
        const char* line;
        std::vector<std::string> options;
        const char* written; // for each line
    } cases[] = {
        {"lines kept", "a\n", {"--keep-lines"}, "a\r\n"},
        {"parted by empty lines", "b\n\n", {}, "b\r\n"},
        {"lines and empty lines kept", "c\n\n", {"--keep-lines"}, "c\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::string lines;
            lines.reserve(count * std::strlen(c.line));
            for (size_t i = 0; i < count; ++i)
                lines += c.line;
            writeWholeFile("lines.txt", lines);
        }
        std::vector<std::string> args = c.options;
        args.push_back("lines.txt");
        const ProgramResult result = runBookTextWithin(directory, rlim_t(256) << 20, args);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        std::string expected;
        expected.reserve(count * std::strlen(c.written));
        for (size_t i = 0; i < count; ++i)
            expected += c.written;
        // An empty line parts paragraphs and does not follow the last one. Only the third case
        // ends in "c\r\n\r\n": its 50,000,000 expected bytes become 49,999,998.
        if (expected.size() > 4 && expected.compare(expected.size() - 4, 4, "\r\n\r\n") == 0)
            expected.resize(expected.size() - 2); // no empty line at the end
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure, tens
        // of megabytes each.
        EXPECT_TRUE(readWholeFile("text.txt") == expected);
        std::remove("text.txt");
    }
#endif
}

// gzip-compressed books, told by their content whatever their name, are read through as the
// books they hold; broken ones and bombs are refused.
TEST_F(BookTextRun, GzipCompressedBooksAreReadThrough) {
    const std::string story = "A story that was packed.\n\nIts second paragraph.\n";
    writeWholeFile("story.txt", story);
    writeWholeFile("story.txt.gz", gzipped(story));
    writeWholeFile("book.fb2", fb2Sample());
    writeWholeFile("book.dat", gzipped(fb2Sample())); // gzip content under any name
    writeWholeFile("page.html.gz", gzipped("<p>Only a <b>paragraph</b>.</p>")); // by its name
    // The gzip format lets members follow one another in a file, and their contents count as one;
    // a reader that stops after the first would lose the second line.
    writeWholeFile("two.txt.gz", gzipped("First member.\n") + gzipped("Second member.\n"));
    // Deflate packs a run of one letter by a factor of up to about 1000, far beyond the 100 times
    // allowed.
    writeWholeFile("bomb.txt.gz", gzipped(std::string(size_t(8) << 20, 'a')));
    const std::string packed = gzipped(story + std::string(4096, 'x'));
    // The header is still there, so the file is known as gzip, but the compressed stream stops
    // halfway.
    writeWholeFile("cut.txt.gz", packed.substr(0, packed.size() / 2));
    // Gives the text written and the summary line. The file is read before the function returns,
    // so the next call may overwrite out.txt. It uses EXPECT since ASSERT cannot leave a function
    // that returns a value.
    const auto textOf = [&](const std::string& book) {
        const ProgramResult result = runBookText(directory, {"-o", "out.txt", book});
        EXPECT_EQ(result.exitCode, 0) << book << ": " << result.standardError;
        return std::make_pair(readWholeFile("out.txt"), result.standardOutput);
    };
    EXPECT_EQ(textOf("story.txt.gz").first, textOf("story.txt").first);
    EXPECT_NE(textOf("story.txt.gz").second.find("from a plain text, gzip-compressed"),
              std::string::npos);
    EXPECT_EQ(textOf("book.dat").first, textOf("book.fb2").first);
    EXPECT_NE(textOf("book.dat").second.find("from an FB2 book, gzip-compressed"),
              std::string::npos);
    EXPECT_EQ(textOf("page.html.gz").first, "Only a paragraph.\r\n");
    EXPECT_EQ(textOf("two.txt.gz").first, "First member.\r\nSecond member.\r\n");
    // Run directly, since textOf takes an exit code other than 0 as a failure.
    const ProgramResult bomb = runBookText(directory, {"-o", "out.txt", "bomb.txt.gz"});
    EXPECT_EQ(bomb.exitCode, 2);
    EXPECT_EQ(bomb.standardError, "veltrana-text: bomb.txt.gz: gzip-compressed, and it expands "
                                  "more than 100 times (a gzip bomb?)\n");
    const ProgramResult cut = runBookText(directory, {"-o", "out.txt", "cut.txt.gz"});
    EXPECT_EQ(cut.exitCode, 2);
    EXPECT_EQ(cut.standardError,
              "veltrana-text: cut.txt.gz: gzip-compressed, but it ends early (cut short?)\n");
}

// A device or a named pipe might never end: refused before it is read (or opened, which for a
// pipe would wait for a writer).
TEST_F(BookTextRun, DevicesAndPipesAreRefusedBeforeTheyAreRead) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    for (const char* book : {"/dev/zero", "pipe"}) {
        const ProgramResult result = runBookText(directory, {book});
        EXPECT_EQ(result.exitCode, 2);
        // The first character tells the cases apart: "/dev/zero" is expected to be called a
        // device, "pipe" a named pipe.
        EXPECT_EQ(result.standardError, std::string("veltrana-text: ") + book +
                                            (book[0] == '/' ? ": a device" : ": a named pipe") +
                                            ", not a book file\n");
    }
}

// Books of hundreds of megabytes are read within an address space of 256 MiB or refused: an
// FB2 image and an HTML comment are dropped as the file is read, a paragraph beyond the
// bound of the text is refused as it comes (they peaked at 744 MB, 1.24 GB and 457 MB).
TEST_F(BookTextRun, HugeImagesCommentsAndParagraphsStayWithinTheBound) {
#ifdef VELTRANA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the bound";
#else
    // At 240 MiB the file alone nearly fills the bound of 256 MiB, so a reader that holds all of
    // it cannot succeed.
    constexpr size_t huge = size_t(240) << 20;
    const struct {
        const char* name;
        std::string start, filler, end;
        int exitCode;
        // Which of the two it is follows from exitCode: the text for 0, standard error for 2.
        const char* said; // standard error, or the text written
    } cases[] = {
        {"image.fb2",
         "<?xml version=\"1.0\"?><FictionBook><body><section><p>One.</p><p>Two.</p></section>"
         "</body><binary id=\"a.jpg\" content-type=\"image/jpeg\">",
         "QUJD", "</binary></FictionBook>", 0, "One.\r\nTwo.\r\n"},
        {"comment.html", "<html><body><p>One.</p><!-- ", "x", " --><p>Two.</p></body></html>", 0,
         "One.\r\nTwo.\r\n"},
        {"paragraph.html", "<html><body><p>", "word ", "</p></body></html>", 2,
         "veltrana-text: paragraph.html: the text grows beyond 64 MiB\n"},
        {"paragraph.txt", "", "word ", "", 2,
         "veltrana-text: paragraph.txt: the text grows beyond 64 MiB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::string book = c.start;
            // The loop passes `huge` by less than one filler, at most 4 bytes, and the closing
            // tags are short, so 200 spare bytes prevent a reallocation that would hold two copies
            // at once.
            book.reserve(huge + 200);
            while (book.size() < huge)
                book += c.filler;
            book += c.end;
            writeWholeFile(c.name, book);
        }
        const ProgramResult result = runBookTextWithin(directory, rlim_t(256) << 20, {c.name});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
        if (c.exitCode == 0)
            EXPECT_EQ(readWholeFile("text.txt"), c.said);
        else
            EXPECT_EQ(result.standardError, c.said);
        std::remove(c.name);
        // A text left from one case could otherwise pass for the result of the next.
        std::remove("text.txt");
    }
#endif
}

// Beyond a file-size limit, with SIGXFSZ at its default as a shell leaves it: a clear message,
// exit 2, no temporary file left and the earlier text kept.
TEST_F(BookTextRun, AFileSizeLimitIsReportedAndKeepsTheEarlierText) {
    // 200 paragraphs of 38 characters and a CR LF make 8000 bytes of text, well over the limit of
    // 1000 set below.
    std::string story;
    for (int i = 0; i < 200; ++i)
        story += "A paragraph of the story, one of many.\n\n";
    writeWholeFile("story.txt", story);
    writeWholeFile("text.txt", "EARLIER\r\n");
    const std::vector<std::string> before = listDirectory(".");
    // RLIMIT_FSIZE bounds files the program writes, so the book can be longer and the message
    // still gets through the pipe. Unless the program ignores SIGXFSZ, the signal kills it and
    // there is no exit code 2.
    const ProgramResult result = runBookTextWithin(directory, 1000, {"story.txt"}, RLIMIT_FSIZE);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "veltrana-text: cannot write \"text.txt\": File too large\n");
    EXPECT_EQ(readWholeFile("text.txt"), "EARLIER\r\n");
    EXPECT_EQ(listDirectory("."), before);
}

TEST_F(BookTextRun, ArchiveMemberNamesWriteNoFiles) {
    // The program runs one level down, so a "../x" taken at its word would land in the test's own
    // directory, where the listing shows it.
    mkdir("inner", 0777);
    std::vector<ZipMember> members = epubSampleMembers();
    members.push_back({"../x", "outside"});
    members.push_back({"/tmp/veltrana-absolute-member", "outside"});
    writeWholeFile("inner/book.epub", zipArchive(members));
    const ProgramResult result = runBookText(directory + "/inner", {"book.epub"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(listDirectory("."), std::vector<std::string>{"inner"});
    EXPECT_EQ(listDirectory("inner"), (std::vector<std::string>{"book.epub", "text.txt"}));
    // This path lies outside both listed directories and needs its own check.
    EXPECT_FALSE(pathExists("/tmp/veltrana-absolute-member"));
}

TEST_F(BookTextRun, HelpAndVersion) {
    const ProgramResult help = runBookText(directory, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.standardOutput.rfind("Usage: veltrana-text [OPTION]... BOOK\n", 0), 0u);
    for (const char* option : {"--codepage", "--from", "--keep-lines", "--output"})
        EXPECT_NE(help.standardOutput.find(option), std::string::npos) << option;
    // Every kind of book the readers take is named.
    for (const char* kind : {"plain text", "FictionBook 2", "EPUB", "HTML"})
        EXPECT_NE(help.standardOutput.find(kind), std::string::npos) << kind;
    // Only the name before the version is checked, so a new version number does not break the
    // test.
    const ProgramResult version = runBookText(directory, {"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput.rfind("veltrana-text ", 0), 0u);
    EXPECT_EQ(listDirectory("."), std::vector<std::string>{});
}

using BookToPages = InTempDir;

TEST_F(BookToPages, EpubBecomesPagesWithInkInsideTheColumns) {
    writeWholeFile("book.epub", zipArchive(epubSampleMembers()));
    // A font whose glyphs all have one size turns the expected ink into plain multiplication.
    writeWholeFile("TimesNewRoman13.mzf", uniformStripFont(8, 16).file());
    const ProgramResult text = runBookText(directory, {"book.epub"});
    ASSERT_EQ(text.exitCode, 0) << text.standardError;
    // The notes stand at the end of the chapter that refers to them, after an empty line and a
    // "Notes" heading, and are numbered through the book: [1] in the first chapter, [2] in the
    // second.
    EXPECT_EQ(readWholeFile("text.txt"),
              "Chapter One\r\nThe river\xA0was cold\x97"
              "and wide[1].\r\nRoads\r\nand bridges[2]\r\n"
              "A bridge\r\n\r\nNotes\r\n[1] Cold as ice.\r\n\r\nChapter Two\r\n"
              "Snow fell on the village.\r\n\r\nNotes\r\n[2] At the end.\r\n");
    // The converter is given the directory alone: the text just written and the font are already
    // there.
    const RunResult pages = runConverter(directory);
    ASSERT_EQ(pages.exitCode, 0) << pages.standardError;
    EXPECT_EQ(listDirectory("100_PANA"), std::vector<std::string>{"P1000001.bmp"});
    long inside = 0, outside = 0;
    countInkOfDefaultTextArea(readPage("100_PANA/P1000001.bmp"), inside, outside);
    // Every glyph but the blank is a full block of 8 x 15: 129 of them in the eleven lines.
    const long glyphs = 129;
    // 129 x 120 gives 15480 pixels. Glyphs that overlapped, were cut off or went missing would
    // lower the count, and ink past the columns would show in `outside`.
    EXPECT_EQ(inside, glyphs * 8 * 15);
    EXPECT_EQ(outside, 0);
}
