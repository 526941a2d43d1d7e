/*
 * Checks calls that arrive over the session bus and passes their file paths on to OpenImages. Each
 * slot validates first and answers a bad call with an error; otherwise it queues the work on the
 * event loop, with copies of the uses and the paths, so the work doesn't reach back into this
 * object.
 */
#include "App/OpenImages/ImageFilesService.h"

#include <QDBusConnection>
#include <QTimer>

#include "App/OpenImages/OpenImages.h"

namespace pictrove {

namespace {

std::vector<std::string> paths(const QStringList& files) {
  std::vector<std::string> out;
  for (const QString& file : files) out.push_back(file.toStdString());
  return out;
}

}  // namespace

ImageFilesService::ImageFilesService(QObject* object, OpenImages::Uses uses)
    : QDBusAbstractAdaptor(object), uses_(std::move(uses)) {}

// True means the error has been sent and the slot must stop. An empty name fails the slash test;
// an empty list passes. A zero character would end the path early in C file calls.
bool ImageFilesService::refused(const QStringList& files, const QDBusMessage& message) {
  for (const QString& file : files) {
    // The caller makes paths absolute; links and relative names would be
    // read against our own folder, not theirs.
    if (file.startsWith(QLatin1Char('/')) && !file.contains(QChar(0))) continue;
    QDBusConnection::sessionBus().send(message.createErrorReply(
        QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
        QStringLiteral("Not an absolute file path: %1").arg(file)));
    return true;
  }
  return false;
}

void ImageFilesService::Open(const QStringList& files, const QDBusMessage& message) {
  if (refused(files, message)) return;
  // Answered at once: the editors and any alert come after.
  QTimer::singleShot(0, &uses_.context,
                     [uses = uses_, items = paths(files)] { OpenImages::openImageFiles(uses, items); });
}

// The id is checked before the files, so a call wrong in both is told about the service.
void ImageFilesService::RunService(const QString& service, const QStringList& files, const QDBusMessage& message) {
  ImageService chosen;
  if (!fromString(service.toStdString(), chosen)) {
    QDBusConnection::sessionBus().send(message.createErrorReply(
        QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), QStringLiteral("No image service %1").arg(service)));
    return;
  }
  if (refused(files, message)) return;
  QTimer::singleShot(0, &uses_.context, [uses = uses_, chosen, items = paths(files)] {
    OpenImages::runImageService(uses, chosen, items);
  });
}

}  // namespace pictrove
