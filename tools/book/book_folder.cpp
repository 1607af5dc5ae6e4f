/*
 * Derives a folder path from a book's path, classifies what stands there, fills or empties it, and
 * takes the work back after a refusal. The state that inspectFolder sets steers the later steps,
 * which trust it and do not look at the disk again to decide it. checkNotInside belongs before
 * prepareFolder, because that one deletes. Problems travel back as text, and an empty string means
 * success.
 */
#include "book/book_folder.h"

#include "book/host_system.h"
#include "common/atomic_write.h"

#include <vector>

namespace {

// The ends of names that books have, stripped one after another.
bool isBookExtension(std::string extension) {
    // Only ASCII letters are folded, in the function's own copy, so "FB2" matches "fb2" in any
    // locale.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    static const char* const known[] = {"txt", "text", "fb2",   "zip", "epub",
                                        "htm", "html", "xhtml", "xml"};
    for (const char* name : known)
        if (extension == name) return true;
    return false;
}

// Index just past the last separator: 6 for "books/war.txt", 0 without a separator, and the path's
// length when it ends in one.
size_t nameStart(const std::string& path) {
    const size_t slash = path.find_last_of(host::pathSeparators);
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

std::string defaultFolderFor(const std::string& bookPath) {
    const size_t start = nameStart(bookPath);
    const std::string name = bookPath.substr(start);
    std::string stem = name;
    // The first round strips any extension, later rounds only known ones. "war.fb2.zip" shrinks to
    // "war.fb2" and then "war", while "vol.1.txt" stops at "vol.1" because "1" is not in the list.
    for (bool first = true;; first = false) {
        const size_t dot = stem.rfind('.');
        // A leading dot starts a hidden name, not an extension, so ".txt" stays whole and becomes
        // ".txt-pages".
        if (dot == std::string::npos || dot == 0) break;
        const bool known = isBookExtension(stem.substr(dot + 1));
        if (!known && !first) break;
        stem.erase(dot);
        if (!known) break;
    }
    // Without the suffix, a book named "war" would get its own path as the folder.
    if (stem.empty() || stem == name) stem = name + "-pages";
    return bookPath.substr(0, start) + stem;
}

std::string inspectFolder(const std::string& folder, FolderState& state) {
    // Links are not followed here, so a link to a folder is refused like a file. state is set only
    // when the folder is accepted.
    const host::PathKind kind = host::pathKind(folder);
    if (kind == host::PathKind::missing) {
        state = FolderState::missing;
        return {};
    }
    if (kind != host::PathKind::folder)
        return "\"" + folder + "\" exists and is no folder; name another with -o";
    std::vector<std::string> names;
    std::string problem = host::listFolder(folder, names);
    if (!problem.empty()) return problem;
    if (names.empty()) {
        state = FolderState::empty;
        return {};
    }
    if (host::pathKind(host::joinPath(folder, folderMarkerName)) == host::PathKind::file) {
        state = FolderState::ours;
        return {};
    }
    return "folder \"" + folder +
           "\" holds files that veltrana-book did not make; name another with -o";
}

std::string checkNotInside(const std::string& path, const std::string& folder, FolderState state) {
    if (state != FolderState::ours) return {};
    std::string fullFolder, fullFile;
    if (!host::fullPath(folder, fullFolder).empty() || !host::fullPath(path, fullFile).empty())
        return {}; // a missing file is refused when it is read
    // Joining an empty name adds the closing separator, so "/b/war/" does not match a book at
    // "/b/war-2/x.txt".
    const std::string inside = host::joinPath(fullFolder, "");
    if (fullFile.compare(0, inside.size(), inside) != 0) return {};
    return "\"" + path + "\" lies in the folder \"" + folder +
           "\", which is emptied for the pages; move it out or name another folder with -o";
}

std::string prepareFolder(const std::string& folder, FolderState state,
                          const std::string& bookPath) {
    std::string problem;
    if (state == FolderState::missing) {
        problem = host::makeFolder(folder);
    } else if (state == FolderState::ours) {
        std::vector<std::string> names;
        problem = host::listFolder(folder, names);
        // The marker survives the emptying, so a folder whose removal stops halfway is still
        // recognized by the next run.
        for (size_t k = 0; problem.empty() && k < names.size(); ++k)
            if (names[k] != folderMarkerName)
                problem = host::removeTree(host::joinPath(folder, names[k]));
    }
    if (!problem.empty()) return problem;
    const size_t start = nameStart(bookPath);
    return writeFileAtomically(host::joinPath(folder, folderMarkerName),
                               "veltrana-book made this folder for the pages of \"" +
                                   bookPath.substr(start) +
                                   "\"; it empties it when it runs again.\n");
}

// An existing empty folder loses the marker too and is empty again, but stays in place.
void undoFolder(const std::string& folder, FolderState state) {
    if (state == FolderState::missing) host::removeTree(folder);
    if (state != FolderState::empty) return;
    std::vector<std::string> names;
    host::listFolder(folder, names);
    for (const std::string& name : names)
        host::removeTree(host::joinPath(folder, name));
}
