#include "Platform/Wayland/Portals/PortalRequest.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include "Platform/Wayland/Portals/Portal.h"

namespace pictrove {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The desktop's backends behind the portal (…desktop.gnome, …desktop.gtk):
// the portal hands requests on to them.
const QString backends = QStringLiteral("org.freedesktop.impl.portal.desktop*");
const QString stopped = QStringLiteral("The desktop's portal stopped before it answered. Try again.");

}  // namespace

PortalRequest::PortalRequest(QObject* owner, Done done) : QObject(owner), done_(std::move(done)) {
  made_.start();
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    giveUp(QStringLiteral("The desktop's portal didn't answer. Try again; if it keeps happening, log out "
                          "and back in to restart it."));
  });
}

void PortalRequest::waitAtMost(std::chrono::milliseconds wait) {
  const auto left = std::max(wait - std::chrono::milliseconds(made_.elapsed()), std::chrono::milliseconds(0));
  if (deadline_.isActive() && std::chrono::milliseconds(deadline_.remainingTime()) <= left) return;
  deadline_.start(left);
}

void PortalRequest::nobodyAsked(std::chrono::milliseconds within) {
  if (done_) waitAtMost(within);
}

QString PortalRequest::newToken() {
  return QStringLiteral("pictrove_") + QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
}

QString PortalRequest::expectedPath(const QString& token) {
  // The unique name without its colon, dots as underscores.
  QString sender = QDBusConnection::sessionBus().baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
}

PortalRequest* PortalRequest::call(const QString& interface, const QString& method, const QVariantList& arguments,
                                   QVariantMap options, QObject* owner, Done done,
                                   std::chrono::milliseconds wait) {
  auto* request = new PortalRequest(owner, std::move(done));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // Answered from the event loop, as every answer is.
    QMetaObject::invokeMethod(
        request,
        [request] {
          request->finish({PortalResponse::Outcome::unreachable, {}, QStringLiteral("There is no session bus."), {}});
        },
        Qt::QueuedConnection);
    return request;
  }
  const QString token = newToken();
  options.insert(QStringLiteral("handle_token"), token);
  // Heard before the call goes out, so that an answer coming at once is not missed.
  request->listen(expectedPath(token));
  // A portal that restarts forgets its requests: the one that took this call
  // leaving the bus ends it, as does a backend's leaving (the portal keeps
  // the request its backend took, which nobody answers then) or waiting too
  // long.
  auto* owners = new QDBusServiceWatcher(Portal::service, bus, QDBusServiceWatcher::WatchForOwnerChange, request);
  QObject::connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, request, &PortalRequest::onOwnerChanged);
  auto* behind = new QDBusServiceWatcher(backends, bus, QDBusServiceWatcher::WatchForOwnerChange, request);
  QObject::connect(behind, &QDBusServiceWatcher::serviceOwnerChanged, request, &PortalRequest::onBackendChanged);
  request->waitAtMost(wait);

  QDBusMessage message = QDBusMessage::createMethodCall(Portal::service, Portal::path, interface, method);
  QVariantList all = arguments;
  all.append(options);
  message.setArguments(all);
  // A dialog may stay up as long as the person likes: the call's own answer
  // (the request's path) comes at once, the Response whenever it comes.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), request);
  QPointer<PortalRequest> self(request);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request, [self, watcher] {
    watcher->deleteLater();
    if (!self) return;
    QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
      self->finish({PortalResponse::Outcome::unreachable, {}, reply.error().message(), {}});
      return;
    }
    // Portals older than the handle token answer on a path of their own.
    const QString path = reply.value().path();
    if (path != self->path_) self->listen(path);
    // The bus hands the call only to the name's owner, so whoever answered it
    // is the portal.
    self->answered(reply.reply().service());
  });
  return request;
}

void PortalRequest::answered(const QString& portal) {
  portal_ = portal;
  std::vector<std::pair<QString, PortalResponse>> early;
  early.swap(early_);
  for (auto& [sender, response] : early)
    if (sender == portal_) return take(std::move(response));
}

void PortalRequest::listen(const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // No sender named: matching on the portal's well-known name would have Qt
  // ask the bus for its owner and wait. The sender is checked as it comes.
  if (!path_.isEmpty())
    bus.disconnect(QString(), path_, requestInterface, QStringLiteral("Response"), this,
                   SLOT(onResponse(uint, QVariantMap)));
  path_ = path;
  bus.connect(QString(), path_, requestInterface, QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::onResponse(uint response, const QVariantMap& results) {
  if (!calledFromDBus()) return;
  const QString sender = message().service();
  PortalResponse answer;
  answer.outcome = response == 0   ? PortalResponse::Outcome::success
                   : response == 1 ? PortalResponse::Outcome::cancelled
                                   : PortalResponse::Outcome::ended;
  answer.results = results;
  answer.portal = sender;
  // A signal may overtake the call's answer on its way to us: it waits.
  if (portal_.isEmpty()) {
    early_.emplace_back(sender, std::move(answer));
    return;
  }
  if (sender != portal_) return;
  take(std::move(answer));
}

void PortalRequest::take(PortalResponse response) {
  if (response.ok()) return finish(std::move(response));
  QTimer::singleShot(refusalGrace, this, [this, response = std::move(response)] {
    if (done_) finish(response);
  });
}

void PortalRequest::onOwnerChanged(const QString&, const QString& before, const QString&) {
  // Before the call's answer, whoever held the name then took the call.
  if (before.isEmpty() || (!portal_.isEmpty() && before != portal_) || !done_) return;
  finish({PortalResponse::Outcome::unanswered, {}, stopped, {}});
}

void PortalRequest::onBackendChanged(const QString&, const QString& before, const QString&) {
  // A backend starting is no news; one going took what it held with it.
  // The portal may still show a dialog for the request: it is asked to drop it.
  if (!before.isEmpty()) giveUp(stopped);
}

void PortalRequest::giveUp(const QString& why) {
  if (!done_) return;
  // The portal may still show a dialog for it: it is asked to drop it.
  if (!path_.isEmpty())
    QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(Portal::service, path_, requestInterface, QStringLiteral("Close")));
  finish({PortalResponse::Outcome::unanswered, {}, why, {}});
}

void PortalRequest::finish(PortalResponse response) {
  deadline_.stop();
  if (!path_.isEmpty())
    QDBusConnection::sessionBus().disconnect(QString(), path_, requestInterface, QStringLiteral("Response"), this,
                                             SLOT(onResponse(uint, QVariantMap)));
  Done done = std::move(done_);
  done_ = nullptr;
  deleteLater();
  if (done) done(response);
}

void PortalRequest::cancel() {
  if (!done_) return;
  done_ = nullptr;
  QDBusMessage close = QDBusMessage::createMethodCall(Portal::service, path_, requestInterface, QStringLiteral("Close"));
  QDBusConnection::sessionBus().asyncCall(close);
  finish({});
}

namespace Portal {

void property(const QString& interface, const QString& name, QObject* owner, std::function<void(QVariant)> done) {
  QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get.setArguments({interface, name});
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, done = std::move(done)] {
    watcher->deleteLater();
    QDBusPendingReply<QDBusVariant> reply = *watcher;
    done(reply.isError() ? QVariant() : reply.value().variant());
  });
}

}  // namespace Portal

}  // namespace pictrove
