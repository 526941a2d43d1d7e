#pragma once
// One measure run: a window over every frozen display, keys sent to the
// view under the pointer, ended once with the text to copy or nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QObject>

#include "App/Measure/FrozenDisplay.h"
#include "Core/Base/Geometry.h"
#include "Core/Measure/ColorFormat.h"
#include "Core/Measure/MeasureUnit.h"

namespace pictrove {

class MeasureOverlayView;
class OverlayWindow;

class MeasureOverlay final : public QObject {
 public:
  struct Ruler {
    MeasureUnit unit;
  };
  struct ColorPicker {
    ColorFormat format;
  };
  using Mode = std::variant<Ruler, ColorPicker>;
  using Done = std::function<void(std::optional<std::string>)>;

  MeasureOverlay();
  ~MeasureOverlay() override;

  // Whether our windows go where they are put (see OwnWindows).
  bool placesWindows = true;

  // Told of every format picked with Tab.
  std::function<void(ColorFormat)> onFormatChange;

  // `pointer` in global points picks the display whose window is made key.
  void run(const Mode& mode, std::vector<FrozenDisplay> frozen, const Rect& primaryScreen, Point pointer, Done done);
  bool isRunning() const { return static_cast<bool>(done_); }
  const std::vector<MeasureOverlayView*>& views() const { return views_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finish(std::optional<std::string> text);
  MeasureOverlayView* activeView() const;

  std::vector<std::unique_ptr<OverlayWindow>> windows_;
  std::vector<MeasureOverlayView*> views_;
  Done done_;
};

}  // namespace pictrove
