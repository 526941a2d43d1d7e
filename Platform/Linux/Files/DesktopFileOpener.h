#pragma once
#include "Platform/FileOpener.h"

namespace pictrove {

// The freedesktop way: GIO's default application for the file's type
// (mimeapps.list and the desktop entries), and the file manager's
// org.freedesktop.FileManager1 on the session bus. Asks on the GUI thread's
// main context and never waits there.
class DesktopFileOpener final : public FileOpener {
 public:
  void open(const std::filesystem::path& file, Done done) override;
  void reveal(const std::vector<std::filesystem::path>& files, Done done) override;
};

}  // namespace pictrove
