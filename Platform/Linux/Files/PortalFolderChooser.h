#pragma once
// Asks the desktop portal's file chooser for a folder, over the session bus.
// What it answers comes from another program: only a file URI naming an
// existing local folder counts, looked at off the GUI thread.
#include <filesystem>
#include <optional>

#include <QObject>
#include <QString>

#include "Platform/FolderChooser.h"

namespace pictrove {

class PortalFolderChooser final : public FolderChooser {
 public:
  void choose(const Ask& ask, std::function<void(Answer)> done) override;

  // The local path a file URI names, decoded; nothing for another scheme, a
  // host other than this one, a relative or empty path, or a NUL in it.
  static std::optional<std::filesystem::path> localPath(const QString& uri);

 private:
  QObject owner_;
};

}  // namespace pictrove
