#pragma once
// One process, one bus: the test process's session bus is a private one
// from its first use on (each test runs in a process of its own), and
// stand-ins of the desktop's services answer on connections of their own.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>

#include "tests/Support/PrivateBus.h"
#include "tests/Support/PrivateEnvironment.h"

namespace pictrove {

class OwnSessionBus {
 public:
  explicit OwnSessionBus(const std::filesystem::path& folder)
      : bus_(folder / "bus", privateEnvironment(folder)), named_(name(bus_.address())) {}

  bool ok() const { return !bus_.address().empty(); }
  const std::string& address() const { return bus_.address(); }

  // A connection of its own, called `connection`, serving `object` at
  // `path` under the bus name `service`; false when it can't.
  bool serve(const QString& connection, const QString& path, QDBusVirtualObject& object, const QString& service,
             QDBusConnection::VirtualObjectRegisterOption option = QDBusConnection::SingleNode) {
    QDBusConnection peer = QDBusConnection::connectToBus(QString::fromStdString(address()), connection);
    return peer.isConnected() && peer.registerVirtualObject(path, &object, option) && peer.registerService(service);
  }

 private:
  // The address becomes the process's session bus before the application is made.
  static bool name(const std::string& address) {
    if (!address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return !address.empty();
  }

  PrivateBus bus_;
  bool named_;
  int argc_ = 0;
  QCoreApplication app_{argc_, nullptr};
};

}  // namespace pictrove
