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

// UTF-8 as UTF-16, little or big endian, with or without a byte order mark.
std::string utf16(const std::string& utf8, bool bigEndian, bool byteOrderMark);

// A document type declaration whose entity "big" expands to 100 KiB, for expansions inside
// attributes: "<!DOCTYPE name [ ... ]>".
std::string bigEntityDoctype(const std::string& name);
// `count` references to that entity: "&big;&big;...".
std::string bigReferences(size_t count);

// A start tag of `name` with `count` distinct attributes: "<p a0="" a1="" ...>".
std::string crowdedTag(const std::string& name, size_t count);

// An HTML book: a document type, a head with a style and a script, comments, a heading and
// paragraphs with HTML's character references.
std::string htmlSample();
extern const char* const htmlSampleParagraphs;

// The bytes gzip-compressed, as one gzip member.
std::string gzipped(const std::string& bytes);
