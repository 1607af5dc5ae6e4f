// A length-prefixed string of at most 255 single-byte characters, the one string type of the
// converter. Appending past the capacity drops the excess; nothing is ever allocated.
#pragma once

#include <cstdint>
#include <cstring>

struct ShortString {
    static constexpr int capacity = 255;
    uint8_t length = 0;
    uint8_t bytes[capacity] = {};

    uint8_t at(int position) const { return bytes[position - 1]; } // 1-based, as the text counts
    bool isFull() const { return length == capacity; }
    void clear() { length = 0; }
    void append(uint8_t byte) {
        if (length < capacity) bytes[length++] = byte;
    }
    void append(const char* text) {
        while (*text != '\0')
            append(static_cast<uint8_t>(*text++));
    }
    void assign(const char* text) {
        clear();
        append(text);
    }
    // Copies the value as a zero-terminated string into `out`, which holds capacity + 1 bytes.
    void copyTerminated(char (&out)[capacity + 1]) const {
        std::memcpy(out, bytes, length);
        out[length] = '\0';
    }
    bool equals(const char* text) const {
        const size_t n = std::strlen(text);
        return n == length && std::memcmp(bytes, text, n) == 0;
    }
};
