/*
 * Decides what Escape, closing and saving do in the image editor, from flags and paths passed in.
 * The functions keep no state and write no files; the caller acts on the returned outcome.
 */
#include "Core/Annotation/EditorKeys.h"

#include "Core/Base/FilePath.h"
#include "Core/History/HistoryRetention.h"
#include "Core/Settings/OutputNaming.h"

namespace pictrove::EditorKeys {

// The innermost state ends first: with a text being typed inside a selection, one press ends the
// typing, and only with no crop or selection left does a press close.
EditorEscapeOutcome escape(bool editingText, bool cropping, bool hasSelection) {
  if (editingText) return EditorEscapeOutcome::endTextEditing;
  if (cropping || hasSelection) return EditorEscapeOutcome::cancel;
  return EditorEscapeOutcome::close;
}

bool asksBeforeClosing(bool hasUnsavedChanges, bool confirmDiscard) { return hasUnsavedChanges && confirmDiscard; }

bool isSavedCapture(const std::filesystem::path& file, const std::filesystem::path& holdingFolder,
                    const std::filesystem::path& historyFolder) {
  const std::string path = file.string();
  if (HistoryRetention::isInside(path, holdingFolder)) return false;
  return !HistoryRetention::isInside(path, historyFolder);
}

EditorSaveTarget saveTarget(const std::optional<std::filesystem::path>& savedFile,
                            const std::filesystem::path& folder, std::string_view baseName,
                            std::string_view fileExtension, const std::function<bool(const std::string&)>& exists) {
  // A known file wins, and then folder, base name and exists go unused.
  if (savedFile) return {EditorSaveTarget::Kind::writeBack, *savedFile};
  return {EditorSaveTarget::Kind::newFile, folder / OutputNaming::uniqueName(baseName, fileExtension, exists)};
}

std::string savedNote(const std::filesystem::path& folder, const std::filesystem::path& home) {
  // Standardized first, so that two spellings of one folder can match.
  if (FilePath::standardized(folder.string()) == FilePath::standardized(home.string()))
    return "Saved to your home folder";
  std::string name = FilePath::lastComponent(folder.string());
  // The root has no name worth showing; /data/Shots gives "Saved to Shots".
  if (name.empty() || name == "/") return "Saved";
  return "Saved to " + name;
}

}  // namespace pictrove::EditorKeys
