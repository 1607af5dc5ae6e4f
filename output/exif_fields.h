// The Exif data of a JPEG page: the APP1 segment that stands right after the SOI marker, as
// the Exif and DCF rules ask of a camera's basic file. Its payload is "Exif" 0 0, then a TIFF
// structure in little-endian byte order ("II", 42, the offset 8 of IFD0), offsets counted from
// the "II". No field holds a clock time, so the same page always gives the same bytes.
//
//   IFD    tag     field                       type       value
//   0      011A    XResolution                 RATIONAL   72/1
//   0      011B    YResolution                 RATIONAL   72/1
//   0      0128    ResolutionUnit              SHORT      2 (inches)
//   0      0213    YCbCrPositioning            SHORT      1 (centred)
//   0      8769    ExifIFDPointer              LONG       offset of the Exif IFD
//   Exif   9000    ExifVersion                 UNDEFINED  "0232"
//   Exif   9101    ComponentsConfiguration     UNDEFINED  1 2 3 0 (Y, Cb, Cr)
//   Exif   A000    FlashpixVersion             UNDEFINED  "0100"
//   Exif   A001    ColorSpace                  SHORT      1 (sRGB)
//   Exif   A002    PixelXDimension             LONG       the page's width (3072)
//   Exif   A003    PixelYDimension             LONG       the page's height (2304)
//   Exif   A005    InteroperabilityIFDPointer  LONG       offset of the interoperability IFD
//   Inter  0001    InteroperabilityIndex       ASCII      "R98"
//   Inter  0002    InteroperabilityVersion     UNDEFINED  "0100"
//   1      0103    Compression                 SHORT      6 (JPEG thumbnail)
//   1      011A    XResolution                 RATIONAL   72/1
//   1      011B    YResolution                 RATIONAL   72/1
//   1      0128    ResolutionUnit              SHORT      2 (inches)
//   1      0201    JPEGInterchangeFormat       LONG       offset of the thumbnail
//   1      0202    JPEGInterchangeFormatLength LONG       its length in bytes
//
// The layout: the TIFF header, IFD0 and its rationals, the Exif IFD, the interoperability IFD,
// IFD1 and its rationals, then the thumbnail, a baseline JPEG of 160 x 120 pixels (the page
// scaled to fit inside it, centred on the background colour). IFD0 links
// to IFD1; every other IFD ends the chain with offset 0. Each IFD is a count, 12 bytes a field
// (tag, type, count, the value or its offset), the offset of the next IFD.
#pragma once

#include <cstdint>

constexpr int thumbnailWidth = 160;
constexpr int thumbnailHeight = 120;

// The largest payload an APP1 segment can carry: its length field counts itself too.
constexpr uint32_t exifSegmentCapacity = 65533;

// Composes the payload of the APP1 segment (from "Exif" on, without the marker and the length)
// into `out`, which holds exifSegmentCapacity bytes. Gives its length, or 0 when the thumbnail
// leaves it too long.
uint32_t composeExifSegment(uint8_t* out, const uint8_t* thumbnail, uint32_t thumbnailBytes);
