// A MathML formula as a line of plain text, the way formulas are written where there is no
// typesetting: x_1 + y, a_(ij), x^2, sqrt(x), (a + b)/c, sum_(i=1)^n.
#pragma once

#include <libxml/tree.h>
#include <string>

// The formula's TeX annotation (application/x-tex or TeX), or empty when it has none.
std::string formulaTex(const xmlNode* math);

// The formula's content in that linear form, its annotations left out; empty when it shows
// nothing (no symbols, or only an image).
std::string linearFormula(const xmlNode* math);
