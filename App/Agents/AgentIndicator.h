#pragma once
// Makes the person notice what an agent did: the tray icon turns into an eye
// for four seconds, and a small notice near it says who did what and whether
// sensitive info was hidden; clicking the notice shows the new file.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

#include "Core/Agents/AgentCommand.h"
#include "Core/Base/ScreenCorner.h"

class QSystemTrayIcon;
class QWidget;
class QWindow;

namespace pictrove {

class AgentToast;

class AgentIndicator final : public QObject {
  Q_OBJECT

 public:
  static constexpr int shownMilliseconds = 4000;
  static constexpr int noticeWidth = 300;
  static constexpr int noticeHeight = 58;

  // A notice's click shows its file with `reveal`, else `showSettings` (the
  // Agents tab). `keepInPlace` asks the desktop to keep the notice's window
  // at its frame, where it does so (false, or unset: the notice moves itself).
  // `throughDesktop` shows the notice as the desktop's notification, with
  // its click, where a window of ours would land in the middle of the screen
  // (the desktop places it and won't keep it where asked); false: not there.
  using ThroughDesktop = std::function<bool(const QString& title, const QString& detail, std::function<void()> open)>;
  // Through the short notices' road: the desktop's notification wherever
  // they go there now, with Show for the click.
  static ThroughDesktop throughNotices(AgentToast& toast);
  AgentIndicator(std::function<void(const std::filesystem::path&)> reveal, std::function<void()> showSettings,
                 std::function<bool(QWindow&, const QRect&, ScreenCorner)> keepInPlace = {},
                 ThroughDesktop throughDesktop = {});
  ~AgentIndicator() override;

  void setStatusItem(QSystemTrayIcon* statusItem);

  // After a performed screenshot, clip, edit or pair. `picture` is what was
  // taken, for a notice that would draw it; this desktop's draws none.
  void show(const std::string& client, const AgentCommand& command, const std::optional<std::filesystem::path>& file,
            const std::optional<QImage>& picture);

  // The two lines of a notice (English source text).
  static std::string title(const std::string& client, const AgentCommand& command);
  static std::string detail(const AgentCommand& command);

  // The notice's place in the window system's coordinates (y down): 8 points
  // inside the top of the available area, or its bottom when the tray icon
  // lies on the lower half of the screen, and never over the icon; beside
  // the tray icon when its place is known and kept 12 points inside both
  // edges, else at the right.
  static QRect noticeFrame(const QRect& available, const std::optional<QRect>& icon);

  static QIcon eyeIcon();

  QWidget* panel() const { return panel_.get(); }
  int generation() const { return generation_; }

 Q_SIGNALS:
  void noticeShown(const QString& title, const QString& detail);

 private:
  void flashMenuBar(int generation);
  void present(const QString& title, const QString& detail, const std::optional<std::filesystem::path>& file,
               const QRect& frame, ScreenCorner corner, int generation);
  void open(const std::optional<std::filesystem::path>& file);

  std::function<void(const std::filesystem::path&)> reveal_;
  std::function<void()> showSettings_;
  std::function<bool(QWindow&, const QRect&, ScreenCorner)> keepInPlace_;
  ThroughDesktop throughDesktop_;
  QPointer<QSystemTrayIcon> statusItem_;
  // The tray's icon as it was before the flash.
  QIcon resting_;
  std::unique_ptr<QWidget> panel_;
  int generation_ = 0;
};

}  // namespace pictrove
