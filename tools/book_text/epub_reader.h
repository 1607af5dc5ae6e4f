// EPUB 2 and 3: META-INF/container.xml names the package document; its spine gives the order
// of the XHTML chapters, which are read in that order, whatever order the archive keeps them
// in. A chapter's paragraphs come from its block elements (p, div, li, blockquote, ...) and
// its line breaks; h1 to h6 are headings; images give their alternative text; footnotes,
// endnotes and the references to them are left out, as are scripts and styles.
#pragma once

#include "book_text/book_text.h"
#include "book_text/zip_access.h"

BookText readEpub(ZipArchive& archive);
// The archive is an EPUB: it has a container file or an EPUB "mimetype" member.
bool isEpub(ZipArchive& archive);

// A member path from the package document's folder and an href within the archive: "%xx"
// decoded, the fragment dropped, "." and ".." resolved. A path that climbs out of the
// archive's root is a BookProblem.
std::string memberPath(const std::string& folder, const std::string& href);
