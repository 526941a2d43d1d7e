/*
 * Opens files in their default application and shows files in the file manager, both without
 * blocking. `open` goes straight to GIO. `reveal` first asks the file manager over D-Bus and, if
 * that fails, opens the containing folder through the same GIO path. The caller's `done` travels
 * with the request and is moved from step to step, so it is called once, with whether the request
 * succeeded.
 */
#include "Platform/Linux/Files/DesktopFileOpener.h"

#include <gio/gio.h>

#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>

namespace pictrove {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back ownership of the heap copy made in `launchDefault`; the C callback can carry only a
  // raw pointer, and this frees it on return.
  std::unique_ptr<FileOpener::Done> done(static_cast<FileOpener::Done*>(data));
  GError* error = nullptr;
  bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
  if (error != nullptr) g_error_free(error);
  if (*done) (*done)(ok);
}

void launchDefault(const std::filesystem::path& file, FileOpener::Done done) {
  // Going through GFile gives a properly escaped URI, where a space in the path becomes %20.
  GFile* handle = g_file_new_for_path(file.c_str());
  char* uri = g_file_get_uri(handle);
  g_object_unref(handle);
  // The handler is looked up and started without blocking; the answer comes
  // through the default main context, which Qt's event loop runs.
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, launched, new FileOpener::Done(std::move(done)));
  g_free(uri);
}

}  // namespace

void DesktopFileOpener::open(const std::filesystem::path& file, Done done) { launchDefault(file, std::move(done)); }

void DesktopFileOpener::reveal(const std::vector<std::filesystem::path>& files, Done done) {
  // Here `done` runs before `reveal` returns, unlike the other paths, which answer later from the
  // event loop.
  if (files.empty()) {
    if (done) done(false);
    return;
  }
  QStringList urls;
  for (const auto& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << urls << QString();
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
  // Copied now because `files` is the caller's and may be gone when the reply arrives. Only the
  // first file's folder is used by the fallback.
  std::filesystem::path folder = files.front().parent_path();
  // The watcher is freed with `deleteLater` because the handler runs inside the watcher's own
  // signal.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [watcher, folder, done = std::move(done)]() mutable {
                     watcher->deleteLater();
                     if (!watcher->isError()) {
                       if (done) done(true);
                       return;
                     }
                     // No file manager on the bus: the folder, in whatever opens folders.
                     launchDefault(folder, std::move(done));
                   });
}

}  // namespace pictrove
