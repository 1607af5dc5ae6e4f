#include "book_text/code_page_encodings.h"

#include "book_text/utf8.h"
#include "common/code_page_numbers.h"

#include <array>
#include <cstring>
#include <libxml/encoding.h>
#include <utility>

std::string singleByteToUtf8(std::string_view bytes, const CodePageMap& map, size_t& undefinedAt) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    undefinedAt = std::string_view::npos;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = uint8_t(bytes[i]);
        const char32_t c = byte < firstCellCode ? 0 : map.characterOf[byte - firstCellCode];
        if (c == 0 && byte >= 0x80) {
            undefinedAt = i;
            break;
        }
        if (c == 0 || c < 0x80)
            text += char(c == 0 ? byte : c);
        else
            appendUtf8(text, c);
    }
    return text;
}

namespace {

// libxml2's handlers are plain functions without a word of context, so each code page gets a
// function of its own, made from the template below, that reads its map from this table.
// A map is filled when a book first needs it (filling them all would cost every run a few
// milliseconds); slot i is the code page windowsCodePages[i].
constexpr int handlerSlots = 64;
struct HandlerMap {
    bool filled = false;
    bool usable = false; // the system has the code page
    CodePageMap map;
};
HandlerMap handlerMaps[handlerSlots];
UndefinedBytes undefinedSoFar;

const CodePageMap* mapOfSlot(int slot) {
    HandlerMap& entry = handlerMaps[slot];
    if (!entry.filled) {
        entry.filled = true;
        entry.usable =
            mapCodePage(codePageNames(windowsCodePages[slot]).front().c_str(), entry.map).empty();
    }
    return entry.usable ? &entry.map : nullptr;
}

template <int Slot>
int decodeBytes(unsigned char* out, int* outLength, const unsigned char* in, int* inLength) {
    const CodePageMap* known = mapOfSlot(Slot);
    if (known == nullptr) {
        *inLength = *outLength = 0;
        return -2;
    }
    const CodePageMap& map = *known;
    int read = 0, written = 0;
    for (; read < *inLength; ++read) {
        const unsigned char byte = in[read];
        const char32_t c = byte < firstCellCode ? 0 : map.characterOf[byte - firstCellCode];
        unsigned char utf8[4];
        int length = 0;
        char32_t character = c == 0 ? byte : c;
        if (c == 0 && byte >= 0x80) {
            // A byte the code page leaves undefined: "?", counted, and the document goes on.
            if (written + 1 > *outLength) break;
            if (undefinedSoFar.count++ == 0) {
                undefinedSoFar.first = byte;
                undefinedSoFar.codePage = codePageNames(windowsCodePages[Slot]).front();
            }
            character = '?';
        }
        if (character < 0x80) {
            utf8[length++] = (unsigned char)character;
        } else if (character < 0x800) {
            utf8[length++] = (unsigned char)(0xC0 | character >> 6);
            utf8[length++] = (unsigned char)(0x80 | (character & 0x3F));
        } else {
            utf8[length++] = (unsigned char)(0xE0 | character >> 12);
            utf8[length++] = (unsigned char)(0x80 | (character >> 6 & 0x3F));
            utf8[length++] = (unsigned char)(0x80 | (character & 0x3F));
        }
        if (written + length > *outLength) break;
        std::memcpy(out + written, utf8, size_t(length));
        written += length;
    }
    *inLength = read;
    *outLength = written;
    return written;
}

template <int Slot>
int encodeBytes(unsigned char* out, int* outLength, const unsigned char* in, int* inLength) {
    if (in == nullptr) { // no state to begin or end with
        *outLength = 0;
        *inLength = 0;
        return 0;
    }
    const CodePageMap* known = mapOfSlot(Slot);
    if (known == nullptr) {
        *inLength = *outLength = 0;
        return -2;
    }
    const CodePageMap& map = *known;
    int read = 0, written = 0;
    int result = 0;
    while (read < *inLength && written < *outLength) {
        const unsigned char lead = in[read];
        const int follow = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        if (read + follow >= *inLength) break; // the rest of the character comes later
        char32_t c = follow == 0 ? lead : lead & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k)
            c = c << 6 | (in[read + k] & 0x3F);
        int byte = c < 0x80 ? int(c) : -1;
        for (int b = 0x80; b <= 255 && byte < 0; ++b)
            if (map.characterOf[b - firstCellCode] == c) byte = b;
        if (byte < 0) {
            result = -2; // not in the code page
            break;
        }
        out[written++] = (unsigned char)byte;
        read += follow + 1;
    }
    *inLength = read;
    *outLength = written;
    return result == 0 ? written : result;
}

struct HandlerFunctions {
    xmlCharEncodingInputFunc input;
    xmlCharEncodingOutputFunc output;
};

template <int... Slots> constexpr auto makeHandlerFunctions(std::integer_sequence<int, Slots...>) {
    return std::array<HandlerFunctions, sizeof...(Slots)>{
        HandlerFunctions{decodeBytes<Slots>, encodeBytes<Slots>}...};
}

constexpr auto handlerFunctions =
    makeHandlerFunctions(std::make_integer_sequence<int, handlerSlots>());

// The input function of the converter libxml2 finds for the name: one of its own (ISO-8859-1,
// UTF-16, ...), one registered here, or none (iconv's or no converter at all).
xmlCharEncodingInputFunc inputFunctionFor(const std::string& name) {
    xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(name.c_str());
    if (handler == nullptr) return nullptr;
    const xmlCharEncodingInputFunc input = handler->input;
    xmlCharEncCloseFunc(handler);
    return input;
}

std::string registerAll() {
    if (windowsCodePageCount > handlerSlots) return "more code pages than encoding handler slots";
    for (int i = 0; i < windowsCodePageCount; ++i) {
        const std::vector<std::string> names = codePageNames(windowsCodePages[i]);
        // Where libxml2 has a converter of its own, ours would only take one of its few
        // handler places (50, some of them its own). It can only have one for a name it knows
        // (ISO-8859-1, and without iconv the other ISO-8859 parts); asking about others would
        // only open iconv's converters.
        const bool known = xmlParseCharEncoding(names[0].c_str()) != XML_CHAR_ENCODING_ERROR;
        if (!known || inputFunctionFor(names[0]) == nullptr) {
            const HandlerFunctions& functions = handlerFunctions[size_t(i)];
            xmlNewCharEncodingHandler(names[0].c_str(), functions.input, functions.output);
            // libxml2 keeps at most 50 handlers, its own among them; the table's order puts
            // the code pages books are written in first.
            if (inputFunctionFor(names[0]) != functions.input)
                return "cannot register the encoding " + names[0] + " with libxml2";
        }
        for (size_t k = 1; k < names.size(); ++k)
            xmlAddEncodingAlias(names[0].c_str(), names[k].c_str());
    }
    return "";
}

} // namespace

std::string registerCodePageEncodings() {
    static const std::string problem = registerAll();
    return problem;
}

UndefinedBytes takeUndefinedBytes() {
    UndefinedBytes taken = undefinedSoFar;
    undefinedSoFar = {};
    return taken;
}
