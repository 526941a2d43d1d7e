// Pictrove: one tray application per user on an X11 or Wayland desktop.
#include <cstdio>
#include <limits>

#include <memory>

#include <QApplication>
#include <QIcon>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QDateTime>
#include <QProcess>
#include <QTimeZone>
#include <QWindow>

#include "App/AI/CapturePageReader.h"
#include "App/Agents/AgentApprovalAlert.h"
#include "App/Agents/AgentServer.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/Recording/RecordingService.h"
#include "App/Sync/SyncService.h"
#include "App/Capture/CapturePresses.h"
#include "App/Capture/QtCaptureSurfaces.h"
#include "App/Editor/EditorWindows.h"
#include "App/OpenImages/ImageFilesService.h"
#include "App/OpenImages/ImageLaunch.h"
#include "App/Permission/PermissionController.h"
#include "App/Recording/RecordingController.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppDelegate.h"
#include "App/History/HistoryService.h"
#include "App/Palette/CommandPalette.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/IntentHandOff.h"
#include "App/Shell/IntentRunner.h"
#include "App/Shell/IntentService.h"
#include "App/Shell/RecordingIntentRecorder.h"
#include "App/Shell/QtAlerts.h"
#include "App/Shell/ReturnPressesDefault.h"
#include "App/Shell/Symbols.h"
#include "App/Shell/TerminationSignals.h"
#include "Background/Background.h"
#include "Background/StallWatch.h"
#include "Core/Base/FileDefaultsStore.h"
#include "Imaging/HeapThresholds.h"
#include "Intents/AppIntent.h"
#include "Intents/DesktopFiles.h"
#include "Intents/IntentHandOffText.h"
#include "Intents/UserLauncher.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/Linux/SingleInstance/DBusSingleInstance.h"
#include "Platform/Linux/SingleInstance/LockFileSingleInstance.h"
#include "Platform/Linux/Files/PrivateFolder.h"
#include "MediaModule/QtMultimedia/QtCameraFeed.h"
#include "Platform/DesktopBackend.h"
#include "Platform/DesktopLoader.h"
#include "Platform/DesktopNotifications.h"

using namespace pictrove;

namespace {

// `Pictrove --intent <method>`, as the desktop actions start it: the intent
// named, or null when the words name none (or one that takes a value).
const AppIntent* requestedIntent(const QStringList& words, bool& malformed) {
  malformed = false;
  qsizetype at = words.indexOf(QStringLiteral("--intent"));
  if (at < 0) return nullptr;
  const AppIntent* intent = at + 1 < words.size() ? AppIntents::named(words[at + 1].toStdString()) : nullptr;
  malformed = intent == nullptr || intent->takesValue();
  return malformed ? nullptr : intent;
}

// Qt's platform plugin follows the session chosen, so that our windows live
// where we capture; one that is neither (offscreen, say) is left as it is.
void followSession(const DesktopChoice& choice) {
  const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
  if (asked.isEmpty() || asked.startsWith("xcb") || asked.startsWith("wayland"))
    qputenv("QT_QPA_PLATFORM", choice.qtPlatform());
}

// Made right after the application and ended just before it: a window of
// ours still on screen then, which nobody took down, is hidden first. The
// application's end destroys such windows as they are, and Qt's Wayland
// plugin (6.4) can't do that for one holding the keyboard: it frees the frame
// it draws around the window, then repaints it as the window loses the keyboard.
struct HideLeftoverWindows {
  HideLeftoverWindows() = default;
  HideLeftoverWindows(const HideLeftoverWindows&) = delete;
  HideLeftoverWindows& operator=(const HideLeftoverWindows&) = delete;
  ~HideLeftoverWindows() {
    QList<QPointer<QWindow>> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) windows.append(window);
    for (const QPointer<QWindow>& window : windows)
      if (window && window->isVisible()) window->hide();
  }
};

}  // namespace

int main(int argc, char** argv) {
  HeapThresholds::fix();
  TerminationSignals::failWritesPastFileSizeLimit();
  const DesktopChoice session = DesktopChoice::from(processEnvironment());
  if (session.problem) {
    std::fprintf(stderr, "%s\n", session.problem->c_str());
    return 2;
  }
  followSession(session);
  QApplication application(argc, argv);
  HideLeftoverWindows leftovers;
  // Ended after everything below: work still running is asked to stop and
  // waited for up to 3 s, then left to end with the process.
  Background::Shutdown background(std::chrono::seconds(3));
  std::unique_ptr<Background::StallWatch> stalls;
  if (auto file = Background::StallWatch::fileFromEnvironment()) stalls = std::make_unique<Background::StallWatch>(*file);
  QApplication::setApplicationName(QStringLiteral("Pictrove"));
  QApplication::setApplicationVersion(QStringLiteral(PICTROVE_VERSION));
  QApplication::setQuitOnLastWindowClosed(false);
  // Every window of ours names the launcher entry it belongs to, so the
  // desktop shows Pictrove's icon and name on it and groups them.
  QGuiApplication::setDesktopFileName(
      QString::fromUtf8(DesktopFiles::launcherFileName.data(), qsizetype(DesktopFiles::launcherFileName.size()))
          .chopped(int(std::string_view(".desktop").size())));
  application.installEventFilter(new ReturnPressesDefault(&application));
  Symbols::installThemes();
  // Installed, the theme has the icon; run from the build, the bundle does.
  QApplication::setWindowIcon(QIcon::fromTheme(
      QStringLiteral("dev.lumvik.pictrove"),
      QIcon(QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/Icons/dev.lumvik.pictrove.svg"))));

  bool malformed = false;
  const AppIntent* intent = requestedIntent(QCoreApplication::arguments(), malformed);
  if (malformed) {
    std::string names;
    for (const AppIntent& known : AppIntents::all())
      if (!known.takesValue()) names += (names.empty() ? "" : ", ") + std::string(known.method);
    std::fprintf(stderr, "Pictrove --intent takes one of: %s.\n", names.c_str());
    return 2;
  }
  if (intent)
    if (auto handed = handIntentToRunningInstance(QDBusConnection::sessionBus(), *intent,
                                                  std::chrono::milliseconds(IntentHandOff::waitMilliseconds))) {
      if (!handed->sentence.empty()) std::fprintf(stderr, "%s\n", handed->sentence.c_str());
      return handed->status;
    }
  auto images = ImageLaunch::parse(QCoreApplication::arguments(), QDir::currentPath());
  if (auto* problem = std::get_if<std::string>(&images)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 2;
  }
  const std::optional<ImageLaunch> imageLaunch = std::get<std::optional<ImageLaunch>>(images);
  if (imageLaunch)
    if (auto status = imageLaunch->passToRunningInstance()) return *status;

  AppDelegate* delegate = nullptr;
  DBusSingleInstance bus;
  std::error_code noPrivateFolder;
  const std::filesystem::path runtime = PrivateFolder::root(processEnvironment(), noPrivateFolder);
  LockFileSingleInstance instance(runtime.empty() ? runtime : runtime / "Pictrove.lock", bus);
  if (instance.claim([&delegate] {
        if (delegate != nullptr) delegate->reopen();
      }) == SingleInstance::Claim::handedOver) {
    // Running, but not on this session bus: the intent reached nobody.
    if (intent) {
      std::fprintf(stderr, "Pictrove is running, but the session bus doesn't reach it, so nothing was done.\n");
      return 1;
    }
    // Said, so a second launch (of this copy or another) is never silent.
    std::fprintf(stderr, "Pictrove is already running: the running copy shows its window.\n");
    return 0;
  }

  // A bundle nobody installed still shows its name and icon on the desktop.
  Background::run(Background::lane("Launcher entry"),
                  [places = UserLauncher::Places::from(processEnvironment()),
                   program = QCoreApplication::applicationFilePath().toStdString(),
                   icon = (QCoreApplication::applicationDirPath() + "/Resources/Icons/dev.lumvik.pictrove.svg").toStdString()] {
                    if (auto problem = UserLauncher::follow(places, program, icon))
                      std::fprintf(stderr, "%s\n", problem->c_str());
                  });

  AppPaths paths = AppPaths::fromEnvironment(processEnvironment());
  paths.makeOwnFolders();
  // Every change of the settings rewrites their file, with an fsync: on a
  // lane of its own, the newest only; the quit waits for it.
  FileDefaultsStore defaults(paths.settingsFile, [](std::function<void()> write) {
    Background::run(Background::lane("Settings"), std::move(write));
  });
  // The desktop, chosen once: every service the application asks of it.
  auto connected = DesktopLoader::connect(
      session, processEnvironment(),
      {defaults, paths.autostartFolder(), QCoreApplication::applicationFilePath().toStdString()});
  if (auto* problem = std::get_if<std::string>(&connected)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 1;
  }
  std::unique_ptr<DesktopServices> desktop = std::move(std::get<std::unique_ptr<DesktopServices>>(connected));

  QtCaptureSurfaces surfaces(desktop->screen(), desktop->ownWindows());
  QtAlerts alerts;
  AgentApprovalAlert approver;
  BackgroundCompressor compressor;
  AppModel model({.desktop = *desktop,
                  .defaults = defaults,
                  .paths = paths,
                  .surfaces = surfaces,
                  .alerts = alerts,
                  .agentApprover = approver,
                  .compressor = compressor,
                  .now = [] { return Date{QDateTime::currentMSecsSinceEpoch() / 1000.0}; },
                  .timeZone =
                      [] { return TimeZone::named(QTimeZone::systemTimeZoneId().toStdString()).value_or(TimeZone()); },
                  .makeAgentServer = [] { return std::unique_ptr<AgentLinkServer>(std::make_unique<AgentServer>()); },
                  .makeCameraFeed = makeQtCameraFeed,
                  .makePageReader = makeThreadedPageReader,
                  .makeAIBackends = [&defaults] { return AIBackends::live(defaults); },
                  .otherComputers = [](SyncService& sync) -> OtherComputerCaptures& { return sync; },
                  .madeWhileQuitting = AppModel::sayMadeWhileQuitting});
  surfaces.recording = [&model] { return model.recording().recorder().isRecording(); };
  surfaces.quietBanners = [&desktop] {
    DesktopNotifications* notifications = desktop->session().notifications();
    return notifications != nullptr && notifications->quietBanners();
  };

  model.makeEditors();
  AppDelegate& appDelegate = model.makeDelegate();
  delegate = &appDelegate;
  auto reopen = [&delegate] {
    if (delegate != nullptr) delegate->reopen();
  };
  model.updates().releaseInstance = [&instance] { instance.release(); };
  model.updates().reclaimInstance = [&instance, reopen] { instance.claim(reopen); };
  model.permission().relaunch = [&instance] {
    instance.release();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QCoreApplication::quit();
  };
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&appDelegate, &instance, &model] {
    // A launch while this one winds down becomes the running instance.
    instance.release();
    model.quitBegins();
    appDelegate.applicationWillTerminate();
  });
  TerminationSignals::quitApplicationOnSignal([&model] { model.quitOnSignal(); });

  // The intents on the instance's bus object, when it holds the name.
  RecordingIntentRecorder intentRecorder(model.recording());
  IntentRunner intentRunner({model.state(), model.capture(), model.historyService(), intentRecorder, nullptr, nullptr,
                             [&model](HotkeyAction action) { model.presses().refusedWhilePicking(action); }});
  // Parented to the bus object, which outlives the model: both go before it.
  QPointer<IntentService> intents;
  QPointer<ImageFilesService> imageFiles;
  if (bus.endpoint() != nullptr) {
    intents = new IntentService(bus.endpoint(), QDBusConnection::sessionBus(),
                                QString::fromUtf8(DBusSingleInstance::objectPath), intentRunner, intentRecorder);
    imageFiles = new ImageFilesService(bus.endpoint(), model.openImages());
  }
  if (intents) intents->performShortcut = [&model](HotkeyAction action) { model.perform(action); };
  // Only an action whose own shortcut is bound: a binding runs what its key would.
  if (intents)
    intents->performAction = [&model](const ActionID& id) {
      if (!model.state().preferences().registeredActionHotkeys().count(id)) return false;
      model.palette().hotkeyPressed(id);
      return true;
    };

  if (defaults.problem()) alerts.show(std::string(storedFileProblemTitle), message(*defaults.problem(), paths.settingsFile));
  // The rest of the start follows the history, which is read off this thread.
  model.historyService().whenLoaded([&appDelegate, &desktop, &alerts, &intentRunner, &model, intent, &imageLaunch] {
    appDelegate.applicationDidFinishLaunching();
    Symbols::lookUpWhileIdle(&model);
    if (auto notice = desktop->session().startNotice()) {
      std::fprintf(stderr, "%s\n", notice->c_str());
      alerts.show("Pictrove sees only part of this desktop", *notice);
    }
    // Started for an intent with no instance running: this one performs it.
    if (intent)
      QTimer::singleShot(0, &intentRunner, [&intentRunner, command = intent->command] {
        intentRunner.run(command, [](std::optional<IntentProblem> problem) {
          if (problem) std::fprintf(stderr, "%s\n", problem->message.c_str());
        });
      });
    // Started with files and no instance running: this one takes them.
    if (imageLaunch) QTimer::singleShot(0, &model, [&model, &imageLaunch] { imageLaunch->run(model.openImages()); });
  });
  int status = QApplication::exec();
  background.status = status;
  surfaces.recording = nullptr;
  delete intents.data();
  delete imageFiles.data();
  delegate = nullptr;
  return status;
}
