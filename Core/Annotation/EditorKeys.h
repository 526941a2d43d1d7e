#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pictrove {

enum class EditorEscapeOutcome { endTextEditing, cancel, close };

// Where the editor's focus is when Copy is pressed, and what Copy does; the
// image editor pairs them.
enum class EditorCopyContext { editingText, annotationSelected, canvas };
enum class EditorCopyOutcome { copyText, copyImage, copyImageAndClose };

// Where a save goes: back over the file the image came from, or a new file.
struct EditorSaveTarget {
  enum class Kind { writeBack, newFile };
  Kind kind = Kind::newFile;
  std::filesystem::path url;

  friend bool operator==(const EditorSaveTarget&, const EditorSaveTarget&) = default;
};

// The image editor's decisions on a key or a save.
namespace EditorKeys {

EditorEscapeOutcome escape(bool editingText, bool cropping, bool hasSelection);

bool asksBeforeClosing(bool hasUnsavedChanges, bool confirmDiscard);

// False for files in the holding folder (captures not saved) or the history
// folder; true elsewhere.
bool isSavedCapture(const std::filesystem::path& file, const std::filesystem::path& holdingFolder,
                    const std::filesystem::path& historyFolder);

// `exists` answers for a file name inside `folder`.
EditorSaveTarget saveTarget(const std::optional<std::filesystem::path>& savedFile,
                            const std::filesystem::path& folder, std::string_view baseName,
                            std::string_view fileExtension, const std::function<bool(const std::string&)>& exists);

std::string savedNote(const std::filesystem::path& folder, const std::filesystem::path& home);

}  // namespace EditorKeys
}  // namespace pictrove
