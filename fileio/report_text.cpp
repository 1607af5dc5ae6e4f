/*
 * Builds report text by appending to the fixed array inside a ReportText and dropping what does
 * not fit. Each appender advances length, which never passes capacity, and returns the object so
 * that calls can be chained. The array has one byte more than capacity, so there is room for the
 * closing NUL even when the text is full.
 */
#include "fileio/report_text.h"

#include "fileio/platform.h"

namespace {

const char hexDigits[] = "0123456789ABCDEF";

void escape(ReportText& report, uint8_t c) {
    const char escaped[] = {'\\', 'x', hexDigits[c >> 4], hexDigits[c & 15], '\0'};
    report.text(escaped);
}

// Windows-1251 bytes 0x80 to 0xBF as Unicode code points, 0 where the code page has none;
// 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr uint16_t windows1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};

uint16_t windows1251CodePoint(uint8_t c) {
    if (c < 0x80) return c;
    if (c >= 0xC0) return uint16_t(0x0410 + (c - 0xC0));
    return windows1251High[c - 0x80];
}

} // namespace

ReportText& ReportText::shown(const uint8_t* chars, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t c = chars[i];
        // Bytes from 128 up pass unchanged here; only 0 to 31 and 127 are escaped, so a tab shows
        // as \x09.
        if (c >= 32 && c != 127) {
            if (length < capacity) data[length++] = char(c);
            continue;
        }
        escape(*this, c);
    }
    return *this;
}

ReportText& ReportText::shownWindows1251(const uint8_t* chars, uint32_t count) {
    if (!platform::reportReadsUtf8()) return shown(chars, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t c = chars[i];
        const uint16_t point = windows1251CodePoint(c);
        if (c < 0x80) {
            shown(&c, 1);
            continue;
        }
        if (point == 0) {
            escape(*this, c);
            continue;
        }
        // Zeroed and one byte longer than the longest sequence, so text() below finds its NUL.
        char utf8[4] = {};
        uint32_t bytes = 2;
        // Byte 0xC0 is U+0410 and becomes the two bytes D0 90; byte 0x88 is U+20AC and becomes the
        // three bytes E2 82 AC.
        if (point < 0x800) {
            utf8[0] = char(0xC0 | point >> 6);
            utf8[1] = char(0x80 | (point & 0x3F));
        } else {
            utf8[0] = char(0xE0 | point >> 12);
            utf8[1] = char(0x80 | (point >> 6 & 0x3F));
            utf8[2] = char(0x80 | (point & 0x3F));
            bytes = 3;
        }
        if (length + bytes <= capacity) text(utf8); // a character goes in whole or not at all
    }
    return *this;
}

ReportText& ReportText::text(const char* chars) {
    while (*chars != '\0' && length < capacity)
        data[length++] = *chars++;
    return *this;
}

ReportText& ReportText::decimal(int64_t value) {
    char digits[24];
    int count = 0;
    // Negated as unsigned because the magnitude of the lowest int64_t, 2 to the 63rd, does not fit
    // the signed type.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) text("-");
    // The digits were produced lowest first, so they are copied from the back.
    while (count > 0 && length < capacity)
        data[length++] = digits[--count];
    return *this;
}

ReportText& ReportText::hex8(uint32_t value) {
    for (int shift = 28; shift >= 0 && length < capacity; shift -= 4)
        data[length++] = hexDigits[(value >> shift) & 15];
    return *this;
}
