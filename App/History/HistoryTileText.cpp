/*
 * Builds the strings for one entry: its name, its date and the place of its file, whole or cut to
 * a pixel width. The functions keep no state and measure with the metrics they are given, so these
 * must belong to the font the text is drawn in. `nameLines` tries two whole lines first and leaves
 * what is still too wide to the `name` that cuts.
 */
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
  // The offset counts bytes of the std::string, so the split is made there and each part converted
  // afterwards. A QString counts UTF-16 units, and the offset would land elsewhere after an
  // accented letter.
  const std::size_t at = NameStamp::start(whole);
  if (at == std::string::npos) return metrics.elidedText(text, Qt::ElideMiddle, width);
  const QString stamp = QString::fromStdString(whole.substr(at));
  const QString lead = QString::fromStdString(whole.substr(0, at));
  const QString shortLead = metrics.elidedText(lead, Qt::ElideRight, width - metrics.horizontalAdvance(stamp));
  // Empty when the stamp leaves no room for any of the lead, and also when the name starts with
  // its stamp.
  if (!shortLead.isEmpty()) return shortLead + stamp;
  // Too narrow for the stamp whole: its end, the time, stays.
  return metrics.elidedText(stamp, Qt::ElideLeft, width);
}

QStringList nameLines(const HistoryEntry& entry, const QFontMetrics& metrics, int width) {
  const std::string whole = entry.displayName();
  const QString text = QString::fromStdString(whole);
  if (metrics.horizontalAdvance(text) <= width) return {text};
  auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; };
  // Before the date and time, where both halves fit.
  if (const std::size_t at = NameStamp::start(whole); at != std::string::npos && at > 0) {
    const QString lead = QString::fromStdString(whole.substr(0, at)).trimmed();
    const QString stamp = QString::fromStdString(whole.substr(at)).trimmed();
    if (!lead.isEmpty() && fits(lead) && fits(stamp)) return {lead, stamp};
  }
  // Else as many words as the first line holds.
  qsizetype cut = -1;
  // With "Login page broken on phone" and room for "Login page broken", the spaces at 5 and 10 and
  // 17 fit and the one at 20 doesn't, so the cut is 17 and "on phone" goes below. A first word
  // already too wide leaves the cut at -1, and the name gets one shortened line.
  for (qsizetype space = text.indexOf(QLatin1Char(' ')); space > 0; space = text.indexOf(QLatin1Char(' '), space + 1)) {
    if (!fits(text.left(space))) break;
    cut = space;
  }
  if (cut <= 0) return {name(entry, metrics, width)};
  // A copy that carries the remaining words as its name, so the second line is cut by the same
  // rules, date and time included.
  HistoryEntry rest = entry;
  rest.name = text.mid(cut + 1).toStdString();
  return {text.left(cut), name(rest, metrics, width)};
}

QString folderName(const HistoryEntry& entry) {
  return QString::fromStdString(std::filesystem::path(entry.path).parent_path().filename().string());
}

// The order decides: a file inside the History folder is named so before the other two answers are
// tried.
QString place(const HistoryEntry& entry, const AppPaths& paths) {
  if (HistoryRetention::isInside(entry.path, paths.historyFolder())) return tr("only in History");
  if (paths.isHeld(entry.path)) return tr("not saved yet");
  //: Where a capture's file is: in <folder name>
  return tr("in %1").arg(folderName(entry));
}

namespace {

QString when(const HistoryEntry& entry) {
  // Multiplied before the conversion to an integer, so fractions of a second survive as
  // milliseconds.
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(qint64(entry.date.secondsSince1970 * 1000)),
                            QLocale::ShortFormat);
}

}  // namespace

QString detail(const HistoryEntry& entry, const AppPaths& paths) {
  // Both values go in with one `arg` call, so a folder name that contains "%2" is not taken for a
  // placeholder.
  return tr("%1, %2").arg(when(entry), place(entry, paths));
}

QStringList detailLines(const HistoryEntry& entry, const AppPaths& paths, const QFontMetrics& metrics, int width) {
  return {metrics.elidedText(when(entry), Qt::ElideRight, width),
          metrics.elidedText(place(entry, paths), Qt::ElideMiddle, width)};
}

QString accessibleName(const HistoryEntry& entry) {
  return (entry.kind == CaptureKind::recording ? tr("Recording") : tr("Screenshot")) + QLatin1Char(' ') + name(entry);
}

}  // namespace pictrove::HistoryTileText
