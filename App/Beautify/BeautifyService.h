#pragma once
// Beautify's side of new screenshots and of the Beautify windows: a new
// screenshot on the default preset's canvas when the settings ask for it,
// and a beautified image saved as a new file or copied.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <QImage>

#include "App/Shell/AppPaths.h"
#include "Core/Base/Date.h"
#include "Core/Beautify/BeautifyStyle.h"

namespace pictrove {

class AppState;
class ClipboardWriter;
class HistoryService;
class ScreenBackend;

class BeautifyService {
 public:
  // The settings in `state` choose the style, format and folder; a saved
  // image is remembered in `history`; the desktop picture comes from `screen`.
  BeautifyService(AppState& state, AppPaths paths, ScreenBackend& screen, ClipboardWriter& clipboard,
                  HistoryService& history, std::function<Date()> now);

  AppState& state() { return state_; }

  // A new screenshot on the default preset's canvas when the settings ask
  // for it, else as it came.
  std::pair<QImage, double> beautifiedAutomatically(const QImage& image, double scale);
  // A beautified image as a new " beautified" file in the save folder,
  // remembered in History; or the sentence saying why it wasn't written.
  std::variant<std::filesystem::path, std::string> saveBeautified(const QImage& image, double scale,
                                                                  const BeautifyStyle& style,
                                                                  const std::string& baseName);
  // The image alone on the clipboard as PNG; the sentence of a failed encoding.
  std::optional<std::string> copyBeautified(const QImage& image, double scale);
  // The desktop picture of the display under the pointer, at most 4096 pixels.
  std::optional<QImage> desktopPicture();

 private:
  AppState& state_;
  AppPaths paths_;
  ScreenBackend& screen_;
  ClipboardWriter& clipboard_;
  HistoryService& history_;
  std::function<Date()> now_;
};

}  // namespace pictrove
