// EPUB 2 and 3: META-INF/container.xml names the package document; its spine gives the order
// of the XHTML chapters, which are read in that order, whatever order the archive keeps them
// in, by the rules of html_reader.h. A chapter that is no well-formed XML is read with the
// HTML parser, and the book's notices name it. Items outside the reading order are read only
// for the notes that references in the text point to, which come at the end of the book.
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
