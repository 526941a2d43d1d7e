/*
 * Keeps the wanted hotkeys in one map and sends the desktop's GlobalShortcuts portal the whole map
 * after a change, over D-Bus and without waiting. The constructor asks for the portal's version,
 * and nothing is bound until that answer says the portal is there. Adding and removing edit the
 * map and start a zero-length timer, whose bind() first opens a session if there is none, then
 * sends the list. Key presses come back as a signal, are checked against that session and reach
 * the handler by id.
 */
#include "Platform/Wayland/WaylandHotkeyBackend.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Platform/Wayland/Portal.h"
#include "Platform/Wayland/PortalRequest.h"

namespace pictrove {

namespace {

const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString idPrefix = QStringLiteral("pictrove-");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

// The order, id before properties, is the wire format (sa{sv}); both operators have to keep it. Qt
// needs the pair to register the type.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace

}  // namespace pictrove

// The macro specialises a Qt template, so it stands outside the namespace, and ahead of the
// constructor that registers the type.
Q_DECLARE_METATYPE(pictrove::PortalShortcut)

namespace pictrove {

WaylandHotkeyBackend::WaylandHotkeyBackend(std::string refusal) : refusal_(std::move(refusal)) {
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
  bindSoon_.setSingleShot(true);
  // Starting a running timer only restarts it, so three add() calls in one pass of the event loop
  // end in one bind() with all three hotkeys.
  bindSoon_.setInterval(0);
  connect(&bindSoon_, &QTimer::timeout, this, [this] { bind(); });
  Portal::property(globalShortcuts, QStringLiteral("version"), this, [this](const QVariant& version) {
    portal_ = version.isValid() ? Offer::present : Offer::absent;
    if (portal_ == Offer::present) {
      QDBusConnection::sessionBus().connect(
          QString(), Portal::path, globalShortcuts, QStringLiteral("Activated"), this,
          SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
      bindSoon_.start();
      // A portal that restarts forgets its sessions: the keys are bound
      // again in a new one as soon as it is back.
      auto* owners = new QDBusServiceWatcher(Portal::service, QDBusConnection::sessionBus(),
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
      connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
              [this](const QString&, const QString& before, const QString& after) {
                // A restart may come as two signals (owner to none, none to new owner) or as one.
                // Clearing the session first lets the check below see it empty in both cases. An
                // old owner that didn't make our session leaves it alone.
                if (!before.isEmpty() && before == sessionPortal_) {
                  session_.clear();
                  sessionPortal_.clear();
                }
                if (!after.isEmpty() && session_.isEmpty()) bindSoon_.start();
              });
    }
    if (availability_) availability_();
  });
}

WaylandHotkeyBackend::~WaylandHotkeyBackend() = default;

QString WaylandHotkeyBackend::trigger(const Hotkey& hotkey) {
  auto spelled = HotkeyKey::spelled(hotkey.keyCode, hotkey.modifiers.rawValue, {"CTRL+", "ALT+", "SHIFT+", "LOGO+"});
  return spelled ? QString::fromStdString(*spelled) : QString();
}

HotkeyStatus WaylandHotkeyBackend::add(const Hotkey& hotkey, std::uint32_t id) {
  // Stored before the portal is known: while its answer is pending, the timer's bind() returns at
  // once, and the version reply starts it again. Adding an id twice replaces its hotkey.
  wanted_[id] = hotkey;
  if (portal_ == Offer::absent) return {HotkeyStatus::Kind::refused, 0, refusal_};
  // The desktop says later, in its own dialog, which keys it gives.
  bindSoon_.start();
  return {};
}

void WaylandHotkeyBackend::remove(std::uint32_t id) {
  if (wanted_.erase(id) > 0) bindSoon_.start();
}

void WaylandHotkeyBackend::removeAll() {
  wanted_.clear();
  bindSoon_.start();
}

void WaylandHotkeyBackend::bind() {
  // While a session is being created, changes only reach the map; the reply's own bind() reads it
  // afresh and so includes them.
  if (portal_ != Offer::present || creating_) return;
  if (session_.isEmpty()) {
    creating_ = true;
    PortalRequest::call(globalShortcuts, QStringLiteral("CreateSession"), {},
                        {{QStringLiteral("session_handle_token"), PortalRequest::newToken()}}, this,
                        [this](const PortalResponse& response) {
                          creating_ = false;
                          // The session stays empty after a failure, so the next change to the
                          // hotkeys tries to create one again.
                          if (!response.ok()) return;
                          session_ = response.results.value(QStringLiteral("session_handle")).toString();
                          sessionPortal_ = response.portal;
                          if (!session_.isEmpty()) bind();
                        });
    return;
  }
  // The full list goes out each time, even when it is empty after removeAll().
  QList<PortalShortcut> shortcuts;
  for (const auto& [id, hotkey] : wanted_) {
    QVariantMap properties{{QStringLiteral("description"), QStringLiteral("Pictrove shortcut %1").arg(id)}};
    QString preferred = trigger(hotkey);
    // A hotkey that can't be spelled is still sent, without a preferred key.
    if (!preferred.isEmpty()) properties.insert(QStringLiteral("preferred_trigger"), preferred);
    shortcuts.append({idPrefix + QString::number(id), properties});
  }
  PortalRequest::call(globalShortcuts, QStringLiteral("BindShortcuts"),
                      {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()}, {},
                      this, [](const PortalResponse&) {});
}

void WaylandHotkeyBackend::onActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong,
                                       const QVariantMap&) {
  // Any program on the bus can send the signal; only the portal's counts.
  if (!calledFromDBus() || message().service() != sessionPortal_) return;
  if (session.path() != session_ || !shortcut.startsWith(idPrefix)) return;
  bool ok = false;
  std::uint32_t id = shortcut.mid(idPrefix.size()).toUInt(&ok);
  // For id 7 the portal sends back "pictrove-7"; past the nine-character prefix, "7" parses to 7.
  // The lookup drops a press of a hotkey removed since it was bound.
  if (ok && wanted_.count(id) && handler_) handler_(id);
}

}  // namespace pictrove
