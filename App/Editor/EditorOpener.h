#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include <QImage>

#include "Core/Base/Uuid.h"

namespace pictrove {

// Opens an image in the editor: brings an editor already showing that file to
// the front, or opens a new one. `fileURL` is where saving writes back (none
// for a held or history capture).
class EditorOpener {
 public:
  virtual ~EditorOpener() = default;
  virtual void open(const QImage& image, double scale, const std::optional<std::filesystem::path>& fileURL,
                    const std::string& baseName, const std::optional<Uuid>& historyID) = 0;
  // Opens a new document whose image has no file and no history entry behind
  // it any more (its save just failed): closing it asks even before any change.
  virtual void openUnsaved(const QImage& image, double scale, const std::string& baseName) = 0;
};

}  // namespace pictrove
