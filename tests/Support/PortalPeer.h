#pragma once
// What a test's stand-in for a desktop portal says: the Request object a
// call is answered on, and the Response signal sent there.
#include <QDBusArgument>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

namespace pictrove {

inline QString requestPathOf(const QDBusMessage& call) {
  const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().last());
  return QStringLiteral("/org/freedesktop/portal/desktop/request/") +
         call.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')) + QLatin1Char('/') +
         options.value(QStringLiteral("handle_token")).toString();
}

inline QDBusMessage responseOn(const QString& request, uint response, const QVariantMap& results) {
  QDBusMessage answer =
      QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
  answer << response << results;
  return answer;
}

}  // namespace pictrove
