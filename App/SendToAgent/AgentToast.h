#pragma once
// The application's one short notice: a line or a few of text with a symbol in
// a capsule near the bottom of the screen under the pointer, gone after a few
// seconds. It never takes the focus and clicks go through it to what lies
// below. A new notice replaces the one on screen at once; like every window of
// ours it is hidden while a capture is taken.
#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace pictrove {
class DesktopNotifications;
}

namespace pictrove {

class AgentToast {
 public:
  AgentToast();
  // The notice on screen goes with its owner.
  ~AgentToast();
  AgentToast(const AgentToast&) = delete;
  AgentToast& operator=(const AgentToast&) = delete;

  // Called on the GUI thread; other threads hop there first.
  void show(const QString& text, const QString& symbol, double seconds);

  // A button on the notice ("Show in Folder"): the notice then takes clicks,
  // still never the focus, and a click runs `run` and closes it.
  struct Action {
    QString title;
    std::function<void()> run;
  };
  void show(const QString& text, const QString& symbol, double seconds, Action action);

  // "Saved NAME in FOLDER" (the folder as from `home`, "~/Movies") with Show in
  // Folder, which runs `reveal`: a file made in the background says where it went.
  void showSaved(const std::filesystem::path& file, const std::filesystem::path& home, const QString& symbol,
                 double seconds, std::function<void()> reveal);

  // Takes the notice on screen away, as when a job it spoke of failed.
  void close();

  // The notice on screen, if any, and its whole text as it was asked for, before
  // any line breaks or cut (for tests).
  QWidget* current() const;
  QString currentMessage() const;

  // Where a window of ours can't show the notice (a Wayland desktop shows one
  // only over a window of ours that has the focus, and places the others where
  // it likes), the desktop's own notification says it instead, with the same
  // button. `windowShows` tells, each time, whether the window would show;
  // null `notifications`: always the window.
  void useDesktopNotices(DesktopNotifications* notifications, std::function<bool()> windowShows);
  // Whether a notice shown now goes to the desktop's notifications: other
  // short notices of ours (the undo note, an agent's notice) go there too,
  // rather than where the desktop would put a window of ours.
  bool throughDesktopNow() const;

 private:
  void showToast(const QString& text, const QString& symbol, double seconds, std::optional<Action> action);
  bool showThroughDesktop(const QString& text, std::optional<Action>& action);

  QPointer<QWidget> shown_;
  DesktopNotifications* notifications_ = nullptr;
  std::function<bool()> windowShows_;
  std::uint32_t shownNotice_ = 0;
};

}  // namespace pictrove
