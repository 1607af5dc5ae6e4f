#include "book_text/book_file.h"

#include "book_text/book_language.h"
#include "book_text/book_text.h"
#include "book_text/utf8.h"
#include "book_text/zip_access.h"
#include "common/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <zlib.h>

namespace {

bool startsWithNoCase(std::string_view text, size_t at, std::string_view start) {
    if (text.size() - at < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != start[i]) return false;
    }
    return true;
}

// Larger plain texts grow as they are read: most of such a text is refused as too long before
// it is all there.
constexpr size_t maxPlainTextReserve = size_t(128) << 20;

std::string mebibytes(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

std::string textTooLong() {
    return "the text grows beyond " + mebibytes(maxBookTextBytes);
}

// Where the bytes of a book go as they are read. A document of markup (XML, HTML) keeps its
// markup and its text, but neither the contents of comments nor those of elements that hold no
// text of the book (an FB2 binary, an HTML script or style), so that a book with an image of
// hundreds of megabytes is held without it; and its text, counted as it comes (blanks aside),
// may not outgrow a book's. Any other book is kept as it is, its text counted the same way when
// it is a plain text.
class BookBytes {
  public:
    explicit BookBytes(std::string& out) : out_(out) {}

    // The first bytes decide how the rest are taken: `markup` filters them, `counted` bounds
    // the text of a plain text.
    void decide(bool markup, bool counted) {
        markup_ = markup;
        counted_ = counted;
    }

    void append(const char* bytes, size_t length) {
        if (!markup_) {
            if (counted_) countText(bytes, length);
            out_.append(bytes, length);
            return;
        }
        pending_.append(bytes, length);
        filter(false);
    }

    void finish() {
        if (markup_) filter(true);
    }

  private:
    enum class State { text, tag, comment, cdata, dropped };

    void countText(const char* bytes, size_t length) {
        for (size_t i = 0; i < length; ++i)
            if (!isSpaceByte(bytes[i])) ++text_;
        if (text_ > maxBookTextBytes) throw BookProblem(textTooLong());
    }

    // Takes what it can of pending_; a few bytes that need the next ones to be told stay.
    void filter(bool last) {
        const std::string_view in = pending_;
        size_t at = 0;
        while (at < in.size()) {
            if (state_ == State::text) {
                size_t open = in.find('<', at);
                if (open == std::string_view::npos) open = in.size();
                countText(in.data() + at, open - at);
                out_.append(in.substr(at, open - at));
                at = open;
                if (at == in.size()) break;
                // "<![CDATA[" is the longest start told here.
                if (in.size() - at < 9 && !last) break;
                if (in.compare(at, 4, "<!--") == 0) {
                    state_ = State::comment;
                    at += 4;
                    continue;
                }
                if (in.compare(at, 9, "<![CDATA[") == 0) {
                    state_ = State::cdata;
                    out_.append(in.substr(at, 9));
                    at += 9;
                    continue;
                }
                closing_.clear();
                for (const char* name : {"binary", "script", "style"}) {
                    const size_t length = std::strlen(name);
                    if (startsWithNoCase(in, at + 1, name) && at + 1 + length < in.size() &&
                        std::strchr(" \t\r\n>/", in[at + 1 + length]) != nullptr)
                        closing_ = std::string("</") + name;
                }
                state_ = State::tag;
                quote_ = 0;
                out_ += '<';
                ++at;
            } else if (state_ == State::tag) {
                size_t i = at;
                for (; i < in.size(); ++i) {
                    const char c = in[i];
                    if (quote_ != 0) {
                        if (c == quote_) quote_ = 0;
                    } else if (c == '"' || c == '\'') {
                        quote_ = c;
                    } else if (c == '>') {
                        break;
                    }
                }
                if (i == in.size()) {
                    out_.append(in.substr(at));
                    at = in.size();
                    break;
                }
                out_.append(in.substr(at, i + 1 - at));
                const bool empty = i > 0 && in[i - 1] == '/';
                state_ = !closing_.empty() && !empty ? State::dropped : State::text;
                at = i + 1;
            } else if (state_ == State::comment || state_ == State::cdata) {
                const std::string_view close = state_ == State::comment ? "-->" : "]]>";
                const size_t end = in.find(close, at);
                const size_t upTo = end == std::string_view::npos
                                        ? (last ? in.size() : std::max(at, in.size() - 2))
                                        : end + close.size();
                if (state_ == State::cdata) {
                    countText(in.data() + at, upTo - at);
                    out_.append(in.substr(at, upTo - at));
                }
                at = upTo;
                if (end == std::string_view::npos) break;
                state_ = State::text;
            } else { // dropped, up to the end tag
                size_t end = at;
                while ((end = in.find("</", end)) != std::string_view::npos &&
                       !startsWithNoCase(in, end, closing_))
                    end += 2;
                if (end == std::string_view::npos) {
                    at = last ? in.size() : std::max(at, in.size() - closing_.size());
                    break;
                }
                at = end;
                state_ = State::text;
                closing_.clear();
            }
        }
        pending_.erase(0, at);
        if (last) {
            out_ += pending_;
            pending_.clear();
        }
    }

    std::string& out_;
    std::string pending_;
    std::string closing_; // the end tag that ends what is dropped: "</binary"
    State state_ = State::text;
    char quote_ = 0;
    bool markup_ = false;
    bool counted_ = false;
    size_t text_ = 0;
};

// The first bytes of a book are markup: after a byte order mark and blanks, a "<" and a name,
// "!" or "?". UTF-16 is left as it is.
bool startsAsMarkup(std::string_view bytes) {
    size_t at = byteOrderMarkLength(bytes);
    while (at < bytes.size() && isSpaceByte(bytes[at]))
        ++at;
    if (at + 1 >= bytes.size() || bytes[at] != '<') return false;
    const char next = bytes[at + 1];
    return next == '!' || next == '?' || (next >= 'A' && next <= 'Z') ||
           (next >= 'a' && next <= 'z');
}

bool startsAsUtf16(std::string_view bytes) {
    return bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                                 (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF));
}

bool isGzip(std::string_view bytes) {
    return bytes.size() >= 2 && uint8_t(bytes[0]) == 0x1F && uint8_t(bytes[1]) == 0x8B;
}

// Takes the first bytes of what a book holds (decompressed already) to decide how the rest go.
void decideFrom(std::string_view first, BookBytes& out) {
    const bool zip =
        first.compare(0, 4, "PK\x03\x04") == 0 || first.compare(0, 4, "PK\x05\x06") == 0;
    const bool markup = !zip && startsAsMarkup(first);
    out.decide(markup, !zip && !markup && !startsAsUtf16(first));
}

// Reads gzip-compressed data (one member or several one after another) from `file`, whose
// first `start` bytes are read already, through zlib, bounded like an archive's member.
std::string readGzip(FILE* file, std::string start, BookBytes& out) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return "out of memory for zlib";
    std::string problem;
    std::string input = std::move(start);
    char output[1 << 16];
    uint64_t read = input.size(), written = 0;
    bool decided = false, ended = false;
    for (;;) {
        if (input.empty()) {
            input.resize(1 << 16);
            const size_t got = std::fread(input.data(), 1, input.size(), file);
            input.resize(got);
            read += got;
            if (read > maxBookFileBytes) {
                problem = "larger than " + mebibytes(maxBookFileBytes) + ", more than a book";
                break;
            }
            if (got == 0) {
                if (std::ferror(file) != 0)
                    problem = std::string("cannot read it: ") + std::strerror(errno);
                else if (!ended)
                    problem = "gzip-compressed, but it ends early (cut short?)";
                break;
            }
        }
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(input.size());
        int status = Z_OK;
        while (stream.avail_in > 0 && problem.empty()) {
            if (ended) {
                // Another member follows; anything else after the last one is no gzip data.
                if (!isGzip(std::string_view(reinterpret_cast<const char*>(stream.next_in),
                                             stream.avail_in)) &&
                    stream.avail_in >= 2) {
                    problem = "gzip-compressed, but with other data after it";
                    break;
                }
                inflateReset(&stream);
                ended = false;
            }
            stream.next_out = reinterpret_cast<Bytef*>(output);
            stream.avail_out = sizeof output;
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                problem =
                    std::string("gzip-compressed, but broken (") +
                    (stream.msg != nullptr ? stream.msg : "zlib error " + std::to_string(status)) +
                    ")";
                break;
            }
            const size_t got = sizeof output - stream.avail_out;
            written += got;
            if (written > maxMemberBytes) {
                problem = "gzip-compressed, and it expands to more than " +
                          mebibytes(maxMemberBytes) + ", more than a book";
                break;
            }
            const uint64_t consumed = read - stream.avail_in;
            if (written >= ratioCheckedFrom && written > maxMemberRatio * consumed) {
                problem = "gzip-compressed, and it expands more than " +
                          std::to_string(maxMemberRatio) + " times (a gzip bomb?)";
                break;
            }
            if (!decided && got > 0) {
                decideFrom(std::string_view(output, got), out);
                decided = true;
            }
            out.append(output, got);
            if (status == Z_STREAM_END) ended = true;
            if (status == Z_BUF_ERROR && stream.avail_in > 0 && got == 0) {
                problem = "gzip-compressed, but broken";
                break;
            }
        }
        input.clear();
        if (!problem.empty()) break;
    }
    inflateEnd(&stream);
    return problem;
}

} // namespace

bool readWholeBook(const std::string& path, std::string& bytes, std::string& problem,
                   bool* compressed) {
    // A device or a pipe is refused before it is opened: it may never end. (Reading a folder
    // fails on its own, in the system's words.)
    const std::string other = notPlainFile(path);
    if (!other.empty() && other != "a folder") {
        problem = other + ", not a book file";
        return false;
    }
    FILE* file = openFile(path, "rb");
    if (file == nullptr) {
        problem = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        std::fclose(file);
        problem = "not a plain file, not a book file";
        return false;
    }
    BookBytes out(bytes);
    try {
        std::string first(1 << 16, '\0');
        first.resize(std::fread(first.data(), 1, first.size(), file));
        if (compressed != nullptr) *compressed = isGzip(first);
        if (isGzip(first)) {
            problem = readGzip(file, std::move(first), out);
        } else {
            // A plain text is held once: room for all of it at the start, rather than a string
            // that doubles as it grows, as long as that room leaves some for its paragraphs.
            // (A document of markup may be held without most of its bytes.)
            decideFrom(first, out);
            if (!startsAsMarkup(first) && size_t(status.st_size) <= maxPlainTextReserve)
                bytes.reserve(size_t(status.st_size));
            out.append(first.data(), first.size());
            // The file's size is bounded, not only what is held of it: a comment may run on.
            char chunk[1 << 16];
            size_t got, read = first.size();
            while (read <= maxBookFileBytes &&
                   (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
                read += got;
                out.append(chunk, got);
            }
            if (read > maxBookFileBytes)
                problem = "larger than " + mebibytes(maxBookFileBytes) + ", more than a book";
            else if (std::ferror(file) != 0)
                problem = std::string("cannot read it: ") + std::strerror(errno);
        }
        if (problem.empty()) out.finish();
    } catch (const BookProblem& refused) {
        problem = refused.what();
    } catch (const std::bad_alloc&) {
        problem = "out of memory";
    }
    std::fclose(file);
    return problem.empty();
}

namespace {

// Reads the book, then writes its text in the code page `mapFor` gives for it.
template <class MapFor>
std::string convert(const std::string& path, const PlainTextOptions& plain,
                    ConvertedBook& converted, const HyphenationChoice& hyphenation, MapFor mapFor) {
    std::string bytes, problem;
    if (!readWholeBook(path, bytes, problem, &converted.compressed)) return path + ": " + problem;
    // "book.html.gz" is named as an HTML book.
    std::string name = path;
    if (converted.compressed && name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
        name.resize(name.size() - 3);
    try {
        BookText book = readBook(bytes, plain, converted.kind, name);
        std::string().swap(bytes); // the file is not needed while its text is written
        converted.notices = std::move(book.notices);
        converted.language = book.language;
        converted.encodingFound = std::move(book.encodingFound);
        const CodePageMap* map = nullptr;
        problem = mapFor(converted, map);
        if (!problem.empty()) return path + ": " + problem;
        if (hyphenation.enabled) {
            TextHyphenation hyphenating(hyphenation, book.language, *map, converted.notices);
            converted.text = encodeBook(book, *map, converted.summary, &hyphenating);
            if (hyphenating.writesBreakPoints()) converted.notices.push_back(hyphenating.summary());
        } else {
            converted.text = encodeBook(book, *map, converted.summary);
        }
    } catch (const BookProblem& refused) {
        return path + ": " + refused.what();
    } catch (const std::bad_alloc&) {
        return path + ": out of memory";
    }
    return "";
}

} // namespace

std::string convertBook(const std::string& path, const PlainTextOptions& plain,
                        const CodePageMap& map, ConvertedBook& converted,
                        const HyphenationChoice& hyphenation) {
    return convert(path, plain, converted, hyphenation,
                   [&](ConvertedBook&, const CodePageMap*& chosen) {
                       chosen = &map;
                       return std::string();
                   });
}

std::string convertBookInItsCodePage(const std::string& path, const PlainTextOptions& plain,
                                     CodePageMap& map, ConvertedBook& converted,
                                     const HyphenationChoice& hyphenation) {
    return convert(
        path, plain, converted, hyphenation, [&](ConvertedBook& book, const CodePageMap*& chosen) {
            book.codePage = codePageForBook(book.language, book.encodingFound, book.codePageReason);
            chosen = &map;
            return mapCodePage(book.codePage.c_str(), map);
        });
}
