/*
 * Finds the package document through the container, maps manifest ids to hrefs, then walks the
 * spine and feeds the body of each page it reads through one XhtmlGatherer and one
 * ParagraphBuilder into a single BookText. While pages are read, the links of their note
 * references are gathered as member paths; a second pass then reads the non-linear items among
 * them for notes. That pass has to wait for the whole spine, because a later page may hold the
 * reference. Paths go through memberPath, so the sets compare them in one form, and one NodeBudget
 * covers all the documents.
 */
#include "book_text/epub_reader.h"

#include "book_text/html_reader.h"
#include "book_text/xml_handling.h"

#include <map>
#include <set>

namespace {

const char* const containerName = "META-INF/container.xml";

// Gives -1 for a character that is no hex digit; callers test for >= 0, as 0 is a valid digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" without two hex digits after it is kept as it stands, so "100%" is unchanged. The output
// is not decoded again: "%2541" gives "%41", not "A".
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            // %D0 gives 13 * 16 + 0 = 208, one byte; a UTF-8 character written as several escapes
            // is put together byte by byte.
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The slash is kept, so an href can be appended directly: "OEBPS/content.opf" gives "OEBPS/", and
// a path without a slash gives "".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The first rootfile with a path and a fitting media type wins; one that states no type is
// accepted too, and further ones are ignored.
std::string packagePath(ZipArchive& archive, NodeBudget& budget) {
    if (!archive.has(containerName))
        throw BookProblem(std::string("an EPUB without ") + containerName);
    const XmlDocument container = parseXml(archive.read(containerName), containerName, budget);
    const xmlNode* root = xmlDocGetRootElement(container.get());
    const xmlNode* rootfiles = root != nullptr ? childElement(root, "rootfiles") : nullptr;
    for (const xmlNode* entry = rootfiles != nullptr ? rootfiles->children : nullptr;
         entry != nullptr; entry = entry->next) {
        if (!isElement(entry, "rootfile")) continue;
        const std::string type = attribute(entry, "media-type");
        const std::string path = attribute(entry, "full-path");
        if (!path.empty() && (type.empty() || type == "application/oebps-package+xml"))
            return memberPath("", path);
    }
    throw BookProblem("an EPUB without a package document (no rootfile in " +
                      std::string(containerName) + ")");
}

struct ManifestItem {
    std::string href;
    std::string mediaType;
};

} // namespace

std::string memberPath(const std::string& folder, const std::string& href) {
    // The fragment is cut before decoding, so an escaped "%23" stays part of the file name. With
    // folder "OEBPS/text/", the href "../a%20b.xhtml#p2" becomes "OEBPS/text/../a b.xhtml" and in
    // the end "OEBPS/a b.xhtml".
    std::string path = percentDecoded(href.substr(0, href.find('#')));
    // A leading slash means the archive's root, so the folder is not put in front.
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    else
        path = folder + path;
    std::vector<std::string> parts;
    size_t start = 0;
    // With <= an empty path or a trailing slash gives one last empty part, which is dropped; start
    // then passes the size and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // Thrown as soon as ".." has nothing to remove, even if later parts would lead back
            // in.
            if (parts.empty()) throw BookProblem("\"" + href + "\" lies outside the archive");
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

bool isEpub(ZipArchive& archive) {
    if (archive.has(containerName)) return true;
    // 20 is the length of "application/epub+zip".
    return archive.has("mimetype") && archive.readStart("mimetype", 20) == "application/epub+zip";
}

namespace {

// A chapter as XML, or as HTML when it is no well-formed XML (`asHtml` then set).
XmlDocument readChapter(ZipArchive& archive, const std::string& path, BookText& book,
                        NodeBudget& budget, bool& asHtml) {
    const std::string bytes = archive.read(path);
    const XmlText text = prepareXmlText(bytes, path);
    // Charged once, before parsing, so a second parse as HTML does not spend the budget twice.
    // This and the archive read stand outside the try: their problems reach the caller and do not
    // lead to the HTML parser.
    budget.spend(text, path);
    if (!text.notice.empty()) book.notices.push_back(text.notice);
    asHtml = false;
    try {
        return parseXml(text, path);
    } catch (const BookProblem&) {
        asHtml = true;
        return parseHtml(text, "", HtmlUnnamed::utf8, path);
    }
}

const xmlNode* bodyOf(const XmlDocument& doc) {
    const xmlNode* html = xmlDocGetRootElement(doc.get());
    return html != nullptr ? childElement(html, "body") : nullptr;
}

// "2 pages read as HTML: a.xhtml, b.xhtml", the first few named.
std::string pagesReadAsHtml(const std::vector<std::string>& pages) {
    std::string line =
        std::to_string(pages.size()) + (pages.size() == 1 ? " page" : " pages") + " read as HTML:";
    // Seven pages give five names and " and 2 more".
    constexpr size_t named = 5;
    for (size_t i = 0; i < pages.size() && i < named; ++i)
        line += (i == 0 ? " " : ", ") + pages[i];
    if (pages.size() > named) line += " and " + std::to_string(pages.size() - named) + " more";
    return line;
}

} // namespace

BookText readEpub(ZipArchive& archive) {
    NodeBudget budget; // the book's documents together
    const std::string package = packagePath(archive, budget);
    if (!archive.has(package))
        throw BookProblem("an EPUB without its package document \"" + package + "\"");
    const XmlDocument opf = parseXml(archive.read(package), package, budget);
    const xmlNode* root = xmlDocGetRootElement(opf.get());
    if (!isElement(root, "package")) throw BookProblem(package + " is no package document");
    const xmlNode* manifest = childElement(root, "manifest");
    const xmlNode* spine = childElement(root, "spine");
    if (manifest == nullptr || spine == nullptr)
        throw BookProblem("the package document " + package + " has no manifest or no spine");
    // When two items share an id, the later one replaces the earlier.
    std::map<std::string, ManifestItem> items;
    for (const xmlNode* item = manifest->children; item != nullptr; item = item->next)
        if (isElement(item, "item"))
            items[attribute(item, "id")] = {attribute(item, "href"), attribute(item, "media-type")};

    const std::string folder = folderOf(package);
    BookText book;
    const xmlNode* metadata = childElement(root, "metadata");
    // Stops at the first language entry that gives a tag; entries languageTag turns into an empty
    // string are passed over.
    for (const xmlNode* entry = metadata != nullptr ? metadata->children : nullptr;
         entry != nullptr && book.language.empty(); entry = entry->next)
        if (isElement(entry, "language")) book.language = languageTag(nodeText(entry));
    bool firstPage = true;
    ParagraphBuilder out(book);
    XhtmlGatherer gatherer(out);
    std::vector<std::string> htmlPages, asides;
    std::set<std::string> referenced; // documents that references point into
    std::set<std::string> read;       // documents of the reading order read so far
    for (const xmlNode* ref = spine->children; ref != nullptr; ref = ref->next) {
        if (!isElement(ref, "itemref")) continue;
        // Only the exact value "no" takes an item out of the reading order; a missing attribute
        // leaves it in.
        const bool linear = attribute(ref, "linear") != "no";
        const auto found = items.find(attribute(ref, "idref"));
        if (found == items.end()) {
            // An unknown id is fatal only in the reading order, where text would be lost;
            // elsewhere it is skipped.
            if (!linear) continue;
            throw BookProblem("the spine names \"" + attribute(ref, "idref") +
                              "\", which the manifest lacks");
        }
        const ManifestItem& item = found->second;
        if (item.mediaType != "application/xhtml+xml" && item.mediaType != "text/html") continue;
        const std::string path = memberPath(folder, item.href);
        if (!linear) {
            // Set aside until all references are known.
            asides.push_back(path);
            continue;
        }
        // Some books list one document many times, once for each of its sections
        // ("a.xhtml#s2", each its own manifest item): it is read once, where it first comes.
        if (!read.insert(path).second) continue;
        bool asHtml = false;
        const XmlDocument chapter = readChapter(archive, path, book, budget, asHtml);
        if (asHtml) htmlPages.push_back(path);
        // Without dc:language, the first page of the reading order tells the language.
        const xmlNode* html = xmlDocGetRootElement(chapter.get());
        if (firstPage && book.language.empty() && html != nullptr)
            book.language = declaredLanguage(html);
        // Cleared even when the page declares no language or has no body, so later pages are not
        // asked.
        firstPage = false;
        const xmlNode* body = bodyOf(chapter);
        if (body == nullptr) continue;
        out.emptyLine();
        // Set for each document, true or false, because the builder is shared and an HTML page may
        // be followed by an XML one.
        out.mayHoldBadUtf8(asHtml);
        gatherer.document(body);
        out.end();
        // Links starting with "#" stay within this page and need no other document. The rest are
        // relative to the page's own folder, not the package's.
        for (const std::string& link : gatherer.takeReferenceLinks()) {
            if (link.empty() || link[0] == '#') continue;
            try {
                referenced.insert(memberPath(folderOf(path), link));
            } catch (const BookProblem&) {
                // A link out of the archive holds no note.
            }
        }
    }
    // Items outside the reading order give the notes that the text refers to, at the end.
    for (const std::string& path : asides) {
        // An aside that no reference points into, or that the archive lacks, is passed over
        // without a notice.
        if (referenced.count(path) == 0 || !archive.has(path)) continue;
        bool asHtml = false;
        const XmlDocument notes = readChapter(archive, path, book, budget, asHtml);
        if (asHtml) htmlPages.push_back(path);
        const xmlNode* body = bodyOf(notes);
        out.mayHoldBadUtf8(asHtml);
        if (body != nullptr) gatherer.notesOf(body);
        out.end();
    }
    if (!htmlPages.empty()) book.notices.push_back(pagesReadAsHtml(htmlPages));
    // Read after both passes, since the asides can add notes.
    book.notesMoved = gatherer.notesMoved();
    return book;
}
