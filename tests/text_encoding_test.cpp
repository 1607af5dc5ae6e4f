// A "text.txt" that is plainly UTF-8 or UTF-16 (it begins with a byte order mark, and for
// UTF-16 what follows looks like UTF-16 text; or, without a mark, its first 64 KiB are valid
// UTF-8 with at least 16 multi-byte sequences) ends the run with code 110 before any folder is
// made; a single-byte text that merely begins with the same bytes, or is UTF-8 only in part,
// converts as ever.
#include "test_support.h"

#include "fileio/text_file.h"

#include <random>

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

// Russian in UTF-8: 2-byte sequences, `letters` of them, with blanks between words.
std::string russianUtf8(int letters) {
    const std::string word = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"; // six letters
    std::string text;
    for (int i = 0; i < letters; ++i) {
        text += word.substr(size_t(i % 6) * 2, 2);
        if (i % 6 == 5) text += ' ';
    }
    return text + "\r\n";
}

// Valid UTF-8 with many sequences, and `inside` after the first sixteen of them.
std::string utf8Around(const std::string& inside) {
    return russianUtf8(20) + inside + russianUtf8(20);
}

const std::string utf8Mark = "\xEF\xBB\xBF";
const std::string littleMark = "\xFF\xFE";
const std::string bigMark = "\xFE\xFF";

// A Russian text in Windows-1251 ("Привет, мир. Это текст." again and again).
std::string windows1251Russian() {
    std::string text;
    while (text.size() < 80000)
        text += "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0. \xDD\xF2\xEE \xF2\xE5\xEA\xF1\xF2.\r\n";
    return text;
}

// The same bytes on every run.
std::string randomBytes(size_t count) {
    std::mt19937 generator(25);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(generator() & 0xFF);
    return bytes;
}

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
        {"Notepad's UTF-8, without a mark", russianUtf8(40), "UTF-8 (without a byte order mark)"},
        {"UTF-8 of 1 to 4 bytes, sixteen sequences",
         "a \xC2\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF " + russianUtf8(12),
         "UTF-8 (without"},
        // 45 bytes of UTF-8, then the lead byte of a letter at the window's last place.
        {"UTF-8 with a sequence cut at 64 KiB",
         std::string(encodingSniffLength - 46, 'a') + russianUtf8(20) + "\xD0\x9F" +
             russianUtf8(20),
         "UTF-8 (without"},
        {"UTF-8 cut at the end of a short text", russianUtf8(40) + "\xD0", "UTF-8 (without"},
        {"UTF-8 of fifteen sequences", russianUtf8(15), nullptr},
        {"UTF-8 after 64 KiB of ASCII", std::string(encodingSniffLength, 'a') + russianUtf8(1000),
         nullptr},
        {"UTF-8 with an overlong C0 AF", utf8Around("\xC0\xAF"), nullptr},
        {"UTF-8 with an overlong E0 80 AF", utf8Around("\xE0\x80\xAF"), nullptr},
        {"UTF-8 with an overlong F0 8F BF BF", utf8Around("\xF0\x8F\xBF\xBF"), nullptr},
        {"UTF-8 with a surrogate ED A0 80", utf8Around("\xED\xA0\x80"), nullptr},
        {"UTF-8 past U+10FFFF, F4 90 80 80", utf8Around("\xF4\x90\x80\x80"), nullptr},
        {"UTF-8 with a lead byte F5", utf8Around("\xF5\x80\x80\x80"), nullptr},
        {"UTF-8 with a lone continuation byte", utf8Around("\x80"), nullptr},
        {"UTF-8 with a bad byte after 60 KiB",
         russianUtf8(20000).substr(0, 60 * 1024) + "\xFF" + russianUtf8(20), nullptr},
        {"Windows-1251 Russian", windows1251Russian(), nullptr},
        {"random bytes", randomBytes(100000), nullptr},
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
