#pragma once
// Part of the OwnWindows (Platform/OwnWindows.h) of Wayland desktops.
// Windows of ours that sway keeps where we ask (the Quick Access cards, the
// agent notice), over sway's IPC socket: a kept window floats without a
// border, on every workspace, at its frame, as far from its corner's edges in the part of the
// output sway leaves to windows (without bars) as the frame is from the
// output's, and rules given once at the start keep such a window from
// taking the keyboard when it maps and map it off every output, so that it
// is first seen at its frame; should sway hand it the keyboard all the same,
// it goes back to the window that had it. Kept windows are known by our pid
// and an app id of their own that only this class gives, set on each
// mapping before its first frame: never by a title, which a file's or the
// person's text can be. Every command names a window by sway's container id
// and holds only our own numbers. A link that drops (an error, sway
// restarted at its socket) is made again, with the rules, and the kept
// windows found again in sway's tree. Nothing waits: sway's answers and
// window events are read as they come on the GUI thread.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include "Core/Base/Json.h"
#include "Core/Base/ScreenCorner.h"
#include "Platform/Wayland/KeptAppIds.h"
#include "Platform/Wayland/WindowKeeper.h"

class QSocketNotifier;
class QWindow;

namespace pictrove {

class SwayWindowPlaces final : public QObject, public WindowKeeper {
  Q_OBJECT

 public:
  // `socket`: sway's IPC socket, as SWAYSOCK names it.
  explicit SwayWindowPlaces(std::string socket);
  ~SwayWindowPlaces() override;

  // Connects and asks for sway's window events; nothing where the socket
  // isn't sway's of this user. Once linked, a link that drops is made again.
  void start() override;
  // Whether sway answered: it follows what we ask from now on.
  bool running() const override { return answered_; }
  // Qt's global coordinates are sway's layout.
  void keep(QWindow& window, const QRect& frame, ScreenCorner corner) override;
  // The app id sway knows a kept window by; empty for one not kept.
  QString appIdOf(const QWindow& window) const;

  // The longest wait between two tries to link again.
  static constexpr std::chrono::milliseconds longestRetry{5000};

 private:
  struct Kept {
    QPointer<QWindow> window;
    QString appId;
    QRect frame;
    QRect area;  // the screen it was laid out on
    ScreenCorner corner = ScreenCorner::bottomRight;
    long long container = -1;  // sway's id while it is mapped
    bool waiting = false;      // to be placed once sway says what it leaves to windows
    bool floated = false;      // made floating without a border since it mapped
  };
  // Linked, to be tried again later, or never (no socket of sway's of
  // this user can be there).
  enum class Try { linked, later, never };
  Try connectToSway();
  // The rules sway applies as a kept window maps: given at the start and
  // again after each reload of sway's configuration.
  void giveRules();
  void send(std::uint32_t type, const std::string& payload);
  void command(const std::string& text);
  void readable();
  void writable();
  void received(std::uint32_t type, const std::string& payload);
  void windowEvent(const Json& event);
  // The kept windows already mapped, found in sway's tree after the link was made again.
  void foundInTree(const Json& tree);
  Kept* keptWith(const Json& container);
  // Asks sway for the part of each output it leaves to windows, then places
  // every kept window waiting.
  void place(Kept& kept);
  void placeWaiting(const Json& workspaces);
  // Closes the link; `again`: it is made anew after a while.
  void close(bool again);

  std::string socket_;
  int fd_ = -1;
  QSocketNotifier* reading_ = nullptr;
  QSocketNotifier* writing_ = nullptr;
  std::string in_;
  std::string out_;
  bool answered_ = false;
  bool askedWorkspaces_ = false;
  int serial_ = 0;
  // The last window not kept here that had the keyboard.
  long long lastFocused_ = -1;
  std::map<QWindow*, Kept> kept_;
  // Set only while the link is up: otherwise nothing would move a window
  // back from where the rules map it.
  KeptAppIds appIds_{[this] { return answered_; }};
  QTimer retry_;
  std::chrono::milliseconds nextRetry_{0};
};

}  // namespace pictrove
