// XHTML and HTML documents as paragraphs: the rules an EPUB's chapters and an HTML book share.
//
// Block elements (p, div, li, blockquote, ...) and line breaks part paragraphs; h1 to h6 are
// headings; each line of a pre element is a paragraph that keeps its blanks. A table row
// whose cells hold only a line of text each is one paragraph, its cells parted by " | "; cells
// that hold more (a table used for layout) give their paragraphs. An image gives its
// alternative text, in a paragraph of its own unless it stands inside a sentence, and then
// with blanks around it. Head, scripts, styles, SVG and MathML are left out.
//
// Notes (EPUB 3's footnotes, endnotes and rear notes by epub:type, or the ARIA roles
// doc-footnote and doc-endnote, and lists of them) leave the text: they follow the document
// under a heading ("Notes", or the list's own heading), each beginning with its mark, and the
// reference to a note becomes the same mark: "word[1]", "[1] The note.". A reference link of
// the older kind (a short mark in superscript linking into the book) becomes such a mark too,
// and its note, staying where it is, begins with it; back-links from a note to its reference
// ("↩") are dropped.
#pragma once

#include "book_text/book_text.h"

#include <libxml/tree.h>
#include <string>
#include <unordered_map>
#include <vector>

class XhtmlGatherer {
  public:
    explicit XhtmlGatherer(ParagraphBuilder& out) : out_(out) {}
    // A document's body, then its notes.
    void document(const xmlNode* body);
    // From a document not read in the book's order (an EPUB's non-linear item): only its
    // notes and the elements that references point to, which become notes.
    void notesOf(const xmlNode* body);
    // The links of the references met since the last call, as written (for an EPUB to find
    // the documents that hold their notes).
    std::vector<std::string> takeReferenceLinks();
    size_t notesMoved() const { return moved_; }

  private:
    void gather(const xmlNode* node);
    void gatherChildren(const xmlNode* node);
    void block(const xmlNode* node);
    void blockByKind(const xmlNode* node, bool flowing);
    void row(const xmlNode* row);
    void image(const xmlNode* node);
    void formula(const xmlNode* math);
    void reference(const xmlNode* node);
    void noteList(const xmlNode* list);
    void findTargets(const xmlNode* node);
    void flushNotes();

    ParagraphBuilder& out_;
    std::vector<const xmlNode*> notes_;                  // waiting for the end of the document
    std::unordered_map<std::string, std::string> marks_; // a note's id: its reference's mark
    std::vector<std::string> links_;
    std::string notesHeading_;
    std::string noteLabel_; // inside a note: its mark without brackets
    size_t numbered_ = 0;   // marks given to references without one
    size_t moved_ = 0;
    int depth_ = 0;
    int pre_ = 0;                         // inside pre
    bool preStart_ = false;               // nothing of the pre element read yet
    int inline_ = 0;                      // inside a table cell of a row kept on one line
    const xmlNode* textParent_ = nullptr; // the last image's parent, and whether it holds text
    bool parentHoldsText_ = false;
};

// The language an html element declares (xml:lang or lang), as a tag; empty when none.
std::string declaredLanguage(const xmlNode* html);

// A whole HTML or XHTML book. A document that starts as XML is read as XML first, and as HTML
// when it is no well-formed XML (said in the book's notices); `encoding` is the one --from
// names, for an HTML document that names none.
BookText readHtml(const std::string& bytes, const std::string& encoding);
