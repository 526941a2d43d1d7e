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
#include "Platform/Wayland/Portals/PortalBackends.h"

namespace pictrove {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The desktop's backends behind the portal (…desktop.gnome, …desktop.gtk):
// the portal hands requests on to them.
const QString backends = QStringLiteral("org.freedesktop.impl.portal.desktop*");
const QString stopped = QStringLiteral("The desktop's portal stopped before it answered. Try again.");
// How long a backend that came may still be starting, and a request it
// took meanwhile be left unanswered.
constexpr std::chrono::seconds backendStarts{5};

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
  request->interface_ = interface;
  request->method_ = method;
  request->arguments_ = arguments;
  request->options_ = std::move(options);
  request->wait_ = wait;
  // A portal that restarts forgets its requests: the one that took this call
  // leaving the bus ends it, as does a backend's leaving (the portal keeps
  // the request its backend took, which nobody answers then) or waiting too
  // long.
  auto* owners = new QDBusServiceWatcher(Portal::service, bus, QDBusServiceWatcher::WatchForOwnerChange, request);
  QObject::connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, request, &PortalRequest::onOwnerChanged);
  auto* behind = new QDBusServiceWatcher(backends, bus, QDBusServiceWatcher::WatchForOwnerChange, request);
  QObject::connect(behind, &QDBusServiceWatcher::serviceOwnerChanged, request, &PortalRequest::onBackendChanged);
  request->backendCame_ = PortalBackends::cameLately(backendStarts);
  request->send();
  return request;
}

void PortalRequest::send() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  QVariantMap options = options_;
  const QString token = newToken();
  options.insert(QStringLiteral("handle_token"), token);
  // Heard before the call goes out, so that an answer coming at once is not missed.
  portal_.clear();
  early_.clear();
  listen(expectedPath(token));
  made_.start();
  deadline_.stop();
  waitAtMost(backendCame_ ? std::min<std::chrono::milliseconds>(wait_, backendStarts) : wait_);

  QDBusMessage message = QDBusMessage::createMethodCall(Portal::service, Portal::path, interface_, method_);
  QVariantList all = arguments_;
  all.append(options);
  message.setArguments(all);
  // A dialog may stay up as long as the person likes: the call's own answer
  // (the request's path) comes at once, the Response whenever it comes.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
  QPointer<PortalRequest> self(this);
  const QString asked = path_;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, watcher, asked] {
    watcher->deleteLater();
    // An answer to the call made before this one was asked again.
    if (!self || self->path_ != asked) return;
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
  // Only a Cancel can be a dying backend's last word: any other answer is
  // the portal's own.
  if (response.outcome != PortalResponse::Outcome::cancelled) return finish(std::move(response));
  QTimer::singleShot(refusalGrace, this, [this, response = std::move(response)] {
    if (done_) finish(response);
  });
}

void PortalRequest::onOwnerChanged(const QString&, const QString& before, const QString&) {
  // Before the call's answer, whoever held the name then took the call.
  if (before.isEmpty() || (!portal_.isEmpty() && before != portal_) || !done_) return;
  finish({PortalResponse::Outcome::unanswered, {}, stopped, {}});
}

void PortalRequest::onBackendChanged(const QString&, const QString& before, const QString& after) {
  // One going took what it held with it. The portal may still show a
  // dialog for the request: it is asked to drop it.
  if (!before.isEmpty()) return giveUp(stopped);
  // One starting may have taken this request while it started, and then
  // never answer it: it is waited for as long as a start takes, then asked
  // again.
  if (!after.isEmpty() && done_ && !askedAgain_) {
    backendCame_ = true;
    waitAtMost(std::chrono::milliseconds(made_.elapsed()) + backendStarts);
  }
}

void PortalRequest::giveUp(const QString& why) {
  if (!done_) return;
  if (backendCame_ && !askedAgain_) {
    // The portal may still hold the request a starting backend lost.
    if (!path_.isEmpty())
      QDBusConnection::sessionBus().asyncCall(
          QDBusMessage::createMethodCall(Portal::service, path_, requestInterface, QStringLiteral("Close")));
    askedAgain_ = true;
    backendCame_ = false;
    return send();
  }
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
