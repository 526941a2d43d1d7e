#pragma once
// Implements HotkeyBackend (Platform/HotkeyBackend.h).
// Shortcuts on a Wayland desktop, which lets no program take keys for
// itself: through the GlobalShortcuts portal where the desktop offers it
// (the desktop may ask the person to confirm them; a key counts as bound
// once the portal's answer lists it), and otherwise refused with the
// sentence given, the desktop's own key bindings then being the way.
#include <map>
#include <string>

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include "Platform/HotkeyBackend.h"

namespace pictrove {

class WaylandHotkeyBackend final : public QObject, public HotkeyBackend, protected QDBusContext {
  Q_OBJECT

 public:
  enum class Offer { unknown, absent, present };
  // Whether the portal is asked at all: not where the desktop's own key
  // bindings are the way (GNOME).
  enum class PortalUse { asked, unused };

  // `refusal`: the sentence for every key where there is no portal.
  WaylandHotkeyBackend(std::string refusal, PortalUse use);
  ~WaylandHotkeyBackend() override;

  void describe(std::uint32_t id, const std::string& name, const std::string& title) override;
  HotkeyStatus add(const Hotkey& hotkey, std::uint32_t id) override;
  void remove(std::uint32_t id) override;
  void removeAll() override;

  // Whether the desktop offers the GlobalShortcuts portal.
  Offer portal() const { return portal_; }

  // The portal's spelling of a key: "CTRL+SHIFT+4"; empty for a key it can't name.
  static QString trigger(const Hotkey& hotkey);

 private Q_SLOTS:
  void onActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                   const QVariantMap& options);

 private:
  void bind();
  QString shortcutId(std::uint32_t id) const;

  std::string refusal_;
  Offer portal_ = Offer::unknown;
  std::map<std::uint32_t, Hotkey> wanted_;
  std::map<std::uint32_t, std::pair<QString, QString>> names_;  // its id for the portal, its title
  std::map<std::uint32_t, Hotkey> bound_;                        // as the portal's last answer listed them
  std::map<std::uint32_t, Hotkey> asked_;                        // in the last bind
  bool binding_ = false;
  QString session_;
  QString sessionPortal_;  // who made the session: only its Activated counts
  bool creating_ = false;
  QTimer bindSoon_;
};

}  // namespace pictrove
