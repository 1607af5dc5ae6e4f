/*
 * Decides whether a folder may be used for a book's pages, claims it with a marker file, and
 * carries earlier pages through a new run without losing them early. Names are sorted by
 * folderEntryKind, and a marked folder holding a name it calls foreign is refused before anything
 * in it is touched. claimFolder fills a BookFolder with the path, the marker's lock and a state,
 * which later steps read to know what they may remove. setAsideOldPages then renames the old page
 * folders; removeOldPages deletes them once they are no longer wanted, while undoClaim puts them
 * back. Functions that can fail return a message, and an empty string means success.
 */
#include "book/book_folder.h"

#include "common/device_names.h"

#include <cstring>

namespace {

// Folders renamed by an earlier run are recognised by this prefix alone, so with a different
// prefix they would count as foreign and the folder would be refused.
constexpr const char* setAsidePrefix = ".veltrana-book-old-";
// removeOldPages compares with these entries by index to tell finished files from temporary ones.
// A name added here must be added to that test too, or the finished file would be deleted as half
// written.
constexpr const char* ownFileNames[] = {"TimesNewRoman13.mzf", "text.txt", "veltrana.ini"};

// Folds ASCII letters only, whatever the locale; bytes of UTF-8 letters pass through unchanged.
char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameLetters(const std::string& text, const char* word) {
    if (text.size() != std::strlen(word)) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (lowerCase(text[k]) != lowerCase(word[k])) return false;
    return true;
}

bool endsWithLetters(const std::string& text, const char* end) {
    const size_t length = std::strlen(end);
    // The length test comes first because the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= length && sameLetters(text.substr(text.size() - length), end);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(const std::string& text) {
    // Empty is not a number: this makes isTemporaryOf refuse a tail such as "4242." with nothing
    // after its dot.
    if (text.empty()) return false;
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

// The ends of names that books have, stripped one after another.
bool isBookExtension(const std::string& extension) {
    for (const char* name : {"txt", "text", "fb2", "zip", "epub", "htm", "html", "xhtml", "xml"})
        if (sameLetters(extension, name)) return true;
    return false;
}

size_t nameStart(const std::string& path, const char* separators) {
    const size_t slash = path.find_last_of(separators);
    return slash == std::string::npos ? 0 : slash + 1;
}

// A temporary name of writeFileAtomically for `name` (".text.txt.Ab12Cd" on POSIX,
// ".text.txt.4242.0" on Windows), or of the marker while it is made.
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    // A name that already starts with a dot, as a hidden file does, gets no second one. `name`
    // must not be empty.
    const std::string start = (name[0] == '.' ? "" : ".") + name + ".";
    if (entry.size() <= start.size() || entry.compare(0, start.size(), start) != 0) return false;
    const std::string rest = entry.substr(start.size());
    if (rest.size() == 6) {
        bool letters = true;
        for (char c : rest)
            letters = letters && (isDigit(c) || (lowerCase(c) >= 'a' && lowerCase(c) <= 'z'));
        if (letters) return true;
    }
    // Reached also by six characters that are not all letters and digits: "4242.0" fails the test
    // above on its dot, then passes here as "4242" and "0". A tail without a dot must be digits
    // throughout.
    const size_t dot = rest.find('.');
    return allDigits(rest.substr(0, dot)) &&
           (dot == std::string::npos || allDigits(rest.substr(dot + 1)));
}

// Three digits and "_PANA", as in "105_PANA"; the size test first keeps the indexing and the
// compare within the name.
bool isPageFolderName(const std::string& name) {
    return name.size() == 8 && isDigit(name[0]) && isDigit(name[1]) && isDigit(name[2]) &&
           name.compare(3, 5, "_PANA") == 0;
}

// "P1000001.bmp": P, the page number in seven digits or more, the extension of a page format.
bool isPageFileName(const std::string& name) {
    // Twelve is the shortest page name: "P", seven digits and a four-character extension. In
    // "P1000001.bmp" the dot is at 8, so a dot before that means too few digits.
    if (name.size() < 12 || name[0] != 'P') return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < 8 || !allDigits(name.substr(1, dot - 1))) return false;
    const std::string extension = name.substr(dot);
    return extension == ".bmp" || extension == ".png" || extension == ".jpg";
}

// Files that Windows and macOS file managers drop into folders by themselves. They neither make a
// folder foreign nor get removed one by one.
bool isLeftAlone(const std::string& name) {
    return sameLetters(name, "Thumbs.db") || sameLetters(name, "desktop.ini") ||
           name == ".DS_Store";
}

// The first name in a page folder that is no page, or empty; a page folder that cannot be read
// is not taken for one.
std::string foreignPageEntry(const std::string& folder) {
    std::vector<std::string> names;
    // The "?" stands in for a name, so an unreadable page folder ends up in the refusal as its own
    // name joined with "?".
    if (!host::listFolder(folder, names).empty()) return "?";
    for (const std::string& name : names) {
        if (isLeftAlone(name)) continue;
        if (!isPageFileName(name) ||
            host::pathKind(host::joinPath(folder, name)) != host::PathKind::file)
            return name;
    }
    return {};
}

// The first name in `folder` that veltrana-book would not write there, or empty.
std::string foreignEntry(const std::string& folder, std::string& problem) {
    std::vector<std::string> names;
    problem = host::listFolder(folder, names);
    if (!problem.empty()) return {};
    for (const std::string& name : names) {
        const std::string path = host::joinPath(folder, name);
        const host::PathKind kind = host::pathKind(path);
        // The name alone is not enough: a folder called "text.txt" or a plain file called
        // "105_PANA" is reported as foreign, since the kind on disk must match too.
        switch (folderEntryKind(name)) {
        case FolderEntry::leftAlone:
            continue;
        case FolderEntry::marker:
        case FolderEntry::ownFile:
            if (kind == host::PathKind::file) continue;
            return name;
        case FolderEntry::pageFolder:
        case FolderEntry::setAside: {
            if (kind != host::PathKind::folder) return name;
            const std::string inside = foreignPageEntry(path);
            if (inside.empty()) continue;
            // The path relative to the claimed folder, so that the message shows which page folder
            // holds the stray file.
            return host::joinPath(name, inside);
        }
        case FolderEntry::foreign:
            return name;
        }
    }
    return {};
}

// A folder without a marker is taken when it is empty: the first name in it but those left
// alone and a marker half made, or empty.
std::string unmarkedEntry(const std::string& folder, std::string& problem) {
    std::vector<std::string> names;
    problem = host::listFolder(folder, names);
    for (const std::string& name : names)
        if (!isLeftAlone(name) && !isTemporaryOf(name, folderMarkerName)) return name;
    return {};
}

std::string foreignProblem(const std::string& folder, const std::string& entry) {
    return "folder \"" + folder + "\" holds files that veltrana-book did not make (\"" + entry +
           "\"); name another with -o";
}

// Whether `path` lies inside the folder whose full path is `fullFolder`; a path that cannot be
// resolved is refused, as the folder is emptied.
std::string checkNotInside(const std::string& path, const std::string& folder,
                           const std::string& fullFolder) {
    std::string fullFile;
    std::string problem = host::fullPath(path, fullFile);
    if (!problem.empty()) return problem + "; the folder \"" + folder + "\" is not emptied";
    // Compared as a prefix of the resolved path, so a file at any depth below the folder is
    // caught, however its path was spelled on the way in.
    const std::string inside = host::joinPath(fullFolder, "");
    if (fullFile.compare(0, inside.size(), inside) != 0) return {};
    return "\"" + path + "\" lies in the folder \"" + folder +
           "\", which is emptied for the pages; move it out or name another folder with -o";
}

// Removes what this run put in a folder it found empty or made: its marker and its files.
void removeOwnFiles(const BookFolder& claimed) {
    // Page folders and foreign names are not touched. A failed listing is ignored, as this runs
    // while an earlier problem is already being reported.
    std::vector<std::string> names;
    host::listFolder(claimed.path, names);
    for (const std::string& name : names) {
        const FolderEntry kind = folderEntryKind(name);
        if (kind == FolderEntry::marker || kind == FolderEntry::ownFile)
            host::removeTree(host::joinPath(claimed.path, name));
    }
}

} // namespace

// Windows drops trailing spaces and dots from names and reserves device names even with an
// extension. The suffix therefore goes before the first dot: if isDeviceName accepts "aux.1", the
// result is "aux-book.1". The result is empty for a name of only dots and spaces, which callers
// must handle.
std::string portableName(const std::string& name) {
    std::string portable = name;
    while (!portable.empty() && (portable.back() == ' ' || portable.back() == '.'))
        portable.pop_back();
    const size_t dot = portable.find('.');
    if (!portable.empty() && isDeviceName(portable))
        portable.insert(dot == std::string::npos ? portable.size() : dot, "-book");
    return portable;
}

std::string defaultFolderFor(const std::string& bookPath) {
    const size_t start = nameStart(bookPath, host::pathSeparators);
    const std::string name = bookPath.substr(start);
    std::string stem = name;
    // The last extension goes whatever it is, further ones only if books have them. "war.fb2.zip"
    // becomes "war", "notes.v2.txt" stops at "notes.v2", and "story.abc" becomes "story". A dot at
    // the start is part of the name and is kept.
    for (bool first = true;; first = false) {
        const size_t dot = stem.rfind('.');
        if (dot == std::string::npos || dot == 0) break;
        const bool known = isBookExtension(stem.substr(dot + 1));
        if (!known && !first) break;
        stem.erase(dot);
        if (!known) break;
    }
    stem = portableName(stem);
    // The folder must not have the book's own name, as both lie side by side: a book called "war"
    // gets "war-pages".
    if (stem.empty() || stem == name) stem = portableName(name + "-pages");
    return bookPath.substr(0, start) + stem;
}

// The temporary folder is expected without a trailing separator, since the character right after
// it has to be one. An empty temporary folder gives false.
bool runsFromInsideZip(const std::string& programFolder, const std::string& temporaryFolder) {
    if (temporaryFolder.empty() || programFolder.size() <= temporaryFolder.size()) return false;
    // Under the temporary folder, letters in either case, with either separator.
    for (size_t k = 0; k < temporaryFolder.size(); ++k) {
        const char a = programFolder[k] == '/' ? '\\' : lowerCase(programFolder[k]);
        const char b = temporaryFolder[k] == '/' ? '\\' : lowerCase(temporaryFolder[k]);
        if (a != b) return false;
    }
    const char next = programFolder[temporaryFolder.size()];
    // Without this, "C:\Temporary\a.zip" would pass as lying under "C:\Temp".
    if (next != '\\' && next != '/') return false;
    // A folder on the way named like a zip: "Temp1_veltrana-1.0-win32.zip", or the zip's own.
    for (size_t at = temporaryFolder.size() + 1; at <= programFolder.size();) {
        size_t end = programFolder.find_first_of("\\/", at);
        if (end == std::string::npos) end = programFolder.size();
        if (endsWithLetters(programFolder.substr(at, end - at), ".zip")) return true;
        at = end + 1;
    }
    return false;
}

std::string markerText(const std::string& bookName) {
    return "veltrana-book made this folder for the pages of \"" + bookName +
           "\"; it empties it when it runs again.\n";
}

// Reads back the name written by markerText, whose wording must stay in step with the two strings
// here. Returns empty for any other text, which claimFolder refuses. The ending is searched from
// the back, so quotes inside the book's name do no harm.
std::string markedBook(const std::string& text) {
    const std::string start = "veltrana-book made this folder for the pages of \"";
    const std::string end = "\"; it empties it when it runs again.";
    if (text.compare(0, start.size(), start) != 0) return {};
    const size_t close = text.rfind(end);
    // With nothing between the quotes and one quote missing, the ending would match on the last
    // character of `start`; the length below would then wrap around.
    if (close == std::string::npos || close < start.size()) return {};
    return text.substr(start.size(), close - start.size());
}

// Matches exact spelling except for the names left alone. Temporary files, those of the marker
// included, count as own files, so the leftovers of a broken run do not make the folder foreign.
FolderEntry folderEntryKind(const std::string& name) {
    if (name == folderMarkerName) return FolderEntry::marker;
    if (isLeftAlone(name)) return FolderEntry::leftAlone;
    if (isPageFolderName(name)) return FolderEntry::pageFolder;
    if (name.rfind(setAsidePrefix, 0) == 0) return FolderEntry::setAside;
    if (isTemporaryOf(name, folderMarkerName)) return FolderEntry::ownFile;
    for (const char* own : ownFileNames)
        if (name == own || isTemporaryOf(name, own)) return FolderEntry::ownFile;
    return FolderEntry::foreign;
}

// On success the marker's lock is held in `claimed` until releaseFolder or undoClaim. The state
// tells how the folder was found: made by this run, there but empty, or ours, with a marker from
// before. Only the last may hold earlier pages.
std::string claimFolder(const std::string& folder, const std::string& bookName,
                        const std::vector<std::string>& mustStayOutside, BookFolder& claimed) {
    claimed = BookFolder{folder, FolderState::made, host::noLock, {}};
    bool existed = false;
    std::string problem = host::makeFolder(folder, existed);
    if (!existed && !problem.empty()) return problem; // nothing was there, nothing is removed
    if (existed && host::pathKind(folder) != host::PathKind::folder)
        return "\"" + folder + "\" exists and is no folder; name another with -o";
    const std::string marker = host::joinPath(folder, folderMarkerName);
    const std::string busy = "another run of veltrana-book is making the folder \"" + folder +
                             "\"; wait for it to end, or name another folder with -o";
    std::string text;
    problem.clear();
    host::MarkerOpen opened = host::MarkerOpen::missing;
    if (existed) opened = host::openMarker(marker, claimed.lock, text, problem);
    if (opened == host::MarkerOpen::missing) {
        if (existed) {
            // Looked at before the marker is made, so a folder with someone's files in it is
            // refused without gaining a marker.
            const std::string entry = unmarkedEntry(folder, problem);
            if (!problem.empty()) return problem;
            if (!entry.empty()) return foreignProblem(folder, entry);
        }
        opened = host::createMarker(marker, markerText(bookName), claimed.lock, problem);
        // From createMarker, `missing` is the good answer: no marker was there and this run's now
        // is.
        if (opened == host::MarkerOpen::missing) {
            claimed.state = existed ? FolderState::empty : FolderState::made;
        } else if (opened == host::MarkerOpen::opened) {
            // Another run put its marker there since: the folder is that run's now.
            opened = host::openMarker(marker, claimed.lock, text, problem);
            // The marker was there a moment ago and is gone again, so another run is at work in
            // the folder.
            if (opened == host::MarkerOpen::missing) return busy;
        } else if (!existed) {
            host::removeEmptyFolder(folder); // the folder just made, with nothing in it
        }
    }
    if (opened == host::MarkerOpen::busy) return busy;
    if (opened == host::MarkerOpen::failed) return problem;
    // Also reached when another run's marker turned up above, so that folder has to pass the same
    // checks of book and contents.
    if (opened == host::MarkerOpen::opened) {
        claimed.state = FolderState::ours;
        const std::string marked = markedBook(text);
        std::string refusal;
        if (marked.empty())
            refusal =
                "folder \"" + folder + "\" has a marker that names no book; name another with -o";
        else if (!host::sameFileName(marked, bookName))
            refusal = "folder \"" + folder + "\" holds the pages of \"" + marked + "\", not of \"" +
                      bookName + "\"; name another with -o";
        if (refusal.empty()) {
            const std::string entry = foreignEntry(folder, refusal);
            if (refusal.empty() && !entry.empty()) refusal = foreignProblem(folder, entry);
        }
        if (!refusal.empty()) {
            // Nothing has been changed in the folder at this point, so giving up the lock is all
            // there is to undo.
            releaseFolder(claimed);
            return refusal;
        }
    }
    // The folder's place, and that nothing the run reads lies in one that is emptied.
    std::string fullFolder;
    problem = host::fullPath(folder, fullFolder);
    if (!problem.empty()) problem += "; the folder is left as it is";
    // Only a folder marked before can hold files the run reads; one just made or found empty has
    // none. The loop stops at the first problem, keeping its message.
    for (size_t k = 0;
         problem.empty() && claimed.state == FolderState::ours && k < mustStayOutside.size(); ++k)
        problem = checkNotInside(mustStayOutside[k], folder, fullFolder);
    if (problem.empty()) problem = host::checkWritable(folder);
    if (!problem.empty()) undoClaim(claimed);
    return problem;
}

// Renames instead of deleting, so undoClaim can restore the pages if the run fails. On a problem
// it undoes the whole claim itself, lock included, and the caller must not go on with the folder.
std::string setAsideOldPages(BookFolder& claimed) {
    if (claimed.state != FolderState::ours) return {};
    std::vector<std::string> names;
    std::string problem = host::listFolder(claimed.path, names);
    for (size_t k = 0; problem.empty() && k < names.size(); ++k) {
        if (folderEntryKind(names[k]) != FolderEntry::pageFolder) continue;
        const std::string from = host::joinPath(claimed.path, names[k]);
        // "105_PANA" becomes ".veltrana-book-old-1-105_PANA", or takes the next number if a broken
        // run left that name behind.
        for (int number = 1; number < 1000; ++number) {
            const std::string to = host::joinPath(
                claimed.path, setAsidePrefix + std::to_string(number) + "-" + names[k]);
            if (host::pathKind(to) != host::PathKind::missing) continue;
            problem = host::renamePath(from, to);
            // Noted only after the rename succeeded, so undoClaim moves back just what was really
            // moved.
            if (problem.empty()) claimed.setAside.push_back(to);
            break;
        }
    }
    if (!problem.empty()) undoClaim(claimed);
    return problem;
}

// To be called once the new pages are complete, as the old ones cannot be restored afterwards. It
// goes by names, not by the `setAside` list, and so also clears what earlier broken runs left. A
// failure yields a warning only.
std::string removeOldPages(BookFolder& claimed) {
    std::vector<std::string> names;
    std::string warning = host::listFolder(claimed.path, names);
    for (const std::string& name : names) {
        const FolderEntry kind = folderEntryKind(name);
        // An own file that has none of the finished names is a temporary one.
        const bool halfWritten = kind == FolderEntry::ownFile && name != ownFileNames[0] &&
                                 name != ownFileNames[1] && name != ownFileNames[2];
        if (kind != FolderEntry::setAside && !halfWritten) continue;
        const std::string problem = host::removeTree(host::joinPath(claimed.path, name));
        // The first problem is kept, and the remaining names are still tried.
        if (warning.empty()) warning = problem;
    }
    claimed.setAside.clear();
    if (warning.empty()) return {};
    return "warning: " + warning + "; the earlier pages stay aside, in folders \"" +
           setAsidePrefix + "...\"";
}

void undoClaim(BookFolder& claimed) {
    // The page folders back in their places.
    for (const std::string& aside : claimed.setAside) {
        // The search starts behind the prefix, which has dashes of its own, as the folder's path
        // may. In ".veltrana-book-old-12-105_PANA" it finds the dash after "12", leaving
        // "105_PANA".
        const size_t dash =
            aside.find('-', nameStart(aside, host::pathSeparators) + std::strlen(setAsidePrefix));
        host::renamePath(aside, host::joinPath(claimed.path, aside.substr(dash + 1)));
    }
    claimed.setAside.clear();
    // A folder marked before keeps its marker and files. In the others they go while the lock is
    // still held, and the folder itself goes last, since it has to be empty by then.
    if (claimed.state != FolderState::ours) removeOwnFiles(claimed);
    releaseFolder(claimed);
    if (claimed.state == FolderState::made) host::removeEmptyFolder(claimed.path);
}

void releaseFolder(BookFolder& claimed) {
    host::closeMarker(claimed.lock);
}
