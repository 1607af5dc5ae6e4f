// Small books for the tests of veltrana-text, written here: FB2 and EPUB documents and zip
// archives built with libzip, hostile ones among them.
#pragma once

#include <string>
#include <vector>

struct ZipMember {
    std::string name;
    std::string contents;
    bool stored = false; // kept uncompressed, as an EPUB's mimetype must be
};

// A zip archive of the members in this order.
std::string zipArchive(const std::vector<ZipMember>& members);
// The archive with the size the first member's headers claim for it set to `claimed`.
std::string withClaimedSize(std::string archive, uint32_t claimed);

// An FB2 with two sections, titles, emphasis, a note, an image with alternative text, a poem
// and character references; its text is fb2SampleParagraphs.
std::string fb2Sample();
extern const char* const fb2SampleParagraphs;

// An EPUB whose spine reads the chapter stored last first, with a footnote and an endnote in
// an item outside the reading order; its text is epubSampleParagraphs.
std::vector<ZipMember> epubSampleMembers();
extern const char* const epubSampleParagraphs;

// An FB2 whose one paragraph is an entity that expands to "ha" 10^levels times, each level
// ten references to the one below ("billion laughs").
std::string entityExpansionFb2(int levels);

// An EPUB of one chapter holding this body markup.
std::vector<ZipMember> epubWithChapter(const std::string& body);
