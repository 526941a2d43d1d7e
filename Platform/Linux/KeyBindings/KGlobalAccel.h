#pragma once
// KDE's shortcut service, which keeps Plasma's global shortcuts: ours on
// Plasma, and its own screenshot tool's.
#include "Platform/Linux/System/DBusInterface.h"

namespace pictrove::KGlobalAccel {

inline const DBusInterface service{QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                                   QStringLiteral("org.kde.KGlobalAccel")};
// What each component's object says of its shortcuts.
inline const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");

}  // namespace pictrove::KGlobalAccel
