#include "common/code_page.h"

#include <cerrno>
#include <iconv.h>

namespace {

enum class ByteResult { character, undefined, incomplete };

// Converts one byte on its own; a code page that needs more bytes for a character is no
// single-byte code page.
ByteResult convertByte(iconv_t convert, unsigned char byte, char32_t& character) {
    iconv(convert, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
    char in[1] = {char(byte)};
    unsigned char out[16];
    char* from = in;
    char* to = reinterpret_cast<char*>(out);
    size_t fromLeft = 1;
    size_t toLeft = sizeof out;
    const size_t done = iconv(convert, &from, &fromLeft, &to, &toLeft);
    if (done == size_t(-1) && errno == EINVAL) return ByteResult::incomplete;
    // A code page with combining marks (WINDOWS-1255, WINDOWS-1258) holds a letter back in
    // case a mark follows; the end of the input lets it out.
    if (done != size_t(-1)) iconv(convert, nullptr, nullptr, &to, &toLeft);
    // E2BIG would mean one byte made four characters; the first one is still the byte's.
    if (sizeof out - toLeft < 4) return ByteResult::undefined;
    character =
        char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
    return ByteResult::character;
}

} // namespace

std::string mapCodePage(const char* name, CodePageMap& map) {
    const iconv_t convert = iconv_open("UTF-32LE", name);
    if (convert == iconv_t(-1)) return std::string("unknown code page \"") + name + "\"";
    std::string problem;
    for (int byte = firstCellCode; byte <= 255 && problem.empty(); ++byte) {
        char32_t character = 0;
        switch (convertByte(convert, (unsigned char)byte, character)) {
        case ByteResult::incomplete:
            problem = std::string("code page \"") + name + "\" is not a single-byte code page";
            break;
        case ByteResult::undefined:
            map.characterOf[byte - firstCellCode] = 0;
            break;
        case ByteResult::character:
            map.characterOf[byte - firstCellCode] = isControlCharacter(character) ? 0 : character;
            break;
        }
    }
    iconv_close(convert);
    return problem;
}
