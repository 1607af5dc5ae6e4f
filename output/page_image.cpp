/*
 * Takes one finished page to a closed file on disk, using a single shared file record, so one page
 * file is open at a time. The name is composed first, then the file is created, filled by the
 * format's own writer and closed.
 */
#include "output/page_image.h"

#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"
#include "output/page_writers.h"

void composePageFileName(int32_t pageNumber, PageFormat format, ShortString& name) {
    ReportText digits;
    digits.decimal(pageNumber);
    // Right-aligned in a field of six, held in eight characters, leading blanks made zeros.
    char field[8];
    // Page 7 gives width 6 and 5 blanks, so "000007"; page 1234567 gives width 7 and no blanks, so
    // all its digits stay.
    uint32_t width = digits.length < 6 ? 6 : digits.length;
    if (width > 8) width = 8;
    const uint32_t blanks = digits.length < 6 ? 6 - digits.length : 0;
    for (uint32_t i = 0; i < width; ++i)
        field[i] = i < blanks ? '0' : digits.data[i - blanks];
    name.assign("P1");
    for (uint32_t i = 0; i < width; ++i)
        name.append(uint8_t(field[i]));
    name.append(entryOfFormat(format).extension);
}

void writeChecked(BlockFile& file, const void* bytes, uint32_t count) {
    writeBlock(file, bytes, count);
    checkIo();
}

void writePageFile(const PageWriter& writer, const FinishedPage& page) {
    if (page.failure[0] != '\0') failRun(codePageEncoder, page.failure);
    ShortString name;
    composePageFileName(page.pageNumber, writer.format, name);
    BlockFile& file = sharedBlockFile;
    assignFile(file, name, "page file");
    createForWriting(file, 1);
    checkIo();
    // No check follows because the writer checks each write itself.
    writer.writeContents(file, page);
    closeFile(file);
    checkIo();
}
