#pragma once
// Compress to Size on a screenshot: a JPEG copy (HEIC for a HEIC) within the
// size asked for, written in the screenshots' save folder as
// "<name> compressed", remembered in the history, and a notice that says
// where it went. A copy that wouldn't be smaller is not written, and the
// person is told why.
#include <filesystem>
#include <cstdint>
#include <functional>
#include <string>

#include <QObject>

#include "App/Shell/AppPaths.h"
#include "Core/Base/Date.h"

namespace pictrove {

class AppState;
class DesktopService;
class HistoryService;

class ScreenshotCompressor final : public QObject {
  Q_OBJECT

 public:
  struct Uses {
    // The notice and Show in Folder.
    DesktopService& desktop;
    AppState& state;
    AppPaths paths;
    HistoryService& history;
    // The sentence that says why nothing was written.
    std::function<void(const std::string&)> present;
    std::function<Date()> now;
  };

  explicit ScreenshotCompressor(Uses uses);

  // Within `goalBytes`, in the background; the answer comes on the GUI thread.
  void compress(const std::filesystem::path& screenshot, std::int64_t goalBytes);

 private:
  Uses uses_;
};

}  // namespace pictrove
