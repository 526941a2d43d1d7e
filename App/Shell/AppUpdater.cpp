/*
 * Runs the updater and replaces the running program with a prepared update. A person's check makes
 * two passes through the updater: an information check, whose end comes back through
 * updateCycleFinished, then the check proper. Installing enters restart, which swaps the folders,
 * gives up the shortcuts and the instance name, starts the new program and polls the session bus
 * until that process owns the name. Each failure after the swap goes through restartFailed, which
 * undoes those steps.
 */
#include "App/Shell/AppUpdater.h"

#include <signal.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include "AgentShared/AgentBundle.h"
#include "App/Capture/HotkeyCenter.h"
#include "Platform/Linux/Files/PrivateFolder.h"
#include "Platform/Linux/SingleInstance/DBusSingleInstance.h"

namespace pictrove {

namespace {

std::filesystem::path downloadsFolder(const Environment& environment) {
  auto root = PrivateFolder::location(environment);
  return root ? *root / "Pictrove Updates" : std::filesystem::path();
}

// Signal 0 only asks whether the process exists; an error other than ESRCH, such as EPERM, still
// means it does. A pid of 0 or less must not reach kill, where it would address a group of
// processes.
bool running(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH); }

}  // namespace

AppUpdater::AppUpdater(Uses uses, std::filesystem::path bundle,
                       std::function<std::unique_ptr<UpdateUserDriver>(const std::filesystem::path&)> userDriver)
    : beep([] { QApplication::beep(); }), uses_(std::move(uses)) {
  const Environment& environment = uses_.environment;
  updater_ = std::make_unique<SibraUpdater>(
      std::move(bundle),
      SibraUpdater::Services{uses_.defaults, environment, downloadsFolder(environment), uses_.now},
      std::move(userDriver));
  updater_->cycleObserver = this;
  updater_->install = [this](std::shared_ptr<UpdateInstaller> installer, StagedUpdate staged) {
    restart(std::move(installer), std::move(staged));
  };
}

// The updater is a member and outlives this body, so it is cut off from its observer before the
// rest goes.
AppUpdater::~AppUpdater() { updater_->cycleObserver = nullptr; }

void AppUpdater::start() {
  updater_->start();
  started_ = true;
}

std::optional<std::string> AppUpdater::unavailable() const {
  if (const std::optional<std::string>& why = updater_->startupError()) return why;
  // Until it starts, with the application, nothing is known.
  if (started_ && !updater_->canCheckForUpdates()) return "Pictrove is checking for updates already.";
  return std::nullopt;
}

void AppUpdater::checkForUpdates() {
  // Tested before the pending flag is set, so a refused check can't leave a flag that a later
  // information check would act on.
  if (!updater_->canCheckForUpdates()) {
    if (beep) beep();
    return;
  }
  userCheckPending_ = true;
  updater_->checkForUpdateInformation();
}

void AppUpdater::updateCycleFinished(UpdateCheckKind kind, const std::optional<UpdateProblem>&) {
  // Only an information check the person asked for leads on to the full one. It does so even when
  // it ended with a problem, which is not looked at here.
  if (kind != UpdateCheckKind::information || !userCheckPending_) return;
  userCheckPending_ = false;
  updater_->checkForUpdates();
}

void AppUpdater::restart(std::shared_ptr<UpdateInstaller> installer, StagedUpdate staged) {
  // The timer doubles as the mark of a restart under way. It stays set after a success, so no
  // second restart begins while the application quits.
  if (waiting_) return;
  // Nothing has been let go yet, so a failed swap needs only the message.
  if (auto problem = installer->swapIn(staged)) {
    updater_->userDriver()->showFailed(sentence(*problem));
    return;
  }
  uses_.hotkeys.suspend();
  // The new process can take the name only once this one has let it go, so this comes before the
  // start.
  if (releaseInstance) releaseInstance();
  qint64 pid = 0;
  QString program = QString::fromStdString((staged.bundle / AgentBundle::applicationName).string());
  if (!QProcess::startDetached(program, {}, QString::fromStdString(staged.bundle.string()), &pid)) {
    // With pid 0 there is no process to kill, and only the swap, the name and the shortcuts are
    // put back.
    restartFailed(installer, staged, 0);
    return;
  }
  // Polled rather than watched: the answer is the name's owner being the
  // new process, which also tells a second copy of us apart.
  auto started = std::chrono::steady_clock::now();
  waiting_ = new QTimer(this);
  waiting_->setInterval(100);
  connect(waiting_, &QTimer::timeout, this, [this, installer, staged, pid, started]() mutable {
    QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
    auto owner = names ? names->servicePid(QString::fromLatin1(DBusSingleInstance::serviceName)) : QDBusReply<uint>();
    if (owner.isValid() && qint64(owner.value()) == pid) {
      waiting_->stop();
      UpdateInstaller::finish(staged);
      // As any quit: a recording under way is saved first.
      uses_.quit();
      return;
    }
    // At one look every 100 ms, the default limit of 30000 ms allows about 300 looks. A process
    // that has died ends the wait at the next one.
    if (running(pid) && std::chrono::steady_clock::now() - started < startLimit) return;
    waiting_->stop();
    // Deleted later because this runs inside the timer's own signal.
    waiting_->deleteLater();
    waiting_ = nullptr;
    restartFailed(installer, staged, pid);
  });
  waiting_->start();
}

void AppUpdater::restartFailed(const std::shared_ptr<UpdateInstaller>& installer, StagedUpdate& staged, qint64 pid) {
  // Killed first, so that the new process isn't left running from a folder about to be swapped
  // back, or holding the name to be reclaimed.
  if (running(pid)) ::kill(pid_t(pid), SIGKILL);
  std::optional<UpdateProblem> problem = installer->swapBack(staged);
  if (reclaimInstance) reclaimInstance();
  uses_.hotkeys.resume();
  updater_->userDriver()->showFailed(sentence(problem.value_or(UpdateProblem::didNotStart)));
}

}  // namespace pictrove
