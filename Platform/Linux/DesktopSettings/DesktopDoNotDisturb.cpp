/*
 * Quiets the desktop's notifications and later puts the user's own setting back.
 * makeDesktopDoNotDisturb picks the way: a GSettings key for GNOME, an xfconf property over the
 * session bus for Xfce, or one that changes nothing. turnOn keeps the earlier value in the object
 * and restore writes it back, so both belong on one object, turnOn first. `done` tells only that
 * the step is over, not that it worked.
 */
#include "Platform/DoNotDisturb.h"

#include <algorithm>

#include <gio/gio.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>

namespace pictrove {

namespace {

constexpr const char* gnomeSchema = "org.gnome.desktop.notifications";
constexpr const char* gnomeKey = "show-banners";

// g_settings_new aborts the program for a schema that isn't installed, and so does reading a
// missing key, hence both are looked up before GnomeBanners is made. TRUE searches the parent
// sources too.
bool hasGnomeKey() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnomeSchema, TRUE);
  if (schema == nullptr) return false;
  bool has = g_settings_schema_has_key(schema, gnomeKey);
  g_settings_schema_unref(schema);
  return has;
}

// Banners off while recording. GIO writes through the desktop's settings
// backend without waiting for it.
class GnomeBanners final : public DoNotDisturb {
 public:
  std::optional<std::string> desktop() const override { return "GNOME"; }
  void turnOn(std::function<void()> done) override {
    GSettings* settings = g_settings_new(gnomeSchema);
    // The key says whether banners show, so FALSE is quiet. Read before the write, or restore
    // would bring back our own FALSE.
    previous_ = g_settings_get_boolean(settings, gnomeKey);
    g_settings_set_boolean(settings, gnomeKey, FALSE);
    g_settings_sync();
    g_object_unref(settings);
    later(std::move(done));
  }
  void restore(std::function<void()> done) override {
    // Tests that a value was stored, not that it is true: banners already off before turnOn give a
    // stored false, and FALSE is written back. A second restore writes nothing.
    if (previous_) {
      GSettings* settings = g_settings_new(gnomeSchema);
      g_settings_set_boolean(settings, gnomeKey, *previous_ ? TRUE : FALSE);
      g_settings_sync();
      g_object_unref(settings);
      previous_.reset();
    }
    later(std::move(done));
  }

 private:
  static void later(std::function<void()> done) {
    // From the event loop, so that `done` doesn't run inside the caller's own call.
    if (done) QTimer::singleShot(0, [done = std::move(done)] { done(); });
  }
  std::optional<bool> previous_;
};

// Xfce's notification daemon reads "/do-not-disturb" of its xfconf channel.
class XfceDoNotDisturb final : public DoNotDisturb {
 public:
  std::optional<std::string> desktop() const override { return "Xfce"; }
  void turnOn(std::function<void()> done) override {
    QDBusMessage get = call(QStringLiteral("GetProperty"));
    get << channel() << property();
    // The write waits for the reply, as it would replace the value being read. `this` is captured,
    // so the object has to live until the reply comes.
    watch(get, [this, done = std::move(done)](const QDBusMessage& reply) mutable {
      // Unset reads as off, and goes back to unset.
      previous_ = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                      ? std::optional<bool>(reply.arguments().front().value<QDBusVariant>().variant().toBool())
                      : std::optional<bool>();
      wasSet_ = previous_.has_value();
      set(true, std::move(done));
    });
  }
  void restore(std::function<void()> done) override {
    if (wasSet_) {
      set(previous_.value_or(false), std::move(done));
    } else {
      QDBusMessage reset = call(QStringLiteral("ResetProperty"));
      reset << channel() << property() << false;
      watch(reset, [done = std::move(done)](const QDBusMessage&) {
        if (done) done();
      });
    }
    wasSet_ = false;
    previous_.reset();
  }

 private:
  static QString channel() { return QStringLiteral("xfce4-notifyd"); }
  static QString property() { return QStringLiteral("/do-not-disturb"); }
  static QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                                          QStringLiteral("org.xfce.Xfconf"), method);
  }
  void set(bool on, std::function<void()> done) {
    QDBusMessage message = call(QStringLiteral("SetProperty"));
    // SetProperty takes a D-Bus variant; a bare bool would give the call another signature.
    message << channel() << property() << QVariant::fromValue(QDBusVariant(on));
    watch(message, [done = std::move(done)](const QDBusMessage&) {
      if (done) done();
    });
  }
  // Calls without waiting; `then` gets the reply, or the error, on the event loop.
  static void watch(const QDBusMessage& message, std::function<void(const QDBusMessage&)> then) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      // Without a bus `then` still runs, with an error in place of a reply, so `done` is reached
      // here too.
      QTimer::singleShot(0, [then = std::move(then)] { then(QDBusMessage::createError(QString(), QString())); });
      return;
    }
    // After 5000 ms without an answer the call finishes with an error, and `then` runs all the
    // same.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, then = std::move(then)] {
      then(watcher->reply());
      watcher->deleteLater();
    });
  }
  std::optional<bool> previous_;
  bool wasSet_ = false;
};

class NoDoNotDisturb final : public DoNotDisturb {
 public:
  std::optional<std::string> desktop() const override { return std::nullopt; }
  void turnOn(std::function<void()> done) override {
    if (done) done();
  }
  void restore(std::function<void()> done) override {
    if (done) done();
  }
};

}  // namespace

std::unique_ptr<DoNotDisturb> makeDesktopDoNotDisturb(const DesktopNames& desktop) {
  // GNOME without the key goes on to the tests below.
  if (desktop.has("GNOME") && hasGnomeKey()) return std::make_unique<GnomeBanners>();
  if (desktop.has("XFCE")) return std::make_unique<XfceDoNotDisturb>();
  return std::make_unique<NoDoNotDisturb>();
}

}  // namespace pictrove
