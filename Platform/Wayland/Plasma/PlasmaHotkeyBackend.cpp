#include "Platform/Wayland/Plasma/PlasmaHotkeyBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "Core/Hotkeys/DesktopKeyBinding.h"
#include "Platform/Linux/KeyBindings/KGlobalAccel.h"

namespace pictrove {

namespace {

const DBusInterface& kglobalaccel = KGlobalAccel::service;

// setShortcut's flags: hold the key now, and take the keys given rather than
// the ones the service kept from before (the settings here are the truth).
constexpr uint setPresent = 2, noAutoloading = 4;

}  // namespace

const QString PlasmaHotkeyBackend::component = QStringLiteral("pictrove");

PlasmaHotkeyBackend::PlasmaHotkeyBackend() {
  qDBusRegisterMetaType<QList<int>>();
  qDBusRegisterMetaType<QList<QStringList>>();
  syncSoon_.setSingleShot(true);
  syncSoon_.setInterval(0);
  connect(&syncSoon_, &QTimer::timeout, this, [this] { sync(); });
  tellSoon_.setSingleShot(true);
  tellSoon_.setInterval(0);
  connect(&tellSoon_, &QTimer::timeout, this, [this] {
    availabilityChanged();
  });
  // No sender named, which would have QtDBus ask the bus for the service's
  // owner and wait: the sender is checked against whoever answered our calls.
  QDBusConnection::sessionBus().connect(QString(), QString(), KGlobalAccel::componentInterface,
                                        QStringLiteral("globalShortcutPressed"), this,
                                        SLOT(onPressed(QString, QString, qlonglong)));
}

PlasmaHotkeyBackend::~PlasmaHotkeyBackend() = default;

void PlasmaHotkeyBackend::describe(std::uint32_t id, const std::string& name, const std::string& title) {
  names_[id] = {QString::fromStdString(name), QString::fromStdString(title)};
}

QStringList PlasmaHotkeyBackend::actionId(std::uint32_t id) const {
  auto named = names_.find(id);
  if (named == names_.end()) return {component, QStringLiteral("shortcut-%1").arg(id), QStringLiteral("Pictrove"), {}};
  return {component, named->second.name, QStringLiteral("Pictrove"), named->second.title};
}

HotkeyStatus PlasmaHotkeyBackend::add(const Hotkey& hotkey, std::uint32_t id) {
  if (DesktopKeys::qtKeys(hotkey).empty())
    return {HotkeyStatus::Kind::refused, 0, "KDE Plasma has no name for " + hotkey.display() + "."};
  wanted_[id] = hotkey;
  syncSoon_.start();
  if (auto held = held_.find(id); held != held_.end() && held->second.hotkey == hotkey) return held->second.status;
  return {HotkeyStatus::Kind::pending, 0, "KDE Plasma hasn't confirmed " + hotkey.display() + " yet."};
}

void PlasmaHotkeyBackend::remove(std::uint32_t id) {
  if (wanted_.erase(id) > 0) syncSoon_.start();
}

void PlasmaHotkeyBackend::removeAll() {
  syncSoon_.stop();
  tellSoon_.stop();
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (const auto& [id, held] : held_)
    if (held.status.ok()) bus.send(kglobalaccel.call(QStringLiteral("setInactive"), {actionId(id)}));
  wanted_.clear();
  asked_.clear();
  held_.clear();
}

void PlasmaHotkeyBackend::sync() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!readKept_) {
    // What an earlier run left in Plasma's settings and this one doesn't want
    // (a shortcut turned off meanwhile) goes once it is known.
    readKept_ = true;
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(kglobalaccel.call(QStringLiteral("allActionsForComponent"), {QStringList{component}})), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
      call->deleteLater();
      QDBusPendingReply<QList<QStringList>> reply = *call;
      if (reply.isError()) return;
      for (const QStringList& action : reply.value()) {
        if (action.size() < 2) continue;
        bool wanted = false;
        for (const auto& [id, hotkey] : wanted_)
          if (auto named = names_.find(id); named != names_.end() && named->second.name == action[1]) wanted = true;
        if (!wanted)
          QDBusConnection::sessionBus().send(kglobalaccel.call(
              QStringLiteral("unRegister"), {QStringList{component, action[1], QString(), QString()}}));
      }
    });
  }
  // A shortcut turned off goes from Plasma's settings.
  for (auto it = held_.begin(); it != held_.end();) {
    if (wanted_.count(it->first) || asked_.count(it->first)) {
      ++it;
      continue;
    }
    bus.send(kglobalaccel.call(QStringLiteral("unRegister"), {actionId(it->first)}));
    it = held_.erase(it);
  }
  for (const auto& [id, hotkey] : wanted_) {
    if (auto asked = asked_.find(id); asked != asked_.end() && asked->second == hotkey) continue;
    if (auto held = held_.find(id); held != held_.end() && held->second.hotkey == hotkey) continue;
    QList<int> keys;
    for (std::int64_t key : DesktopKeys::qtKeys(hotkey)) keys << int(key);
    const QStringList action = actionId(id);
    // The service handles one connection's calls in order: registered first.
    bus.send(kglobalaccel.call(QStringLiteral("doRegister"), {action}));
    asked_[id] = hotkey;
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(kglobalaccel.call(QStringLiteral("setShortcut"), {action, QVariant::fromValue(keys), setPresent | noAutoloading})),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, hotkey, keys](QDBusPendingCallWatcher* call) {
      call->deleteLater();
      QDBusPendingReply<QList<int>> reply = *call;
      HotkeyStatus status;
      if (!reply.isError()) owner_ = reply.reply().service();
      if (reply.isError()) {
        status = {HotkeyStatus::Kind::refused, 0,
                  "KDE Plasma's shortcut service didn't answer (" + reply.error().message().toStdString() + ")."};
      } else {
        // It gives back the keys it holds now: 0 for one another program has.
        bool holds = false;
        for (int key : reply.value()) holds |= key != 0 && keys.contains(key);
        if (!holds) status = {HotkeyStatus::Kind::taken, 0, {}};
      }
      answered(id, hotkey, status);
    });
  }
}

void PlasmaHotkeyBackend::answered(std::uint32_t id, const Hotkey& asked, const HotkeyStatus& status) {
  if (auto it = asked_.find(id); it != asked_.end() && it->second == asked) asked_.erase(it);
  held_[id] = {asked, status};
  auto wanted = wanted_.find(id);
  if (wanted == wanted_.end() || wanted->second != asked) {
    // Changed or turned off meanwhile: the next round settles it.
    syncSoon_.start();
    return;
  }
  // Once for the answers that came together.
  tellSoon_.start();
}

void PlasmaHotkeyBackend::onPressed(const QString& componentName, const QString& action, qlonglong) {
  if (!calledFromDBus() || owner_.isEmpty() || message().service() != owner_ || componentName != component) return;
  for (const auto& [id, named] : names_) {
    if (named.name != action) continue;
    auto held = held_.find(id);
    if (held != held_.end() && held->second.status.ok() && wanted_.count(id)) pressed(id);
    return;
  }
}

}  // namespace pictrove
