#pragma once
// The bus interface "dev.lumvik.Pictrove.Images" on the single instance's
// object: a later launch with files hands them over here. Every argument must
// be an absolute file path; anything else refuses the whole call.
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QStringList>

#include "App/OpenImages/OpenImagesUses.h"

namespace pictrove {

class ImageFilesService final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "dev.lumvik.Pictrove.Images")

 public:
  static constexpr const char* interface = "dev.lumvik.Pictrove.Images";

  ImageFilesService(QObject* object, OpenImages::Uses uses);

 public Q_SLOTS:
  // Opens the images in editors; refused ones are named in one alert.
  void Open(const QStringList& files, const QDBusMessage& message);
  // Runs the image service of that id ("compress", "copyText", …).
  void RunService(const QString& service, const QStringList& files, const QDBusMessage& message);

 private:
  bool refused(const QStringList& files, const QDBusMessage& message);

  OpenImages::Uses uses_;
};

}  // namespace pictrove
