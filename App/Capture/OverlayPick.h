#pragma once
#include <memory>
#include <vector>

#include <QObject>

namespace pictrove {

class OverlayWindow;

// What every picker shares: one overlay per display, Escape anywhere in the
// application, and an end that takes every overlay away exactly once.
class OverlayPick : public QObject {
 public:
  ~OverlayPick() override;

  const std::vector<std::unique_ptr<OverlayWindow>>& windows() const { return windows_; }
  bool isPicking() const { return picking_; }

  // Whether our windows go where they are put (see OwnWindows).
  bool placesWindows = true;

 protected:
  void begin();
  void add(std::unique_ptr<OverlayWindow> window, bool key);
  // False when the pick had already ended.
  bool end();
  // The person cancelled.
  virtual void cancel() = 0;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<std::unique_ptr<OverlayWindow>> windows_;
  bool picking_ = false;
};

}  // namespace pictrove
