#pragma once
// Serves every portal call of ScreenBackend, FrameSource and HotkeyBackend.
// Where the desktop portal answers on the session bus, and its small
// asynchronous reads.
#include <functional>

#include <QObject>
#include <QString>
#include <QVariant>

namespace pictrove::Portal {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

// Reads a property of one of the portal's interfaces; `done` gets an
// invalid value when the portal or the interface isn't there. Runs once,
// unless `owner` goes first.
void property(const QString& interface, const QString& name, QObject* owner, std::function<void(QVariant)> done);

}  // namespace pictrove::Portal
