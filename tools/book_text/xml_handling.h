// XML and XHTML through libxml2, read as hostile input: no network, no DTD loaded, no external
// entity ever read, entity expansion within libxml2's limits, and a document that is not
// well-formed refused with the parser's first complaint. HTML goes through libxml2's HTML
// parser with the same options. libxml2's own depth and text-node limits are lifted (its
// huge-document mode), since they cut real books; the bounds here hold instead: the nodes and
// the longest run of text, counted before parsing, and the text gathered. After every parse,
// libxml2's account of where it stopped is read: a document it did not read to its end is
// refused, naming the line, never kept in part.
//
// Before the parser sees a document, it is made ready here: UTF-16 (told by its byte order
// mark, or by "<?" in two-byte units) becomes UTF-8, a byte order mark decides the encoding
// over what the XML declaration says, a start tag with more attributes than any book needs is
// refused (the parser would take time that grows with their square), and so is a document
// whose tree would hold more nodes than any book's (the parser would build it whole).
//
// XHTML uses HTML's named character references (&nbsp;, &mdash;, ...) without declaring them,
// since their declarations sit in a DTD that is never loaded; they are decoded all the same,
// except inside comments and CDATA sections, which stay as they are.
#pragma once

#include "book_text/book_text.h"

#include <cstddef>
#include <initializer_list>
#include <libxml/tree.h>
#include <memory>
#include <string>
#include <string_view>

struct XmlDocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

// The most attributes one start tag may carry (counted before parsing, a little generously).
constexpr size_t maxAttributesPerTag = 4096;

// The most nodes (elements, attributes, text runs, ...) the tree of one document may hold, as
// counted before parsing: libxml2 spends 130 to 160 bytes on each, so that a document of many
// tiny elements ("<p/>" after "<p/>") cannot grow a tree of gigabytes from a file of
// megabytes. A long novel holds some tens of thousands.
constexpr size_t maxDocumentNodes = 1000000;
// The most that all the documents of one book may hold together (an EPUB's pages).
constexpr size_t maxBookNodes = 8000000;

// A document's bytes made ready for the parser: the bytes it was made from, when they needed
// no change, must outlive it.
struct XmlText {
    std::string_view bytes() const { return converted ? std::string_view(storage) : original; }
    std::string storage;       // the UTF-8 made from UTF-16
    std::string_view original; // the document's own bytes, after a UTF-8 byte order mark
    bool converted = false;
    // The bytes are UTF-8, whatever the declaration says (after a byte order mark, or from
    // UTF-16); otherwise the declaration or the parser's own rules decide.
    bool utf8 = false;
    // The encoding the XML declaration names, empty when none.
    std::string declared;
    // Why the declaration was overruled, for standard error; empty when it was not.
    std::string notice;
    // The nodes its tree will hold, about (on the high side); at most maxDocumentNodes.
    size_t nodes = 0;
};

// The nodes of a book's documents together, bounded by maxBookNodes.
class NodeBudget {
  public:
    // Counts the document's nodes; beyond the bound, the book is a BookProblem that names
    // `what`, the document that went over.
    void spend(const XmlText& text, const std::string& what);

  private:
    size_t spent_ = 0;
};

// Sets libxml2 up for hostile input once per process; the readers call it themselves.
void prepareXmlParser();
// UTF-16 as UTF-8, the encoding settled and the tags and nodes counted (too many of either
// is a BookProblem); `what` names the document in a problem.
XmlText prepareXmlText(const std::string& bytes, const std::string& what);
XmlText prepareXmlText(std::string&& bytes, const std::string& what) = delete;
// Parses a whole document as XML; `what` names it in the problem ("package document", a
// member name).
XmlDocument parseXml(const XmlText& text, const std::string& what);
XmlDocument parseXml(const std::string& bytes, const std::string& what);
// The same, its nodes counted in `budget`.
XmlDocument parseXml(const std::string& bytes, const std::string& what, NodeBudget& budget);
// What an HTML document in no encoding named anywhere and not in UTF-8 is read as: UTF-8 all
// the same (an EPUB's page, which must be UTF-8 or UTF-16), or it is refused (a book).
enum class HtmlUnnamed { utf8, refused };
// Parses a document as HTML, which always gives one (with html and body elements). The
// encoding is UTF-8 when the text says so, else the declared one, else `encoding` when it is
// not empty, else UTF-8 when the bytes are valid UTF-8, else what the document's meta element
// names, else as `unnamed` says.
XmlDocument parseHtml(const XmlText& text, const std::string& encoding = "",
                      HtmlUnnamed unnamed = HtmlUnnamed::utf8,
                      const std::string& what = "the book");

// The encoding of an HTML book that names none (no byte order mark, no XML declaration that
// names one, no charset in a meta element) and is not UTF-8, found from its letters (by the
// name --from takes); empty when it names one or is UTF-8. A text that cannot be placed is a
// BookProblem naming the encodings to try.
std::string htmlEncodingFound(const std::string& bytes);

// How a document begins, read from its first bytes in an encoding that keeps ASCII as it is.
struct DocumentStart {
    bool markup = false;         // its first character (after blanks) is "<"
    bool xmlDeclaration = false; // it begins with "<?xml"
    bool complete = false;       // the root element's start was found
    std::string doctype;         // the name the document type declaration gives, if any
    std::string root;            // the root element's name as written, prefix included
    size_t rootAt = 0;           // where its start tag begins
};
// Skips a byte order mark, blanks, the XML declaration, comments, processing instructions and
// a document type declaration, however long they are.
DocumentStart documentStart(std::string_view bytes);
// The bytes as text whose ASCII is ASCII: UTF-16 decoded to UTF-8 when it starts like UTF-16,
// otherwise the bytes as they are; at most about `limit` bytes of it. For telling a
// document's kind; `what` names it.
std::string asciiReadable(const std::string& bytes, const std::string& what,
                          size_t limit = std::string::npos);

// An element whose local name is `name`, in any namespace.
bool isElement(const xmlNode* node, const char* name);
// An element whose local name is one of `names`.
bool isElementOf(const xmlNode* node, std::initializer_list<const char*> names);
// Attribute values other than text are read up to this length: ids, types, roles, links.
constexpr size_t maxNameAttributeBytes = 4096;
// The attribute's value with that local name (a prefix such as "epub:" written into the name
// by the HTML parser counts as a namespace), empty when it has none. Its entities are expanded
// up to `limit` bytes; beyond that the value is cut there, or, when `refuseLonger`, the book
// is refused.
std::string attribute(const xmlNode* node, const char* name, size_t limit = maxNameAttributeBytes,
                      bool refuseLonger = false);
// An attribute that gives text (alt): bounded like the book's text.
std::string textAttribute(const xmlNode* node, const char* name);
// The first child element of that local name, or null.
xmlNode* childElement(const xmlNode* node, const char* name);

// The text a text, CDATA, entity reference or element node stands for, markup left out. An
// external entity stands for nothing: its file is never read. More than the book's text may
// hold is a BookProblem.
std::string nodeText(const xmlNode* node);

// The node after `at` inside `root`, in document order: its first child when `enter` (and it
// has one), else the next that is not inside it; null after the last. Walking a tree this way
// takes no recursion, however deep it nests.
const xmlNode* nextInside(const xmlNode* root, const xmlNode* at, bool enter);

// The text of `node` and all inside it, gathered without recursion for elements nested deeper
// than a reader follows them: an element that `parts` names ends the paragraph before it and
// after it, one that `leftOut` names is left out with all inside it, and the rest gives its
// text.
void gatherFlat(const xmlNode* node, ParagraphBuilder& out, bool (*parts)(const xmlNode*),
                bool (*leftOut)(const xmlNode*));
