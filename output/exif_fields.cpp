#include "output/exif_fields.h"

#include "page/page_raster.h"

#include <cstring>

namespace {

enum FieldType : uint16_t { ascii = 2, shortInt = 3, longInt = 4, rational = 5, undefined = 7 };

// Where a field's value comes from: the table itself, or the layout worked out below.
enum class Source : uint8_t {
    table,
    pageWidth,
    pageHeight,
    exifIfd,
    interopIfd,
    thumbnail,
    thumbnailLength
};

// A field uses either `value` or `bytes`: where `bytes` is not null, writeIfd copies four bytes
// from it and leaves `value` unread. With a source other than the table, `value` is unread too.
struct ExifField {
    uint16_t tag;
    FieldType type;
    uint32_t value;    // a SHORT or LONG, or the numerator of a RATIONAL over 1
    const char* bytes; // four bytes of an ASCII or UNDEFINED value
    Source source;
};

constexpr ExifField number(uint16_t tag, FieldType type, uint32_t value) {
    return {tag, type, value, nullptr, Source::table};
}
constexpr ExifField fourBytes(uint16_t tag, FieldType type, const char* bytes) {
    return {tag, type, 0, bytes, Source::table};
}
// A LONG the layout or the page size gives.
constexpr ExifField pointer(uint16_t tag, Source source) {
    return {tag, longInt, 0, nullptr, source};
}

constexpr uint32_t dotsPerInch = 72;

const ExifField ifd0Fields[] = {
    number(0x011A, rational, dotsPerInch), number(0x011B, rational, dotsPerInch),
    number(0x0128, shortInt, 2),           number(0x0213, shortInt, 1),
    pointer(0x8769, Source::exifIfd),
};
const ExifField exifFields[] = {
    fourBytes(0x9000, undefined, "0232"), fourBytes(0x9101, undefined, "\x01\x02\x03\x00"),
    fourBytes(0xA000, undefined, "0100"), number(0xA001, shortInt, 1),
    pointer(0xA002, Source::pageWidth),   pointer(0xA003, Source::pageHeight),
    pointer(0xA005, Source::interopIfd),
};
const ExifField interopFields[] = {
    fourBytes(0x0001, ascii, "R98\0"),
    fourBytes(0x0002, undefined, "0100"),
};
const ExifField ifd1Fields[] = {
    number(0x0103, shortInt, 6),           number(0x011A, rational, dotsPerInch),
    number(0x011B, rational, dotsPerInch), number(0x0128, shortInt, 2),
    pointer(0x0201, Source::thumbnail),    pointer(0x0202, Source::thumbnailLength),
};

constexpr char exifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

template <size_t n> constexpr uint32_t rationalCount(const ExifField (&fields)[n]) {
    uint32_t count = 0;
    for (const ExifField& field : fields)
        count += field.type == rational ? 1 : 0;
    return count;
}

// An IFD's bytes: the count, the fields, the next offset, then its rationals.
template <size_t n> constexpr uint32_t ifdBytes(const ExifField (&fields)[n]) {
    // IFD0 has five fields, two of them rational: 2 + 60 + 4 + 16 = 82 bytes.
    return 2 + 12 * uint32_t(n) + 4 + 8 * rationalCount(fields);
}

// Offsets from the start of the TIFF header.
struct Layout {
    // Each offset builds on the one before it, so the members must keep this order. The present
    // tables give 8, 90, 180 and 210 for the IFDs and 304 for the thumbnail.
    uint32_t ifd0 = 8;
    uint32_t exif = ifd0 + ifdBytes(ifd0Fields);
    uint32_t interop = exif + ifdBytes(exifFields);
    uint32_t ifd1 = interop + ifdBytes(interopFields);
    uint32_t thumbnail = ifd1 + ifdBytes(ifd1Fields);
    uint32_t thumbnailLength = 0;
};

// Stores the low byte first whatever the machine's own order. Bits above the sixteenth are
// dropped, which lets put32 pass its whole value for the low half.
void put16(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
void put32(uint8_t* at, uint32_t value) {
    put16(at, value);
    put16(at + 2, value >> 16);
}

uint32_t valueOf(const ExifField& field, const Layout& layout) {
    switch (field.source) {
    case Source::pageWidth:
        return uint32_t(pageSize.width);
    case Source::pageHeight:
        return uint32_t(pageSize.height);
    case Source::exifIfd:
        return layout.exif;
    case Source::interopIfd:
        return layout.interop;
    case Source::thumbnail:
        return layout.thumbnail;
    case Source::thumbnailLength:
        return layout.thumbnailLength;
    case Source::table:
        break;
    }
    return field.value;
}

// Writes one IFD at `at` in `tiff`, its rationals straight after its next-IFD offset.
template <size_t n>
void writeIfd(uint8_t* tiff, uint32_t at, const ExifField (&fields)[n], uint32_t next,
              const Layout& layout) {
    uint32_t values = at + 2 + 12 * uint32_t(n) + 4; // where the next rational goes
    put16(tiff + at, uint32_t(n));
    uint8_t* entry = tiff + at + 2;
    for (const ExifField& field : fields) {
        put16(entry, field.tag);
        put16(entry + 2, field.type);
        // The count is in units of the type: four single bytes, or one number.
        put32(entry + 4, field.bytes != nullptr ? 4 : 1);
        if (field.type == rational) {
            // Eight bytes do not fit the entry's four-byte slot, so the slot holds the offset of
            // the pair, numerator first and then the denominator 1.
            put32(entry + 8, values);
            put32(tiff + values, field.value);
            put32(tiff + values + 4, 1);
            values += 8;
        } else if (field.bytes != nullptr) {
            std::memcpy(entry + 8, field.bytes, 4);
        } else if (field.type == shortInt) {
            // A SHORT fills the first two bytes of the slot. The other two are zeroed here because
            // nothing clears the buffer beforehand.
            put16(entry + 8, valueOf(field, layout));
            put16(entry + 10, 0);
        } else {
            put32(entry + 8, valueOf(field, layout));
        }
        entry += 12;
    }
    // The loop has left `entry` just past the last field, where the next offset belongs.
    put32(entry, next);
}

} // namespace

uint32_t composeExifSegment(uint8_t* out, const uint8_t* thumbnail, uint32_t thumbnailBytes) {
    Layout layout;
    layout.thumbnailLength = thumbnailBytes;
    const uint32_t total = uint32_t(sizeof exifHeader) + layout.thumbnail + thumbnailBytes;
    // Checked before anything is written to `out`. The part before the thumbnail takes 6 + 304
    // bytes, so a thumbnail of up to 65223 bytes fits.
    if (total > exifSegmentCapacity) return 0;
    std::memcpy(out, exifHeader, sizeof exifHeader);
    uint8_t* tiff = out + sizeof exifHeader;
    tiff[0] = 'I';
    tiff[1] = 'I';
    put16(tiff + 2, 42);
    put32(tiff + 4, layout.ifd0);
    writeIfd(tiff, layout.ifd0, ifd0Fields, layout.ifd1, layout);
    writeIfd(tiff, layout.exif, exifFields, 0, layout);
    writeIfd(tiff, layout.interop, interopFields, 0, layout);
    writeIfd(tiff, layout.ifd1, ifd1Fields, 0, layout);
    std::memcpy(tiff + layout.thumbnail, thumbnail, thumbnailBytes);
    return total;
}
