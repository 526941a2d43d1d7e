#include "Platform/Linux/Notifications/FreedesktopNotifications.h"

#include <algorithm>
#include <utility>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
// A picture larger than this is scaled down: the server shows it small,
// and the whole picture would travel on the bus.
constexpr int largestSide = 256;

// The "image-data" hint: width, height, row stride, alpha, bits per sample,
// channels, pixels.
struct ImageData {
  QImage image;
};

QDBusArgument& operator<<(QDBusArgument& out, const ImageData& data) {
  const QImage& image = data.image;
  out.beginStructure();
  out << int(image.width()) << int(image.height()) << int(image.bytesPerLine()) << true << 8 << 4
      << QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ImageData&) { return in; }

}  // namespace

Q_DECLARE_METATYPE(ImageData)

namespace pictrove {

namespace {

QDBusMessage call(const char* method) {
  return QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path), QLatin1String(interface),
                                        QLatin1String(method));
}

void whenAnswered(QObject* owner, const QDBusMessage& message, std::function<void(const QDBusMessage&)> then) {
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, then = std::move(then)] {
    watcher->deleteLater();
    then(watcher->reply());
  });
}

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(Probe probe) {
  qDBusRegisterMetaType<ImageData>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Only the server's own answers: anyone else on the bus could send the
  // same signals and press a notice's buttons.
  const QString from = QLatin1String(service), at = QLatin1String(path), on = QLatin1String(interface);
  bus.connect(from, at, on, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
  bus.connect(from, at, on, QStringLiteral("ActivationToken"), this, SLOT(activationToken(uint, QString)));
  bus.connect(from, at, on, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
  QDBusMessage capabilities = call("GetCapabilities");
  capabilities.setAutoStartService(probe == Probe::startsServer);
  whenAnswered(this, capabilities, [this](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    const QStringList capabilities = reply.arguments().front().toStringList();
    actions_ = capabilities.contains(QStringLiteral("actions"));
    markup_ = capabilities.contains(QStringLiteral("body-markup"));
  });
  QDBusMessage information = call("GetServerInformation");
  information.setAutoStartService(probe == Probe::startsServer);
  whenAnswered(this, information, [this](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    // GNOME Shell draws the first three buttons and drops the others.
    if (reply.arguments().front().toString() == QStringLiteral("gnome-shell")) buttons_ = 3;
  });
}

std::uint32_t FreedesktopNotifications::show(DesktopNotice notice, std::uint32_t replacing) {
  if (auto it = shown_.find(replacing); replacing != 0 && it != shown_.end() && !it->second.closing) {
    Shown& shown = it->second;
    if (shown.sent) {
      // The server hasn't named the one on screen yet: this one waits for it.
      shown.next = std::move(notice);
      return replacing;
    }
    shown.notice = std::move(notice);
    send(replacing);
    return replacing;
  }
  std::uint32_t ours = ++next_;
  shown_[ours].notice = std::move(notice);
  send(ours);
  return ours;
}

void FreedesktopNotifications::send(std::uint32_t ours) {
  Shown& shown = shown_.at(ours);
  const DesktopNotice& notice = shown.notice;
  QStringList actions;
  for (const DesktopNotice::Action& action : notice.actions)
    actions << QString::fromStdString(action.key) << QString::fromStdString(action.label);
  // Our launcher entry: the desktop shows its name and icon on the notice.
  const QString appID = QGuiApplication::desktopFileName();
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), appID);
  // Low urgency: kept in the list with no banner; normal otherwise.
  const bool quiet = notice.quiet || (quietWhile && quietWhile());
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(quiet ? 0 : 1));
  if (notice.quiet) hints.insert(QStringLiteral("resident"), true);
  if (!notice.picture.isNull()) {
    QImage picture = notice.picture;
    if (std::max(picture.width(), picture.height()) > largestSide)
      picture = picture.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    hints.insert(QStringLiteral("image-data"),
                 QVariant::fromValue(ImageData{picture.convertToFormat(QImage::Format_RGBA8888)}));
  }
  // A file's name is shown as written, never read as markup.
  QString body = QString::fromStdString(notice.body);
  if (markup_) body = body.toHtmlEscaped();
  QDBusMessage message = call("Notify");
  message << QStringLiteral("Pictrove") << uint(shown.server) << appID
          << QString::fromStdString(notice.title) << body << actions << hints
          << int(-1);
  shown.sent = true;
  whenAnswered(this, message, [this, ours](const QDBusMessage& reply) {
    auto it = shown_.find(ours);
    if (it == shown_.end()) return;
    Shown& shown = it->second;
    shown.sent = false;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      // Nothing shows it: nothing will answer for it either.
      shown_.erase(it);
      return;
    }
    shown.server = reply.arguments().front().toUInt();
    if (shown.closing) {
      shown.closing = false;
      close(ours);
      return;
    }
    if (shown.next) {
      shown.notice = std::move(*shown.next);
      shown.next.reset();
      if (std::exchange(shown.renew, false))
        sendAnew(ours);
      else
        send(ours);
    }
  });
}

// A notice replaced keeps its banner: the named one goes, and the same comes
// back under our number as a new one; the server's word of the old one's
// closing no longer counts.
void FreedesktopNotifications::sendAnew(std::uint32_t ours) {
  Shown& shown = shown_.at(ours);
  QDBusMessage message = call("CloseNotification");
  message << uint(shown.server);
  QDBusConnection::sessionBus().asyncCall(message);
  shown.server = 0;
  send(ours);
}

void FreedesktopNotifications::close(std::uint32_t ours) {
  auto it = shown_.find(ours);
  if (it == shown_.end()) return;
  Shown& shown = it->second;
  if (shown.sent) {
    shown.closing = true;
    shown.next.reset();
    return;
  }
  QDBusMessage message = call("CloseNotification");
  message << uint(shown.server);
  QDBusConnection::sessionBus().asyncCall(message);
  shown_.erase(it);
}

bool FreedesktopNotifications::quietBanners() {
  bool any = false;
  for (auto& [ours, shown] : shown_) {
    if (shown.closing) continue;
    DesktopNotice& latest = shown.next ? *shown.next : shown.notice;
    if (latest.quiet) continue;
    any = true;
    latest.quiet = true;
    // On its way still: once the server has named it, it goes and comes
    // back quiet, as a replacement would keep the banner it is about to show.
    if (shown.sent) {
      if (!shown.next) shown.next = shown.notice;
      shown.renew = true;
      continue;
    }
    sendAnew(ours);
  }
  return any;
}

std::map<std::uint32_t, FreedesktopNotifications::Shown>::iterator FreedesktopNotifications::byServer(
    std::uint32_t server) {
  if (server == 0) return shown_.end();
  return std::find_if(shown_.begin(), shown_.end(), [server](const auto& entry) { return entry.second.server == server; });
}

void FreedesktopNotifications::activationToken(uint serverID, const QString& token) {
  // Said just before the action it comes with.
  if (auto it = byServer(serverID); it != shown_.end()) it->second.token = token.toStdString();
}

void FreedesktopNotifications::actionInvoked(uint serverID, const QString& key) {
  auto it = byServer(serverID);
  if (it == shown_.end()) return;
  std::string token = std::exchange(it->second.token, {});
  it->second.acted = true;
  // Qt hands the token to the next window it shows (the editor, a folder's
  // window is the file manager's), which the desktop then brings forward.
  if (!token.empty()) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
  // Copied: the action may close or replace this very notice.
  auto chosen = it->second.notice.chosen;
  if (chosen) chosen(key.toStdString(), token);
}

void FreedesktopNotifications::closed(uint serverID, uint reason) {
  auto it = byServer(serverID);
  if (it == shown_.end()) return;
  auto dismissed = it->second.notice.dismissed;
  bool acted = it->second.acted;
  shown_.erase(it);
  // 2: the person closed it; the others are expiry, our own call and the
  // unknown. A server closes a notice itself once one of its buttons is used.
  if (reason == 2 && !acted && dismissed) dismissed();
}

}  // namespace pictrove
