/*
 * Puts an object of our own on the D-Bus path of Qt's tray item, on Qt's own connection, so that
 * the host's calls arrive here first. install() finds Qt's item and its adaptor, swaps the objects
 * and has the host read the properties again. From then on calls come in through handleMessage,
 * which answers from the adaptor except where the menu is concerned, and the adaptor's signals go
 * out through the relay slots. Destroying the returned object gives the path back to Qt's item.
 */
#include "Platform/Linux/Tray/TrayMenuOnClick.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>

namespace pictrove {

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Stands in for Qt's item on its path: answers from Qt's adaptor, and relays
// the adaptor's signals, which Qt no longer sends once its object is off the path.
class MenuItem final : public QDBusVirtualObject {
  Q_OBJECT

 public:
  MenuItem(QDBusConnection connection, QObject* item, QDBusAbstractAdaptor* adaptor)
      : connection_(std::move(connection)), item_(item), adaptor_(adaptor) {
    const QMetaObject* meta = adaptor_->metaObject();
    const int relay = metaObject()->indexOfSlot("relay()");
    const int relayText = metaObject()->indexOfSlot("relayText(QString)");
    // Starting at methodOffset leaves out QObject's own signals, such as destroyed. The first
    // parameter picks the slot: none goes to relay, a QString to relayText, and a signal with
    // another type first isn't connected.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      QMetaMethod signal = meta->method(i);
      if (signal.methodType() != QMetaMethod::Signal) continue;
      int slot = signal.parameterCount() == 0 ? relay : signal.parameterType(0) == QMetaType::QString ? relayText : -1;
      if (slot >= 0) QMetaObject::connect(adaptor_, i, this, slot);
    }
  }

  ~MenuItem() override {
    // Qt's item back on its path, as it was.
    if (item_) {
      // The path has to be free before Qt's item can be registered on it again. If Qt has already
      // deleted the item, item_ is null and there is nothing to put back.
      connection_.unregisterObject(itemPath);
      connection_.registerObject(itemPath, item_, QDBusConnection::ExportAdaptors);
    }
  }

  // The host reads everything anew: ItemIsMenu with the rest.
  void announce() {
    for (const char* name : {"NewMenu", "NewIcon", "NewToolTip", "NewTitle"})
      connection_.send(QDBusMessage::createSignal(itemPath, itemInterface, QString::fromLatin1(name)));
  }

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Qt may delete the adaptor while this object is still on the path. Returning false makes
    // QtDBus answer the caller with an error.
    if (!adaptor_) return false;
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    if (message.interface() == propertiesInterface) {
      if (member == QLatin1String("Get") && arguments.size() == 2) {
        QVariant value = property(arguments[1].toString());
        // Get replies with a D-Bus variant, hence the QDBusVariant around the value; the map sent
        // for GetAll already holds variants.
        connection.send(value.isValid() ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                                        : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                                   arguments[1].toString()));
        return true;
      }
      if (member == QLatin1String("GetAll")) {
        QVariantMap all;
        const QMetaObject* meta = adaptor_->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
          const QString name = QString::fromLatin1(meta->property(i).name());
          all.insert(name, property(name));
        }
        connection.send(message.createReply(QVariant::fromValue(all)));
        return true;
      }
      return false;
    }
    // D-Bus lets a caller leave the interface out, so an empty one is taken as the item's.
    if (message.interface() != itemInterface && !message.interface().isEmpty()) return false;
    if (member == QLatin1String("Activate") && hasMenu()) {
      // Runs before the reply is sent, so that the callback is done before a host that waits for
      // the error opens the menu.
      if (opening) opening();
      // A host that doesn't read ItemIsMenu opens the menu when Activate fails.
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                               QStringLiteral("The item is a menu.")));
      return true;
    }
    // Activate gets this far only when hasMenu() is false; it then reaches Qt's adaptor with the
    // host's two coordinates as an ordinary click.
    if (arguments.size() == 2 && (member == QLatin1String("Activate") || member == QLatin1String("ContextMenu") ||
                                  member == QLatin1String("SecondaryActivate"))) {
      QMetaObject::invokeMethod(adaptor_, member.toLatin1().constData(), Q_ARG(int, arguments[0].toInt()),
                                Q_ARG(int, arguments[1].toInt()));
      connection.send(message.createReply());
      return true;
    }
    if (member == QLatin1String("Scroll") && arguments.size() == 2) {
      connection.send(message.createReply());
      return true;
    }
    return false;
  }

 private Q_SLOTS:
  void relay() { relayNamed({}); }
  void relayText(const QString& text) { relayNamed({text}); }

 private:
  void relayNamed(const QList<QVariant>& arguments) {
    // The signal's name is taken from the connection that called the slot, so one slot serves many
    // signals. This works only while a signal is being delivered: on a direct call sender() is
    // null and nothing is sent.
    QObject* from = sender();
    if (from == nullptr || senderSignalIndex() < 0) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        itemPath, itemInterface, QString::fromLatin1(from->metaObject()->method(senderSignalIndex()).name()));
    signal.setArguments(arguments);
    connection_.send(signal);
  }

  bool hasMenu() const {
    // An adaptor whose Menu path is /NO_DBUSMENU has no menu to open, so its clicks stay Activate
    // even while opensMenu_ is true. The adaptor must still exist; handleMessage checks that
    // first.
    return opensMenu_ && adaptor_->property("Menu").value<QDBusObjectPath>().path() != QLatin1String("/NO_DBUSMENU");
  }

 public:
  std::function<void()> opening;

  void setOpensMenu(bool opens) {
    // An unchanged value sends no signals, so callers may set it as often as they like.
    if (opens == opensMenu_) return;
    opensMenu_ = opens;
    announce();
  }

 private:

  // ItemIsMenu is answered by us in place of the adaptor's own value. A name the adaptor doesn't
  // know gives an invalid QVariant, which Get turns into the UnknownProperty error.
  QVariant property(const QString& name) const {
    if (name == QLatin1String("ItemIsMenu")) return hasMenu();
    return adaptor_->property(name.toLatin1().constData());
  }

  QDBusConnection connection_;
  // Both belong to Qt and may go before this object does; a QPointer turns null then.
  QPointer<QObject> item_;
  QPointer<QDBusAbstractAdaptor> adaptor_;
  bool opensMenu_ = true;
};

class Installed final : public TrayMenuOnClick {
 public:
  explicit Installed(std::unique_ptr<MenuItem> item) : item_(std::move(item)) {
    // beforeOpening is looked up at each click, so it may be set or replaced after install() has
    // returned.
    item_->opening = [this] {
      if (beforeOpening) beforeOpening();
    };
  }
  ~Installed() override = default;
  void setOpensMenu(bool opens) override { item_->setOpensMenu(opens); }

 private:
  std::unique_ptr<MenuItem> item_;
};

}  // namespace

std::unique_ptr<TrayMenuOnClick> TrayMenuOnClick::install() {
  // Qt's first tray icon lives on a connection of its own, named as its bus name.
  QDBusConnection connection(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid()));
  // For process 4242 the name is org.kde.StatusNotifierItem-4242-1. The constructor only looks up
  // an existing connection, so without a tray icon of that kind it isn't connected.
  if (!connection.isConnected()) return nullptr;
  QObject* item = connection.objectRegisteredAt(itemPath);
  QDBusAbstractAdaptor* adaptor = nullptr;
  if (item != nullptr)
    for (QDBusAbstractAdaptor* child : item->findChildren<QDBusAbstractAdaptor*>(Qt::FindDirectChildrenOnly))
      if (child->metaObject()->indexOfProperty("ItemIsMenu") >= 0) adaptor = child;
  if (adaptor == nullptr) return nullptr;
  auto menuItem = std::make_unique<MenuItem>(connection, item, adaptor);
  connection.unregisterObject(itemPath);
  // A path holds one object at a time, so Qt's item had to leave it first. If ours is refused,
  // Qt's goes back and the tray icon works as before.
  if (!connection.registerVirtualObject(itemPath, menuItem.get())) {
    connection.registerObject(itemPath, item, QDBusConnection::ExportAdaptors);
    return nullptr;
  }
  // Only now that our object is on the path: a host reading the properties on these signals has to
  // reach it.
  menuItem->announce();
  return std::make_unique<Installed>(std::move(menuItem));
}

}  // namespace pictrove

#include "TrayMenuOnClick.moc"
