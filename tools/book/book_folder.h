// The folder veltrana-book makes for a book: its name, whether it may be used, and making,
// emptying and giving it up. A marker file, which names the book, tells the folders it made from
// every other; a run holds it locked for as long as it works in the folder.
#pragma once

#include "book/host_system.h"

#include <string>
#include <vector>

constexpr const char* folderMarkerName = ".veltrana-book";

// Beside the book, named after it without its extensions: "books/war.fb2.zip" gives
// "books/war". A name that would be left empty or unchanged gets "-pages" instead. The name is
// made portable (portableName), the same on every system.
std::string defaultFolderFor(const std::string& bookPath);

// A file or folder name that every system takes as it is: blanks and dots at its end are
// stripped ("Том 1." gives "Том 1"), and a name Windows keeps for a device (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, in any case, also before an extension) gets "-book" after that
// device name ("CON" gives "CON-book", "aux.v2" "aux-book.v2"). Empty when nothing is left.
std::string portableName(const std::string& name);

// Whether a program in `programFolder` runs from Windows' copy of a zip: opened from Explorer
// without being extracted, a program is unpacked alone into a folder of the temporary folder
// named after the zip ("Temp1_veltrana.zip"), without the programs beside it.
bool runsFromInsideZip(const std::string& programFolder, const std::string& temporaryFolder);

// The marker's text for a book of this file name, and the book a marker's text names (empty
// for none).
std::string markerText(const std::string& bookName);
std::string markedBook(const std::string& text);

// What a name in a book's folder is to veltrana-book.
enum class FolderEntry {
    marker,     // its marker
    ownFile,    // the font, the text, the settings, or one of them half written
    pageFolder, // a page folder of the converter, NNN_PANA
    setAside,   // a page folder set aside to be removed, by a run that was stopped
    leftAlone,  // what Windows and macOS leave in folders: never removed, never counted
    foreign,    // anything else: the folder is not veltrana-book's to empty
};
FolderEntry folderEntryKind(const std::string& name);

enum class FolderState {
    made,  // made by this run
    empty, // an existing folder that held nothing
    ours,  // a folder with the marker of this book, from an earlier run
};

struct BookFolder {
    std::string path;
    FolderState state = FolderState::made;
    host::MarkerLock lock = host::noLock;
    std::vector<std::string> setAside; // page folders of an earlier run, under names of their own
};

// Makes the folder for the book named `bookName`, or takes an existing one: empty, or with this
// book's marker and nothing veltrana-book would not write. The making is the check (mkdir), so
// nothing comes between them; the marker is locked until releaseFolder. Nothing in
// `mustStayOutside` may lie in a folder of an earlier run, which is emptied. On a refusal nothing
// that was there is touched.
std::string claimFolder(const std::string& folder, const std::string& bookName,
                        const std::vector<std::string>& mustStayOutside, BookFolder& claimed);

// Moves the page folders of an earlier run aside, under names of their own; all of them, or on a
// failure none.
std::string setAsideOldPages(BookFolder& claimed);
// Once the new files are written: removes what was set aside and what a stopped run left
// half written. Empty, or a warning: what could not be removed stays aside.
std::string removeOldPages(BookFolder& claimed);

// After a refusal once the folder was claimed: the folder this run made goes again, the marker
// it put in an empty folder too, the page folders set aside come back.
void undoClaim(BookFolder& claimed);
// Lets the folder go: the lock ends.
void releaseFolder(BookFolder& claimed);
