// Reading a book file whole, within the size a book may have.
#pragma once

#include <cstddef>
#include <string>

// A book file may be at most this large; its text is bounded further (maxBookTextBytes).
constexpr size_t maxBookFileBytes = size_t(256) << 20;

// The whole file; false with `problem` set when it cannot be read or is larger than a book.
bool readWholeBook(const std::string& path, std::string& bytes, std::string& problem);
