/*
 * Turns a JSON report of open windows into checked records, and a record into the candidate the
 * capture code lists. Entries that fail a check are dropped one by one, while text that isn't a
 * JSON array gives no list at all. Candidate ids are hashed from the handle and nothing is stored,
 * so finding the window behind an id means hashing the listed handles again.
 */
#include "Platform/Wayland/Plasma/KWinWindowList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace pictrove::KWinWindowList {

namespace {

bool isHandle(const QString& id) {
  static const QRegularExpression form(
      QStringLiteral("^\\{[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\}$"));
  return form.match(id).hasMatch();
}

// FNV-1a of KWin's id; never 0.
std::uint32_t idFor(const QString& handle) {
  // The hash relies on unsigned arithmetic wrapping modulo 2^32.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : handle.toLatin1()) hash = (hash ^ c) * 16777619u;
  return hash == 0 ? 1 : hash;
}

}  // namespace

std::optional<std::vector<KWinWindow>> parse(const QString& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  std::vector<KWinWindow> windows;
  for (const QJsonValue& value : document.array()) {
    // A value that isn't an object becomes an empty one here, so its handle is empty and the check
    // below drops it.
    const QJsonObject entry = value.toObject();
    const QJsonArray frame = entry.value(QStringLiteral("frame")).toArray();
    const QString handle = entry.value(QStringLiteral("id")).toString();
    if (!isHandle(handle) || frame.size() != 4) continue;
    QRect rect(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
    if (rect.width() <= 0 || rect.height() <= 0) continue;
    windows.push_back(
        {handle, entry.value(QStringLiteral("caption")).toString(), entry.value(QStringLiteral("app")).toString(),
         qint64(entry.value(QStringLiteral("pid")).toDouble()), rect, entry.value(QStringLiteral("active")).toBool()});
  }
  return windows;
}

WindowCandidate candidate(const KWinWindow& window, const QRect& primary) {
  WindowCandidate c;
  c.id = idFor(window.handle);
  // Frames left of or above the primary screen go negative: with primary at (1920, 0), a window at
  // (100, 50) gets (-1820, 50).
  c.frame = {double(window.frame.x() - primary.x()), double(window.frame.y() - primary.y()),
             double(window.frame.width()), double(window.frame.height())};
  c.ownerPID = static_cast<std::int32_t>(window.pid);
  if (!window.app.isEmpty()) c.appName = window.app.toStdString();
  if (!window.caption.isEmpty()) c.title = window.caption.toStdString();
  return c;
}

}  // namespace pictrove::KWinWindowList
