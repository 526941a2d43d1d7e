#pragma once
// Asks for a file to open or a name to save under, without waiting.
#include <filesystem>
#include <functional>

#include <QString>

class QObject;
class QWidget;

namespace pictrove {

struct FileQuestion {
  enum class Kind { open, save };
  Kind kind = Kind::open;
  QString title;
  // The folder, or the proposed file, shown first.
  std::filesystem::path start;
  QString filter;
};

// Qt's panel over `parent`, gone when it closes; `chosen` runs with the file
// picked, only while `context` lives. A save never asks about replacing a
// file: writes that must not replace one refuse by themselves.
void askForFile(QWidget& parent, QObject& context, const FileQuestion& question,
                std::function<void(const std::filesystem::path&)> chosen);

}  // namespace pictrove
