// The typeset flow: the text flow taken when line 40 of the settings holds JUSTIFY or HYPHENS
// (or both). It reads "text.txt" as the plain flow does (a CR ends a paragraph, each paragraph
// opens with the two-blank indent) and places its lines in the same columns and pages, but sets
// each paragraph as a whole (layout/paragraph_breaking.h):
// - HYPHENS: byte 173, the soft hyphen, is a place where the line may break; it draws nothing
//   and takes no width, and where the line breaks there the font's hyphen (byte 45) ends it. A
//   line may also break after a hyphen that stands between two letters. Soft hyphens do not
//   count toward a line's 255 bytes. Without HYPHENS byte 173 is an ordinary glyph byte.
// - JUSTIFY: every line of a paragraph but its last is widened to the column's width, its
//   blanks and no-break spaces between words each made wider by whole pixels, the extra pixels
//   spread as evenly as they go (no two differ by more than one), so that the line's advance
//   widths add up to right - left + 1. The indent and the blank of a break do not widen. A line
//   with no blank between words, one cut inside a word (too wide for the column, or at 255
//   bytes) and one wider than the column stay left-aligned.
// - With either word: the blanks where a line breaks are drawn on neither line; a one-line
//   paragraph that follows an empty line (a heading) is never a column's last line, unless the
//   text ends with it; an empty line that would open a column is left out; a paragraph of four
//   lines or more leaves no single line at a column's foot or head. These rules yield in a
//   column of fewer than 8 lines.
// A paragraph is set for the width of the column its first line lands in; when it runs into a
// column of another width, its lines from the first one that lands there are set again for
// that column, and so on.
#pragma once

// Lays out the whole text as flowText does (layout/text_flow.h), typeset as the settings say.
void typesetText();
