#include "book_text/xml_handling.h"

#include "book_text/book_text.h"
#include "book_text/encoding_detector.h"
#include "book_text/utf8.h"

#include <algorithm>
#include <cstdint>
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

bool startsWith(std::string_view text, size_t at, std::string_view start) {
    return text.compare(at, start.size(), start) == 0;
}

// Where the markup that starts at `at` with `open` ends (past `close`), or npos; for comments,
// CDATA sections and processing instructions.
size_t pastSection(std::string_view text, size_t at, std::string_view open,
                   std::string_view close) {
    const size_t end = text.find(close, at + open.size());
    return end == std::string_view::npos ? end : end + close.size();
}

// The markup at `at` that no rewrite or count looks into: its end, or `at` when there is
// none there.
size_t pastOpaqueMarkup(std::string_view text, size_t at) {
    if (startsWith(text, at, "<!--")) return pastSection(text, at, "<!--", "-->");
    if (startsWith(text, at, "<![CDATA[")) return pastSection(text, at, "<![CDATA[", "]]>");
    if (startsWith(text, at, "<?")) return pastSection(text, at, "<?", "?>");
    return at;
}

// Writes HTML's named character references as numeric ones, which XML knows without a DTD.
// The document's own entities have other names and stay as they are, and so do comments and
// CDATA sections. For text in an encoding that keeps ASCII as it is.
bool numericHtmlReferences(std::string_view bytes, std::string& out) {
    if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0' || uint8_t(bytes[0]) >= 0xFE))
        return false; // UTF-32, or another encoding of two bytes and more
    size_t copied = 0;
    for (size_t at = bytes.find_first_of("&<"); at != std::string_view::npos;
         at = bytes.find_first_of("&<", at + 1)) {
        if (bytes[at] == '<') {
            const size_t past = pastOpaqueMarkup(bytes, at);
            if (past == std::string_view::npos) break;
            if (past != at) at = past - 1;
            continue;
        }
        size_t end = at + 1;
        if (end >= bytes.size() || !isNameStart(bytes[end])) continue;
        while (end < bytes.size() && isNameChar(bytes[end]) && end - at < 40)
            ++end;
        if (end >= bytes.size() || bytes[end] != ';') continue;
        const std::string name(bytes.substr(at + 1, end - at - 1));
        if (isXmlPredefined(name)) continue;
        const htmlEntityDesc* known =
            htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
        if (known == nullptr) continue;
        if (copied == 0) out.reserve(bytes.size());
        out.append(bytes.substr(copied, at - copied));
        out += "&#" + std::to_string(known->value) + ";";
        copied = end + 1;
    }
    if (copied == 0) return false;
    out.append(bytes.substr(copied));
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t lineAt(std::string_view text, size_t at) {
    size_t line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

// All the attributes that tags may carry together, counted as pairs the parser compares.
constexpr uint64_t maxAttributePairs = uint64_t(1) << 28;

// Named references: in XML each one to an entity the document declares is a node of the tree,
// and the text around it another.
size_t namedReferences(std::string_view text) {
    size_t count = 0;
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1))
        if (at + 1 < text.size() && (isNameStart(text[at + 1]) || text[at + 1] == '_')) ++count;
    return count;
}

// Counts the attributes of every start tag (names that follow a blank inside the tag, values
// skipped), and the attribute definitions of the document type declaration, before the parser
// sees them; and the nodes the parser's tree will hold, about: one for each markup (an end tag
// too, of which the HTML parser makes an element where none is open), one for the text before
// it, two for each attribute (the attribute and its value) and each named reference. Returns
// that count, an estimate on the high side.
size_t scanTags(std::string_view text, const std::string& what) {
    uint64_t pairs = 0;
    size_t declared = 0;
    size_t nodes = 1 + 2 * namedReferences(text);
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        nodes += at > 0 && text[at - 1] != '>' ? 2 : 1;
        const size_t past = pastOpaqueMarkup(text, at);
        if (past == std::string_view::npos) return nodes;
        if (past != at) {
            at = past;
            continue;
        }
        const bool attributeList = startsWith(text, at, "<!ATTLIST");
        const char first = at + 1 < text.size() ? text[at + 1] : '\0';
        if (!attributeList && !isNameStart(first) && first != '_' && first != ':' &&
            uint8_t(first) < 0x80) {
            ++at;
            continue;
        }
        size_t i = at + 1;
        while (i < text.size() && !isBlank(text[i]) && text[i] != '>' && text[i] != '/')
            ++i;
        size_t count = 0;
        bool afterBlank = false, afterEquals = false;
        for (; i < text.size() && text[i] != '>'; ++i) {
            const char c = text[i];
            if ((c == '"' || c == '\'') && (afterEquals || attributeList)) {
                const size_t close = text.find(c, i + 1);
                if (close == std::string_view::npos) return nodes; // the parser refuses it
                i = close;
                afterBlank = afterEquals = false;
                continue;
            }
            if (isBlank(c)) {
                afterBlank = true;
                continue;
            }
            if (afterBlank && c != '=' && c != '/') ++count;
            afterEquals = c == '=' || (afterEquals && isBlank(c));
            afterBlank = false;
        }
        if (attributeList) {
            declared += count;
            if (declared > 3 * maxAttributesPerTag)
                throw BookProblem(what + " declares more than " +
                                  std::to_string(maxAttributesPerTag) + " attributes");
        } else if (count > maxAttributesPerTag) {
            throw BookProblem(what + ", line " + std::to_string(lineAt(text, at)) +
                              ": a tag with more than " + std::to_string(maxAttributesPerTag) +
                              " attributes");
        }
        pairs += uint64_t(count) * count / 2;
        if (pairs > maxAttributePairs)
            throw BookProblem(what + " has too many attributes in its tags");
        nodes += 2 * count;
        at = i;
    }
    return nodes;
}

std::string tooManyNodes(const std::string& what, size_t bound) {
    return what + " more than " + std::to_string(bound) + " elements, attributes and runs of text";
}

enum class Unicode { none, utf8Marked, utf16le, utf16be };

Unicode unicodeOf(std::string_view bytes, bool& marked) {
    marked = true;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Unicode::utf8Marked;
    if (bytes.substr(0, 2) == "\xFF\xFE" &&
        bytes.substr(0, 4) != std::string_view("\xFF\xFE\0\0", 4))
        return Unicode::utf16le;
    if (bytes.substr(0, 2) == "\xFE\xFF") return Unicode::utf16be;
    marked = false;
    if (bytes.substr(0, 4) == std::string_view("<\0?\0", 4)) return Unicode::utf16le;
    if (bytes.substr(0, 4) == std::string_view("\0<\0?", 4)) return Unicode::utf16be;
    return Unicode::none;
}

// UTF-16 without its byte order mark as UTF-8; `limit` bytes of it at most (a cut character
// at the end is dropped then). Unpaired surrogates are refused.
std::string utf16AsUtf8(std::string_view bytes, bool bigEndian, const std::string& what,
                        size_t limit) {
    std::string out;
    out.reserve(std::min(limit, bytes.size() / 2 * 3));
    const auto unit = [&](size_t at) {
        const uint8_t a = uint8_t(bytes[at]), b = uint8_t(bytes[at + 1]);
        return char32_t(bigEndian ? a << 8 | b : b << 8 | a);
    };
    size_t at = 0;
    for (; at + 1 < bytes.size() && out.size() < limit; at += 2) {
        char32_t c = unit(at);
        if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 &&
            unit(at + 2) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (limit < bytes.size() && at + 3 >= bytes.size()) break;
            throw BookProblem(what + " is no UTF-16 (a lone surrogate at byte " +
                              std::to_string(at) + ")");
        }
        appendUtf8(out, c);
    }
    if (out.size() < limit && at < bytes.size())
        throw BookProblem(what + " is no UTF-16 (an odd number of bytes)");
    return out;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The encoding the XML declaration at the start names, or "".
std::string declaredEncoding(std::string_view text) {
    if (!startsWith(text, 0, "<?xml")) return "";
    const size_t end = text.find("?>");
    const std::string_view declaration = text.substr(0, end);
    const size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return "";
    size_t at = key + 8;
    while (at < declaration.size() && (isBlank(declaration[at]) || declaration[at] == '='))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return "";
    const size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos || close - at > 64) return "";
    return std::string(declaration.substr(at + 1, close - at - 1));
}

bool namesUtf8(const std::string& encoding) {
    const std::string name = lowerCase(encoding);
    return name == "utf-8" || name == "utf8";
}

bool namesUtf16(const std::string& encoding) {
    const std::string name = lowerCase(encoding);
    return name.rfind("utf-16", 0) == 0 || name.rfind("utf16", 0) == 0 || name == "ucs-2" ||
           name == "iso-10646-ucs-2" || name == "unicode";
}

std::string trimmed(const char* message) {
    std::string text = message != nullptr ? message : "not well-formed";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The document type declaration declares an entity.
bool declaresEntities(std::string_view bytes) {
    const DocumentStart start = documentStart(bytes);
    const size_t prolog = start.complete ? start.rootAt : bytes.size();
    return bytes.substr(0, prolog).find("<!ENTITY") != std::string_view::npos;
}

// The first error after which libxml2 reads no further (a conversion that failed, a limit, no
// memory), caught through the context's structured error handler.
struct StoppingError {
    bool seen = false;
    int line = 0;
    std::string message;
};

bool stopsReading(int code) {
    return code == XML_ERR_INVALID_ENCODING || code == XML_I18N_CONV_FAILED ||
           code == XML_IO_ENCODER || code == XML_ERR_NO_MEMORY || code == XML_ERR_INTERNAL_ERROR;
}

void noteStoppingError(void*, xmlErrorPtr error) {
    if (error == nullptr || error->ctxt == nullptr) return;
    auto* context = static_cast<xmlParserCtxtPtr>(error->ctxt);
    auto* stopping = static_cast<StoppingError*>(context->_private);
    if (stopping == nullptr || stopping->seen || !stopsReading(error->code)) return;
    stopping->seen = true;
    stopping->line = error->line;
    stopping->message = trimmed(error->message);
}

// Catches the errors of one parse with `context`.
void watchErrors(xmlParserCtxtPtr context, StoppingError& stopping) {
    context->_private = &stopping;
    if (context->sax != nullptr) context->sax->serror = noteStoppingError;
}

// Empty when the parser read the document to its end; otherwise where and why it stopped
// (libxml2 halts on an error it cannot go on from, or drops the rest of its input when a
// conversion fails, and gives the tree it had so far).
std::string whereParsingStopped(xmlParserCtxtPtr context, const StoppingError& stopping,
                                const std::string& what) {
    const xmlParserInputPtr input = context->input;
    // The XML parser ends in its end state when all went well, the HTML parser only when halted.
    const bool halted =
        context->disableSAX != 0 || (context->html != 0 && context->instate == XML_PARSER_EOF);
    const bool unread = input != nullptr && input->cur != nullptr && input->end != nullptr &&
                        input->cur < input->end;
    // Bytes its encoding could not convert stay behind, unread, and the rest of the document
    // with them (the HTML parser says nothing of it, or only in its last error).
    const xmlParserInputBufferPtr buffer = input != nullptr ? input->buf : nullptr;
    const bool unconverted =
        buffer != nullptr && buffer->raw != nullptr && xmlBufUse(buffer->raw) > 0;
    const bool failed = stopping.seen || stopsReading(context->errNo);
    if (!halted && !unread && !unconverted && !failed) return "";
    const xmlError* error = xmlCtxtGetLastError(context);
    int line = stopping.seen ? stopping.line : error != nullptr ? error->line : 0;
    if (line <= 0 && input != nullptr) line = input->line;
    std::string problem = "reading " + what + " stopped at line " + std::to_string(line);
    std::string message = stopping.seen                                   ? stopping.message
                          : error != nullptr && error->message != nullptr ? trimmed(error->message)
                                                                          : "";
    if (unconverted)
        message = "its bytes are no text in its encoding from byte offset " +
                  std::to_string(buffer->rawconsumed) + " on";
    if (!message.empty()) problem += " (" + message + ")";
    return problem + ", before its end";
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

XmlText prepareXmlText(const std::string& bytes, const std::string& what) {
    XmlText text;
    bool marked = false;
    const Unicode unicode = unicodeOf(bytes, marked);
    std::string said;
    text.original = bytes;
    if (unicode == Unicode::utf16le || unicode == Unicode::utf16be) {
        text.storage = utf16AsUtf8(std::string_view(bytes).substr(marked ? 2 : 0),
                                   unicode == Unicode::utf16be, what, std::string::npos);
        text.converted = true;
        text.utf8 = true;
        said = "UTF-16";
    } else if (unicode == Unicode::utf8Marked) {
        text.original.remove_prefix(3);
        text.utf8 = true;
        said = "UTF-8";
    }
    text.declared = declaredEncoding(text.bytes());
    if (marked && !text.declared.empty() &&
        !(said == "UTF-8" ? namesUtf8(text.declared) : namesUtf16(text.declared)))
        text.notice = what + ": its byte order mark says " + said + ", its declaration " +
                      text.declared + "; read as " + said;
    text.nodes = scanTags(text.bytes(), what);
    if (text.nodes > maxDocumentNodes)
        throw BookProblem(tooManyNodes(what + " holds", maxDocumentNodes));
    return text;
}

void NodeBudget::spend(const XmlText& text, const std::string& what) {
    spent_ += text.nodes;
    if (spent_ > maxBookNodes)
        throw BookProblem(
            tooManyNodes("the book's documents up to " + what + " hold", maxBookNodes));
}

namespace {

// A meta element near the start names the document's charset.
bool namesCharset(std::string_view bytes) {
    const std::string start = lowerCase(std::string(bytes.substr(0, 16 << 10)));
    return start.find("charset") != std::string::npos;
}

} // namespace

std::string htmlEncodingFound(const std::string& bytes) {
    bool marked = false;
    const Unicode unicode = unicodeOf(bytes, marked);
    if (unicode != Unicode::none || !declaredEncoding(bytes).empty() || namesCharset(bytes))
        return "";
    const size_t invalid = firstInvalidUtf8(bytes);
    if (invalid == std::string::npos) return "";
    return encodingFromText(bytes, invalid);
}

XmlDocument parseXml(const std::string& bytes, const std::string& what) {
    return parseXml(prepareXmlText(bytes, what), what);
}

XmlDocument parseXml(const std::string& bytes, const std::string& what, NodeBudget& budget) {
    const XmlText text = prepareXmlText(bytes, what);
    budget.spend(text, what);
    return parseXml(text, what);
}

XmlDocument parseXml(const XmlText& text, const std::string& what) {
    prepareXmlParser();
    std::string rewritten;
    const std::string_view source =
        numericHtmlReferences(text.bytes(), rewritten) ? std::string_view(rewritten) : text.bytes();
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) throw BookProblem("out of memory parsing " + what);
    // No XML_PARSE_NOENT (entities stay references), no DTDLOAD or DTDATTR. The huge-document
    // option lifts libxml2's depth and text-node limits, which cut real books; the bounds here
    // hold instead (the nodes and the text runs counted before parsing, the text gathered).
    // It lifts libxml2's bound on entity expansion too, so a document that declares entities
    // of its own is read without it.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (!declaresEntities(source)) options |= XML_PARSE_HUGE;
    if (text.utf8) options |= XML_PARSE_IGNORE_ENC;
    StoppingError stopping;
    watchErrors(context, stopping);
    xmlDoc* doc = xmlCtxtReadMemory(context, source.data(), int(source.size()), nullptr,
                                    text.utf8 ? "UTF-8" : nullptr, options);
    const bool wellFormed = context->wellFormed != 0;
    std::string problem;
    if (doc == nullptr || !wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(context);
        problem = "broken XML in " + what;
        if (error != nullptr)
            problem += ", line " + std::to_string(error->line) + ": " + trimmed(error->message);
    } else {
        problem = whereParsingStopped(context, stopping, what);
    }
    xmlFreeParserCtxt(context);
    if (!problem.empty()) {
        xmlFreeDoc(doc);
        throw BookProblem(problem);
    }
    return XmlDocument(doc);
}

XmlDocument parseHtml(const XmlText& text, const std::string& encoding, HtmlUnnamed unnamed,
                      const std::string& what) {
    prepareXmlParser();
    std::string chosen = text.utf8 ? "UTF-8" : text.declared;
    if (chosen.empty()) chosen = encoding;
    const size_t invalid = firstInvalidUtf8(text.bytes());
    if (chosen.empty() && invalid == std::string::npos) chosen = "UTF-8";
    if (chosen.empty() && unnamed == HtmlUnnamed::utf8) chosen = "UTF-8";
    if (chosen.empty() && !namesCharset(text.bytes()))
        throw BookProblem("not UTF-8 text at byte offset " + std::to_string(invalid) +
                          ", and it names no charset; name its encoding with --from");
    htmlParserCtxtPtr context = htmlNewParserCtxt();
    std::string_view bytes = text.bytes();
    // The HTML parser knows no internal subset of a document type declaration and would give
    // its declarations as text: the prolog is left out (the encoding is settled already).
    const DocumentStart start = documentStart(bytes);
    if (start.complete && !start.doctype.empty()) bytes.remove_prefix(start.rootAt);
    if (context == nullptr) throw BookProblem("out of memory parsing HTML");
    // The huge-document option (which the HTML parser takes under its XML name) as for XML.
    int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                  HTML_PARSE_NODEFDTD | XML_PARSE_HUGE;
    if (!chosen.empty()) options |= HTML_PARSE_IGNORE_ENC;
    StoppingError stopping;
    watchErrors(context, stopping);
    htmlDocPtr doc = htmlCtxtReadMemory(context, bytes.data(), int(bytes.size()), nullptr,
                                        chosen.empty() ? nullptr : chosen.c_str(), options);
    const std::string problem = whereParsingStopped(context, stopping, what);
    htmlFreeParserCtxt(context);
    if (doc == nullptr) throw BookProblem(what + ": an HTML document that gives nothing");
    if (!problem.empty()) {
        xmlFreeDoc(doc);
        throw BookProblem(problem);
    }
    return XmlDocument(doc);
}

DocumentStart documentStart(std::string_view bytes) {
    DocumentStart start;
    size_t at = byteOrderMarkLength(bytes);
    const auto skipBlanks = [&] {
        while (at < bytes.size() && isBlank(bytes[at]))
            ++at;
    };
    skipBlanks();
    start.markup = at < bytes.size() && bytes[at] == '<';
    start.xmlDeclaration = startsWith(bytes, at, "<?xml");
    while (at < bytes.size() && bytes[at] == '<') {
        const size_t past = pastOpaqueMarkup(bytes, at);
        if (past == std::string_view::npos) return start; // cut inside
        if (past != at) {
            at = past;
            skipBlanks();
            continue;
        }
        if (startsWith(bytes, at, "<!")) {
            // A document type declaration: its name, then up to its end, past an internal
            // subset in brackets, whose declarations may hold quoted ">" and "]".
            size_t i = at + 2;
            while (i < bytes.size() && !isBlank(bytes[i]) && bytes[i] != '>' && bytes[i] != '[')
                ++i;
            size_t nameStart = i;
            while (nameStart < bytes.size() && isBlank(bytes[nameStart]))
                ++nameStart;
            size_t nameEnd = nameStart;
            while (nameEnd < bytes.size() && !isBlank(bytes[nameEnd]) && bytes[nameEnd] != '>' &&
                   bytes[nameEnd] != '[')
                ++nameEnd;
            start.doctype = std::string(bytes.substr(nameStart, nameEnd - nameStart));
            bool inSubset = false;
            for (i = nameEnd; i < bytes.size(); ++i) {
                const char c = bytes[i];
                if (c == '"' || c == '\'') {
                    i = bytes.find(c, i + 1);
                    if (i == std::string_view::npos) return start;
                } else if (inSubset && startsWith(bytes, i, "<!--")) {
                    i = bytes.find("-->", i + 4);
                    if (i == std::string_view::npos) return start;
                    i += 2;
                } else if (c == '[') {
                    inSubset = true;
                } else if (c == ']') {
                    inSubset = false;
                } else if (c == '>' && !inSubset) {
                    break;
                }
            }
            if (i >= bytes.size()) return start;
            at = i + 1;
            skipBlanks();
            continue;
        }
        size_t end = at + 1;
        while (end < bytes.size() && !isBlank(bytes[end]) && bytes[end] != '>' && bytes[end] != '/')
            ++end;
        if (end >= bytes.size()) return start;
        start.root = std::string(bytes.substr(at + 1, end - at - 1));
        start.rootAt = at;
        start.complete = !start.root.empty();
        return start;
    }
    return start;
}

std::string asciiReadable(const std::string& bytes, const std::string& what, size_t limit) {
    bool marked = false;
    const Unicode unicode = unicodeOf(bytes, marked);
    if (unicode != Unicode::utf16le && unicode != Unicode::utf16be) return bytes.substr(0, limit);
    return utf16AsUtf8(std::string_view(bytes).substr(marked ? 2 : 0), unicode == Unicode::utf16be,
                       what, limit);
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

namespace {

// Entities inside entities are followed this deep; libxml2 has refused expansions that grow
// too much already, and the text gathered is bounded.
constexpr int deepestEntity = 4;

// Appends the text of `node` to `out`, which may grow to `limit` bytes: beyond that it is
// cut there and `cut` set.
struct BoundedText {
    std::string& out;
    size_t limit;
    bool cut = false;
};

void appendTextOf(const xmlNode* node, int depth, BoundedText& text);

void appendText(const char* content, BoundedText& text) {
    if (content == nullptr || text.cut) return;
    const size_t length = std::strlen(content);
    const size_t room = text.limit - text.out.size();
    text.out.append(content, std::min(length, room));
    if (length > room) text.cut = true;
}

void appendEntityText(const xmlEntity* entity, int depth, BoundedText& text) {
    if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY || depth > deepestEntity)
        return;
    if (entity->children == nullptr) {
        const char* content = reinterpret_cast<const char*>(entity->content);
        if (content == nullptr || std::strpbrk(content, "&<") != nullptr) return;
        appendText(content, text);
        return;
    }
    for (const xmlNode* child = entity->children; child != nullptr && !text.cut;
         child = child->next)
        appendTextOf(child, depth + 1, text);
}

void appendTextOf(const xmlNode* node, int depth, BoundedText& text) {
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        appendText(reinterpret_cast<const char*>(node->content), text);
        return;
    case XML_ENTITY_REF_NODE:
        // Its one child is the entity's declaration; an external one stands for nothing.
        appendEntityText(reinterpret_cast<const xmlEntity*>(node->children), depth, text);
        return;
    case XML_ELEMENT_NODE:
        // Without recursion: elements may nest as deep as the document likes.
        for (const xmlNode* at = node->children; at != nullptr && !text.cut;
             at = nextInside(node, at, at->type == XML_ELEMENT_NODE))
            if (at->type != XML_ELEMENT_NODE) appendTextOf(at, depth, text);
        return;
    default:
        return;
    }
}

std::string tooLong() {
    return "the text grows beyond " + std::to_string(maxBookTextBytes >> 20) + " MiB";
}

// The attribute's local name is `name`: "type", or "epub:type" as the HTML parser keeps it.
bool hasLocalName(const xmlAttr* a, const char* name) {
    const char* own = reinterpret_cast<const char*>(a->name);
    if (std::strcmp(own, name) == 0) return true;
    const char* colon = std::strrchr(own, ':');
    return colon != nullptr && a->ns == nullptr && std::strcmp(colon + 1, name) == 0;
}

} // namespace

std::string attribute(const xmlNode* node, const char* name, size_t limit, bool refuseLonger) {
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (!hasLocalName(a, name)) continue;
        std::string value;
        BoundedText text{value, limit};
        for (const xmlNode* part = a->children; part != nullptr && !text.cut; part = part->next)
            appendTextOf(part, 0, text);
        if (text.cut && refuseLonger) throw BookProblem(tooLong());
        return value;
    }
    return "";
}

std::string textAttribute(const xmlNode* node, const char* name) {
    return attribute(node, name, maxBookTextBytes, true);
}

xmlNode* childElement(const xmlNode* node, const char* name) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next)
        if (isElement(child, name)) return child;
    return nullptr;
}

std::string nodeText(const xmlNode* node) {
    std::string value;
    BoundedText text{value, maxBookTextBytes};
    appendTextOf(node, 0, text);
    if (text.cut) throw BookProblem(tooLong());
    return value;
}

const xmlNode* nextInside(const xmlNode* root, const xmlNode* at, bool enter) {
    if (enter && at->children != nullptr) return at->children;
    while (at != root && at->next == nullptr)
        at = at->parent;
    return at == root ? nullptr : at->next;
}

void gatherFlat(const xmlNode* node, ParagraphBuilder& out, bool (*parts)(const xmlNode*),
                bool (*leftOut)(const xmlNode*)) {
    const auto leave = [&](const xmlNode* element) {
        if (parts(element)) out.end();
    };
    const xmlNode* at = node;
    while (at != nullptr) {
        bool descend = false;
        if (at->type == XML_ELEMENT_NODE) {
            if (!leftOut(at)) {
                if (parts(at)) out.end();
                descend = at->children != nullptr;
                if (!descend) leave(at);
            }
        } else if (at->type == XML_TEXT_NODE || at->type == XML_CDATA_SECTION_NODE ||
                   at->type == XML_ENTITY_REF_NODE) {
            out.text(nodeText(at));
        }
        if (descend) {
            at = at->children;
            continue;
        }
        if (at == node) break;
        while (at->next == nullptr) {
            at = at->parent;
            leave(at);
            if (at == node) return;
        }
        at = at->next;
    }
}
