#include "App/History/HistoryTileText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include "Core/History/HistoryRetention.h"

namespace pictrove::HistoryTileText {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("HistoryTile", text); }
}  // namespace

QString name(const HistoryEntry& entry) { return QString::fromStdString(entry.displayName()); }

QString folderName(const HistoryEntry& entry) {
  return QString::fromStdString(std::filesystem::path(entry.path).parent_path().filename().string());
}

QString place(const HistoryEntry& entry, const AppPaths& paths) {
  if (HistoryRetention::isInside(entry.path, paths.historyFolder())) return tr("only in History");
  if (paths.isHeld(entry.path)) return tr("not saved yet");
  //: Where a capture's file is: in <folder name>
  return tr("in %1").arg(folderName(entry));
}

QString detail(const HistoryEntry& entry, const AppPaths& paths) {
  QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(entry.date.secondsSince1970 * 1000));
  return tr("%1, %2").arg(QLocale().toString(when, QLocale::ShortFormat), place(entry, paths));
}

QString accessibleName(const HistoryEntry& entry) {
  return (entry.kind == CaptureKind::recording ? tr("Recording") : tr("Screenshot")) + QLatin1Char(' ') + name(entry);
}

}  // namespace pictrove::HistoryTileText
