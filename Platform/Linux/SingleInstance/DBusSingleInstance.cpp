#include "Platform/Linux/SingleInstance/DBusSingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace pictrove {

namespace {

// What the bus sees of the running instance.
class ReopenEndpoint final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "dev.lumvik.Pictrove.Application")

 public:
  explicit ReopenEndpoint(std::function<void()> onReopen) : onReopen_(std::move(onReopen)) {}

 public Q_SLOTS:
  void Reopen() {
    if (onReopen_) onReopen_();
  }

 private:
  std::function<void()> onReopen_;
};

}  // namespace

DBusSingleInstance::DBusSingleInstance() = default;

DBusSingleInstance::~DBusSingleInstance() { release(); }

void DBusSingleInstance::release() {
  if (!endpoint_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(serviceName);
  bus.unregisterObject(objectPath);
  endpoint_.reset();
}

SingleInstance::Claim DBusSingleInstance::claim(std::function<void()> onReopen) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Claim::unavailable;

  // The object goes up before the name, so a launch that finds the name can
  // always reach the method.
  auto endpoint = std::make_unique<ReopenEndpoint>(std::move(onReopen));
  if (!bus.registerObject(objectPath, endpoint.get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAdaptors)) return Claim::unavailable;
  QDBusConnectionInterface* names = bus.interface();
  auto reply = names->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                      QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    endpoint_ = std::move(endpoint);
    return Claim::first;
  }
  bus.unregisterObject(objectPath);

  QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "Reopen");
  // Even when the holder does not answer, a second instance would only fight
  // it for the hot keys: the name being taken is the answer.
  bus.call(call, QDBus::Block, 5000);
  return Claim::handedOver;
}

}  // namespace pictrove

#include "DBusSingleInstance.moc"
