// XML and XHTML through libxml2, read as hostile input: no network, no DTD loaded, no external
// entity ever read, entity expansion within libxml2's limits (no huge-document mode), and a
// document that is not well-formed refused with the parser's first complaint.
//
// XHTML uses HTML's named character references (&nbsp;, &mdash;, ...) without declaring them,
// since their declarations sit in a DTD that is never loaded; they are decoded all the same.
#pragma once

#include <initializer_list>
#include <libxml/tree.h>
#include <memory>
#include <string>

struct XmlDocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

// Sets libxml2 up for hostile input once per process; the readers call it themselves.
void prepareXmlParser();
// Parses a whole document; `what` names it in the problem ("package document", a member name).
XmlDocument parseXml(const std::string& bytes, const std::string& what);

// An element whose local name is `name`, in any namespace.
bool isElement(const xmlNode* node, const char* name);
// An element whose local name is one of `names`.
bool isElementOf(const xmlNode* node, std::initializer_list<const char*> names);
// The attribute's value with that local name, in any namespace; empty when it has none.
std::string attribute(const xmlNode* node, const char* name);
// The first child element of that local name, or null.
xmlNode* childElement(const xmlNode* node, const char* name);

// The text a text, CDATA, entity reference or element node stands for, markup left out. An
// external entity stands for nothing: its file is never read.
std::string nodeText(const xmlNode* node);
