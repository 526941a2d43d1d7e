/*
 * Turns command-line words into an image launch and gets it done, either by an instance already on
 * the session bus or in this process. Parsing comes first and works on the text of the paths
 * alone, so a missing file is noticed only when the launch is carried out.
 */
#include "App/OpenImages/ImageLaunch.h"

#include <cstdio>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>

#include "App/OpenImages/ImageFilesService.h"
#include "App/OpenImages/OpenImages.h"
#include "Platform/Linux/SingleInstance/DBusSingleInstance.h"

namespace pictrove {

std::variant<std::optional<ImageLaunch>, std::string> ImageLaunch::parse(const QStringList& words,
                                                                        const QString& folder) {
  ImageLaunch launch;
  // Set by a service as well as by a file, so --service=compress without files still counts as an
  // image launch.
  bool any = false;
  bool options = true;
  for (qsizetype i = 1; i < words.size(); ++i) {
    const QString& word = words[i];
    if (options && word == QStringLiteral("--")) {
      options = false;
    } else if (options && word.startsWith(QStringLiteral("--service="))) {
      // The prefix is 10 characters long, so --service=compress leaves "compress". A later
      // --service replaces an earlier one.
      std::string id = word.mid(10).toStdString();
      ImageService service;
      if (fromString(id, service)) launch.service = service;
      else {
        std::string names;
        for (ImageService service : allCases<ImageService>())
          names += (names.empty() ? "" : ", ") + std::string(toString(service));
        return "Pictrove --service takes one of: " + names + ".";
      }
      any = true;
    } else if (options && word == QStringLiteral("--intent")) {
      ++i;  // the intent's own launch
    } else if (!options || !word.startsWith(QStringLiteral("-"))) {
      // From the folder /data/in, ../b.png becomes /data/b.png; an absolute word ignores the
      // folder. After a bare --, a name such as -a.png lands here too.
      launch.files.push_back(QDir::cleanPath(QDir(folder).absoluteFilePath(word)).toStdString());
      any = true;
    }
  }
  if (!any) return std::optional<ImageLaunch>();
  return std::optional<ImageLaunch>(std::move(launch));
}

std::optional<int> ImageLaunch::passToRunningInstance() const {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(DBusSingleInstance::serviceName)) return std::nullopt;
  QStringList paths;
  for (const std::string& file : files) paths << QString::fromStdString(file);
  QDBusMessage call = QDBusMessage::createMethodCall(DBusSingleInstance::serviceName, DBusSingleInstance::objectPath,
                                                     ImageFilesService::interface,
                                                     service ? QStringLiteral("RunService") : QStringLiteral("Open"));
  if (service) call << QString::fromUtf8(toString(*service).data(), qsizetype(toString(*service).size()));
  call << paths;
  // Waits up to 10 seconds. A timeout also comes back as an error message, so it gives 1 like a
  // refusal.
  QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
  if (reply.type() != QDBusMessage::ErrorMessage) return 0;
  std::fprintf(stderr, "%s\n", reply.errorMessage().toUtf8().constData());
  return 1;
}

void ImageLaunch::run(const OpenImages::Uses& uses) const {
  if (service) OpenImages::runImageService(uses, *service, files);
  else OpenImages::openImageFiles(uses, files);
}

}  // namespace pictrove
