#include "book_text/html_reader.h"

#include "book_text/book_language.h"
#include "book_text/math_text.h"
#include "book_text/utf8.h"
#include "book_text/xml_handling.h"

namespace {

// Deeper than this, an element gives its text, gathered without recursion, its blocks parting
// paragraphs (gatherFlat).
constexpr int deepestStructure = 400;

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

bool hasTypeOrRole(const xmlNode* node, std::initializer_list<const char*> types,
                   std::initializer_list<const char*> roles) {
    if (node->properties == nullptr) return false;
    const std::string type = attribute(node, "type"); // epub:type
    for (const char* word : types)
        if (hasWord(type, word)) return true;
    const std::string role = attribute(node, "role");
    for (const char* word : roles)
        if (hasWord(role, word)) return true;
    return false;
}

bool isNote(const xmlNode* node) {
    return hasTypeOrRole(node, {"footnote", "endnote", "rearnote", "note"},
                         {"doc-footnote", "doc-endnote"});
}

bool isNoteList(const xmlNode* node) {
    return hasTypeOrRole(node, {"footnotes", "endnotes", "rearnotes"}, {"doc-endnotes"});
}

bool isNoteReference(const xmlNode* node) {
    return hasTypeOrRole(node, {"noteref"}, {"doc-noteref"});
}

bool isBlankText(const std::string& text) {
    for (const char c : text)
        if (!isSpaceByte(c)) return false;
    return true;
}

// The text of an element in a few bytes (a mark, a heading), without recursion, or "" when it
// holds more than `limit`.
std::string shortText(const xmlNode* node, size_t limit) {
    std::string text;
    const xmlNode* at = node->children;
    while (at != nullptr) {
        if (at->type != XML_ELEMENT_NODE) text += nodeText(at);
        if (text.size() > limit) return "";
        at = nextInside(node, at, at->type == XML_ELEMENT_NODE);
    }
    return blanksCollapsed(text);
}

// A link back from a note to its reference: by its role or type, or a link that shows only
// arrows and the like ("↩", "↑", "^", "[↩︎]").
bool isBackLink(const xmlNode* node) {
    if (hasTypeOrRole(node, {"backlink", "referrer"}, {"doc-backlink"})) return true;
    if (!isElement(node, "a")) return false;
    const std::string text = shortText(node, 32);
    bool arrow = false;
    for (size_t at = 0; at < text.size();) {
        const char32_t c = nextCharacter(text, at);
        if ((c >= 0x2190 && c <= 0x21FF) || c == 0x2934 || c == 0x2935 || c == 0x2B06 ||
            c == 0x2B8C || c == '^')
            arrow = true;
        else if (c != 0xFE0E && c != 0xFE0F && c != '[' && c != ']' && c != '(' && c != ')' &&
                 c != ' ')
            return false;
    }
    return arrow;
}

// A heading's permalink, which documentation generators put after each heading: a link into
// its own page that shows only a pilcrow ("<a class="headerlink" href="#intro">¶</a>").
bool isPermalink(const xmlNode* node) {
    if (!isElement(node, "a")) return false;
    if (hasWord(attribute(node, "class"), "headerlink")) return true;
    return attribute(node, "href").rfind('#', 0) == 0 && shortText(node, 8) == "\u00B6";
}

// Words a link says when it only leads to the page before, after or above, in the languages
// of the books read here; compared in lower case, arrows and brackets around them left out.
const char* const navigationWords[] = {
    // English
    "previous",
    "prev",
    "next",
    "up",
    "home",
    "top",
    "back",
    "forward",
    "previous page",
    "next page",
    "previous topic",
    "next topic",
    "parent topic",
    "previous chapter",
    "next chapter",
    "table of contents",
    "back to top",
    // Russian
    "\u043F\u0440\u0435\u0434.",
    "\u043F\u0440\u0435\u0434\u044B\u0434\u0443\u0449\u0430\u044F",
    "\u043D\u0430\u0437\u0430\u0434",
    "\u0441\u043B\u0435\u0434.",
    "\u0441\u043B\u0435\u0434\u0443\u044E\u0449\u0430\u044F",
    "\u0434\u0430\u043B\u0435\u0435",
    "\u0432\u043F\u0435\u0440\u0451\u0434",
    "\u0432\u043F\u0435\u0440\u0435\u0434",
    "\u043D\u0430\u0447\u0430\u043B\u043E",
    "\u043D\u0430\u0432\u0435\u0440\u0445",
    "\u0432\u0432\u0435\u0440\u0445",
    "\u0443\u0440\u043E\u0432\u0435\u043D\u044C \u0432\u044B\u0448\u0435", // one level up
    "\u0441\u043E\u0434\u0435\u0440\u0436\u0430\u043D\u0438\u0435",
    // Ukrainian
    "\u043F\u043E\u043F\u0435\u0440\u0435\u0434\u043D\u044F",
    "\u043D\u0430\u0441\u0442\u0443\u043F\u043D\u0430",
    "\u0434\u0430\u043B\u0456",
    "\u0432\u0433\u043E\u0440\u0443",
    "\u043F\u043E\u0447\u0430\u0442\u043E\u043A",
    // German
    "zur\u00FCck",
    "weiter",
    "vorherige",
    "n\u00E4chste",
    "nach oben",
    "hoch",
    "anfang",
    "startseite",
    "inhalt",
    // French, Spanish, Italian, Portuguese, Polish, Czech
    "pr\u00E9c\u00E9dent",
    "suivant",
    "haut",
    "accueil",
    "sommaire",
    "anterior",
    "siguiente",
    "arriba",
    "inicio",
    "precedente",
    "successivo",
    "indice",
    "pr\u00F3ximo",
    "in\u00EDcio",
    "poprzedni",
    "nast\u0119pny",
    "w g\u00F3r\u0119",
    "pocz\u0105tek",
    "spis tre\u015Bci",
    "p\u0159edchoz\u00ED",
    "dal\u0161\u00ED",
    "nahoru",
    "dom\u016F",
};

// Latin and Cyrillic letters in lower case, the rest as it is.
std::string lowered(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        char32_t c = nextCharacter(text, at);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 0x20;
        else if (c >= 0x0410 && c <= 0x042F)
            c += 0x20;
        else if (c >= 0x0400 && c <= 0x040F)
            c += 0x50;
        else if (((c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177)) && c % 2 == 0 &&
                 c != 0x0130)
            c += 1; // Latin Extended-A: capitals on even places here,
        else if (((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) && c % 2 == 1)
            c += 1; // on odd ones here
        appendUtf8(out, c);
    }
    return out;
}

// Arrows, brackets, quotation marks and the like that stand around a link's word.
bool isDecoration(char32_t c) {
    return c == ' ' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' ||
           c == '|' || c == '/' || c == ':' || c == '-' || c == 0xAB || c == 0xBB || c == 0xB7 ||
           c == 0x2022 || c == 0x2013 || c == 0x2014 || c == 0x2039 || c == 0x203A ||
           (c >= 0x2190 && c <= 0x21FF) || (c >= 0x25B2 && c <= 0x25C5) || c == 0xA0;
}

// The text without the decorations and blanks at either end.
std::string undecorated(const std::string& text) {
    size_t start = text.size(), end = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t here = at;
        const char32_t c = nextCharacter(text, at);
        if (isDecoration(c) || (c < 0x80 && isSpaceByte(char(c)))) continue;
        if (start == text.size()) start = here;
        end = at;
    }
    return start < end ? text.substr(start, end - start) : std::string();
}

// A link that only says "previous", "next", "up" or "home".
bool isNavigationLink(const xmlNode* node) {
    if (!isElement(node, "a") || attribute(node, "href").empty()) return false;
    const std::string text = lowered(undecorated(shortText(node, 64)));
    if (text.empty()) return false;
    for (const char* word : navigationWords)
        if (text == word) return true;
    return false;
}

// Navigation around the text rather than text: the navigation bars and lists of documentation
// generators (DocBook, DITA, Sphinx) and of web pages.
bool isNavigation(const xmlNode* node) {
    if (isElement(node, "nav")) return true;
    if (node->properties == nullptr) return false;
    if (hasWord(attribute(node, "role"), "navigation")) return true;
    const std::string classes = attribute(node, "class");
    for (const char* word : {"navheader", "navfooter", "docnav", "related-links", "familylinks",
                             "relbar1", "relbar2", "sphinxsidebar", "headerlinks"})
        if (hasWord(classes, word)) return true;
    return false;
}

// A block that holds only links that lead around ("« Previous | Next »") and what parts them.
bool isNavigationBar(const xmlNode* block) {
    constexpr int mostNodes = 64;
    int nodes = 0, links = 0;
    const xmlNode* at = block->children;
    while (at != nullptr) {
        if (++nodes > mostNodes) return false;
        bool descend = false;
        if (at->type == XML_ELEMENT_NODE) {
            if (isElement(at, "a")) {
                if (!isNavigationLink(at)) return false;
                ++links;
            } else if (isElementOf(at, {"img", "math", "svg"})) {
                return false;
            } else {
                descend = at->children != nullptr;
            }
        } else if (at->type == XML_TEXT_NODE || at->type == XML_ENTITY_REF_NODE) {
            const std::string text = nodeText(at);
            if (text.size() > 64 || !undecorated(text).empty()) return false;
        }
        at = nextInside(block, at, descend);
    }
    return links > 0;
}

// A reference of the older kind: a link into the book whose text is a short mark (digits, a
// letter or two, an asterisk or a dagger), set in superscript.
bool isMarkLink(const xmlNode* node) {
    if (!isElement(node, "a") || attribute(node, "href").find('#') == std::string::npos)
        return false;
    const bool superscript = isElement(node->parent, "sup") ||
                             (node->children != nullptr && isElement(node->children, "sup") &&
                              node->children->next == nullptr) ||
                             hasWord(attribute(node, "class"), "noteref") ||
                             hasWord(attribute(node, "class"), "footnote-ref");
    if (!superscript) return false;
    const std::string label = markLabel(shortText(node, 16));
    if (label.empty() || label.size() > 8) return false;
    for (size_t at = 0; at < label.size();) {
        const char32_t c = nextCharacter(label, at);
        const bool ascii =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!ascii && c != '*' && c != 0x2020 && c != 0x2021 && c != 0x00A7) return false;
    }
    return true;
}

bool isHeading(const xmlNode* node) {
    return isElementOf(node, {"h1", "h2", "h3", "h4", "h5", "h6"});
}

bool isBlock(const xmlNode* node) {
    return isElementOf(node, {"p",       "div",     "li",         "dd",      "dt",     "blockquote",
                              "section", "article", "header",     "footer",  "aside",  "main",
                              "nav",     "figure",  "figcaption", "address", "center", "table",
                              "tr",      "caption", "ul",         "ol",      "dl",     "body",
                              "hgroup",  "details", "summary",    "td",      "th",     "tbody",
                              "thead",   "tfoot",   "pre"});
}

// A cell that holds a line of text: no list, table, heading, listing or rule inside, and a
// paragraph or two at most.
bool isSimpleCell(const xmlNode* cell) {
    int blocks = 0;
    const xmlNode* at = cell->children;
    while (at != nullptr) {
        if (at->type == XML_ELEMENT_NODE) {
            if (isHeading(at) ||
                isElementOf(at, {"table", "ul", "ol", "dl", "pre", "blockquote", "hr"}))
                return false;
            if (isElementOf(at, {"p", "div", "li", "br"}) && ++blocks > 2) return false;
        }
        at = nextInside(cell, at, at->type == XML_ELEMENT_NODE);
    }
    return true;
}

bool isCell(const xmlNode* node) {
    return isElementOf(node, {"td", "th"});
}

// An element holds text of its own (not only in its children), as a sentence with an image
// in it does.
bool holdsText(const xmlNode* node) {
    for (const xmlNode* child = node != nullptr ? node->children : nullptr; child != nullptr;
         child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_ENTITY_REF_NODE) &&
            !isBlankText(nodeText(child)))
            return true;
    return false;
}

// The image stands in a figure whose caption says what its alternative text says (as in
// <figure><img alt="A bridge"/><figcaption>A bridge</figcaption></figure>), so that the
// caption alone gives it.
bool captionRepeats(const xmlNode* image, const std::string& alt) {
    const xmlNode* figure = image->parent;
    for (int up = 0; up < 3 && figure != nullptr && !isElement(figure, "figure"); ++up)
        figure = figure->parent;
    if (figure == nullptr || !isElement(figure, "figure")) return false;
    const std::string said = blanksCollapsed(alt);
    for (const xmlNode* child = figure->children; child != nullptr; child = child->next)
        if (isElement(child, "figcaption") && shortText(child, said.size() + 64) == said)
            return true;
    return false;
}

// A list of notes with text of its own besides its notes and its first heading: an
// introduction, the headings of its parts.
bool holdsTextOfItsOwn(const xmlNode* list) {
    bool heading = false;
    const xmlNode* at = list->children;
    while (at != nullptr) {
        bool descend = at->type == XML_ELEMENT_NODE && at->children != nullptr;
        if (at->type == XML_ELEMENT_NODE) {
            if (isNote(at) || isElement(at, "li")) {
                descend = false;
            } else if (isHeading(at)) {
                if (heading) return true;
                heading = true;
                descend = false;
            }
        } else if ((at->type == XML_TEXT_NODE || at->type == XML_CDATA_SECTION_NODE) &&
                   !isBlankText(nodeText(at))) {
            return true;
        }
        at = nextInside(list, at, descend);
    }
    return false;
}

// Deeper than deepestStructure, blocks, headings and line breaks part paragraphs; what the
// text leaves out stays out.
bool partsFlatText(const xmlNode* node) {
    return isBlock(node) || isHeading(node) || isElementOf(node, {"br", "hr"});
}

bool leftOutOfFlatText(const xmlNode* node) {
    return isElementOf(node, {"head", "script", "style", "svg", "template", "math"});
}

} // namespace

void XhtmlGatherer::gatherChildren(const xmlNode* node) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        gather(child);
}

void XhtmlGatherer::gather(const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE) {
        if (node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE &&
            node->type != XML_ENTITY_REF_NODE)
            return;
        std::string text = nodeText(node);
        if (pre_ > 0) {
            if (preStart_ && !text.empty()) {
                if (text.rfind("\r\n", 0) == 0)
                    text.erase(0, 2);
                else if (text[0] == '\n')
                    text.erase(0, 1);
                preStart_ = false;
            }
            out_.preformatted(text);
        } else {
            out_.text(text);
        }
        return;
    }
    if (depth_ >= deepestStructure) {
        gatherFlat(node, out_, partsFlatText, leftOutOfFlatText);
        return;
    }
    ++depth_;
    block(node);
    --depth_;
}

void XhtmlGatherer::block(const xmlNode* node) {
    if (isElementOf(node, {"head", "script", "style", "svg", "template"})) return;
    if (isElement(node, "math")) {
        formula(node);
        return;
    }
    if (isNote(node)) {
        if (noteSection_ > 0)
            note(node);
        else
            waitingNote(node);
        return;
    }
    if (isNoteList(node) && noteSection_ == 0) {
        if (holdsTextOfItsOwn(node))
            noteSection(node);
        else
            noteList(node);
        return;
    }
    if (isBackLink(node) || isPermalink(node) || isNavigation(node)) return;
    if (isBlock(node) && !isElement(node, "body") && isNavigationBar(node)) return;
    if (!noteLabel_.empty() && isElement(node, "a") &&
        markLabel(shortText(node, 16)) == noteLabel_) {
        noteLabel_.clear(); // the note's own number, a link back: its mark stands for it
        return;
    }
    if (isNoteReference(node) || isMarkLink(node)) {
        reference(node);
        return;
    }
    const bool flowing = inline_ > 0;
    // A note whose number is a heading of its own, its text after it (as calibre turns the
    // notes of an FB2 book into pages): the mark takes the heading's place and begins the
    // note's first paragraph.
    if (!flowing && pre_ == 0 && !marks_.empty() && isHeading(node)) {
        const auto found = marks_.find(attribute(node, "id"));
        if (found != marks_.end() && bracketed(markLabel(shortText(node, 16))) == found->second) {
            out_.end();
            out_.startWith(found->second);
            marks_.erase(found);
            return;
        }
    }
    // A note of the older kind, where the book has it: it begins with the mark that refers to
    // it, in place of its own number.
    bool marked = false;
    if (!flowing && pre_ == 0 && !marks_.empty() && isBlock(node) && noteLabel_.empty()) {
        const auto found = marks_.find(attribute(node, "id"));
        if (found != marks_.end()) {
            out_.end();
            out_.startWith(found->second);
            noteLabel_ = markLabel(found->second);
            marks_.erase(found);
            marked = true;
        }
    }
    blockByKind(node, flowing);
    if (marked) {
        out_.end();
        out_.startWith("");
        noteLabel_.clear();
    }
}

void XhtmlGatherer::blockByKind(const xmlNode* node, bool flowing) {
    if (isHeading(node)) {
        if (flowing) {
            gatherChildren(node);
            return;
        }
        out_.beginHeading();
        gatherChildren(node);
        out_.endHeading();
    } else if (isElementOf(node, {"br", "hr"})) {
        if (flowing)
            out_.blank();
        else if (pre_ > 0 && isElement(node, "br"))
            out_.preformatted("\n");
        else
            out_.end();
    } else if (isElementOf(node, {"img", "area"})) {
        image(node);
    } else if (isElement(node, "tr") && !flowing) {
        row(node);
    } else if (isElement(node, "pre") && !flowing) {
        out_.end();
        ++pre_;
        preStart_ = true;
        gatherChildren(node);
        --pre_;
        preStart_ = false;
        out_.end();
    } else if (isBlock(node)) {
        if (flowing) {
            out_.blank();
            gatherChildren(node);
            out_.blank();
            return;
        }
        out_.end();
        gatherChildren(node);
        out_.end();
    } else {
        gatherChildren(node); // inline: em, strong, span, a, i, b, sup, ...
    }
}

void XhtmlGatherer::row(const xmlNode* row) {
    for (const xmlNode* cell = row->children; cell != nullptr; cell = cell->next)
        if (isCell(cell) && !isSimpleCell(cell)) {
            out_.end();
            gatherChildren(row);
            out_.end();
            return;
        }
    out_.end();
    bool first = true;
    ++inline_;
    for (const xmlNode* cell = row->children; cell != nullptr; cell = cell->next) {
        if (!isCell(cell)) continue;
        if (!first) out_.text(" | ");
        first = false;
        gatherChildren(cell);
    }
    --inline_;
    out_.end();
}

void XhtmlGatherer::image(const xmlNode* node) {
    const std::string alt = textAttribute(node, "alt");
    if (isBlankText(alt) || captionRepeats(node, alt)) return;
    // Whether the parent holds text is asked once for all the images in it.
    if (node->parent != textParent_) {
        textParent_ = node->parent;
        parentHoldsText_ = holdsText(node->parent);
    }
    if (inline_ > 0 || pre_ > 0 || parentHoldsText_) {
        out_.blank();
        out_.text(alt);
        out_.blank();
        return;
    }
    out_.end();
    out_.text(alt);
    out_.end();
}

void XhtmlGatherer::formula(const xmlNode* math) {
    // What the formula says: the TeX it was made from (which pandoc keeps in an annotation),
    // else its symbols in a line, else its alternative text, unless that is a placeholder
    // that many formulas share ("Alternative text not available").
    std::string said = formulaTex(math);
    if (said.empty()) said = linearFormula(math);
    if (said.empty()) {
        said = blanksCollapsed(textAttribute(math, "alttext"));
        if (!said.empty() && sharedAlternativeText(said)) said.clear();
    }
    const bool block = attribute(math, "display") == "block" && inline_ == 0 && pre_ == 0;
    if (block) out_.end();
    if (pre_ > 0)
        out_.preformatted(said);
    else
        out_.text(said);
    if (block) out_.end();
}

bool XhtmlGatherer::sharedAlternativeText(const std::string& alt) {
    // The formulas of the document are counted once, when the first one needs it; the counts
    // add up over the book's documents.
    if (!alternativesCounted_ && documentBody_ != nullptr) {
        alternativesCounted_ = true;
        const xmlNode* at = documentBody_;
        while (at != nullptr) {
            const bool formula = isElement(at, "math");
            if (formula) {
                const std::string text = blanksCollapsed(textAttribute(at, "alttext"));
                if (!text.empty()) ++alternatives_[text];
            }
            at = nextInside(documentBody_, at, !formula && at->type == XML_ELEMENT_NODE);
        }
    }
    const auto found = alternatives_.find(alt);
    return found != alternatives_.end() && found->second >= placeholderFormulas;
}

void XhtmlGatherer::reference(const xmlNode* node) {
    std::string label = markLabel(shortText(node, 16));
    if (label.empty() || label.size() > 12) label = std::to_string(++numbered_);
    const std::string mark = bracketed(label);
    const std::string link = attribute(node, "href");
    const size_t hash = link.find('#');
    if (hash != std::string::npos) marks_.emplace(link.substr(hash + 1), mark);
    if (!link.empty()) links_.push_back(link);
    if (pre_ > 0)
        out_.preformatted(mark);
    else
        out_.text(mark);
}

void XhtmlGatherer::noteList(const xmlNode* list) {
    // Its own heading names the notes; its notes are the elements typed as notes in it, or
    // else its list items, or else the whole list is one.
    const size_t before = notes_.size();
    std::vector<const xmlNode*> items;
    const xmlNode* at = list->children;
    while (at != nullptr) {
        bool descend = at->type == XML_ELEMENT_NODE && at->children != nullptr;
        if (at->type == XML_ELEMENT_NODE) {
            if (isNote(at)) {
                waitingNote(at);
                descend = false;
            } else if (isElement(at, "li")) {
                items.push_back(at);
                descend = false;
            } else if (isHeading(at) && notesHeading_.empty()) {
                notesHeading_ = shortText(at, 200);
                descend = false;
            }
        }
        at = nextInside(list, at, descend);
    }
    if (notes_.size() == before)
        for (const xmlNode* item : items)
            waitingNote(item);
    if (notes_.size() == before) waitingNote(list);
}

void XhtmlGatherer::waitingNote(const xmlNode* node) {
    notes_.push_back({node, out_.gathered()});
}

void XhtmlGatherer::noteSection(const xmlNode* section) {
    out_.end();
    const std::string own = notesHeading_;
    notesHeading_.clear();
    ++noteSection_;
    block(section);
    --noteSection_;
    out_.end();
    notesHeading_ = own;
}

void XhtmlGatherer::note(const xmlNode* note) {
    const auto found = marks_.find(attribute(note, "id"));
    out_.end();
    if (found != marks_.end()) {
        out_.startWith(found->second);
        noteLabel_ = markLabel(found->second);
    }
    const int inlineBefore = inline_;
    inline_ = 0;
    if (isNote(note) || isElement(note, "li") || isNoteList(note))
        gatherChildren(note);
    else
        block(note);
    inline_ = inlineBefore;
    out_.end();
    out_.startWith("");
    noteLabel_.clear();
}

void XhtmlGatherer::flushNotes() {
    if (notes_.empty()) return;
    out_.end();
    // Notes met where nothing came after them have not moved.
    const size_t gathered = out_.gathered();
    if (!out_.afterHeading()) {
        out_.beginHeading();
        out_.text(notesHeading_.empty() ? notesHeadingFor(out_.book()) : notesHeading_);
        out_.endHeading();
    }
    // A note may hold notes of its own; they follow it.
    for (size_t i = 0; i < notes_.size(); ++i) {
        const WaitingNote waiting = notes_[i];
        note(waiting.node);
        if (waiting.gatheredBefore < gathered) ++moved_;
    }
    notes_.clear();
    notesHeading_.clear();
}

void XhtmlGatherer::startDocument(const xmlNode* body) {
    documentBody_ = body;
    alternativesCounted_ = false;
}

void XhtmlGatherer::document(const xmlNode* body) {
    startDocument(body);
    gather(body);
    flushNotes();
}

void XhtmlGatherer::findTargets(const xmlNode* node) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (isNote(child) || marks_.count(attribute(child, "id")) > 0)
            notes_.push_back({child, 0}); // from outside the reading order: moved
        else if (isNoteList(child))
            noteList(child);
        else if (depth_ < deepestStructure) {
            ++depth_;
            findTargets(child);
            --depth_;
        }
    }
}

void XhtmlGatherer::notesOf(const xmlNode* body) {
    startDocument(body);
    findTargets(body);
    flushNotes();
}

std::vector<std::string> XhtmlGatherer::takeReferenceLinks() {
    std::vector<std::string> links;
    links.swap(links_);
    return links;
}

std::string declaredLanguage(const xmlNode* html) {
    // xml:lang and lang are both "lang" by their local name.
    return languageTag(attribute(html, "lang"));
}

BookText readHtml(const std::string& bytes, const std::string& encoding) {
    const XmlText text = prepareXmlText(bytes, "the book");
    BookText book;
    if (!text.notice.empty()) book.notices.push_back(text.notice);
    XmlDocument doc;
    if (documentStart(text.bytes()).xmlDeclaration) {
        try {
            doc = parseXml(text, "the book");
        } catch (const BookProblem& problem) {
            book.notices.push_back(std::string("read as HTML: ") + problem.what());
        }
    }
    const bool asHtml = doc == nullptr;
    if (asHtml) doc = parseHtml(text, encoding, HtmlUnnamed::refused);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const xmlNode* body = root != nullptr ? childElement(root, "body") : nullptr;
    if (root != nullptr) book.language = declaredLanguage(root);
    ParagraphBuilder out(book);
    XhtmlGatherer gatherer(out);
    out.mayHoldBadUtf8(asHtml);
    if (body != nullptr) gatherer.document(body);
    out.end();
    book.notesMoved = gatherer.notesMoved();
    return book;
}
