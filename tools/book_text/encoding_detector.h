// Telling the single-byte encoding of a text that is neither UTF-8 nor UTF-16 from its letters:
// Windows-1251, KOI8-R, KOI8-U, CP866 or ISO-8859-5 for Cyrillic, Windows-1252 (which takes in
// ISO-8859-1), Windows-1250 or ISO-8859-2 for Latin scripts.
//
// The bytes from 128 up are read in each of these encodings in turn and weighed by how often
// their letters come in the prose of the languages written in it (letter_frequencies.h), the
// best of those languages counting; a letter cased against its neighbours (a capital after a
// small letter) or a Cyrillic letter beside an ASCII one (a Latin word misread) costs, a
// byte the encoding leaves undefined rules it out. The encoding that weighs most wins; of two
// that read the text alike, the first in the order above (KOI8-U thus only where Ukrainian
// letters come, WINDOWS-1252 for a Latin-1 text). A text whose best reading still looks like
// no language's is not placed.
#pragma once

#include <string>
#include <string_view>

// At most this much of the start of a text is read to tell its encoding.
constexpr size_t encodingSampleBytes = size_t(1) << 20;

// The encoding by the name --from takes ("KOI8-R"), or "" when the text cannot be placed.
std::string detectSingleByteEncoding(std::string_view bytes);

// The encodings the detector tells apart, for a message: "WINDOWS-1251, KOI8-R, ...".
std::string detectableEncodings();

// The encoding of a text that is not UTF-8 from byte offset `invalidAt` on, as
// detectSingleByteEncoding finds it; a text it cannot place is a BookProblem that names the
// encodings to try with --from.
std::string encodingFromText(std::string_view bytes, size_t invalidAt);
