// A fixed-size text under construction, for the run-error report and its detail line. It never
// allocates and never calls the C library's formatting, so the fault handler may use it too.
#pragma once

#include <cstdint>

struct ReportText {
    static constexpr uint32_t capacity = 1023;
    char data[capacity + 1] = {};
    uint32_t length = 0;

    ReportText& text(const char* chars);
    // Bytes from a file (a name, a settings line) as the report shows them: control bytes as
    // \xHH, so that a NUL or a line end cannot cut or break the line.
    ReportText& shown(const uint8_t* chars, uint32_t count);
    // Windows-1251 text (a settings line) as the report shows it: like `shown`, and where the
    // report is read as UTF-8 the Cyrillic bytes converted to it; a byte the code page leaves
    // undefined is shown as \xHH.
    ReportText& shownWindows1251(const uint8_t* chars, uint32_t count);
    ReportText& decimal(int64_t value);
    ReportText& hex8(uint32_t value); // exactly eight upper-case digits
    const char* terminated() {
        data[length] = '\0';
        return data;
    }
};
