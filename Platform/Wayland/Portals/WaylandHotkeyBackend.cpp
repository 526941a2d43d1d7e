/*
 * Keeps the set of wanted hotkeys and passes it whole to the desktop's GlobalShortcuts portal.
 * Adding or removing a key changes wanted_ and starts a timer; its bind() first makes a session if
 * there is none, then sends the list. The answer fills bound_, and a press signalled by the portal
 * is looked up there. Comparing wanted_ with asked_ decides whether another bind is due, so
 * whatever resets the session must clear asked_ too.
 */
#include "Platform/Wayland/Portals/WaylandHotkeyBackend.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Platform/Wayland/Portals/Portal.h"
#include "Platform/Wayland/Portals/PortalRequest.h"

namespace pictrove {

namespace {

const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// One session a run, under the same token every time: a desktop that names
// what it keeps after the token finds the same shortcuts at the next start.
const QString sessionToken = QStringLiteral("pictrove");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

// Qt takes the D-Bus signature from what is streamed here, so the string goes before the map, and
// the reading operator below must keep the same order.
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

// The macro specialises a Qt template, so it stands at global scope, between the two halves of the
// namespace and before the type's first use in a QVariant.
Q_DECLARE_METATYPE(pictrove::PortalShortcut)

namespace pictrove {

WaylandHotkeyBackend::WaylandHotkeyBackend(std::string refusal, PortalUse use) : refusal_(std::move(refusal)) {
  // The list's signature is built from its element's, so the element is registered first.
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
  bindSoon_.setSingleShot(true);
  // Zero gathers changes: three add() calls in a row restart one timer, and bind() runs once with
  // all three keys.
  bindSoon_.setInterval(0);
  connect(&bindSoon_, &QTimer::timeout, this, [this] { bind(); });
  if (use == PortalUse::unused) {
    portal_ = Offer::absent;
    return;
  }
  // Until this answers, portal_ is unknown: add() reports keys as pending and bind() returns at
  // once. Keys added meanwhile wait in wanted_ for the bind started below.
  Portal::property(globalShortcuts, QStringLiteral("version"), this, [this](const QVariant& version) {
    portal_ = version.isValid() ? Offer::present : Offer::absent;
    if (portal_ == Offer::present) {
      // The empty service name takes the signal from whoever sends it, so onActivated() has to
      // check the sender itself.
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
                // A restart may come as two changes: from ":1.42" to none, which clears the
                // session here, then from none to ":1.57", which starts the new bind below.
                if (!before.isEmpty() && before == sessionPortal_) {
                  session_.clear();
                  sessionPortal_.clear();
                  // Nothing is bound in a portal that went: all of it is asked again.
                  asked_.clear();
                  bound_.clear();
                }
                if (!after.isEmpty() && session_.isEmpty()) bindSoon_.start();
              });
    }
    availabilityChanged();
  });
}

WaylandHotkeyBackend::~WaylandHotkeyBackend() = default;

QString WaylandHotkeyBackend::trigger(const Hotkey& hotkey) {
  // A key without a spelling gives an empty string; bind() then leaves out preferred_trigger but
  // still sends the shortcut.
  auto spelled = HotkeyKey::spelled(hotkey.keyCode, hotkey.modifiers.rawValue, {"CTRL+", "ALT+", "SHIFT+", "LOGO+"});
  return spelled ? QString::fromStdString(*spelled) : QString();
}

void WaylandHotkeyBackend::describe(std::uint32_t id, const std::string& name, const std::string& title) {
  // Starts no bind, so call it before add(): the shortcut's id is worked out anew from names_ at
  // each use, and a later name wouldn't match the id already sent.
  names_[id] = {QString::fromStdString(name), QString::fromStdString(title)};
}

QString WaylandHotkeyBackend::shortcutId(std::uint32_t id) const {
  auto named = names_.find(id);
  return named != names_.end() ? named->second.first : QStringLiteral("shortcut-%1").arg(id);
}

HotkeyStatus WaylandHotkeyBackend::add(const Hotkey& hotkey, std::uint32_t id) {
  // Noted whatever the portal's state, and an id already in use gets the new hotkey in place of
  // its old one.
  wanted_[id] = hotkey;
  if (portal_ == Offer::absent) return {HotkeyStatus::Kind::refused, 0, refusal_};
  bindSoon_.start();
  // Removing a bound key and adding it again before the timer fires ends here: wanted_ equals
  // asked_ once more, and bind() sends nothing.
  if (auto bound = bound_.find(id); bound != bound_.end() && bound->second == hotkey) return {};
  // The desktop says later, perhaps in its own dialog, which keys it gives.
  return {HotkeyStatus::Kind::pending, 0, "The desktop hasn't confirmed " + hotkey.display() + " yet."};
}

void WaylandHotkeyBackend::remove(std::uint32_t id) {
  // bound_ still lists the key until the next answer, which is why onActivated() looks in wanted_
  // as well.
  if (wanted_.erase(id) > 0) bindSoon_.start();
}

void WaylandHotkeyBackend::removeAll() {
  wanted_.clear();
  bindSoon_.start();
}

void WaylandHotkeyBackend::bind() {
  // A call while the session is being made can be dropped: the answer calls bind() again, which
  // reads wanted_ as it is then.
  if (portal_ != Offer::present || creating_) return;
  if (session_.isEmpty()) {
    creating_ = true;
    PortalRequest::call(globalShortcuts, QStringLiteral("CreateSession"), {},
                        {{QStringLiteral("session_handle_token"), sessionToken}}, this,
                        [this](const PortalResponse& response) {
                          creating_ = false;
                          if (!response.ok()) return;
                          session_ = response.results.value(QStringLiteral("session_handle")).toString();
                          sessionPortal_ = response.portal;
                          if (!session_.isEmpty()) bind();
                        },
                        // A session asks nobody.
                        PortalRequest::unasked);
    return;
  }
  // One bind at a time; what changed meanwhile goes in the next.
  if (binding_ || wanted_ == asked_) return;
  QList<PortalShortcut> shortcuts;
  for (const auto& [id, hotkey] : wanted_) {
    auto named = names_.find(id);
    QString title = named != names_.end() ? named->second.second : QString();
    // A key never described, or with an empty title, is shown under its id, such as "shortcut-7".
    QVariantMap properties{{QStringLiteral("description"), title.isEmpty() ? shortcutId(id) : title}};
    QString preferred = trigger(hotkey);
    if (!preferred.isEmpty()) properties.insert(QStringLiteral("preferred_trigger"), preferred);
    shortcuts.append({shortcutId(id), properties});
  }
  binding_ = true;
  // The answer is matched against this copy, since wanted_ may change while the request is out.
  asked_ = wanted_;
  PortalRequest::call(globalShortcuts, QStringLiteral("BindShortcuts"),
                      {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()}, {},
                      this, [this](const PortalResponse& response) {
                        binding_ = false;
                        std::map<std::uint32_t, Hotkey> bound;
                        // The answer lists the shortcuts the desktop bound.
                        if (response.ok()) {
                          // Nested D-Bus types arrive still packed in a QDBusArgument, which the
                          // cast unpacks with the operator above. A missing or different value
                          // counts as an empty list.
                          const QVariant value = response.results.value(QStringLiteral("shortcuts"));
                          const auto listed = value.canConvert<QDBusArgument>()
                                                  ? qdbus_cast<QList<PortalShortcut>>(value)
                                                  : QList<PortalShortcut>();
                          for (const PortalShortcut& shortcut : listed)
                            for (const auto& [id, hotkey] : asked_)
                              if (shortcutId(id) == shortcut.id) bound.emplace(id, hotkey);
                        }
                        // With keys 1 and 2 asked and only 1 listed, bound holds just 1. A failed
                        // answer leaves it empty, so keys bound before no longer count either.
                        bool changed = bound != bound_;
                        bound_ = std::move(bound);
                        if (changed) availabilityChanged();
                        // Asked again only for what changed since, never for a refusal.
                        if (wanted_ != asked_) bindSoon_.start();
                      });
}

void WaylandHotkeyBackend::onActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong,
                                       const QVariantMap&) {
  // Any program on the bus can send the signal; only the portal's counts.
  if (!calledFromDBus() || message().service() != sessionPortal_) return;
  if (session.path() != session_) return;
  for (const auto& [id, hotkey] : bound_)
    if (shortcutId(id) == shortcut && wanted_.count(id)) {
      pressed(id);
      return;
    }
}

}  // namespace pictrove
