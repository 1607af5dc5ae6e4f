#include "output/jpeg_page.h"

#include "output/exif_fields.h"
#include "output/page_image.h"
#include "output/page_writers.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <jpeglib.h>

namespace {

constexpr int thumbnailQuality = 75;
constexpr uint32_t outputChunk = 64 * 1024; // the bytes of one checked write of the page file
constexpr uint32_t firstCapacity = 1024 * 1024;
constexpr int bandRows = DCTSIZE; // 4:2:2: one band of rows a call, all planes full height
constexpr int largestChromaWidth = largestPageSide / 2;

struct Ycc {
    uint8_t y, cb, cr;
};

// Everything one encoder thread needs: its own encoder, destinations and buffers.
struct JpegWorker {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    bool made;
    std::jmp_buf failed; // where a failure of the library returns to
    FinishedPage* page;  // being encoded; its bytes are the page's destination
    jpeg_destination_mgr pageDestination;

    // The thumbnail's destination: memory, which must hold it whole.
    uint8_t thumbnailBuffer[exifSegmentCapacity];
    uint32_t thumbnailLength;
    jpeg_destination_mgr thumbnailDestination;
    uint8_t exifSegment[exifSegmentCapacity];

    // One band of rows of the three planes, as libjpeg's raw input wants them: whole blocks,
    // the page's last column and row repeated past its edges.
    uint8_t lumaBand[bandRows][largestPageSide];
    uint8_t blueBand[bandRows][largestChromaWidth];
    uint8_t redBand[bandRows][largestChromaWidth];
    uint8_t pixels[largestPageSide]; // one row, a byte a pixel, for the thumbnail
    // The samples of the eight pixels of each packed byte: eight luma samples, four of each
    // chroma plane (a sample a pair), so that the bands are filled from the packed rows.
    uint8_t lumaOf[256][8];
    uint8_t blueOf[256][4];
    uint8_t redOf[256][4];
    uint8_t rowSamples[thumbnailWidth * 3];
    uint16_t columnInk[largestPageSide];
};
JpegWorker workers[maxEncoderThreads];

JpegWorker& workerOf(j_common_ptr common) {
    return *static_cast<JpegWorker*>(common->client_data);
}
JpegWorker& workerOf(j_compress_ptr encoder) {
    return *static_cast<JpegWorker*>(encoder->client_data);
}

[[noreturn]] void failWith(JpegWorker& worker, const char* what) {
    std::snprintf(worker.page->failure, sizeof worker.page->failure,
                  "cannot encode the JPEG page: %s", what);
    std::longjmp(worker.failed, 1);
}

[[noreturn]] void onEncoderError(j_common_ptr common) {
    char message[JMSG_LENGTH_MAX];
    (*common->err->format_message)(common, message);
    failWith(workerOf(common), message);
}

void onEncoderMessage(j_common_ptr, int) {} // warnings and traces: none are shown

// The page's destination: the page's bytes, grown as they fill.
void startPageOutput(j_compress_ptr encoder) {
    JpegWorker& worker = workerOf(encoder);
    FinishedPage& page = *worker.page;
    if (!reserveEncodedBytes(page, firstCapacity)) failWith(worker, "out of memory");
    worker.pageDestination.next_output_byte = page.bytes;
    worker.pageDestination.free_in_buffer = page.capacity;
}
boolean growPageOutput(j_compress_ptr encoder) {
    JpegWorker& worker = workerOf(encoder);
    FinishedPage& page = *worker.page;
    const uint32_t full = page.capacity; // the library asks only when no byte is free
    if (full > UINT32_MAX / 2 || !reserveEncodedBytes(page, 2 * full))
        failWith(worker, "out of memory");
    worker.pageDestination.next_output_byte = page.bytes + full;
    worker.pageDestination.free_in_buffer = page.capacity - full;
    return TRUE;
}
void endPageOutput(j_compress_ptr encoder) {
    JpegWorker& worker = workerOf(encoder);
    worker.page->length = uint32_t(worker.pageDestination.next_output_byte - worker.page->bytes);
}

void startThumbnailOutput(j_compress_ptr encoder) {
    JpegWorker& worker = workerOf(encoder);
    worker.thumbnailDestination.next_output_byte = worker.thumbnailBuffer;
    worker.thumbnailDestination.free_in_buffer = sizeof worker.thumbnailBuffer;
}
boolean overflowThumbnailOutput(j_compress_ptr encoder) {
    failWith(workerOf(encoder), "the thumbnail does not fit the Exif segment");
}
void endThumbnailOutput(j_compress_ptr encoder) {
    JpegWorker& worker = workerOf(encoder);
    worker.thumbnailLength =
        uint32_t(sizeof worker.thumbnailBuffer - worker.thumbnailDestination.free_in_buffer);
}

void makeEncoder(JpegWorker& worker) {
    if (worker.made) return;
    worker.encoder.err = jpeg_std_error(&worker.errors);
    worker.errors.error_exit = onEncoderError;
    worker.errors.emit_message = onEncoderMessage;
    jpeg_create_compress(&worker.encoder);
    worker.encoder.client_data = &worker;
    worker.pageDestination.init_destination = startPageOutput;
    worker.pageDestination.empty_output_buffer = growPageOutput;
    worker.pageDestination.term_destination = endPageOutput;
    worker.thumbnailDestination.init_destination = startThumbnailOutput;
    worker.thumbnailDestination.empty_output_buffer = overflowThumbnailOutput;
    worker.thumbnailDestination.term_destination = endThumbnailOutput;
    worker.made = true;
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
void setUp(jpeg_compress_struct& encoder, int width, int height, int quality) {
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

// Row y of the page, counted from the top, a byte a pixel.
const uint8_t* rowPixels(JpegWorker& worker, int y) {
    unpackRow(worker.page->rows + size_t(y) * finishedRowBytes(), worker.pixels);
    return worker.pixels;
}

// Where the page lies in the thumbnail: scaled to fit inside it, keeping its shape, centred.
// A 4:3 page fills it.
struct ThumbnailArea {
    int left, top, width, height;
};
ThumbnailArea thumbnailArea() {
    const auto pageWide = int64_t(pageSize.width) * thumbnailHeight;
    const auto pageTall = int64_t(pageSize.height) * thumbnailWidth;
    ThumbnailArea area{0, 0, thumbnailWidth, thumbnailHeight};
    if (pageWide >= pageTall)
        area.height = int((2 * int64_t(pageSize.height) * thumbnailWidth + pageSize.width) /
                          (2 * int64_t(pageSize.width)));
    else
        area.width = int((2 * int64_t(pageSize.width) * thumbnailHeight + pageSize.height) /
                         (2 * int64_t(pageSize.height)));
    if (area.width < 1) area.width = 1;
    if (area.height < 1) area.height = 1;
    area.left = (thumbnailWidth - area.width) / 2;
    area.top = (thumbnailHeight - area.height) / 2;
    return area;
}

// The pixels of the page under thumbnail pixel `index` of `count` across `extent` page
// pixels: at least one, so that a page smaller than the thumbnail is enlarged.
struct Span {
    int first, end;
};
Span spanOf(int index, int count, int extent) {
    const int first = int(int64_t(index) * extent / count);
    const int end = int(int64_t(index + 1) * extent / count);
    return {first, end > first ? end : first + 1};
}

// The thumbnail: each pixel of the page's area the mix of the colours by the share of ink in
// the block of the page it stands for (19 or 20 pixels each way on a 3072 x 2304 page); the
// pixels around the area are background.
void encodeThumbnail(JpegWorker& worker, const Ycc& background, const Ycc& text) {
    jpeg_compress_struct& encoder = worker.encoder;
    uint16_t* columnInk = worker.columnInk;
    const ThumbnailArea area = thumbnailArea();
    encoder.dest = &worker.thumbnailDestination;
    setUp(encoder, thumbnailWidth, thumbnailHeight, thumbnailQuality);
    jpeg_start_compress(&encoder, TRUE);
    for (int ty = 0; ty < thumbnailHeight; ++ty) {
        for (int tx = 0; tx < thumbnailWidth; ++tx) {
            uint8_t* sample = worker.rowSamples + 3 * tx;
            sample[0] = background.y;
            sample[1] = background.cb;
            sample[2] = background.cr;
        }
        if (ty >= area.top && ty < area.top + area.height) {
            const Span rows = spanOf(ty - area.top, area.height, pageSize.height);
            std::memset(columnInk, 0, sizeof worker.columnInk);
            for (int y = rows.first; y < rows.end; ++y) {
                const uint8_t* row = rowPixels(worker, y);
                for (int x = 0; x < pageSize.width; ++x)
                    columnInk[x] = uint16_t(columnInk[x] + row[x]);
            }
            for (int tx = 0; tx < area.width; ++tx) {
                const Span columns = spanOf(tx, area.width, pageSize.width);
                uint32_t ink = 0;
                for (int x = columns.first; x < columns.end; ++x)
                    ink += columnInk[x];
                const auto total =
                    uint32_t((columns.end - columns.first) * (rows.end - rows.first));
                uint8_t* sample = worker.rowSamples + 3 * (area.left + tx);
                sample[0] = mix(background.y, text.y, ink, total);
                sample[1] = mix(background.cb, text.cb, ink, total);
                sample[2] = mix(background.cr, text.cr, ink, total);
            }
        }
        JSAMPROW rows[1] = {worker.rowSamples};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
}

// The samples of every packed byte in the page's colours.
void fillSampleTables(JpegWorker& worker, const Ycc& background, const Ycc& text) {
    const uint8_t halfBlue = mix(background.cb, text.cb, 1, 2);
    const uint8_t halfRed = mix(background.cr, text.cr, 1, 2);
    for (int byte = 0; byte < 256; ++byte) {
        for (int k = 0; k < 8; ++k)
            worker.lumaOf[byte][k] = (byte >> (7 - k) & 1) != 0 ? text.y : background.y;
        for (int k = 0; k < 4; ++k) {
            const int ink = (byte >> (7 - 2 * k) & 1) + (byte >> (6 - 2 * k) & 1);
            worker.blueOf[byte][k] = ink == 0 ? background.cb : ink == 1 ? halfBlue : text.cb;
            worker.redOf[byte][k] = ink == 0 ? background.cr : ink == 1 ? halfRed : text.cr;
        }
    }
}

// Eight rows from `top` down as the three planes, straight from the packed rows: luma a pixel
// each, chroma a pair each. The planes reach to whole blocks: past the page's width the last
// pixel repeats (so a last pair cut by the edge is that pixel twice), and rows below the page
// repeat its last row.
void fillBand(JpegWorker& worker, int top, const Ycc& background, const Ycc& text) {
    const int width = pageSize.width;
    const int lumaWidth = (width + 15) / 16 * 16;
    const int chromaWidth = lumaWidth / 2;
    const uint32_t packedBytes = pageSize.packedRowBytes;
    const bool greys = background.cb == text.cb && background.cr == text.cr; // two greys, say
    for (int r = 0; r < bandRows; ++r) {
        const int y = top + r < pageSize.height ? top + r : pageSize.height - 1;
        const uint8_t* packed = worker.page->rows + size_t(y) * finishedRowBytes() + 1;
        uint8_t* luma = worker.lumaBand[r];
        uint8_t* blue = worker.blueBand[r];
        uint8_t* red = worker.redBand[r];
        for (uint32_t k = 0; k < packedBytes; ++k)
            std::memcpy(luma + 8 * k, worker.lumaOf[packed[k]], 8);
        if (greys) {
            std::memset(blue, background.cb, size_t(chromaWidth));
            std::memset(red, background.cr, size_t(chromaWidth));
        } else {
            for (uint32_t k = 0; k < packedBytes; ++k) {
                std::memcpy(blue + 4 * k, worker.blueOf[packed[k]], 4);
                std::memcpy(red + 4 * k, worker.redOf[packed[k]], 4);
            }
        }
        if (width == lumaWidth) continue;
        const bool lastInk = (packed[(width - 1) / 8] >> (7 - (width - 1) % 8) & 1) != 0;
        std::memset(luma + width, lastInk ? text.y : background.y, size_t(lumaWidth - width));
        if (greys) continue;
        std::memset(blue + width / 2, lastInk ? text.cb : background.cb,
                    size_t(chromaWidth - width / 2));
        std::memset(red + width / 2, lastInk ? text.cr : background.cr,
                    size_t(chromaWidth - width / 2));
    }
}

// The whole file into the page's bytes. Between setjmp and the library's calls only frames
// without destructors stand, so a failure may return here by longjmp.
bool encodeInto(JpegWorker& worker) {
    jpeg_compress_struct& encoder = worker.encoder;
    if (setjmp(worker.failed) != 0) {
        if (worker.made) jpeg_abort_compress(&encoder);
        return false;
    }
    makeEncoder(worker);
    const Ycc background = yccOf(settings.backgroundColour);
    const Ycc text = yccOf(settings.textColour);

    encodeThumbnail(worker, background, text);
    fillSampleTables(worker, background, text);
    const uint32_t exifBytes =
        composeExifSegment(worker.exifSegment, worker.thumbnailBuffer, worker.thumbnailLength);
    if (exifBytes == 0) failWith(worker, "the thumbnail does not fit the Exif segment");

    encoder.dest = &worker.pageDestination;
    setUp(encoder, pageSize.width, pageSize.height, settings.jpegQuality);
    encoder.raw_data_in = TRUE;
    jpeg_start_compress(&encoder, TRUE); // writes SOI, and no JFIF segment after it
    jpeg_write_marker(&encoder, JPEG_APP0 + 1, worker.exifSegment, exifBytes);
    JSAMPROW lumaRows[bandRows], blueRows[bandRows], redRows[bandRows];
    for (int r = 0; r < bandRows; ++r) {
        lumaRows[r] = worker.lumaBand[r];
        blueRows[r] = worker.blueBand[r];
        redRows[r] = worker.redBand[r];
    }
    JSAMPARRAY planes[3] = {lumaRows, blueRows, redRows};
    for (int top = 0; top < pageSize.height; top += bandRows) {
        fillBand(worker, top, background, text);
        jpeg_write_raw_data(&encoder, planes, bandRows);
    }
    jpeg_finish_compress(&encoder);
    return true;
}

} // namespace

bool encodeJpegPage(int workerIndex, FinishedPage& page) {
    JpegWorker& worker = workers[workerIndex];
    worker.page = &page;
    page.length = 0;
    return encodeInto(worker);
}

void writeJpegContents(BlockFile& file, const FinishedPage& page) {
    // Whole pieces, then what is left, which may be nothing: the writes a streamed page made.
    uint32_t at = 0;
    for (; page.length - at > outputChunk; at += outputChunk)
        writeChecked(file, page.bytes + at, outputChunk);
    writeChecked(file, page.bytes + at, page.length - at);
}
