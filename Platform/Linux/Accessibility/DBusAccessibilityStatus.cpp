/*
 * Reads and writes the accessibility switch with blocking D-Bus calls, each limited by the same
 * timeout. Both methods fetch the session bus anew and give up at once when it isn't connected.
 */
#include "Platform/Linux/Accessibility/DBusAccessibilityStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "Platform/Linux/System/DBusInterface.h"

namespace pictrove {

namespace {

// The accessibility bus's launcher, whose properties hold the switch.
const DBusInterface properties{QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                               QStringLiteral("org.freedesktop.DBus.Properties")};
const QString status = QStringLiteral("org.a11y.Status");
const QString property = QStringLiteral("IsEnabled");
// A bus launcher that doesn't answer must not hold up the caller.
constexpr int timeoutMilliseconds = 500;

}  // namespace

// No bus, an error, a timeout or a value of another type all give none, which AccessibilitySwitch
// keeps apart from false: it turns the switch on only after a definite false.
std::optional<bool> DBusAccessibilityStatus::isEnabled() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage reply = bus.call(properties.call(QStringLiteral("Get"), {status, property}), QDBus::Block,
                                timeoutMilliseconds);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  // Get returns its value wrapped in a D-Bus variant, so it is unwrapped before the type check.
  QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
  if (value.typeId() != QMetaType::Bool) return std::nullopt;
  return value.toBool();
}

bool DBusAccessibilityStatus::setEnabled(bool enabled) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      properties.call(QStringLiteral("Set"), {status, property, QVariant::fromValue(QDBusVariant(enabled))});
  // True means the call was answered without an error; the property isn't read back.
  return bus.call(call, QDBus::Block, timeoutMilliseconds).type() == QDBusMessage::ReplyMessage;
}

}  // namespace pictrove
