#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Core/History/HistoryEntry.h"

// Rules of Delete Last Capture: which files of the newest capture may go to
// the Trash, where a file goes back to, and the notes; English source texts.
namespace pictrove::DeleteLastCapture {

inline constexpr double undoSeconds = 5.0;

// The entry's file, then its copy, each when it exists, lies inside one of
// `appFolders` (the save folder, the holding folder, the history folder) and
// is not named already. A file anywhere else is never named.
std::vector<std::string> files(const HistoryEntry& entry, const std::vector<std::string>& appFolders,
                               const FileExistsTest& fileExists);

// `path` when it is free, else "<stem> 2<.ext>" … "<stem> 999<.ext>" in the
// same folder, the first that is free, else "<stem> <new UUID><.ext>".
std::string restorePath(const std::string& path, const FileExistsTest& fileExists);

// "Deleted " followed by the entry's display name.
std::string deletedNote(const HistoryEntry& entry);
// For a capture whose own file lies outside the application's folders and so
// stays: "Removed <name> from History; the file stays in <folder>."
std::string removedNote(const HistoryEntry& entry, const std::string& folder);
// For a file the Trash wouldn't give back: "Couldn't put back <file> from the Trash."
std::string leftInTrashNote(const std::string& fileName);
inline constexpr std::string_view restoredNote = "Restored";
inline constexpr std::string_view nothingNote = "There is no capture to delete.";

}  // namespace pictrove::DeleteLastCapture
