#include "Platform/Linux/Accessibility/DesktopAccessibilityProbe.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace pictrove {

bool DesktopAccessibilityProbe::elementsAnswer() const {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
  // A bus that is not running must not hold up the Settings window.
  QDBusMessage reply = bus.call(call, QDBus::Block, 500);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         !reply.arguments().front().toString().isEmpty();
}

}  // namespace pictrove
