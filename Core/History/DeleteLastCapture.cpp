/*
 * Picks which files of a capture may be deleted, finds a free path for a file being put back, and
 * words the notes shown afterwards. The disk is reached only through the caller's `fileExists`,
 * and nothing here moves a file or keeps state.
 */
#include "Core/History/DeleteLastCapture.h"

#include <algorithm>

#include "Core/Base/FilePath.h"
#include "Core/Base/Uuid.h"

namespace pictrove::DeleteLastCapture {

std::vector<std::string> files(const HistoryEntry& entry, const std::vector<std::string>& appFolders,
                               const FileExistsTest& fileExists) {
  std::vector<std::string> candidates{entry.path};
  if (entry.copyPath) candidates.push_back(*entry.copyPath);
  std::vector<std::string> result;
  for (const auto& candidate : candidates) {
    // An entry's copy path can equal its own path, so without the search in `result` one file
    // would be named twice.
    if (std::find(result.begin(), result.end(), candidate) != result.end() || !fileExists(candidate)) continue;
    bool inAppFolder = std::any_of(appFolders.begin(), appFolders.end(),
                                   [&](const std::string& folder) { return FilePath::isInside(candidate, folder); });
    if (inAppFolder) result.push_back(candidate);
  }
  return result;
}

std::string restorePath(const std::string& path, const FileExistsTest& fileExists) {
  if (!fileExists(path)) return path;
  std::string folder = FilePath::folder(path);
  std::string name = FilePath::lastComponent(path);
  std::string stem = FilePath::stem(name);
  std::string extension = FilePath::extension(name);
  // The dot belongs to the suffix only when there is an extension, so "Shot" becomes "Shot 2" and
  // "Shot.png" becomes "Shot 2.png".
  std::string suffix = extension.empty() ? "" : "." + extension;
  for (int n = 2; n <= 999; ++n) {
    std::string candidate = FilePath::appending(folder, stem + " " + std::to_string(n) + suffix);
    if (!fileExists(candidate)) return candidate;
  }
  // Reached after 998 taken numbers; the random name ends the search without asking `fileExists`
  // again.
  return FilePath::appending(folder, stem + " " + Uuid::random().string() + suffix);
}

std::string deletedNote(const HistoryEntry& entry) { return "Deleted " + entry.displayName(); }

std::string removedNote(const HistoryEntry& entry, const std::string& folder) {
  return "Removed " + entry.displayName() + " from History; the file stays in " + folder + ".";
}

std::string leftInTrashNote(const std::string& fileName) {
  return "Couldn't put back " + fileName + " from the Trash.";
}

}  // namespace pictrove::DeleteLastCapture
