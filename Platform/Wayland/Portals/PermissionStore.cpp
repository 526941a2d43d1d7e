/*
 * Reads and deletes this program's entries in the desktop's permission store over the session bus.
 * Both operations go through `call`, which sends without waiting, and both cover every id from
 * `HostAppId::candidates`: `lookup` with one request whose reply lists all programs, `forget` with
 * one request per id.
 */
#include "Platform/Wayland/Portals/PermissionStore.h"

#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMap>
#include <QStringList>

#include "Platform/Wayland/Portals/HostAppId.h"

namespace pictrove::PermissionStore {

namespace {

using Permissions = QMap<QString, QStringList>;

const QString notFound = QStringLiteral("org.freedesktop.portal.Error.NotFound");

QStringList ourIds() {
  QStringList ids;
  for (const std::string& id : HostAppId::candidates()) ids << QString::fromStdString(id);
  return ids;
}

// The watcher is a child of `owner`, which is also the connection's context, so `done` is dropped
// when `owner` goes first. `deleteLater` leaves the watcher alive while `done` reads from it.
void call(const QString& method, const QVariantList& arguments, QObject* owner,
          std::function<void(QDBusPendingCallWatcher&)> done) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), method);
  message.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, done = std::move(done)] {
    watcher->deleteLater();
    done(*watcher);
  });
}

}  // namespace

void lookup(const QString& table, const QString& id, QObject* owner, std::function<void(Answer)> done) {
  // Qt must know the map type before it can unpack a reply holding one; registering it again does
  // no harm.
  qDBusRegisterMetaType<Permissions>();
  call(QStringLiteral("Lookup"), {table, id}, owner, [done = std::move(done)](QDBusPendingCallWatcher& watcher) {
    QDBusPendingReply<Permissions, QDBusVariant> reply = watcher;
    // Only the store's own "not found" means nothing is remembered. Other errors, a reply of
    // unexpected types included, leave the answer unknown.
    if (reply.isError()) return done(reply.error().name() == notFound ? Answer::none : Answer::unknown);
    // Whichever id the portal knows us by, a refusal under it is ours.
    const Permissions all = reply.argumentAt<0>();
    Answer answer = Answer::none;
    for (const QString& id : ourIds()) {
      const QStringList ours = all.value(id);
      if (ours.isEmpty()) continue;
      // Any first entry other than "yes" counts as a refusal and ends the search, so "yes" under
      // one id and "no" under the other gives `no`.
      if (ours.first() != QStringLiteral("yes")) return done(Answer::no);
      answer = Answer::yes;
    }
    done(answer);
  });
}

void forget(const QString& table, const QString& id, QObject* owner,
            std::function<void(std::optional<std::string>)> done) {
  const QStringList ids = ourIds();
  // Every id's answer goes; the first problem is the one told.
  struct Forgetting {
    qsizetype left;
    std::optional<std::string> problem;
    std::function<void(std::optional<std::string>)> done;
  };
  // Shared by the callbacks of all requests. `left` starts at the full number of ids, never zero
  // because the empty id is always among them, so `done` waits for the last answer in whatever
  // order they come.
  auto forgetting = std::make_shared<Forgetting>(Forgetting{ids.size(), std::nullopt, std::move(done)});
  for (const QString& app : ids)
    call(QStringLiteral("DeletePermission"), {table, id, app}, owner, [forgetting](QDBusPendingCallWatcher& watcher) {
      QDBusPendingReply<> reply = watcher;
      // Nothing remembered is as good as forgotten.
      if (reply.isError() && reply.error().name() != notFound && !forgetting->problem)
        forgetting->problem =
            "The desktop's permission store didn't forget its answer (" + reply.error().message().toStdString() + ").";
      // With two ids the first answer brings `left` to 1 and the second to 0, which runs `done`,
      // with no value if there was no problem.
      if (--forgetting->left == 0) forgetting->done(std::move(forgetting->problem));
    });
}

}  // namespace pictrove::PermissionStore
