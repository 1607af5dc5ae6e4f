// Reading members of a zip archive held in memory, with libzip. Archives are hostile input:
// a member's size and its expansion are bounded before and while it is read, and member names
// are only ever compared with names, never used as paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zip;

// A member may expand to at most this much.
constexpr uint64_t maxMemberBytes = uint64_t(64) << 20;
// Above this size a member may be at most maxMemberRatio times its compressed size.
constexpr uint64_t ratioCheckedFrom = uint64_t(1) << 20;
constexpr uint64_t maxMemberRatio = 100;
// All members read from one archive together.
constexpr uint64_t maxArchiveBytes = uint64_t(128) << 20;

class ZipArchive {
  public:
    // `bytes` must outlive the archive. A broken archive is a BookProblem.
    explicit ZipArchive(const std::string& bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool has(const std::string& name) const;
    // The member's whole contents; a missing, oversized or broken member is a BookProblem.
    std::string read(const std::string& name);
    // The names of all members, in the archive's order.
    std::vector<std::string> names() const;
    // The first `count` bytes (fewer when the member is shorter), bounded like read.
    std::string readStart(const std::string& name, size_t count);

  private:
    std::string readMember(const std::string& name, uint64_t limit);
    zip* archive_ = nullptr;
    uint64_t readSoFar_ = 0;
};

// The zip archive's local header signature, at the start of every archive with members.
bool looksLikeZip(const std::string& bytes);
