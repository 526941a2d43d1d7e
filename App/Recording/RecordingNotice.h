#pragma once
// Where no tray holds the recording's controls: the desktop's notification,
// kept in its list without a banner over the screen, with the time recorded,
// Pause or Resume, and Stop, for as long as a recording runs. A banner would
// show in the recording of a whole display; the list shows only when the
// person opens it.
#include <cstdint>
#include <functional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "Core/Base/Date.h"

namespace pictrove {

class DesktopNotifications;
class RecordingController;

class RecordingNotice final : public QObject {
  Q_OBJECT

 public:
  RecordingNotice(RecordingController& recorder, DesktopNotifications& notifications, std::function<Date()> now);
  ~RecordingNotice() override;

  // The notice on screen; 0 while none.
  std::uint32_t shown() const { return shown_; }

 private:
  void update();

  RecordingController& recorder_;
  DesktopNotifications& notifications_;
  std::function<Date()> now_;
  QTimer clock_;
  std::uint32_t shown_ = 0;
  // What the notice last said, so that an unchanged one isn't sent again.
  std::string said_;
};

}  // namespace pictrove
