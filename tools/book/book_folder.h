// The folder veltrana-book makes for a book: where it is, whether it may be used, and making
// or emptying it. A marker file tells the folders it made from every other.
#pragma once

#include <string>

constexpr const char* folderMarkerName = ".veltrana-book";

// Beside the book, named after it without its extensions: "books/war.fb2.zip" gives
// "books/war". A name that would be left empty or unchanged gets "-pages" instead.
std::string defaultFolderFor(const std::string& bookPath);

enum class FolderState {
    missing, // made by this run
    empty,   // an existing empty folder
    ours,    // a folder with the marker, from an earlier run
};

// Whether `folder` may take the pages; empty, or why not.
std::string inspectFolder(const std::string& folder, FolderState& state);

// Empty, or why the file at `path` must not be used with `folder` of that state: a folder of
// an earlier run is emptied, so nothing this run reads may lie inside it.
std::string checkNotInside(const std::string& path, const std::string& folder, FolderState state);

// Makes the folder (missing) or empties it but for the marker (ours), then writes the marker.
std::string prepareFolder(const std::string& folder, FolderState state,
                          const std::string& bookPath);

// Removes what this run wrote after a refusal: the whole folder it made, or everything in an
// existing empty one. A folder of an earlier run keeps its marker.
void undoFolder(const std::string& folder, FolderState state);
