/*
 * Drives update checks and installs for one bundle, with the slow work on a worker thread and
 * everything else on this object's thread. A check goes from runCycle to cycleEnded through a
 * queued call; a found update is offered by the driver, whose install callback leads to prepare.
 * The flag busy_ keeps checks and preparation from overlapping, and refresh derives the visible
 * state from it. Nothing can be checked until start has created the installer.
 */
#include "SibraKit/SibraUpdates/SibraUpdater.h"

#include <QPointer>
#include <QUrl>

#include "SibraKit/SibraUpdates/BundleSwap.h"
#include "SibraKit/SibraUpdates/StandardUpdateDriver.h"

namespace pictrove {

SibraUpdater::SibraUpdater(std::filesystem::path host, Services services,
                           std::function<std::unique_ptr<UpdateUserDriver>(const std::filesystem::path&)> userDriver)
    : host_(std::move(host)), services_(std::move(services)), makeDriver_(std::move(userDriver)) {
  schedule_.setInterval(3600 * 1000);
  connect(&schedule_, &QTimer::timeout, this, [this] { backgroundCheckIfDue(); });
}

SibraUpdater::~SibraUpdater() {
  // The worker is told to stop before the join waits for it.
  if (installer_) installer_->cancel();
  join();
}

// Assigning to or destroying a std::thread that is still joinable ends the program, so worker_ is
// joined before each reuse.
void SibraUpdater::join() {
  if (worker_.joinable()) worker_.join();
}

// Signals only real changes, so refresh may be called freely. Each changed field emits its own
// signal, so a listener can run while later fields still hold old values.
template <class T>
void SibraUpdater::assign(T& field, const T& value) {
  if (field == value) return;
  field = value;
  Q_EMIT changed();
}

std::string SibraUpdater::feedHost() const {
  if (!installer_) return {};
  return QUrl(QString::fromStdString(installer_->host().feed)).host().toStdString();
}

void SibraUpdater::start() {
  if (installer_) return;
  auto information = UpdateHost::read(host_);
  // Returning here leaves installer_ null, which marks the updater as not started: checks and
  // prepare then do nothing and feedHost is empty.
  if (!information || !information->publicKey() || information->feed.empty()) {
    assign(startupError_, std::optional<std::string>(sentence(UpdateProblem::notSetUp)));
    return;
  }
  driver_ = makeDriver_ ? makeDriver_(host_) : std::make_unique<StandardUpdateDriver>();
  installer_ = std::make_shared<UpdateInstaller>(*information, services_.downloads, services_.environment);
  // What an update killed half way left beside the bundle.
  BundleSwap::removeLeftovers(host_);
  // Unlike the failure above, these errors keep the installer, so the feed's host and the
  // automatic setting stay available while refresh holds canCheckForUpdates_ at false.
  if (!information->version()) assign(startupError_, std::optional<std::string>("Updates are unavailable: " + sentence(UpdateProblem::notOurBundle)));
  else if (!BundleSwap::canReplace(host_))
    assign(startupError_, std::optional<std::string>("Updates are unavailable: " + sentence(UpdateProblem::cannotReplace)));
  schedule_.start();
  refresh();
  // Waits for the event loop, so the caller of start can finish its own setup before the first
  // check.
  QTimer::singleShot(0, this, [this] { backgroundCheckIfDue(); });
}

// Recomputes the mirrored state from installer_, busy_, startupError_ and the stored defaults;
// call it after changing one of them.
void SibraUpdater::refresh() {
  bool started = installer_ != nullptr;
  assign(canCheckForUpdates_, started && !busy_ && !startupError_);
  assign(automaticallyChecksForUpdates_, started && services_.defaults.boolValue(automaticKey).value_or(false));
  // Updates are installed only when the person says so.
  assign(automaticallyDownloadsUpdates_, false);
  assign(allowsAutomaticUpdates_, false);
  std::optional<Date> last;
  if (auto seconds = services_.defaults.doubleValue(lastCheckKey); started && seconds) last = Date{*seconds};
  assign(lastUpdateCheckDate_, last);
}

void SibraUpdater::setAutomaticallyChecks(bool on) {
  if (installer_) services_.defaults.setValue(automaticKey, on);
  refresh();
  if (on) backgroundCheckIfDue();
}

// The choice is ignored; refresh keeps the setting off.
void SibraUpdater::setAutomaticallyDownloads(bool) { refresh(); }

void SibraUpdater::checkForUpdates() {
  if (!installer_ || !canCheckForUpdates_) return;
  runCycle(UpdateCheckKind::userInitiated);
}

void SibraUpdater::checkForUpdateInformation() {
  if (!installer_ || !canCheckForUpdates_) return;
  runCycle(UpdateCheckKind::information);
}

void SibraUpdater::backgroundCheckIfDue() {
  if (!installer_ || !canCheckForUpdates_ || !automaticallyChecksForUpdates_) return;
  // A check 23 hours ago is 82800 seconds, under 86400, so this one is skipped and the hourly
  // timer asks again.
  if (lastUpdateCheckDate_ && services_.now().secondsSince(*lastUpdateCheckDate_) < checkInterval) return;
  runCycle(UpdateCheckKind::background);
}

void SibraUpdater::runCycle(UpdateCheckKind kind) {
  join();
  // Set before refresh, so that canCheckForUpdates_ turns false and no second cycle can start.
  busy_ = true;
  refresh();
  // The worker is joined before this object goes, and a queued call to a
  // deleted object is dropped.
  worker_ = std::thread([this, installer = installer_, kind] {
    auto result = installer->check();
    // The worker only posts its result; state, defaults and windows are touched on this object's
    // thread.
    QMetaObject::invokeMethod(this, [this, kind, result = std::move(result)] { cycleEnded(kind, result); },
                              Qt::QueuedConnection);
  });
}

void SibraUpdater::cycleEnded(UpdateCheckKind kind, std::variant<UpdateFeed, UpToDate, UpdateProblem> result) {
  // Posting this call was the worker's last step, so the wait is short.
  join();
  busy_ = false;
  auto* problem = std::get_if<UpdateProblem>(&result);
  // An answer from the server counts as a check, even one we refuse.
  if (!problem || (*problem != UpdateProblem::feedUnreachable && *problem != UpdateProblem::notSetUp))
    services_.defaults.setValue(lastCheckKey, services_.now().secondsSince1970);
  refresh();
  std::string current = installer_->host().shortVersion + " (" + installer_->host().build + ")";
  // Only a check the person asked for reports a failure or "up to date"; a background check opens
  // a window only for a found version.
  if (kind == UpdateCheckKind::userInitiated) {
    if (problem) driver_->showFailed(sentence(*problem));
    else if (std::holds_alternative<UpToDate>(result)) driver_->showUpToDate(current);
  }
  // The feed is copied into the callback because the window outlives `result`.
  if (auto* feed = std::get_if<UpdateFeed>(&result); feed && kind != UpdateCheckKind::information)
    driver_->showFound(*feed, current, [this, found = *feed] { prepare(found); });
  // The observer gets no error both when an update was found and when there was none.
  if (cycleObserver) cycleObserver->updateCycleFinished(kind, problem ? std::optional(*problem) : std::nullopt);
}

void SibraUpdater::prepare(UpdateFeed feed) {
  if (!installer_ || busy_) return;
  join();
  busy_ = true;
  refresh();
  worker_ = std::thread([this, installer = installer_, feed = std::move(feed)] {
    auto result = installer->prepare(feed);
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)]() mutable {
          join();
          busy_ = false;
          refresh();
          if (auto* problem = std::get_if<UpdateProblem>(&result)) {
            driver_->showFailed(sentence(*problem));
            return;
          }
          StagedUpdate staged = std::get<StagedUpdate>(result);
          // A set handler takes over the whole install, the swap included. Otherwise the folders
          // are exchanged here, and finish runs only after a swap without a problem.
          if (install) {
            install(installer_, staged);
            return;
          }
          if (auto problem = installer_->swapIn(staged)) driver_->showFailed(sentence(*problem));
          else UpdateInstaller::finish(staged);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace pictrove
