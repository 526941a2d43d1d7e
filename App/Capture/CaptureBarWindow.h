#pragma once
// Opens and closes the one capture bar, centred near the top of the screen
// under the pointer, and carries out the button the person chose: a capture
// through the action runner once the bar is gone, or the next self-timer
// step with the bar left open.
#include <memory>

#include <QObject>

namespace pictrove {

class AppModel;
class CaptureBarPanel;
class CaptureBarState;
struct CaptureBarButton;

class CaptureBarWindow final : public QObject {
 public:
  explicit CaptureBarWindow(AppModel& model);
  ~CaptureBarWindow() override;

  // Closes the open bar, or opens one.
  void toggle();
  // Closes any open bar and opens a new one; with no button, a beep.
  void show();
  // Closing twice, or with no bar, does nothing.
  void close();

  CaptureBarPanel* panel() const { return panel_.get(); }
  CaptureBarState* state() const { return state_.get(); }

 private:
  void run(const CaptureBarButton& button);

  AppModel& model_;
  std::unique_ptr<CaptureBarState> state_;
  std::unique_ptr<CaptureBarPanel> panel_;
};

}  // namespace pictrove
