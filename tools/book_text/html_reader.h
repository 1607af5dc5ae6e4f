// XHTML and HTML documents as paragraphs: the rules an EPUB's chapters and an HTML book share.
//
// Block elements (p, div, li, blockquote, ...) and line breaks part paragraphs; h1 to h6 are
// headings; each line of a pre element is a paragraph that keeps its blanks. A table row
// whose cells hold only a line of text each is one paragraph, its cells parted by " | "; cells
// that hold more (a table used for layout) give their paragraphs. An image gives its
// alternative text, in a paragraph of its own unless it stands inside a sentence, and then
// with blanks around it. Head, scripts, styles and SVG are left out; a MathML formula gives
// its TeX, or its symbols in a line (math_text.h).
//
// Notes (EPUB 3's footnotes, endnotes and rear notes by epub:type, or the ARIA roles
// doc-footnote and doc-endnote, and lists of them) leave the text: they follow the document
// under a heading ("Notes" in the book's language, or the list's own heading), each beginning
// with its mark, and the reference to a note becomes the same mark: "word[1]", "[1] The note.".
// A section of notes that has text of its own (an introduction, headings of its parts) stays
// where it is, whole, each note in it beginning with its mark. A reference link of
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
    bool sharedAlternativeText(const std::string& alt);
    void startDocument(const xmlNode* body);
    void reference(const xmlNode* node);
    void noteList(const xmlNode* list);
    void noteSection(const xmlNode* section);
    void note(const xmlNode* note);
    void waitingNote(const xmlNode* note);
    void findTargets(const xmlNode* node);
    void flushNotes();

    // A note waiting for the end of its document, and how much text the book had when the note
    // was met: when more has come since, the note moves.
    struct WaitingNote {
        const xmlNode* node;
        size_t gatheredBefore;
    };

    // An alternative text that this many formulas of a book share is a placeholder.
    static constexpr int placeholderFormulas = 5;

    ParagraphBuilder& out_;
    std::vector<WaitingNote> notes_;                     // waiting for the end of the document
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
    int noteSection_ = 0;                 // inside a section of notes kept where it stands
    const xmlNode* textParent_ = nullptr; // the last image's parent, and whether it holds text
    bool parentHoldsText_ = false;
    const xmlNode* documentBody_ = nullptr;
    bool alternativesCounted_ = false;                  // in the document being read
    std::unordered_map<std::string, int> alternatives_; // formulas by their alternative text
};

// The language an html element declares (xml:lang or lang), as a tag; empty when none.
std::string declaredLanguage(const xmlNode* html);

// A whole HTML or XHTML book. A document that starts as XML is read as XML first, and as HTML
// when it is no well-formed XML (said in the book's notices); `encoding` is the one --from
// names, for an HTML document that names none.
BookText readHtml(const std::string& bytes, const std::string& encoding);
