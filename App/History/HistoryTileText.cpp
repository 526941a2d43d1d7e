#include "App/History/HistoryTileText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include "Core/History/HistoryRetention.h"
#include "Core/History/NameStamp.h"

namespace pictrove::HistoryTileText {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("HistoryTile", text); }
}  // namespace

QString name(const HistoryEntry& entry) { return QString::fromStdString(entry.displayName()); }

QString name(const HistoryEntry& entry, const QFontMetrics& metrics, int width) {
  const std::string whole = entry.displayName();
  const QString text = QString::fromStdString(whole);
  if (metrics.horizontalAdvance(text) <= width) return text;
  const std::size_t at = NameStamp::start(whole);
  if (at == std::string::npos) return metrics.elidedText(text, Qt::ElideMiddle, width);
  const QString stamp = QString::fromStdString(whole.substr(at));
  const QString lead = QString::fromStdString(whole.substr(0, at));
  const QString shortLead = metrics.elidedText(lead, Qt::ElideRight, width - metrics.horizontalAdvance(stamp));
  if (!shortLead.isEmpty()) return shortLead + stamp;
  // Too narrow for the stamp whole: its end, the time, stays.
  return metrics.elidedText(stamp, Qt::ElideLeft, width);
}

QString folderName(const HistoryEntry& entry) {
  return QString::fromStdString(std::filesystem::path(entry.path).parent_path().filename().string());
}

QString place(const HistoryEntry& entry, const AppPaths& paths) {
  if (HistoryRetention::isInside(entry.path, paths.historyFolder())) return tr("only in History");
  if (paths.isHeld(entry.path)) return tr("not saved yet");
  //: Where a capture's file is: in <folder name>
  return tr("in %1").arg(folderName(entry));
}

namespace {

QString when(const HistoryEntry& entry) {
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(qint64(entry.date.secondsSince1970 * 1000)),
                            QLocale::ShortFormat);
}

}  // namespace

QString detail(const HistoryEntry& entry, const AppPaths& paths) {
  return tr("%1, %2").arg(when(entry), place(entry, paths));
}

QString detail(const HistoryEntry& entry, const AppPaths& paths, const QFontMetrics& metrics, int width) {
  const QString whole = detail(entry, paths);
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  const QString date = when(entry);
  const QString lead = tr("%1, %2").arg(date, QString());
  const QString shortPlace = metrics.elidedText(place(entry, paths), Qt::ElideRight, width - metrics.horizontalAdvance(lead));
  if (!shortPlace.isEmpty()) return tr("%1, %2").arg(date, shortPlace);
  return metrics.elidedText(date, Qt::ElideRight, width);
}

QString accessibleName(const HistoryEntry& entry) {
  return (entry.kind == CaptureKind::recording ? tr("Recording") : tr("Screenshot")) + QLatin1Char(' ') + name(entry);
}

}  // namespace pictrove::HistoryTileText
