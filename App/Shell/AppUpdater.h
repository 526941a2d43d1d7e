#pragma once
// The owner of the updater for the application's own bundle, and the
// restart that puts a prepared update in place: exchange the folders, let the
// shortcuts and the bus name go, start the new bundle and wait for it to take
// the bus name; then delete the old folder and quit, or else put everything
// back and say why.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QTimer>

#include "Core/Base/Date.h"
#include "Core/Base/Environment.h"
#include "SibraKit/SibraUpdates/SibraUpdater.h"

namespace pictrove {

class DefaultsStore;
class HotkeyCenter;

class AppUpdater final : public QObject, public UpdateCycleObserver {
  Q_OBJECT

 public:
  // What the updater and its restart use: the updater's own settings, the
  // environment, the shortcuts let go and taken back around the restart,
  // the clock and the quit that ends this version.
  struct Uses {
    DefaultsStore& defaults;
    Environment environment;
    HotkeyCenter& hotkeys;
    std::function<Date()> now;
    std::function<void()> quit;
  };

  AppUpdater(Uses uses, std::filesystem::path bundle,
             std::function<std::unique_ptr<UpdateUserDriver>(const std::filesystem::path&)> userDriver = nullptr);
  ~AppUpdater() override;

  void start();
  // The person's check: the information check first, then the check with
  // windows; the system beep when no check can run now.
  void checkForUpdates();
  void updateCycleFinished(UpdateCheckKind kind, const std::optional<UpdateProblem>& error) override;

  SibraUpdater& updater() { return *updater_; }
  // Why the person's check can't run now, in one sentence (a build that
  // names no feed, a check already under way); none when it can.
  std::optional<std::string> unavailable() const;
  bool userCheckPending() const { return userCheckPending_; }

  // The single-instance name: let go before the new version starts, taken
  // back when it did not. Set by the program; tests leave them empty.
  std::function<void()> releaseInstance;
  std::function<void()> reclaimInstance;
  // The system beep; tests listen instead.
  std::function<void()> beep;
  // How long the new version has to take the bus name.
  std::chrono::milliseconds startLimit{30000};

 private:
  void restart(std::shared_ptr<UpdateInstaller> installer, StagedUpdate staged);
  void restartFailed(const std::shared_ptr<UpdateInstaller>& installer, StagedUpdate& staged, qint64 pid);

  Uses uses_;
  std::unique_ptr<SibraUpdater> updater_;
  bool userCheckPending_ = false;
  bool started_ = false;
  QTimer* waiting_ = nullptr;
};

}  // namespace pictrove
