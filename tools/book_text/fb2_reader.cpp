#include "book_text/fb2_reader.h"

#include "book_text/utf8.h"
#include "book_text/xml_handling.h"

#include <cstring>

namespace {

void gatherInline(const xmlNode* node, ParagraphBuilder& out);

void gatherChildrenInline(const xmlNode* node, ParagraphBuilder& out) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        gatherInline(child, out);
}

// Inside a paragraph: text, emphasis and links give their text.
void gatherInline(const xmlNode* node, ParagraphBuilder& out) {
    if (node->type != XML_ELEMENT_NODE) {
        out.text(nodeText(node));
        return;
    }
    if (isElement(node, "a") && attribute(node, "type") == "note") return;
    if (isElement(node, "image")) {
        out.text(attribute(node, "alt"));
        return;
    }
    gatherChildrenInline(node, out);
}

void gatherBlock(const xmlNode* node, ParagraphBuilder& out);

void gatherChildrenAsBlocks(const xmlNode* node, ParagraphBuilder& out) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        gatherBlock(child, out);
}

void gatherBlock(const xmlNode* node, ParagraphBuilder& out) {
    if (node->type != XML_ELEMENT_NODE) return; // blanks between blocks
    if (isElementOf(node, {"title"})) {
        out.beginHeading();
        gatherChildrenAsBlocks(node, out);
        out.endHeading();
    } else if (isElementOf(node, {"subtitle"})) {
        out.beginHeading();
        gatherChildrenInline(node, out);
        out.endHeading();
    } else if (isElementOf(node, {"p", "v", "text-author"})) {
        out.end();
        gatherChildrenInline(node, out);
        out.end();
    } else if (isElementOf(node, {"tr"})) {
        out.end();
        for (const xmlNode* cell = node->children; cell != nullptr; cell = cell->next) {
            gatherInline(cell, out);
            out.blank();
        }
        out.end();
    } else if (isElementOf(node, {"empty-line"})) {
        out.emptyLine();
    } else if (isElementOf(node, {"image"})) {
        out.end();
        out.text(attribute(node, "alt"));
        out.end();
    } else if (isElementOf(node, {"section", "epigraph", "cite", "poem", "stanza", "table",
                                  "annotation"})) {
        out.end();
        gatherChildrenAsBlocks(node, out);
        out.end();
    }
    // Anything else inside a body (a stray element of another vocabulary) is left out.
}

} // namespace

bool looksLikeFb2(const std::string& bytes) {
    const std::string start = bytes.substr(0, fb2SniffBytes);
    size_t i = byteOrderMarkLength(start);
    while (i < start.size() && std::strchr(" \t\r\n", start[i]) != nullptr)
        ++i;
    return i < start.size() && start[i] == '<' &&
           start.find("<FictionBook", i) != std::string::npos;
}

BookText readFb2(const std::string& bytes, const std::string& what) {
    const XmlDocument doc = parseXml(bytes, what);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!isElement(root, "FictionBook")) throw BookProblem(what + " is no FictionBook document");
    BookText book;
    ParagraphBuilder out(book);
    for (const xmlNode* body = root->children; body != nullptr; body = body->next) {
        if (!isElement(body, "body")) continue;
        const std::string name = attribute(body, "name");
        if (name == "notes" || name == "comments") continue;
        out.emptyLine();
        gatherChildrenAsBlocks(body, out);
        out.end();
    }
    return book;
}
