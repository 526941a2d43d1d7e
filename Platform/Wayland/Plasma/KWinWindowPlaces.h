#pragma once
// Part of the OwnWindows (Platform/OwnWindows.h) of Wayland desktops.
// Windows of ours that KWin keeps where we ask (the Quick Access cards on
// KDE Plasma, where a Wayland window can't place itself and Qt 6 has no
// layer-shell here): a script shipped in the bundle, loaded into KWin over
// the session bus, asks Places() on our bus name for each window's frame
// and puts it there, above the others, handing the keyboard back to the
// window that had it. Kept windows are known by our pid and an app id of
// their own that only this class gives (KeptAppIds), made anew with each
// new frame or going aside, which has the script ask again: never by a
// title, which a file's or the person's text can be, and which stays as the
// window has it. Nothing is promised until the script has asked once; a
// script that stops asking (unloaded, or KWin started anew) is loaded
// again. For a capture kept windows go aside, out of sight without being
// unmapped, and come back: KWin never maps them anew, so never places them
// where it places new windows first. The script also reports the windows
// that are open, with KWin's ids for them.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include "Core/Base/ScreenCorner.h"
#include "Platform/Wayland/KeptAppIds.h"
#include "Platform/Wayland/Plasma/KWinWindowList.h"
#include "Platform/Wayland/WindowKeeper.h"

class QDBusPendingCallWatcher;
class QWindow;

namespace pictrove {

class KWinWindowPlaces final : public QObject, public WindowKeeper, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "dev.lumvik.Pictrove.WindowPlaces")

 public:
  // `script`: the bundle's place-windows.js.
  explicit KWinWindowPlaces(QString script);
  ~KWinWindowPlaces() override;

  // Loads the script into KWin; nothing where KWin doesn't answer.
  void start() override;
  // Whether KWin runs the script: it has asked for the places.
  bool running() const override { return asked_; }
  void keep(QWindow& window, const QRect& frame, ScreenCorner corner) override;
  // The windows the script reported last; none before it has.
  const std::optional<std::vector<KWinWindow>>& windows() const { return windows_; }
  // Whether `window` is kept here, where the script runs.
  bool setsAside(const QWindow& window) const override;
  // The app id KWin knows a kept window by now; empty for one not kept.
  QString appIdOf(const QWindow& window) const;
  // Takes the kept `windows` out of sight.
  void setAside(const std::vector<QWindow*>& windows, std::function<void(bool)> done) override;
  void bringBack(const std::vector<QWindow*>& windows) override;
  // How long KWin has to take windows aside.
  static constexpr std::chrono::milliseconds asideWait{600};
  // How long the script has to ask after a kept window's app id changed
  // before it counts as gone.
  static constexpr std::chrono::milliseconds askingWait{1500};
  static constexpr std::chrono::milliseconds longestAskingWait{60000};

 public Q_SLOTS:
  // Every kept window's app id, frame and the screen it was worked out in, as JSON.
  Q_SCRIPTABLE QString Places();
  // The script's report of the open windows (KWinWindowList); heard from
  // KWin alone.
  Q_SCRIPTABLE void Windows(const QString& json);
  // The app ids of the windows the script just put where they go, as a
  // JSON list; heard from KWin alone.
  Q_SCRIPTABLE void Placed(const QString& json);

 private:
  struct Kept {
    QPointer<QWindow> window;
    int serial = 0;
    int generation = 0;  // how many frames it was given
    QRect frame;
    QRect area;
    ScreenCorner corner = ScreenCorner::bottomRight;
    bool aside = false;
    int placed = 0;  // the last generation the script put where it goes
  };
  static QString appIdOf(const Kept& kept);
  // A new app id for a kept window's new frame or going aside.
  void remarked(Kept& kept);
  // `again`: after ours was unloaded.
  void load(bool again = false);
  // The script is to ask soon; one that doesn't is loaded or run again.
  void expectAsking();
  void recover();
  // Answers the set-aside waiting once KWin put each of its windows aside.
  void answerAside(bool gone);

  QString script_;
  QString kwin_;  // KWin's own name on the bus, from its answers
  bool asked_ = false;
  int serial_ = 0;
  std::map<QWindow*, Kept> kept_;
  KeptAppIds appIds_;
  std::optional<std::vector<KWinWindow>> windows_;
  // The windows a capture waits to see aside, and what it then runs.
  std::vector<QPointer<QWindow>> goingAside_;
  std::function<void(bool)> asideDone_;
  QTimer asideTimeout_;
  // Whether the script asked since it was expected to; until when it may.
  bool heard_ = false;
  QTimer unheard_;
  int misses_ = 0;
};

}  // namespace pictrove
