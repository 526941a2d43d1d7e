#pragma once
// Part of the OwnWindows (Platform/OwnWindows.h) of Wayland desktops.
// Windows of ours that KWin keeps where we ask (the Quick Access cards on
// KDE Plasma, where a Wayland window can't place itself and Qt 6 has no
// layer-shell here): a script shipped in the bundle, loaded into KWin over
// the session bus, asks Places() on our bus name for each window's frame
// and puts it there, above the others, handing the keyboard back to the
// window that had it. Kept windows are named by their titles, made unique
// here. Nothing is promised until the script has asked once. The script
// also reports the windows that are open, with KWin's ids for them.
#include <map>
#include <optional>
#include <vector>

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include "Core/Base/ScreenCorner.h"
#include "Platform/Wayland/Plasma/KWinWindowList.h"

class QDBusPendingCallWatcher;
class QWindow;

namespace pictrove {

class KWinWindowPlaces final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "dev.lumvik.Pictrove.WindowPlaces")

 public:
  // `script`: the bundle's place-windows.js.
  explicit KWinWindowPlaces(QString script);
  ~KWinWindowPlaces() override;

  // Loads the script into KWin; nothing where KWin doesn't answer.
  void start();
  // Whether KWin runs the script: it has asked for the places.
  bool running() const { return asked_; }
  // Keeps `window` at `frame`, in Qt's global coordinates, laid out from
  // the screen's `corner`.
  void keep(QWindow& window, const QRect& frame, ScreenCorner corner);
  // The windows the script reported last; none before it has.
  const std::optional<std::vector<KWinWindow>>& windows() const { return windows_; }


 public Q_SLOTS:
  // Every kept window's caption, frame and the screen it was worked out in, as JSON.
  Q_SCRIPTABLE QString Places();
  // The script's report of the open windows (KWinWindowList); heard from
  // KWin alone.
  Q_SCRIPTABLE void Windows(const QString& json);

 private:
  struct Kept {
    QPointer<QWindow> window;
    QString title;
    int serial = 0;
    int generation = 0;  // how many frames it was given
    QRect frame;
    QRect area;
    ScreenCorner corner = ScreenCorner::bottomRight;
  };
  static QString captionOf(const Kept& kept);
  void load();

  QString script_;
  QString kwin_;  // KWin's own name on the bus, from its answers
  bool asked_ = false;
  int serial_ = 0;
  std::map<QWindow*, Kept> kept_;
  std::optional<std::vector<KWinWindow>> windows_;
};

}  // namespace pictrove
