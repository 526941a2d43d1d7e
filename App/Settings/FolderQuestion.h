#pragma once
// Asks for a folder without waiting: through the desktop's dialog, else,
// where it has none, Qt's.
#include <filesystem>
#include <functional>

#include <QString>

class QWidget;

namespace pictrove {

class FolderChooser;

struct FolderQuestion {
  QString title;
  QString acceptLabel;
  std::filesystem::path start;
};

// `chosen` runs on the GUI thread with the folder chosen, only while `parent`
// lives; nothing runs when none was chosen.
void askForFolder(FolderChooser& chooser, QWidget& parent, const FolderQuestion& question,
                  std::function<void(const std::filesystem::path&)> chosen);

}  // namespace pictrove
