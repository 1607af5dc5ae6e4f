/*
 * Parses the book as one XML document and walks its bodies twice, first those of the text, then
 * those of the notes. The order matters: the first walk stores the mark of each note reference
 * under the note's id, and the second looks the marks up to put them before the notes. Within a
 * body, block handles structure and inlineText the content of a paragraph; both count into one
 * depth and give flat text past a limit. All output goes to one ParagraphBuilder, whose end()
 * calls around each block keep its text apart from its neighbours.
 */
#include "book_text/fb2_reader.h"

#include "book_text/book_language.h"
#include "book_text/utf8.h"
#include "book_text/xml_handling.h"

#include <unordered_map>

namespace {

// The names are compared exactly; a body with another name or none is read as text.
bool isNotesBody(const xmlNode* body) {
    const std::string name = attribute(body, "name");
    return name == "notes" || name == "comments";
}

// The code a paragraph holds and nothing else, as each line of a listing is written in FB2
// (<p><code>    echo "$i"</code></p>), or null.
const xmlNode* soleCode(const xmlNode* paragraph) {
    // Blanks around the code are allowed, but a second element or visible text is not:
    // <p><code>a</code> b</p> gives null and is read as an ordinary paragraph.
    const xmlNode* code = nullptr;
    for (const xmlNode* child = paragraph->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            if (code != nullptr || !isElement(child, "code")) return nullptr;
            code = child;
        } else if (!blanksCollapsed(nodeText(child)).empty()) {
            return nullptr;
        }
    }
    return code;
}

// The longest label of a note (its number, a word or two).
constexpr size_t longestLabel = 16;

// Deeper than this, an element gives its text without recursion, its paragraphs parted.
constexpr int deepestStructure = 400;

// Lists the elements that blockOf ends a paragraph for, except image. An element added there
// belongs here too, or its text would run into its neighbours below the depth limit.
bool partsFlatText(const xmlNode* node) {
    return isElementOf(node,
                       {"p", "v", "title", "subtitle", "text-author", "tr", "empty-line", "section",
                        "epigraph", "cite", "poem", "stanza", "table", "annotation"});
}

// Below the depth limit an image gives nothing, not even its alt text, which block and
// inlineTextOf do write.
bool leftOutOfFlatText(const xmlNode* node) {
    return isElementOf(node, {"binary", "image"});
}

// One object must serve the whole book: the marks and the numbering carry over from body to body.
class Fb2Gatherer {
  public:
    explicit Fb2Gatherer(ParagraphBuilder& out) : out_(out) {}

    void body(const xmlNode* body) {
        out_.emptyLine();
        children(body);
        out_.end();
    }

    // The notes bodies at the end of the book, under their title, each note with its mark.
    // A notes body that some body of the text follows moves its notes.
    void notes(const xmlNode* body, bool moves) {
        moves_ = moves;
        const xmlNode* title = childElement(body, "title");
        const std::string heading =
            title != nullptr ? blanksCollapsed(nodeText(title).substr(0, 200)) : "";
        out_.beginHeading();
        // A missing or blank title is replaced by a heading chosen for the book.
        out_.text(heading.empty() ? notesHeadingFor(out_.book()) : heading);
        out_.endHeading();
        noteSections(body);
        out_.end();
    }

    size_t moved() const { return moved_; }

  private:
    void noteSections(const xmlNode* parent) {
        for (const xmlNode* node = parent->children; node != nullptr; node = node->next) {
            if (!isElement(node, "section")) {
                // The title is skipped, as notes() or the group branch below has written it
                // already.
                if (!isElement(node, "title")) block(node);
                continue;
            }
            const std::string id = attribute(node, "id");
            // Groups are the only sections this method recurses into, so the depth check stands
            // here. At the limit, block takes its flat path at once.
            if (id.empty() && depth_ >= deepestStructure) {
                block(node); // nested too deep for groups: its text, parted into paragraphs
                continue;
            }
            if (id.empty()) {
                // A group of notes (those of one chapter, say) under its title.
                const xmlNode* title = childElement(node, "title");
                if (title != nullptr) block(title);
                ++depth_;
                noteSections(node);
                --depth_;
                continue;
            }
            // An id makes a section a note, and sections nested in it are just part of its text.
            note(node, id);
        }
    }

    void note(const xmlNode* section, const std::string& id) {
        // The mark comes from the reference in the text, so that both match. A note nothing refers
        // to falls back on its short title, so one titled "12" still gets a mark.
        const auto found = marks_.find(id);
        std::string mark = found != marks_.end() ? found->second : "";
        const xmlNode* title = childElement(section, "title");
        const std::string label =
            title != nullptr ? blanksCollapsed(nodeText(title).substr(0, 4 * longestLabel)) : "";
        // Sizes are in bytes. "12" is a label and is left out of the note's text, as the mark
        // stands for it; "About the translation" has 21 bytes, more than 16, and stays as text. An
        // empty title counts as a label, but gives no mark. The title is cut at 64 bytes, which
        // leaves room for blanks that collapse.
        const bool titleIsLabel = title != nullptr && label.size() <= longestLabel;
        if (mark.empty() && titleIsLabel && !label.empty()) mark = bracketed(markLabel(label));
        // Closes what came before, so that the mark goes to the note's own first paragraph.
        out_.end();
        if (!mark.empty()) out_.startWith(mark);
        for (const xmlNode* child = section->children; child != nullptr; child = child->next)
            if (!(titleIsLabel && child == title)) {
                if (isElement(child, "title")) {
                    // Goes to the title's children, not to block, which would make a heading in
                    // the middle of the notes.
                    children(child); // a longer title: paragraphs of the note
                } else {
                    block(child);
                }
            }
        out_.end();
        // Clears the mark, so that a note without text leaves none for the next one.
        out_.startWith("");
        if (moves_) ++moved_;
    }

    void children(const xmlNode* node) {
        for (const xmlNode* child = node->children; child != nullptr; child = child->next)
            block(child);
    }

    void inlineChildren(const xmlNode* node) {
        for (const xmlNode* child = node->children; child != nullptr; child = child->next)
            inlineText(child);
    }

    // Inside a paragraph: text, emphasis and links give their text; a note reference its mark.
    void inlineText(const xmlNode* node) {
        // Past the limit the subtree gives its plain text; a note reference in it appears as
        // written and leaves no mark for its note.
        if (depth_ >= deepestStructure) {
            out_.text(nodeText(node));
            return;
        }
        ++depth_;
        inlineTextOf(node);
        --depth_;
    }

    void inlineTextOf(const xmlNode* node) {
        if (node->type != XML_ELEMENT_NODE) {
            out_.text(nodeText(node));
            return;
        }
        if (isElement(node, "a") && attribute(node, "type") == "note") {
            reference(node);
            return;
        }
        if (isElement(node, "image")) {
            const std::string alt = textAttribute(node, "alt");
            // The blanks keep the alt text from running into the words on either side.
            out_.blank();
            out_.text(alt);
            out_.blank();
            return;
        }
        inlineChildren(node);
    }

    void reference(const xmlNode* node) {
        std::string label = markLabel(blanksCollapsed(nodeText(node).substr(0, 4 * longestLabel)));
        // A reference with no label, or one over 16 bytes, gets a number. The counter moves only
        // for these: labels "7", "" and "see the long remark" (19 bytes) end up as 7, 1 and 2.
        if (label.empty() || label.size() > longestLabel) label = std::to_string(++numbered_);
        const std::string mark = bracketed(label);
        std::string link = attribute(node, "href"); // l:href
        // emplace keeps the first entry, so a note referred to twice carries the mark of its first
        // reference. "#n1" is stored under "n1", the form of the section's id.
        if (!link.empty() && link[0] == '#') marks_.emplace(link.substr(1), mark);
        out_.text(mark);
    }

    void block(const xmlNode* node) {
        // Keeps the call stack bounded however deeply a file nests its elements.
        if (depth_ >= deepestStructure) {
            gatherFlat(node, out_, partsFlatText, leftOutOfFlatText);
            return;
        }
        ++depth_;
        blockOf(node);
        --depth_;
    }

    void blockOf(const xmlNode* node) {
        if (node->type != XML_ELEMENT_NODE) return; // blanks between blocks
        if (isElementOf(node, {"title"})) {
            out_.beginHeading();
            // A title holds paragraphs, so its children go through block; a subtitle holds its
            // text directly and is read inline.
            children(node);
            out_.endHeading();
        } else if (isElementOf(node, {"subtitle"})) {
            out_.beginHeading();
            inlineChildren(node);
            out_.endHeading();
        } else if (const xmlNode* code = isElement(node, "p") ? soleCode(node) : nullptr) {
            // A line of a listing keeps its blanks, leading ones included.
            const std::string line = nodeText(code);
            // This branch has to come before the general one for "p", which would read the line as
            // ordinary text.
            out_.end();
            if (!line.empty()) out_.preformatted(line);
            out_.end();
        } else if (isElementOf(node, {"p", "v", "text-author"})) {
            out_.end();
            inlineChildren(node);
            out_.end();
        } else if (isElementOf(node, {"tr"})) {
            out_.end();
            // A row becomes one paragraph: cells 1, two and 3 give "1 | two | 3".
            bool first = true;
            for (const xmlNode* cell = node->children; cell != nullptr; cell = cell->next) {
                if (!isElementOf(cell, {"td", "th"})) continue;
                if (!first) out_.text(" | ");
                first = false;
                inlineChildren(cell);
            }
            out_.end();
        } else if (isElementOf(node, {"empty-line"})) {
            out_.emptyLine();
        } else if (isElementOf(node, {"image"})) {
            out_.end();
            out_.text(textAttribute(node, "alt"));
            out_.end();
        } else if (isElementOf(node, {"section", "epigraph", "cite", "poem", "stanza", "table",
                                      "annotation"})) {
            out_.end();
            children(node);
            out_.end();
        }
        // Anything else inside a body (a stray element of another vocabulary) is left out.
    }

    ParagraphBuilder& out_;
    std::unordered_map<std::string, std::string> marks_; // a note's id: its reference's mark
    // Counts the references that had no usable label, over the whole book.
    size_t numbered_ = 0;
    size_t moved_ = 0;
    // Set by notes() for the body in hand and read by note(), which then counts each note as
    // moved.
    bool moves_ = false;
    // Open levels of block, inline and group recursion together, held against deepestStructure.
    int depth_ = 0;
};

// A body of the text comes after this one.
bool textFollows(const xmlNode* body) {
    // Looks only at later siblings, and further notes bodies do not count: with text, notes,
    // comments the answer is false for both of the last two.
    for (const xmlNode* next = body->next; next != nullptr; next = next->next)
        if (isElement(next, "body") && !isNotesBody(next)) return true;
    return false;
}

} // namespace

Fb2Likeness fb2Likeness(const std::string& bytes) {
    const DocumentStart start = documentStart(bytes);
    if (!start.markup) return Fb2Likeness::no;
    // The start ends before the root element can be told, so neither yes nor no would be
    // justified.
    if (!start.complete) return Fb2Likeness::undecided;
    // A namespace prefix is dropped, so "fb:FictionBook" is recognised as well.
    const size_t colon = start.root.find(':');
    const std::string local =
        colon == std::string::npos ? start.root : start.root.substr(colon + 1);
    return local == "FictionBook" ? Fb2Likeness::yes : Fb2Likeness::no;
}

bool looksLikeFb2(const std::string& bytes) {
    // Undecided counts as no here.
    return fb2Likeness(asciiReadable(bytes, "the book")) == Fb2Likeness::yes;
}

BookText readFb2(const std::string& bytes, const std::string& what) {
    const XmlText text = prepareXmlText(bytes, what);
    const XmlDocument doc = parseXml(text, what);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!isElement(root, "FictionBook")) throw BookProblem(what + " is no FictionBook document");
    BookText book;
    if (!text.notice.empty()) book.notices.push_back(text.notice);
    const xmlNode* description = childElement(root, "description");
    const xmlNode* titleInfo =
        description != nullptr ? childElement(description, "title-info") : nullptr;
    const xmlNode* lang = titleInfo != nullptr ? childElement(titleInfo, "lang") : nullptr;
    // Stored before any body is gathered, because notesHeadingFor is given the book while the
    // notes are written.
    if (lang != nullptr) book.language = languageTag(nodeText(lang));
    ParagraphBuilder out(book);
    Fb2Gatherer gatherer(out);
    for (const xmlNode* body = root->children; body != nullptr; body = body->next)
        if (isElement(body, "body") && !isNotesBody(body)) gatherer.body(body);
    for (const xmlNode* body = root->children; body != nullptr; body = body->next)
        if (isElement(body, "body") && isNotesBody(body)) gatherer.notes(body, textFollows(body));
    out.end();
    // Complete only after the second walk, which does the counting.
    book.notesMoved = gatherer.moved();
    return book;
}
