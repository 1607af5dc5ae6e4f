/*
 * Gives read access to the members of a zip archive in memory and turns every failure it detects
 * into a BookProblem. The constructor opens the archive over the caller's bytes, and the
 * destructor lets it go. Both reading calls go through readMember, which checks the stated sizes,
 * then counts the bytes really unpacked. The total in readSoFar_ spans calls, so a read can fail
 * because of what earlier ones returned.
 */
#include "book_text/zip_access.h"

#include "book_text/book_text.h"

#include <zip.h>

namespace {

std::string zipProblem(zip_error_t* error) {
    return zip_error_strerror(error);
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

bool looksLikeZip(const std::string& bytes) {
    // compare takes at most four bytes, so a shorter or empty string is simply unequal. The second
    // signature is the end record, with which an archive without members begins.
    return bytes.compare(0, 4, "PK\x03\x04") == 0 || bytes.compare(0, 4, "PK\x05\x06") == 0;
}

ZipArchive::ZipArchive(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It is not copied either, which is why the bytes
    // must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // Opening takes over the source only when it succeeds; after a failure it must be freed
        // here.
        if (archive_ == nullptr) zip_source_free(source);
    }
    if (archive_ == nullptr) {
        // The text is copied before zip_error_fini, which may free it.
        const std::string problem = "broken zip archive (" + zipProblem(&error) + ")";
        zip_error_fini(&error);
        throw BookProblem(problem);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
    if (archive_ != nullptr) zip_discard(archive_);
}

bool ZipArchive::has(const std::string& name) const {
    return zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> list;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, zip_uint64_t(i), 0);
        if (name != nullptr) list.emplace_back(name);
    }
    return list;
}

std::string ZipArchive::read(const std::string& name) {
    // One more than the largest size readMember accepts, so the limit always covers the member and
    // it is read whole.
    return readMember(name, maxMemberBytes + 1);
}

std::string ZipArchive::readStart(const std::string& name, size_t count) {
    return readMember(name, count);
}

std::string ZipArchive::readMember(const std::string& name, uint64_t limit) {
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0) throw BookProblem("the archive has no member " + quoted(name));
    zip_stat_t status;
    zip_stat_init(&status);
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &status) != 0 ||
        (status.valid & (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE)) !=
            (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE))
        throw BookProblem("broken zip archive: member " + quoted(name) + " has no size");
    // The sizes in the archive are only claims; they are checked again while reading.
    if (status.size > maxMemberBytes)
        throw BookProblem("member " + quoted(name) + " expands to " +
                          std::to_string(status.size >> 20) + " MiB, more than the " +
                          std::to_string(maxMemberBytes >> 20) + " MiB a book member may");
    // 2 MiB packed into 10000 bytes is refused, as 2097152 exceeds 100 * 10000; the message then
    // says 2097152 / 10001 = 209 times. The added 1 avoids dividing by a compressed size of zero.
    if (status.size >= ratioCheckedFrom && status.size > maxMemberRatio * status.comp_size)
        throw BookProblem("member " + quoted(name) + " expands " +
                          std::to_string(status.size / (status.comp_size + 1)) +
                          " times (a zip bomb?)");
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (file == nullptr)
        throw BookProblem("broken zip archive: member " + quoted(name) + " (" +
                          zip_strerror(archive_) + ")");
    // A whole member is read to its end, past its stated size, so that libzip checks its CRC
    // there; only the start of one is read for telling its kind.
    const bool whole = limit >= status.size;
    const uint64_t wanted = whole ? status.size : limit;
    std::string contents;
    char chunk[64 * 1024];
    std::string problem;
    // Problems found in the loop are kept and thrown only after zip_fclose, so that the member is
    // closed first.
    while (whole || contents.size() < wanted) {
        const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
        if (got < 0) {
            problem =
                "broken zip archive: member " + quoted(name) + " (" + zip_file_strerror(file) + ")";
            break;
        }
        if (got == 0) break;
        contents.append(chunk, size_t(got));
        if (contents.size() > status.size) {
            problem = "broken zip archive: member " + quoted(name) + " holds more than it says";
            break;
        }
        if (readSoFar_ + contents.size() > maxArchiveBytes) {
            problem = "the archive's members expand to more than " +
                      std::to_string(maxArchiveBytes >> 20) + " MiB";
            break;
        }
    }
    zip_fclose(file);
    if (problem.empty() && whole && contents.size() != status.size)
        problem = "broken zip archive: member " + quoted(name) + " ends early";
    if (!problem.empty()) throw BookProblem(problem);
    // Reading goes by chunks of up to 64 KiB, so a start of 4 bytes may have fetched far more.
    // Only the bytes handed out count towards the archive's total.
    if (contents.size() > wanted) contents.resize(size_t(wanted));
    readSoFar_ += contents.size();
    return contents;
}
