#pragma once
// The application's updater for one host bundle: refuses to start without a
// valid public key in the bundle's Info.json, mirrors its state for the
// windows that show it, runs the person's check (with windows) and the
// information check (without), and tells its owner when a cycle ends.
// Nothing is installed without the person choosing "Install and Restart".
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QObject>
#include <QTimer>

#include "Core/Base/Date.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Base/Environment.h"
#include "SibraKit/SibraUpdates/UpdateInstaller.h"
#include "SibraKit/SibraUpdates/UpdateUserDriver.h"

namespace pictrove {

enum class UpdateCheckKind { userInitiated, background, information };

class UpdateCycleObserver {
 public:
  virtual ~UpdateCycleObserver() = default;
  virtual void updateCycleFinished(UpdateCheckKind kind, const std::optional<UpdateProblem>& error) = 0;
};

class SibraUpdater final : public QObject {
  Q_OBJECT

 public:
  struct Services {
    DefaultsStore& defaults;
    Environment environment;
    std::filesystem::path downloads;  // a private folder for the archive
    std::function<Date()> now;
  };

  SibraUpdater(std::filesystem::path host, Services services,
               std::function<std::unique_ptr<UpdateUserDriver>(const std::filesystem::path&)> userDriver = nullptr);
  ~SibraUpdater() override;

  bool canCheckForUpdates() const { return canCheckForUpdates_; }
  bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
  bool automaticallyDownloadsUpdates() const { return automaticallyDownloadsUpdates_; }
  bool allowsAutomaticUpdates() const { return allowsAutomaticUpdates_; }
  std::optional<Date> lastUpdateCheckDate() const { return lastUpdateCheckDate_; }
  const std::optional<std::string>& startupError() const { return startupError_; }
  // The feed's host name, for the footer; empty when there is no feed.
  std::string feedHost() const;
  const std::filesystem::path& host() const { return host_; }

  UpdateCycleObserver* cycleObserver = nullptr;
  // Runs the install of a prepared update (the application's restart);
  // without it the folders are only exchanged.
  std::function<void(std::shared_ptr<UpdateInstaller>, StagedUpdate)> install;

  void start();
  void checkForUpdates();
  void checkForUpdateInformation();
  void setAutomaticallyChecks(bool on);
  void setAutomaticallyDownloads(bool on);

  UpdateUserDriver* userDriver() { return driver_.get(); }

  static constexpr const char* automaticKey = "updates.automaticallyChecks";
  static constexpr const char* lastCheckKey = "updates.lastCheckDate";
  // Background checks come at most this often.
  static constexpr double checkInterval = 24 * 3600;

 Q_SIGNALS:
  void changed();

 private:
  void refresh();
  void runCycle(UpdateCheckKind kind);
  void cycleEnded(UpdateCheckKind kind, std::variant<UpdateFeed, UpToDate, UpdateProblem> result);
  void prepare(UpdateFeed feed);
  void backgroundCheckIfDue();
  void join();
  template <class T>
  void assign(T& field, const T& value);

  bool canCheckForUpdates_ = false;
  bool automaticallyChecksForUpdates_ = false;
  bool automaticallyDownloadsUpdates_ = false;
  bool allowsAutomaticUpdates_ = false;
  std::optional<Date> lastUpdateCheckDate_;
  std::optional<std::string> startupError_;

  std::filesystem::path host_;
  Services services_;
  std::function<std::unique_ptr<UpdateUserDriver>(const std::filesystem::path&)> makeDriver_;
  std::unique_ptr<UpdateUserDriver> driver_;
  std::shared_ptr<UpdateInstaller> installer_;  // the started updater
  bool busy_ = false;
  std::thread worker_;
  QTimer schedule_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictrove
