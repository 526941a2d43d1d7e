#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of Wayland desktops.
// The desktop's permission store, where its portals remember what the person
// answered them for each program, under the app id the portal gave it (see
// HostAppId). Every call is a bus message answered later, on the GUI thread.
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

namespace pictrove::PermissionStore {

inline const QString service = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
inline const QString path = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");

enum class Answer {
  yes,      // the person allowed it
  no,       // the person refused it
  none,     // nothing remembered: the desktop asks
  unknown,  // the store didn't answer
};

// What the store remembers for this program under `id` of `table`.
// `done` runs once, unless `owner` goes first.
void lookup(const QString& table, const QString& id, QObject* owner, std::function<void(Answer)> done);

// Has the store forget it, so that the desktop asks again; `done` gets the
// sentence why when the store couldn't.
void forget(const QString& table, const QString& id, QObject* owner,
            std::function<void(std::optional<std::string>)> done);

}  // namespace pictrove::PermissionStore
