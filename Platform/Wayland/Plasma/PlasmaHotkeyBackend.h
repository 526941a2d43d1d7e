#pragma once
// Implements HotkeyBackend (Platform/HotkeyBackend.h).
// Shortcuts on KDE Plasma, kept by its own shortcut service (kglobalaccel)
// the way Plasma's programs keep theirs: one component for Pictrove, the
// same at every start, each shortcut named after its action, so that they
// show in System Settings, Shortcuts and last from one start to the next. A
// key counts as bound only once the service answered that it holds it.
#include <map>
#include <string>

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "Platform/HotkeyBackend.h"

namespace pictrove {

class PlasmaHotkeyBackend final : public QObject, public HotkeyBackend, protected QDBusContext {
  Q_OBJECT

 public:
  // The component's name in Plasma's shortcut settings.
  static const QString component;

  PlasmaHotkeyBackend();
  ~PlasmaHotkeyBackend() override;

  void describe(std::uint32_t id, const std::string& name, const std::string& title) override;
  HotkeyStatus add(const Hotkey& hotkey, std::uint32_t id) override;
  void remove(std::uint32_t id) override;
  // When quitting: the keys stay in Plasma's settings for the next start,
  // but no longer held while Pictrove isn't there to answer them.
  void removeAll() override;

 private Q_SLOTS:
  void onPressed(const QString& componentName, const QString& action, qlonglong timestamp);

 private:
  struct Named {
    QString name;
    QString title;
  };
  struct Held {
    Hotkey hotkey;
    HotkeyStatus status;
  };

  QStringList actionId(std::uint32_t id) const;
  void sync();
  void answered(std::uint32_t id, const Hotkey& asked, const HotkeyStatus& status);

  std::map<std::uint32_t, Named> names_;
  std::map<std::uint32_t, Hotkey> wanted_;
  std::map<std::uint32_t, Hotkey> asked_;  // sent, not answered yet
  std::map<std::uint32_t, Held> held_;     // as the service answered
  QString owner_;  // the service's unique name on the bus, once it answered
  bool readKept_ = false;
  QTimer syncSoon_;
  QTimer tellSoon_;
};

}  // namespace pictrove
