#pragma once
// An object's interface on a bus, by the names it has there.
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace pictrove {

struct DBusInterface {
  QString service;
  QString path;
  QString interface;

  // A call of its `method` with `arguments`, to send or to wait for.
  QDBusMessage call(const QString& method, const QVariantList& arguments = {}) const {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
  }
};

}  // namespace pictrove
