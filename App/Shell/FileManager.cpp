#include "App/Shell/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace pictrove::FileManager {

void reveal(const std::filesystem::path& file) { revealAll({file}); }

void revealAll(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  QStringList urls;
  for (const auto& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << urls << QString();
  if (QDBusConnection::sessionBus().call(call, QDBus::Block, 3000).type() == QDBusMessage::ErrorMessage)
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(files.front().parent_path().string())));
}

}  // namespace pictrove::FileManager
