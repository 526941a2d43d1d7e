#include "App/Shell/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace pictrove::FileManager {

void reveal(const std::filesystem::path& file) {
  QString url = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{url} << QString();
  // Without a file manager that selects files, the folder opens.
  if (QDBusConnection::sessionBus().call(call, QDBus::Block, 3000).type() == QDBusMessage::ErrorMessage)
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

}  // namespace pictrove::FileManager
