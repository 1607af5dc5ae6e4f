#include "output/jpeg_page.h"

#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"
#include "output/exif_fields.h"
#include "output/page_image.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <jpeglib.h>

namespace {

constexpr int thumbnailQuality = 75;
constexpr uint32_t outputChunk = 64 * 1024; // the bytes of one checked write of the page file
constexpr int bandRows = DCTSIZE; // 4:2:2: one band of rows a call, all planes full height
constexpr int chromaWidth = pageWidth / 2;

jpeg_compress_struct encoder;
jpeg_error_mgr encoderErrors;
bool encoderMade = false;

// The page's destination: a buffer that goes out to the page file each time it fills.
uint8_t outputBuffer[outputChunk];
BlockFile* pageFile;
jpeg_destination_mgr pageDestination;

// The thumbnail's destination: memory, which must hold it whole.
uint8_t thumbnailBuffer[exifSegmentCapacity];
uint32_t thumbnailLength;
jpeg_destination_mgr thumbnailDestination;
uint8_t exifSegment[exifSegmentCapacity];

// One band of rows of the three planes, as libjpeg's raw input wants them.
uint8_t lumaBand[bandRows][pageWidth];
uint8_t blueBand[bandRows][chromaWidth];
uint8_t redBand[bandRows][chromaWidth];

struct Ycc {
    uint8_t y, cb, cr;
};

[[noreturn]] void failEncoder(const char* what) {
    ReportText detail;
    detail.text("cannot encode the JPEG page: ").text(what);
    failRun(codePageEncoder, detail.terminated());
}

[[noreturn]] void onEncoderError(j_common_ptr common) {
    char message[JMSG_LENGTH_MAX];
    (*common->err->format_message)(common, message);
    failEncoder(message);
}

void onEncoderMessage(j_common_ptr, int) {} // warnings and traces: none are shown

void startPageOutput(j_compress_ptr) {
    pageDestination.next_output_byte = outputBuffer;
    pageDestination.free_in_buffer = outputChunk;
}
boolean flushPageOutput(j_compress_ptr) {
    // The whole buffer, whatever free_in_buffer says.
    writeChecked(*pageFile, outputBuffer, outputChunk);
    startPageOutput(nullptr);
    return TRUE;
}
void endPageOutput(j_compress_ptr) {
    writeChecked(*pageFile, outputBuffer, uint32_t(outputChunk - pageDestination.free_in_buffer));
}

void startThumbnailOutput(j_compress_ptr) {
    thumbnailDestination.next_output_byte = thumbnailBuffer;
    thumbnailDestination.free_in_buffer = sizeof thumbnailBuffer;
}
boolean overflowThumbnailOutput(j_compress_ptr) {
    failEncoder("the thumbnail does not fit the Exif segment");
}
void endThumbnailOutput(j_compress_ptr) {
    thumbnailLength = uint32_t(sizeof thumbnailBuffer - thumbnailDestination.free_in_buffer);
}

void makeEncoder() {
    if (encoderMade) return;
    encoder.err = jpeg_std_error(&encoderErrors);
    encoderErrors.error_exit = onEncoderError;
    encoderErrors.emit_message = onEncoderMessage;
    jpeg_create_compress(&encoder);
    pageDestination.init_destination = startPageOutput;
    pageDestination.empty_output_buffer = flushPageOutput;
    pageDestination.term_destination = endPageOutput;
    thumbnailDestination.init_destination = startThumbnailOutput;
    thumbnailDestination.empty_output_buffer = overflowThumbnailOutput;
    thumbnailDestination.term_destination = endThumbnailOutput;
    encoderMade = true;
}

// The colour the settings list as blue, green, red, in the YCbCr of JPEG's colour transform.
Ycc yccOf(const uint8_t (&colour)[3]) {
    const double b = colour[0], g = colour[1], r = colour[2];
    auto sample = [](double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); };
    return {sample(0.299 * r + 0.587 * g + 0.114 * b),
            sample(-0.168735892 * r - 0.331264108 * g + 0.5 * b + 128),
            sample(0.5 * r - 0.418687589 * g - 0.081312411 * b + 128)};
}

// The share `ink` of `total` between the two colours' samples, rounded.
uint8_t mix(uint8_t background, uint8_t text, uint32_t ink, uint32_t total) {
    return uint8_t((background * (total - ink) + text * ink + total / 2) / total);
}

// The common settings of both images: YCbCr given as it is, 4:2:2, baseline, no JFIF segment.
void setUp(int width, int height, int quality) {
    encoder.image_width = JDIMENSION(width);
    encoder.image_height = JDIMENSION(height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&encoder);
    jpeg_set_colorspace(&encoder, JCS_YCbCr);
    encoder.write_JFIF_header = FALSE;
    encoder.comp_info[0].h_samp_factor = 2;
    encoder.comp_info[0].v_samp_factor = 1;
    encoder.comp_info[1].h_samp_factor = 1;
    encoder.comp_info[1].v_samp_factor = 1;
    encoder.comp_info[2].h_samp_factor = 1;
    encoder.comp_info[2].v_samp_factor = 1;
    encoder.dct_method = JDCT_ISLOW;
    jpeg_set_quality(&encoder, quality, TRUE);
}

// The thumbnail: each pixel the mix of the colours by the share of ink in the block of the
// page it stands for (19 or 20 pixels each way).
void encodeThumbnail(const Ycc& background, const Ycc& text) {
    static uint8_t rowSamples[thumbnailWidth * 3];
    static uint16_t columnInk[pageWidth];
    encoder.dest = &thumbnailDestination;
    setUp(thumbnailWidth, thumbnailHeight, thumbnailQuality);
    jpeg_start_compress(&encoder, TRUE);
    for (int ty = 0; ty < thumbnailHeight; ++ty) {
        const int top = ty * pageHeight / thumbnailHeight;
        const int bottom = (ty + 1) * pageHeight / thumbnailHeight;
        std::memset(columnInk, 0, sizeof columnInk);
        for (int y = top; y < bottom; ++y) {
            const uint8_t* row = pageRaster.pixels + rasterIndex(0, y);
            for (int x = 0; x < pageWidth; ++x)
                columnInk[x] = uint16_t(columnInk[x] + row[x]);
        }
        for (int tx = 0; tx < thumbnailWidth; ++tx) {
            const int left = tx * pageWidth / thumbnailWidth;
            const int right = (tx + 1) * pageWidth / thumbnailWidth;
            uint32_t ink = 0;
            for (int x = left; x < right; ++x)
                ink += columnInk[x];
            const auto total = uint32_t((right - left) * (bottom - top));
            uint8_t* sample = rowSamples + 3 * tx;
            sample[0] = mix(background.y, text.y, ink, total);
            sample[1] = mix(background.cb, text.cb, ink, total);
            sample[2] = mix(background.cr, text.cr, ink, total);
        }
        JSAMPROW rows[1] = {rowSamples};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
}

// Eight rows from `top` down as the three planes: luma a pixel each, chroma a pair each. The
// loops are plain selects, which the compiler turns into vector code.
void fillBand(int top, const Ycc& background, const Ycc& text) {
    const uint8_t halfBlue = mix(background.cb, text.cb, 1, 2);
    const uint8_t halfRed = mix(background.cr, text.cr, 1, 2);
    for (int r = 0; r < bandRows; ++r) {
        const uint8_t* pixels = pageRaster.pixels + rasterIndex(0, top + r);
        uint8_t* luma = lumaBand[r];
        for (int x = 0; x < pageWidth; ++x)
            luma[x] = pixels[x] != 0 ? text.y : background.y;
        if (background.cb == text.cb && background.cr == text.cr) { // two greys, say
            std::memset(blueBand[r], background.cb, chromaWidth);
            std::memset(redBand[r], background.cr, chromaWidth);
            continue;
        }
        uint8_t* blue = blueBand[r];
        uint8_t* red = redBand[r];
        for (int x = 0; x < chromaWidth; ++x) {
            const uint8_t ink = uint8_t(pixels[2 * x] + pixels[2 * x + 1]);
            blue[x] = ink == 0 ? background.cb : ink == 1 ? halfBlue : text.cb;
            red[x] = ink == 0 ? background.cr : ink == 1 ? halfRed : text.cr;
        }
    }
}

} // namespace

void writeJpegPage(BlockFile& file) {
    makeEncoder();
    const Ycc background = yccOf(settings.backgroundColour);
    const Ycc text = yccOf(settings.textColour);

    encodeThumbnail(background, text);
    const uint32_t exifBytes = composeExifSegment(exifSegment, thumbnailBuffer, thumbnailLength);
    if (exifBytes == 0) failEncoder("the thumbnail does not fit the Exif segment");

    pageFile = &file;
    encoder.dest = &pageDestination;
    setUp(pageWidth, pageHeight, settings.jpegQuality);
    encoder.raw_data_in = TRUE;
    jpeg_start_compress(&encoder, TRUE); // writes SOI, and no JFIF segment after it
    jpeg_write_marker(&encoder, JPEG_APP0 + 1, exifSegment, exifBytes);
    JSAMPROW lumaRows[bandRows], blueRows[bandRows], redRows[bandRows];
    for (int r = 0; r < bandRows; ++r) {
        lumaRows[r] = lumaBand[r];
        blueRows[r] = blueBand[r];
        redRows[r] = redBand[r];
    }
    JSAMPARRAY planes[3] = {lumaRows, blueRows, redRows};
    for (int top = 0; top < pageHeight; top += bandRows) {
        fillBand(top, background, text);
        jpeg_write_raw_data(&encoder, planes, bandRows);
    }
    jpeg_finish_compress(&encoder);
}
