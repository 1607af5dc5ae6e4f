// A "text.txt" that is plainly UTF-8 or UTF-16 (it begins with a byte order mark, and for
// UTF-16 what follows looks like UTF-16 text) ends the run with code 110 before any folder is
// made; a single-byte text that merely begins with the same bytes converts as ever.
#include "test_support.h"

#include "fileio/text_file.h"

#include <sys/stat.h>

namespace {

// UTF-16 units of code points below 0x10000, in either byte order.
std::string utf16(const std::u16string& units, bool littleEndian) {
    std::string out;
    for (char16_t unit : units) {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        out += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

const std::string utf8Mark = "\xEF\xBB\xBF";
const std::string littleMark = "\xFF\xFE";
const std::string bigMark = "\xFE\xFF";

struct EncodingCase {
    const char* name;
    std::string text;
    const char* encoding; // the words of the detail line, or null for a text that converts
};

std::vector<EncodingCase> encodingCases() {
    // Latin, Greek, Cyrillic, Hebrew and Arabic letters: five high bytes, 00 to 06.
    const std::u16string fiveScripts = u"a \u03b1 \u0434 \u05d0 \u0627\r\n";
    const std::u16string fourScripts = u"a \u03b1 \u0434 \u05d0\r\n";
    std::u16string fifthScriptLate = fourScripts; // four high bytes in the first 256 units
    while (fifthScriptLate.size() < 256)
        fifthScriptLate += u"x ";
    fifthScriptLate += u"\u0627\u0644";
    return {
        {"UTF-8 with its mark", utf8Mark + "Hello, world\r\n",
         "UTF-8 (it begins with a byte order mark)"},
        {"the UTF-8 mark alone", utf8Mark, "UTF-8"},
        {"UTF-16LE Russian", littleMark + utf16(u"Привет, мир.\r\nДа.\r\n", true),
         "UTF-16 (little-endian, with a byte order mark)"},
        {"UTF-16BE English", bigMark + utf16(u"Hello world\r\n", false),
         "UTF-16 (big-endian, with a byte order mark)"},
        {"UTF-16LE of four scripts", littleMark + utf16(fourScripts, true), "UTF-16 (little"},
        {"UTF-16LE, a fifth script past unit 256", littleMark + utf16(fifthScriptLate, true),
         "UTF-16 (little"},
        {"UTF-16LE, a line end but no blank", littleMark + utf16(u"Привет\n", true),
         "UTF-16 (little"},
        // Windows-1251 texts whose first letters are bytes FF FE ("ya yu") or FE FF ("yu ya").
        {"Windows-1251 starting FF FE",
         littleMark + " \xEF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\r\n\xC4\xE0.\r\n", nullptr},
        {"Windows-1251 starting FE FF", bigMark + "\r\n\xEC\xE8\xF0 \xE4\xE0\r\n", nullptr},
        {"Windows-1251 of only FF FE", littleMark, nullptr},
        {"UTF-16LE of five scripts", littleMark + utf16(fiveScripts, true), nullptr},
        {"UTF-16LE without a blank or line end", littleMark + utf16(u"Привет", true), nullptr},
        {"UTF-8 without a mark", "\xD0\x9F\xD1\x80\xD0\xB8 world\r\n", nullptr},
        {"UTF-8's mark not at the start", "a" + utf8Mark + "\r\n", nullptr},
        {"an empty text", "", nullptr},
    };
}

using TextEncoding = InTempDir;

TEST_F(TextEncoding, PlainlyMultiByteTextsEndTheRunBeforeAnyFolderIsMade) {
    const std::string font = uniformStripFont(7, 16).file();
    int made = 0;
    for (const EncodingCase& c : encodingCases()) {
        SCOPED_TRACE(c.name);
        const std::string folder = directory + "/" + std::to_string(++made);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        writeWholeFile(folder + "/TimesNewRoman13.mzf", font);
        writeWholeFile(folder + "/text.txt", c.text);
        const RunResult result = runConverter(folder);
        if (c.encoding == nullptr) {
            EXPECT_EQ(result.exitCode, 0) << result.standardError;
            EXPECT_TRUE(pathExists(folder + "/100_PANA/P1000001.bmp"));
            continue;
        }
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_FALSE(pathExists(folder + "/100_PANA"));
        if (!reportGoesToStandardError()) continue;
        const std::string detail = std::string("text file \"text.txt\" is ") + c.encoding;
        EXPECT_NE(result.standardError.find("RunError #110 at "), std::string::npos)
            << result.standardError;
        EXPECT_NE(result.standardError.find(detail), std::string::npos) << result.standardError;
        EXPECT_NE(result.standardError.find(
                      "not single-byte text: convert the original book with veltrana-text or "
                      "veltrana-book\r\n"),
                  std::string::npos)
            << result.standardError;
    }
}

// The judgement reads ahead into the buffer; the text is then read byte for byte as ever.
TEST_F(TextEncoding, ATextTakenIsReadByteForByteAfterTheCheck) {
    std::vector<EncodingCase> cases = encodingCases();
    cases.push_back({"longer than the buffer",
                     littleMark + std::string(3 * TextFile::bufferSize, 'q'), nullptr});
    for (const EncodingCase& c : cases) {
        if (c.encoding != nullptr) continue;
        SCOPED_TRACE(c.name);
        writeWholeFile("text.txt", c.text);
        TextFile text;
        assignFile(text, "text.txt", "text file");
        openForReading(text);
        requireSingleByteText(text);
        std::string read;
        while (!atEndOfFile(text))
            read += char(readChar(text));
        EXPECT_EQ(read, c.text);
        EXPECT_EQ(pendingIoError, 0);
        closeFile(text);
    }
}

} // namespace
