// Pictrove: one tray application per user on an X11 desktop.
#include <cstdio>

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QTimeZone>

#include "App/Agents/AgentServer.h"
#include "App/Capture/QtCaptureSurfaces.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/Editor/EditorWindows.h"
#include "App/Permission/PermissionController.h"
#include "App/Shell/AppDelegate.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/QtAlerts.h"
#include "App/Shell/Symbols.h"
#include "App/Shell/TerminationSignals.h"
#include "Core/Base/FileDefaultsStore.h"
#include "Imaging/HeapThresholds.h"
#include "Platform/CanberraSoundPlayer.h"
#include "Platform/DBusSingleInstance.h"
#include "Platform/LockFileSingleInstance.h"
#include "Platform/PrivateFolder.h"
#include "Platform/QtClipboardWriter.h"
#include "Platform/X11/X11HotkeyBackend.h"
#include "Platform/X11/X11ScreenBackend.h"

using namespace pictrove;

// Returns 0 when the claim hands over to a running instance, 1 without an X11 display, and
// otherwise the event loop's exit code. Locals end in reverse order, so whatever the model is
// given must be declared above it to outlive it.
int main(int argc, char** argv) {
  HeapThresholds::fix();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pictrove"));
  QApplication::setApplicationVersion(QStringLiteral(PICTROVE_VERSION));
  // Without this, closing the last window would end the event loop and take the tray application
  // with it.
  QApplication::setQuitOnLastWindowClosed(false);
  Symbols::installThemes();

  // Null until the AppDelegate below exists. The claim's callback captures this variable by
  // reference, so a call that comes earlier does nothing.
  AppDelegate* delegate = nullptr;
  DBusSingleInstance bus;
  std::error_code noPrivateFolder;
  const std::filesystem::path runtime = PrivateFolder::root(processEnvironment(), noPrivateFolder);
  // An empty root is passed on as an empty path; joining the name to it would give a lock file
  // relative to the current directory.
  LockFileSingleInstance instance(runtime.empty() ? runtime : runtime / "Pictrove.lock", bus);
  if (instance.claim([&delegate] {
        if (delegate != nullptr) delegate->reopen();
      }) == SingleInstance::Claim::handedOver)
    return 0;

  auto screen = X11ScreenBackend::connect();
  auto hotkeyBackend = X11HotkeyBackend::connect();
  if (!screen || !hotkeyBackend) {
    std::fprintf(stderr, "Pictrove needs an X11 display.\n");
    return 1;
  }

  AppPaths paths = AppPaths::fromEnvironment(processEnvironment());
  FileDefaultsStore defaults(paths.settingsFile);
  QtClipboardWriter clipboard;
  CanberraSoundPlayer sound;
  QtCaptureSurfaces surfaces(*screen);
  QtAlerts alerts;
  // Made before the model so it outlives the recorder: at quit it stops a
  // compression still running and waits for it.
  BackgroundCompressor compressor;
  AppModel::Services services{defaults, paths, *screen, *hotkeyBackend, clipboard, sound, surfaces, alerts,
                              [] { return Date{QDateTime::currentMSecsSinceEpoch() / 1000.0}; },
                              [] {
                                // A system zone that TimeZone::named doesn't know falls back to a
                                // default TimeZone.
                                return TimeZone::named(QTimeZone::systemTimeZoneId().toStdString()).value_or(TimeZone());
                              },
                              [] { return std::make_unique<AgentServer>(); }};
  // Has to be set before the services are moved into the model on the next line.
  services.compressor = &compressor;
  AppModel model(std::move(services));

  EditorWindows editorWindows(model);
  model.editor = &editorWindows;

  AppDelegate appDelegate(model);
  delegate = &appDelegate;
  // The instance is released before the new process starts; otherwise that process could find the
  // claim still held and hand over to this one, which is about to quit.
  model.permission().relaunch = [&instance] {
    instance.release();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QCoreApplication::quit();
  };
  // Emitted as exec() ends, while appDelegate and the model are still alive.
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&appDelegate] {
    appDelegate.applicationWillTerminate();
  });
  TerminationSignals::quitApplicationOnSignal([&model] { model.quit(); });
  // Comes last, once relaunching, quitting and signals are wired up.
  appDelegate.applicationDidFinishLaunching();
  return QApplication::exec();
}
