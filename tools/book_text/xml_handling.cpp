#include "book_text/xml_handling.h"

#include "book_text/book_text.h"

#include <cstring>
#include <libxml/entities.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace {

// Nothing outside the document is ever opened: not a DTD, not an entity, not a URL.
xmlParserInputPtr refuseExternalInput(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

void ignoreGenericError(void*, const char*, ...) {}

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isXmlPredefined(std::string_view name) {
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// Writes HTML's named character references as numeric ones, which XML knows without a DTD.
// The document's own entities have other names and stay as they are. Only for documents in an
// encoding that keeps ASCII as it is.
std::string numericHtmlReferences(const std::string& bytes) {
    if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0' || uint8_t(bytes[0]) >= 0xFE))
        return bytes; // UTF-16 or UTF-32
    std::string out;
    out.reserve(bytes.size());
    size_t copied = 0;
    for (size_t at = bytes.find('&'); at != std::string::npos; at = bytes.find('&', at + 1)) {
        size_t end = at + 1;
        if (end >= bytes.size() || !isNameStart(bytes[end])) continue;
        while (end < bytes.size() && isNameChar(bytes[end]) && end - at < 40)
            ++end;
        if (end >= bytes.size() || bytes[end] != ';') continue;
        const std::string name = bytes.substr(at + 1, end - at - 1);
        if (isXmlPredefined(name)) continue;
        const htmlEntityDesc* known =
            htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
        if (known == nullptr) continue;
        out.append(bytes, copied, at - copied);
        out += "&#" + std::to_string(known->value) + ";";
        copied = end + 1;
    }
    if (copied == 0) return bytes;
    out.append(bytes, copied, std::string::npos);
    return out;
}

std::string trimmed(const char* message) {
    std::string text = message != nullptr ? message : "not well-formed";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

void prepareXmlParser() {
    static const bool prepared = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalInput);
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
        return true;
    }();
    (void)prepared;
}

XmlDocument parseXml(const std::string& bytes, const std::string& what) {
    prepareXmlParser();
    const std::string source = numericHtmlReferences(bytes);
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) throw BookProblem("out of memory parsing " + what);
    // No XML_PARSE_NOENT (entities stay references), no DTDLOAD or DTDATTR, no HUGE.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc* doc =
        xmlCtxtReadMemory(context, source.data(), int(source.size()), nullptr, nullptr, options);
    const bool wellFormed = context->wellFormed != 0;
    std::string problem;
    if (doc == nullptr || !wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(context);
        problem = "broken XML in " + what;
        if (error != nullptr)
            problem += ", line " + std::to_string(error->line) + ": " + trimmed(error->message);
    }
    xmlFreeParserCtxt(context);
    if (!problem.empty()) {
        xmlFreeDoc(doc);
        throw BookProblem(problem);
    }
    return XmlDocument(doc);
}

bool isElement(const xmlNode* node, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool isElementOf(const xmlNode* node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (isElement(node, name)) return true;
    return false;
}

std::string attribute(const xmlNode* node, const char* name) {
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
        std::string value;
        for (const xmlNode* part = a->children; part != nullptr; part = part->next)
            value += nodeText(part);
        return value;
    }
    return "";
}

xmlNode* childElement(const xmlNode* node, const char* name) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next)
        if (isElement(child, name)) return child;
    return nullptr;
}

namespace {

// Entities inside entities are followed this deep; libxml2 has refused expansions that grow
// too much already, and the paragraph builder bounds the text.
constexpr int deepestEntity = 4;

std::string textOf(const xmlNode* node, int depth);

std::string entityText(const xmlEntity* entity, int depth) {
    if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY || depth > deepestEntity)
        return "";
    if (entity->children == nullptr) {
        const char* content = reinterpret_cast<const char*>(entity->content);
        if (content == nullptr || std::strpbrk(content, "&<") != nullptr) return "";
        return content;
    }
    std::string text;
    for (const xmlNode* child = entity->children; child != nullptr; child = child->next) {
        text += textOf(child, depth + 1);
        if (text.size() > maxBookTextBytes) throw BookProblem("an entity expands too far");
    }
    return text;
}

std::string textOf(const xmlNode* node, int depth) {
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        return node->content != nullptr ? reinterpret_cast<const char*>(node->content) : "";
    case XML_ENTITY_REF_NODE:
        // Its one child is the entity's declaration; an external one stands for nothing.
        return entityText(reinterpret_cast<const xmlEntity*>(node->children), depth);
    case XML_ELEMENT_NODE: {
        std::string text;
        for (const xmlNode* child = node->children; child != nullptr; child = child->next)
            text += textOf(child, depth);
        return text;
    }
    default:
        return "";
    }
}

} // namespace

std::string nodeText(const xmlNode* node) {
    return textOf(node, 0);
}
