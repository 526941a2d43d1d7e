/*
 * Reads and deletes the answers the desktop's permission store remembers for programs outside a
 * sandbox. lookup() and forget() both send their request through call(), which returns at once and
 * hands the finished reply to a callback. Each then turns the reply into its own result, and both
 * take the store's "not found" error as nothing remembered, not as a failure.
 */
#include "Platform/Wayland/PermissionStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMap>
#include <QStringList>

namespace pictrove::PermissionStore {

namespace {

using Permissions = QMap<QString, QStringList>;

const QString notFound = QStringLiteral("org.freedesktop.portal.Error.NotFound");
// The app id the portals give every program that runs outside a sandbox.
const QString unsandboxed;

// `owner` is the watcher's parent and the connection's context: if it is destroyed before the
// reply comes, `done` is never called.
void call(const QString& method, const QVariantList& arguments, QObject* owner,
          std::function<void(QDBusPendingCallWatcher&)> done) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), method);
  message.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, done = std::move(done)] {
    // Deletion waits for the event loop, so the watcher is still there for `done` to read.
    watcher->deleteLater();
    done(*watcher);
  });
}

}  // namespace

void lookup(const QString& table, const QString& id, QObject* owner, std::function<void(Answer)> done) {
  // Qt can't read the map of string lists from the reply until the type is registered; registering
  // it again does no harm.
  qDBusRegisterMetaType<Permissions>();
  call(QStringLiteral("Lookup"), {table, id}, owner, [done = std::move(done)](QDBusPendingCallWatcher& watcher) {
    QDBusPendingReply<Permissions, QDBusVariant> reply = watcher;
    if (reply.isError()) return done(reply.error().name() == notFound ? Answer::none : Answer::unknown);
    // The entry holds answers for several app ids. One without ours gives an empty list, which
    // counts as no answer.
    const QStringList ours = reply.argumentAt<0>().value(unsandboxed);
    if (ours.isEmpty()) return done(Answer::none);
    // Only the first string counts, and whatever isn't exactly "yes" becomes no.
    done(ours.first() == QStringLiteral("yes") ? Answer::yes : Answer::no);
  });
}

// `done` gets nothing on success and a sentence for the person on failure.
void forget(const QString& table, const QString& id, QObject* owner,
            std::function<void(std::optional<std::string>)> done) {
  call(QStringLiteral("DeletePermission"), {table, id, unsandboxed}, owner,
       [done = std::move(done)](QDBusPendingCallWatcher& watcher) {
         QDBusPendingReply<> reply = watcher;
         // Nothing remembered is as good as forgotten.
         if (!reply.isError() || reply.error().name() == notFound) return done(std::nullopt);
         done("The desktop's permission store didn't forget its answer (" + reply.error().message().toStdString() +
              ").");
       });
}

}  // namespace pictrove::PermissionStore
