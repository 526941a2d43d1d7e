/*
 * Reads and rewrites the keys that GNOME, KDE or Xfce hold for taking screenshots, through one
 * class per desktop behind a shared interface. A caller takes bindings from bindings(), changes
 * the keys of one and passes it to setKeys(), which finds its target by the id, so each class
 * packs its own address into that id. The keys passed are the whole wanted set, not an addition.
 * GNOME is reached through GSettings, the other two through session bus calls that block the
 * caller.
 */
#include "Platform/DesktopScreenshotKeys.h"

#include <algorithm>
#include <map>

#include <gio/gio.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

#include "Platform/Linux/KeyBindings/KGlobalAccel.h"

namespace pictrove {

namespace {

// The limit is for one call, not for a whole read: KDE's bindings() makes a call per component and
// another per action, so the waits can add up.
constexpr int busTimeoutMilliseconds = 3000;

// GNOME keeps each binding as a list of accelerators in one of two schemas:
// the shell's own (GNOME 42 on) and, before that, the settings daemon's.
class GnomeKeys final : public DesktopScreenshotKeys {
 public:
  std::optional<std::string> desktop() const override { return "GNOME"; }

  std::vector<DesktopKeyBinding> bindings() override {
    std::vector<DesktopKeyBinding> out;
    for (const Source& source : sources) {
      // Looked up first because GLib aborts the process when settings are opened by the name of a
      // schema that isn't installed; a missing one is just skipped here.
      GSettingsSchema* schema = lookup(source.schema);
      if (schema == nullptr) continue;
      GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
      for (const char* key : source.keys) {
        if (!isList(schema, key)) continue;
        // The id is schema and key with a space between, as in "org.gnome.shell.keybindings
        // screenshot". Neither part can hold a space, so setKeys splits it at the first one.
        DesktopKeyBinding binding{"GNOME", std::string(source.schema) + " " + key, summary(schema, key), {}};
        gchar** values = g_settings_get_strv(settings, key);
        // Empty strings are dropped, but a binding left with no keys is still listed, so that it
        // can be given some.
        for (gchar** v = values; v && *v; ++v)
          if (**v) binding.keys.emplace_back(*v);
        g_strfreev(values);
        out.push_back(std::move(binding));
      }
      g_object_unref(settings);
      g_settings_schema_unref(schema);
    }
    return out;
  }

  bool setKeys(const DesktopKeyBinding& binding) override {
    const std::size_t space = binding.id.find(' ');
    if (space == std::string::npos) return false;
    const std::string schemaID = binding.id.substr(0, space), key = binding.id.substr(space + 1);
    GSettingsSchema* schema = lookup(schemaID.c_str());
    if (schema == nullptr) return false;
    bool done = false;
    if (isList(schema, key.c_str())) {
      GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
      // These pointers borrow from binding.keys, which must stay unchanged until the set call.
      // With no keys the list is just the closing null, which stores an empty list and unbinds the
      // action.
      std::vector<const gchar*> values;
      for (const std::string& k : binding.keys) values.push_back(k.c_str());
      values.push_back(nullptr);
      done = g_settings_set_strv(settings, key.c_str(), values.data());
      // GSettings hands writes to its backend without waiting; this blocks until they are through.
      g_settings_sync();
      g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return done;
  }

 private:
  struct Source {
    const char* schema;
    std::vector<const char*> keys;
  };
  inline static const Source sources[] = {
      {"org.gnome.shell.keybindings", {"show-screenshot-ui", "screenshot", "screenshot-window", "show-screen-recording-ui"}},
      {"org.gnome.settings-daemon.plugins.media-keys",
       {"screenshot", "window-screenshot", "area-screenshot", "screenshot-clip", "window-screenshot-clip",
        "area-screenshot-clip", "screencast"}},
  };
  // TRUE searches the parent sources too. The schema comes with a reference that the caller must
  // release.
  static GSettingsSchema* lookup(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
  }
  // The presence test has to come first: GLib treats asking for a key the schema lacks as a fatal
  // error. The type test keeps the string list calls off keys of another type.
  static bool isList(GSettingsSchema* schema, const char* key) {
    if (!g_settings_schema_has_key(schema, key)) return false;
    GSettingsSchemaKey* k = g_settings_schema_get_key(schema, key);
    bool list = g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING_ARRAY);
    g_settings_schema_key_unref(k);
    return list;
  }
  // For keys that isList has passed, as the key is fetched without a test. The key's name stands
  // in where the schema has no summary.
  static std::string summary(GSettingsSchema* schema, const char* key) {
    GSettingsSchemaKey* k = g_settings_schema_get_key(schema, key);
    const gchar* text = g_settings_schema_key_get_summary(k);
    std::string out = text ? text : key;
    g_settings_schema_key_unref(k);
    return out;
  }
};

// Failures and timeouts come back as a message of another type than ReplyMessage, so callers test
// the type before they read arguments.
QDBusMessage busCall(const DBusInterface& object, const QString& method, const QList<QVariant>& arguments) {
  return QDBusConnection::sessionBus().call(object.call(method, arguments), QDBus::Block, busTimeoutMilliseconds);
}

// Plasma's screenshot tool's shortcuts, kept by kglobalaccel.
class KdeKeys final : public DesktopScreenshotKeys {
 public:
  KdeKeys() {
    // QtDBus can send a list like the one setKeys wraps in a QVariant only once its type is
    // registered.
    qDBusRegisterMetaType<QList<int>>();
    qDBusRegisterMetaType<QList<QStringList>>();
  }
  std::optional<std::string> desktop() const override { return "KDE"; }

  std::vector<DesktopKeyBinding> bindings() override {
    std::vector<DesktopKeyBinding> out;
    for (const QString& component : components) {
      QDBusMessage reply = call(QStringLiteral("allActionsForComponent"), {QStringList{component}});
      if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
      const auto actions = qdbus_cast<QList<QStringList>>(reply.arguments().front());
      for (const QStringList& action : actions) {
        // Fields 0, 1 and 3 are read below, so a shorter list can't be used.
        if (action.size() < 4) continue;
        QDBusMessage keys = call(QStringLiteral("shortcut"), {action});
        if (keys.type() != QDBusMessage::ReplyMessage || keys.arguments().isEmpty()) continue;
        const auto held = qdbus_cast<QList<int>>(keys.arguments().front());
        DesktopKeyBinding binding{"KDE", (action[0] + QLatin1Char('/') + action[1]).toStdString(),
                                  (action[3].isEmpty() ? action[1] : action[3]).toStdString(), {}};
        // A key that kdeText has no text for is left out of the binding.
        for (int key : held)
          if (auto text = DesktopKeys::kdeText(key)) binding.keys.push_back(*text);
        // The id keeps only two of the action's fields; the full list is remembered for setKeys to
        // send back as it came.
        friendly_[binding.id] = action;
        out.push_back(std::move(binding));
      }
    }
    return out;
  }

  bool setKeys(const DesktopKeyBinding& binding) override {
    QStringList action;
    if (auto found = friendly_.find(binding.id); found != friendly_.end()) {
      action = found->second;
    } else {
      // For a binding this object hasn't listed, the action is rebuilt from its id and title:
      // "a/b" gives "a", "b", an empty third field and the title as the fourth.
      QString id = QString::fromStdString(binding.id);
      int slash = id.indexOf(QLatin1Char('/'));
      if (slash < 0) return false;
      action = {id.left(slash), id.mid(slash + 1), QString(), QString::fromStdString(binding.title)};
    }
    QList<int> keys;
    for (const std::string& text : binding.keys) {
      // All texts are turned into numbers before the call, so one that can't be read leaves the
      // shortcuts as they were.
      std::optional<int> key = qtKey(text);
      if (!key) return false;
      keys << *key;
    }
    QDBusMessage reply = call(QStringLiteral("setForeignShortcut"), {action, QVariant::fromValue(keys)});
    return reply.type() == QDBusMessage::ReplyMessage;
  }

 private:
  inline static const QStringList components{QStringLiteral("org.kde.spectacle.desktop"), QStringLiteral("spectacle")};

  static QDBusMessage call(const QString& method, const QList<QVariant>& arguments) {
    return busCall(KGlobalAccel::service, method, arguments);
  }
  // The integer of a key text this class wrote, read back.
  static std::optional<int> qtKey(const std::string& text) {
    // "Meta+Ctrl+Alt+Shift+Key" into Qt's bits and key.
    std::int64_t bits = 0;
    std::string rest = text;
    while (true) {
      std::size_t plus = rest.find('+');
      // A plus in last place is the key itself. "Ctrl++" first yields "Ctrl" and leaves "+", where
      // the loop stops with "+" as the key.
      if (plus == std::string::npos || plus + 1 == rest.size()) break;
      std::string name = rest.substr(0, plus);
      rest = rest.substr(plus + 1);
      if (name == "Meta") bits |= 0x10000000;
      else if (name == "Ctrl") bits |= 0x04000000;
      else if (name == "Alt") bits |= 0x08000000;
      else if (name == "Shift") bits |= 0x02000000;
      else return std::nullopt;
    }
    // kdeText is inverted by trial: each candidate code is written out and compared, so both
    // directions share one spelling. If 0x53 is written "S", "Meta+Shift+S" becomes 0x12000053.
    // The modifier bits don't overlap the codes, and the sum fits an int.
    for (std::int64_t code = 0x20; code < 0x7F; ++code)
      if (DesktopKeys::kdeText(code) == rest) return int(bits | code);
    for (std::int64_t code : {0x01000000, 0x01000001, 0x01000003, 0x01000004, 0x01000009, 0x01000012, 0x01000013,
                              0x01000014, 0x01000015})
      if (DesktopKeys::kdeText(code) == rest) return int(bits | code);
    for (std::int64_t code = 0x01000030; code <= 0x0100003B; ++code)
      if (DesktopKeys::kdeText(code) == rest) return int(bits | code);
    return std::nullopt;
  }
  // Actions by binding id, filled by bindings() and read by setKeys.
  std::map<std::string, QStringList> friendly_;
};

// Xfce's keyboard shortcuts: one xfconf property per key under
// "/commands/custom", whose value is the command it runs.
class XfceKeys final : public DesktopScreenshotKeys {
 public:
  std::optional<std::string> desktop() const override { return "Xfce"; }

  std::vector<DesktopKeyBinding> bindings() override {
    QDBusMessage reply = call(QStringLiteral("GetAllProperties"), {channel(), QStringLiteral("/commands/custom")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().front());
    // One binding per screenshot command, holding every key that runs it.
    std::map<std::string, DesktopKeyBinding> byCommand;
    for (auto it = all.begin(); it != all.end(); ++it) {
      // The value may arrive wrapped in a D-Bus variant or already bare; both are accepted.
      QString command = it.value().canConvert<QDBusVariant>() ? it.value().value<QDBusVariant>().variant().toString()
                                                               : it.value().toString();
      if (!command.trimmed().startsWith(QStringLiteral("xfce4-screenshooter"))) continue;
      // Drops the first three parts, the empty one before the leading slash included:
      // "/commands/custom/Print" gives "Print".
      QString key = it.key().section(QLatin1Char('/'), 3);
      if (key.isEmpty() || key == QLatin1String("override")) continue;
      // The whole trimmed command is the id, so the same program with other arguments makes
      // another binding, and setKeys can write the id back as the command.
      std::string id = command.trimmed().toStdString();
      DesktopKeyBinding& binding = byCommand[id];
      binding.desktop = "Xfce";
      binding.id = id;
      binding.title = id;
      binding.keys.push_back(key.toStdString());
    }
    std::vector<DesktopKeyBinding> out;
    for (auto& [id, binding] : byCommand) out.push_back(std::move(binding));
    return out;
  }

  bool setKeys(const DesktopKeyBinding& binding) override {
    // The binding's keys now: the ones it no longer has are reset, the ones
    // it gains are set to its command.
    std::vector<DesktopKeyBinding> now = bindings();
    // Stays empty when no key runs the command now; then nothing is reset and every wanted key is
    // set.
    std::vector<std::string> held;
    for (const DesktopKeyBinding& b : now)
      if (b.id == binding.id) held = b.keys;
    // A failed call doesn't stop the others, as &= still evaluates its right side. With "Print"
    // and "F9" held and "Print" and "F10" wanted, "F9" is reset, "F10" is set and "Print" isn't
    // touched.
    bool ok = true;
    for (const std::string& key : held)
      if (std::find(binding.keys.begin(), binding.keys.end(), key) == binding.keys.end())
        ok &= call(QStringLiteral("ResetProperty"), {channel(), property(key), false}).type() ==
              QDBusMessage::ReplyMessage;
    for (const std::string& key : binding.keys)
      if (std::find(held.begin(), held.end(), key) == held.end())
        ok &= call(QStringLiteral("SetProperty"),
                   {channel(), property(key),
                    QVariant::fromValue(QDBusVariant(QString::fromStdString(binding.id)))})
                  .type() == QDBusMessage::ReplyMessage;
    return ok;
  }

 private:
  static QString channel() { return QStringLiteral("xfce4-keyboard-shortcuts"); }
  static QString property(const std::string& key) {
    return QStringLiteral("/commands/custom/") + QString::fromStdString(key);
  }
  static QDBusMessage call(const QString& method, const QList<QVariant>& arguments) {
    return busCall({QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                    QStringLiteral("org.xfce.Xfconf")},
                   method, arguments);
  }
};

// Stands in on other desktops, so callers have an object to ask and need no null test.
class NoKeys final : public DesktopScreenshotKeys {
 public:
  std::optional<std::string> desktop() const override { return std::nullopt; }
  std::vector<DesktopKeyBinding> bindings() override { return {}; }
  bool setKeys(const DesktopKeyBinding&) override { return false; }
};

}  // namespace

// The first match wins: a session that names both GNOME and KDE gets GNOME's keys.
std::unique_ptr<DesktopScreenshotKeys> makeDesktopScreenshotKeys(const DesktopNames& desktop) {
  if (desktop.has("GNOME")) return std::make_unique<GnomeKeys>();
  if (desktop.has("KDE")) return std::make_unique<KdeKeys>();
  if (desktop.has("XFCE")) return std::make_unique<XfceKeys>();
  return std::make_unique<NoKeys>();
}

}  // namespace pictrove
