#pragma once
// The heads-up display glued to a display's camera notch: at rest exactly the
// notch, wings while a recording or a drop compression runs, controls or the
// tray of recent captures when the pointer rests on it, a drop target while
// files are dragged over it, and a new capture before it flies to its card.
// Displays without a notch never carry it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QObject>
#include <QTimer>

#include "App/Notch/NotchHUDModel.h"
#include "App/Notch/NotchHUDView.h"
#include "App/Shell/AppPaths.h"
#include "App/Shell/ShellWindows.h"
#include "Core/QuickAccess/NotchHUDPlacement.h"
#include "Core/QuickAccess/NotchHUDShape.h"

namespace pictrove {

class AgentToast;
class Alerts;
class AppState;
class BackgroundCompressor;
class CaptureService;
class DropReader;
class FinishedRecordings;
class HistoryService;
class NotchDropHandler;
class NotchPanel;
class NotchRecorder;
class NotchScreens;
class ScreenBackend;

class NotchHUDController final : public QObject {
  Q_OBJECT

 public:
  // What the HUD and its drops work with; each must outlive the controller.
  struct Uses {
    // Where the HUD sits among the displays.
    ScreenBackend& screen;
    // The notch and history settings, watched.
    AppState& state;
    // The tray's recent captures, and opening one.
    HistoryService& history;
    AppPaths paths;
    Alerts& alerts;
    // Says where a compressed copy went.
    AgentToast& toast;
    // Tells what a drop's compression couldn't finish.
    CaptureService& capture;
    // Takes the compressed copies as recordings that have just ended.
    FinishedRecordings& recordings;
    // The editor once it is up; until then a dropped image opens nothing.
    const ShellWindows& windows;
    // Reads what another program's drag names.
    DropReader& drops;
  };

  NotchHUDController(Uses uses, NotchScreens& screens);
  ~NotchHUDController() override;

  // Filled by later features; without them the HUD never records, shows no
  // video thumbnails and opens no history window.
  NotchRecorder* recorder = nullptr;
  std::function<std::optional<QImage>(const std::filesystem::path&)> videoThumbnail;
  std::function<void()> showHistory;
  // Shows a file in its folder (a compressed copy's).
  std::function<void(const std::filesystem::path&)> reveal;
  // The command palette acts on the tray while this says true.
  std::function<void(bool hovered)> hoverChanged;
  bool reduceMotion = false;

  NotchHUDModel& hud() { return hud_; }
  const std::optional<NotchHUDPlacement>& placement() const { return placement_; }
  NotchPanel& panel() { return *panel_; }
  NotchHUDView* view() const { return view_; }
  // The panel's frame in global points, y up.
  const Rect& frame() const { return frame_; }
  NotchDropHandler& drops();

  // Hosts the view, watches the screens, the settings and the recorder, and
  // places the HUD.
  void start();
  void refresh();
  // Shows the image in the notch, then flies it to `target` (global points)
  // and calls `landed`; at once when it cannot.
  void dropCapture(const QImage& image, const Rect& target, std::function<void()> landed);

  NotchHUDModel::Mode mode() const;
  void apply();
  void hover(bool entered);
  void setDropTargeted(bool targeted);
  void drop(const std::filesystem::path& file);
  void compressionChanged(std::optional<double> fraction);
  void loadTray();
  NotchHUDView::Actions actions();

  static NotchHUDShape shape(NotchHUDModel::Mode mode);

 private:
  void setPanelFrame(const Rect& frame);

  Uses uses_;
  NotchScreens& screens_;
  NotchHUDModel hud_;
  std::optional<NotchHUDPlacement> placement_;
  std::unique_ptr<NotchPanel> panel_;
  NotchHUDView* view_ = nullptr;
  // Outlives the drop handler, so no report of a running compression can
  // reach a handler that is gone; destroying it stops and waits for them.
  std::unique_ptr<BackgroundCompressor> compressor_;
  std::unique_ptr<NotchDropHandler> drops_;
  bool hovering_ = false;
  bool dropTargeted_ = false;
  bool showingCapture_ = false;
  bool compressing_ = false;
  std::uint64_t generation_ = 0;
  QTimer hoverTask_;
  QTimer dropTask_;
  std::function<void()> hoverThen_;
  std::map<std::string, QImage> thumbnails_;
  Rect frame_;
};

}  // namespace pictrove
