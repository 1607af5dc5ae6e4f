#include "book_text/epub_reader.h"

#include "book_text/xml_handling.h"

#include <map>

namespace {

const char* const containerName = "META-INF/container.xml";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The words of an attribute such as epub:type="footnote chapter".
bool hasWord(const std::string& list, const char* word) {
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(' ', start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, end - start, word) == 0) return true;
        start = end + 1;
    }
    return false;
}

// A note, a list of notes, or a reference to one (EPUB 3 semantics or ARIA roles).
bool isNoteMatter(const xmlNode* node) {
    const std::string type = attribute(node, "type"); // epub:type
    const std::string role = attribute(node, "role");
    for (const char* word : {"footnote", "endnote", "rearnote", "note", "footnotes", "endnotes",
                             "rearnotes", "noteref"})
        if (hasWord(type, word)) return true;
    for (const char* word : {"doc-footnote", "doc-endnote", "doc-endnotes", "doc-noteref"})
        if (hasWord(role, word)) return true;
    return false;
}

void gatherXhtml(const xmlNode* node, ParagraphBuilder& out);

void gatherChildren(const xmlNode* node, ParagraphBuilder& out) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        gatherXhtml(child, out);
}

void gatherXhtml(const xmlNode* node, ParagraphBuilder& out) {
    if (node->type != XML_ELEMENT_NODE) {
        out.text(nodeText(node));
        return;
    }
    if (isElementOf(node, {"head", "script", "style", "svg", "math", "template"}) ||
        isNoteMatter(node))
        return;
    if (isElementOf(node, {"h1", "h2", "h3", "h4", "h5", "h6"})) {
        out.beginHeading();
        gatherChildren(node, out);
        out.endHeading();
    } else if (isElementOf(node, {"br", "hr"})) {
        out.end();
    } else if (isElementOf(node, {"img", "area"})) {
        out.text(attribute(node, "alt"));
    } else if (isElementOf(node, {"td", "th"})) {
        gatherChildren(node, out);
        out.blank();
    } else if (isElementOf(node,
                           {"p",       "div",     "li",         "dd",      "dt",     "blockquote",
                            "section", "article", "header",     "footer",  "aside",  "main",
                            "nav",     "figure",  "figcaption", "address", "center", "pre",
                            "table",   "tr",      "caption",    "ul",      "ol",     "dl",
                            "body",    "hgroup",  "details",    "summary"})) {
        out.end();
        gatherChildren(node, out);
        out.end();
    } else {
        gatherChildren(node, out); // inline: em, strong, span, a, i, b, sup, ...
    }
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string packagePath(ZipArchive& archive) {
    if (!archive.has(containerName))
        throw BookProblem(std::string("an EPUB without ") + containerName);
    const XmlDocument container = parseXml(archive.read(containerName), containerName);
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
    std::string path = percentDecoded(href.substr(0, href.find('#')));
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    else
        path = folder + path;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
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
    return archive.has("mimetype") && archive.readStart("mimetype", 20) == "application/epub+zip";
}

BookText readEpub(ZipArchive& archive) {
    const std::string package = packagePath(archive);
    if (!archive.has(package))
        throw BookProblem("an EPUB without its package document \"" + package + "\"");
    const XmlDocument opf = parseXml(archive.read(package), package);
    const xmlNode* root = xmlDocGetRootElement(opf.get());
    if (!isElement(root, "package")) throw BookProblem(package + " is no package document");
    const xmlNode* manifest = childElement(root, "manifest");
    const xmlNode* spine = childElement(root, "spine");
    if (manifest == nullptr || spine == nullptr)
        throw BookProblem("the package document " + package + " has no manifest or no spine");
    std::map<std::string, ManifestItem> items;
    for (const xmlNode* item = manifest->children; item != nullptr; item = item->next)
        if (isElement(item, "item"))
            items[attribute(item, "id")] = {attribute(item, "href"), attribute(item, "media-type")};

    const std::string folder = folderOf(package);
    BookText book;
    ParagraphBuilder out(book);
    for (const xmlNode* ref = spine->children; ref != nullptr; ref = ref->next) {
        if (!isElement(ref, "itemref") || attribute(ref, "linear") == "no") continue;
        const auto found = items.find(attribute(ref, "idref"));
        if (found == items.end())
            throw BookProblem("the spine names \"" + attribute(ref, "idref") +
                              "\", which the manifest lacks");
        const ManifestItem& item = found->second;
        if (item.mediaType != "application/xhtml+xml" && item.mediaType != "text/html") continue;
        const std::string path = memberPath(folder, item.href);
        const XmlDocument chapter = parseXml(archive.read(path), path);
        const xmlNode* html = xmlDocGetRootElement(chapter.get());
        const xmlNode* body = html != nullptr ? childElement(html, "body") : nullptr;
        if (body == nullptr) continue;
        out.emptyLine();
        gatherXhtml(body, out);
        out.end();
    }
    return book;
}
