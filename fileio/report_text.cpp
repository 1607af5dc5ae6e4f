#include "fileio/report_text.h"

ReportText& ReportText::shown(const uint8_t* chars, uint32_t count) {
    static const char hexDigits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t c = chars[i];
        if (c >= 32 && c != 127) {
            if (length < capacity) data[length++] = char(c);
            continue;
        }
        const char escape[] = {'\\', 'x', hexDigits[c >> 4], hexDigits[c & 15], '\0'};
        text(escape);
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
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) text("-");
    while (count > 0 && length < capacity)
        data[length++] = digits[--count];
    return *this;
}

ReportText& ReportText::hex8(uint32_t value) {
    static const char hexDigits[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0 && length < capacity; shift -= 4)
        data[length++] = hexDigits[(value >> shift) & 15];
    return *this;
}
