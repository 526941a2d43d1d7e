#pragma once
// Serves every portal call of ScreenBackend, FrameSource and HotkeyBackend.
// The desktop's portal backends behind the portal (…desktop.gnome,
// …desktop.gtk). One that leaves the bus (it died) is started again by the
// bus at once: otherwise the next request starts it, and a backend that is
// still starting may take that request and never answer it (GNOME's does).
// A backend that keeps dying is started again at most once a minute.
#include <chrono>
#include <map>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

namespace pictrove {

class PortalBackends final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds restartsAtMost = std::chrono::minutes(1);

  PortalBackends();

  // Whether a backend came onto the bus within `within`, as this process
  // saw: a request made now may go to one that is still starting.
  static bool cameLately(std::chrono::milliseconds within);

 private Q_SLOTS:
  void onOwnerChanged(const QString& name, const QString& before, const QString& after);

 private:
  std::map<QString, QElapsedTimer> restarted_;
};

}  // namespace pictrove
