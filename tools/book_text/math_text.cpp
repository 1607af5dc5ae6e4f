/*
 * Turns a MathML tree into one line of text, or finds the TeX that the formula carries as an
 * annotation. The linear form comes from a recursive walk: an element's children are written
 * first, and their strings are then joined with signs, brackets and blanks according to the
 * element's name. Scripts and fractions bracket their parts where needed, and rows, fences and
 * tables clean up the blanks that operators leave. The two public functions work apart from each
 * other and leave the tree as it is.
 */
#include "book_text/math_text.h"

#include "book_text/utf8.h"
#include "book_text/xml_handling.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Deeper than this a formula gives the text of its symbols one after another.
constexpr int deepestFormula = 64;

// A decimal point counts as a digit here, so 12.5 stays without brackets as a script; "3,14" does
// not pass and gets them. Empty text is no number.
bool isAllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if ((c < '0' || c > '9') && c != '.') return false;
    return true;
}

// The text between two others, appended piece by piece.
std::string enclosed(const char* open, const std::string& text, const char* close) {
    std::string out;
    out.reserve(std::strlen(open) + text.size() + std::strlen(close));
    out.append(open).append(text).append(close);
    return out;
}

// One symbol or number needs no brackets around it as a script, a numerator or a denominator;
// anything longer does, unless it has them already.
std::string grouped(const std::string& text) {
    // Characters are counted, not bytes, so a Greek letter of two bytes stays bare. Empty text
    // returns here as well, which the calls of front() and back() below rely on.
    if (countCharacters(text) <= 1 || isAllDigits(text)) return text;
    // A bracket at both ends is not enough: the first must close at the very end. In "(a)(b)" the
    // count falls to 0 at the third character with more to come, so the whole becomes "((a)(b))";
    // "(a + b)" reaches 0 at its last character and is returned unchanged.
    if (text.front() == '(' && text.back() == ')') {
        int open = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            open += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
            if (open == 0 && i + 1 < text.size()) return enclosed("(", text, ")");
        }
        return text;
    }
    return enclosed("(", text, ")");
}

// Operators written with a blank on either side between two operands.
bool isInfix(const std::string& op) {
    // The whole operator text must match an entry; an operator not listed is written without
    // blanks around it.
    static const char* const infix[] = {
        "+",      "-",      "=",      "<",      ">",      "\u2212", "\u00B1", "\u2213", "\u00D7",
        "\u00F7", "\u22C5", "\u00B7", "\u2260", "\u2264", "\u2265", "\u2248", "\u2261", "\u223C",
        "\u2243", "\u2245", "\u221D", "\u2208", "\u2209", "\u220B", "\u2282", "\u2283", "\u2286",
        "\u2287", "\u228A", "\u228B", "\u2284", "\u2288", "\u222A", "\u2229", "\u2227", "\u2228",
        "\u2192", "\u2190", "\u2194", "\u21D2", "\u21D0", "\u21D4", "\u21A6", "\u2295", "\u2297",
        "\u2218", "\u226A", "\u226B", "\u2264", "\u2A7D", "\u2A7E", ":=",     "\u2254", "\u2260",
    };
    for (const char* known : infix)
        if (op == known) return true;
    return false;
}

// Function application, invisible times, separator and plus: they show nothing.
bool isInvisible(const std::string& op) {
    return op == "\u2061" || op == "\u2062" || op == "\u2063" || op == "\u2064";
}

// Marks set over a letter (a bar, a hat, a dot, a tilde, an arrow): the letter stands alone.
bool isAccent(const std::string& mark) {
    static const char* const accents[] = {"\u00AF", "\u203E", "^",      "\u02C6", "\u0302",
                                          "~",      "\u02DC", "\u0303", "\u02D9", "\u0307",
                                          "\u00A8", "\u0308", "\u2192", "\u20D7", "\u02C7",
                                          "\u0332", "_",      "\u2015", "\u23DE", "\u23DF"};
    for (const char* known : accents)
        if (mark == known) return true;
    return false;
}

// Large operators whose limits stand under and over them.
bool isLargeOperator(const std::string& base) {
    // Compared with the base once it is written out, so function names such as lim stand beside
    // the signs.
    static const char* const large[] = {"\u2211", "\u220F", "\u2210", "\u222B", "\u222C",
                                        "\u222D", "\u222E", "\u22C3", "\u22C2", "\u2A01",
                                        "lim",    "max",    "min",    "sup",    "inf"};
    for (const char* known : large)
        if (base == known) return true;
    return false;
}

// Keeps no state between calls: of() chooses by element name, and the helpers call it again for
// the children with depth + 1, so depth is the nesting level reached.
class LinearWriter {
  public:
    std::string of(const xmlNode* node, int depth) {
        // Text nodes get here too, since elementChildren() keeps text that stands straight in a
        // row.
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE ||
            node->type == XML_ENTITY_REF_NODE)
            return blanksCollapsed(nodeText(node));
        // Comments and processing instructions show nothing.
        if (node->type != XML_ELEMENT_NODE) return "";
        // Ends the recursion for deeply nested input; from here on the structure is lost but the
        // symbols are kept.
        if (depth > deepestFormula) return blanksCollapsed(nodeText(node));
        // These must be caught before the row case at the end, which would write out their
        // content.
        if (isElementOf(node, {"annotation", "annotation-xml", "mphantom", "none", "mprescripts"}))
            return "";
        if (isElementOf(node, {"mi", "mn", "mtext", "ms"})) return blanksCollapsed(nodeText(node));
        if (isElement(node, "mo")) return operatorText(node);
        if (isElement(node, "mspace")) return " ";
        // The first element child is the formula itself; its other forms follow it and are passed
        // over.
        if (isElement(node, "semantics")) {
            for (const xmlNode* child = node->children; child != nullptr; child = child->next)
                if (child->type == XML_ELEMENT_NODE) return of(child, depth + 1);
            return "";
        }
        const std::vector<const xmlNode*> parts = elementChildren(node);
        // A missing child counts as empty text, so an element with too few children is still
        // written: msub with x alone gives "x_".
        const auto part = [&](size_t i) {
            return i < parts.size() ? of(parts[i], depth + 1) : std::string();
        };
        if (isElement(node, "msub")) return part(0) + "_" + grouped(part(1));
        if (isElement(node, "msup")) return part(0) + "^" + grouped(part(1));
        // The blank parts a large operator from what follows it: an integral from 0 to 1 gives
        // "∫_0^1 " and then the integrand.
        if (isElement(node, "msubsup"))
            return part(0) + "_" + grouped(part(1)) + "^" + grouped(part(2)) +
                   (isLargeOperator(part(0)) ? " " : "");
        if (isElement(node, "mfrac")) return grouped(part(0)) + "/" + grouped(part(1));
        // msqrt takes any number of children as one row, unlike mroot, which has a base and an
        // index.
        if (isElement(node, "msqrt")) return enclosed("sqrt(", row(parts, depth), ")");
        // MathML puts the base first and the index second, so the children x and 3 give
        // "root(3)(x)".
        if (isElement(node, "mroot"))
            return enclosed("root(", part(1), ")") + enclosed("(", part(0), ")");
        if (isElementOf(node, {"munder", "mover", "munderover"})) return limits(node, parts, depth);
        if (isElement(node, "mfenced")) return fenced(node, parts, depth);
        if (isElement(node, "mtable")) return table(parts, depth);
        if (isElement(node, "mmultiscripts")) return multiscripts(parts, depth);
        return row(parts, depth); // math, mrow, mstyle, mpadded, menclose, merror, mtd, ...
    }

  private:
    // Keeps the order of the children, which the callers read by position. Empty elements such as
    // none stay in the list, as they hold a script's place.
    static std::vector<const xmlNode*> elementChildren(const xmlNode* node) {
        std::vector<const xmlNode*> parts;
        for (const xmlNode* child = node->children; child != nullptr; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                parts.push_back(child);
            else if (child->type == XML_TEXT_NODE && !blanksCollapsed(nodeText(child)).empty())
                parts.push_back(child); // text straight in a row, as some writers leave it
        return parts;
    }

    std::string operatorText(const xmlNode* node) {
        const std::string op = blanksCollapsed(nodeText(node));
        // Returning nothing joins the neighbours: 2, invisible times and x give "2x".
        if (isInvisible(op)) return "";
        if (op == "," || op == ";") return op + " ";
        // An operator between two operands of a row stands apart; before its only operand
        // (-x) or as a script (x^+) not.
        if (isInfix(op) && inRow(node) && !firstOfRow(node)) return enclosed(" ", op, " ");
        return op;
    }

    // Only the direct parent counts. A plus that is itself the superscript gives "x^+", while one
    // in an mrow inside the superscript has a row around it and gives "x^(n + 1)".
    static bool inRow(const xmlNode* node) {
        return !isElementOf(node->parent, {"msub", "msup", "msubsup", "mfrac", "mroot", "munder",
                                           "mover", "munderover", "mmultiscripts"});
    }

    // Looks at element siblings alone, so the line breaks and indents of the source before an
    // operator do not make it infix.
    static bool firstOfRow(const xmlNode* node) {
        for (const xmlNode* before = node->prev; before != nullptr; before = before->prev)
            if (before->type == XML_ELEMENT_NODE) return false;
        return true;
    }

    // Also serves the elements without a form of their own, such as math and mrow, so blanks left
    // at the ends of a row by an operator or a limit go here.
    std::string row(const std::vector<const xmlNode*>& parts, int depth) {
        std::string text;
        for (const xmlNode* part : parts)
            text += of(part, depth + 1);
        return tidied(text);
    }

    // Blanks made single, none at either end or inside brackets.
    static std::string tidied(const std::string& text) {
        std::string out;
        for (const char c : blanksCollapsed(text)) {
            // Blanks are already single at this point, so skipping one after an opening bracket
            // and removing one before a closing bracket is enough: "( a )" becomes "(a)".
            if (c == ' ' && !out.empty() && (out.back() == '(' || out.back() == '[')) continue;
            if ((c == ')' || c == ']') && !out.empty() && out.back() == ' ') out.pop_back();
            out += c;
        }
        return out;
    }

    // For munder and mover the second child is the one script; munderover has the lower limit
    // second and the upper one third. The limit x → 0 under lim gives "lim_(x → 0) ", with the
    // blank for what follows.
    std::string limits(const xmlNode* node, const std::vector<const xmlNode*>& parts, int depth) {
        const std::string base = parts.empty() ? "" : of(parts[0], depth + 1);
        const std::string first = parts.size() > 1 ? of(parts[1], depth + 1) : "";
        const std::string second = parts.size() > 2 ? of(parts[2], depth + 1) : "";
        // A sum or an integral is followed by what it sums, a blank between.
        const char* after = isLargeOperator(base) ? " " : "";
        if (isElement(node, "munderover"))
            return base + "_" + grouped(first) + "^" + grouped(second) + after;
        const bool under = isElement(node, "munder");
        // A mark over or under an ordinary base is dropped, so x with a bar gives "x". Large
        // operators are left out of this test because an arrow or a tilde at them is a limit, not
        // an accent.
        if (!isLargeOperator(base) && parts.size() > 1 &&
            isAccent(blanksCollapsed(nodeText(parts[1]))))
            return base;
        return base + (under ? "_" : "^") + grouped(first) + after;
    }

    std::string fenced(const xmlNode* node, const std::vector<const xmlNode*>& parts, int depth) {
        // An attribute that is present but empty means no bracket at all, so its presence is
        // tested rather than its text; only an absent one gives the default.
        const std::string open = node->properties != nullptr && xmlHasProp(node, BAD_CAST "open")
                                     ? attribute(node, "open")
                                     : "(";
        const std::string close = node->properties != nullptr && xmlHasProp(node, BAD_CAST "close")
                                      ? attribute(node, "close")
                                      : ")";
        std::string separators =
            node->properties != nullptr && xmlHasProp(node, BAD_CAST "separators")
                ? blanksCollapsed(attribute(node, "separators"))
                : ",";
        separators.erase(std::remove(separators.begin(), separators.end(), ' '), separators.end());
        std::string text = open;
        for (size_t i = 0; i < parts.size(); ++i) {
            // The last separator repeats when the parts outnumber them: separators ";," with a, b,
            // c and d give "(a; b, c, d)". An empty attribute leaves the parts unseparated.
            if (i > 0 && !separators.empty())
                text += std::string(1, separators[std::min(i - 1, separators.size() - 1)]) + " ";
            text += of(parts[i], depth + 1);
        }
        return tidied(text + close);
    }

    // Rows parted by "; ", cells by blanks, in brackets: [a b; c d].
    std::string table(const std::vector<const xmlNode*>& rows, int depth) {
        std::string text = "[";
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r > 0) text += "; ";
            const std::vector<const xmlNode*> cells = elementChildren(rows[r]);
            for (size_t c = 0; c < cells.size(); ++c) {
                if (c > 0) text += ' ';
                text += of(cells[c], depth + 1);
            }
        }
        return tidied(text + "]");
    }

    // A base with scripts after it (and, behind mprescripts, before it).
    std::string multiscripts(const std::vector<const xmlNode*>& parts, int depth) {
        if (parts.empty()) return "";
        std::string after = of(parts[0], depth + 1), before;
        bool pre = false;
        size_t scripts = 0; // since the base, or since mprescripts
        for (size_t i = 1; i < parts.size(); ++i) {
            // What follows stands before the base, and the turns start again with a subscript: C,
            // mprescripts, n, k gives "_n^kC".
            if (isElement(parts[i], "mprescripts")) {
                pre = true;
                scripts = 0;
                continue;
            }
            // Subscripts and superscripts take turns, a subscript first.
            const bool sub = scripts++ % 2 == 0;
            const std::string script = of(parts[i], depth + 1);
            // An empty script writes nothing but has used its turn, so the next keeps its place:
            // T, none, k gives "T^k".
            if (script.empty()) continue;
            std::string& side = pre ? before : after;
            side += sub ? '_' : '^';
            side += grouped(script);
        }
        return before + after;
    }
};

} // namespace

// Walks the children of math and, at a semantics element, goes down into it without coming back;
// other elements are not entered. The first annotation with a matching encoding and some text
// wins, and an empty one is passed over.
std::string formulaTex(const xmlNode* math) {
    const xmlNode* at = math->children;
    while (at != nullptr) {
        if (isElement(at, "annotation")) {
            const std::string encoding = attribute(at, "encoding");
            if (encoding == "application/x-tex" || encoding == "TeX") {
                const std::string tex = blanksCollapsed(nodeText(at));
                if (!tex.empty()) return tex;
            }
        }
        // The semantics element holds the annotations beside the formula.
        at = isElement(at, "semantics") ? at->children : at->next;
    }
    return "";
}

// Depth 0 is the math element itself, which is written as a row.
std::string linearFormula(const xmlNode* math) {
    return LinearWriter().of(math, 0);
}
