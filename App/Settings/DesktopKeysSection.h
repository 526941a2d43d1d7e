#pragma once
// "The desktop's screenshot keys" of the Shortcuts tab: which of the
// desktop's own screenshot bindings hold a key a Pictrove shortcut wants
// (the desktop then gets the key press, not Pictrove), a button that takes
// those keys off the desktop's bindings, keeping what they held, and one
// that gives them back. The desktop is read and written away from the GUI
// thread, and again each time the tab shows.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Core/Hotkeys/DesktopKeyBinding.h"

class QLabel;
class QPushButton;

namespace pictrove {

class DefaultsStore;
class DesktopScreenshotKeys;
class SettingsForm;

class DesktopKeysSection final : public QObject {
  Q_OBJECT

 public:
  // `defaults` keeps what the bindings held before a hand-over; `makeKeys`
  // makes the desktop's bindings; `registerHotkeys` registers ours again
  // once the desktop let go.
  DesktopKeysSection(SettingsForm& form, DefaultsStore& defaults,
                     const std::function<std::unique_ptr<DesktopScreenshotKeys>()>& makeKeys,
                     std::function<void()> registerHotkeys);
  ~DesktopKeysSection() override;

  // Reads the desktop's bindings again.
  void refresh();
  void handOver();
  void giveBack();

  const std::vector<DesktopKeyClash>& clashes() const { return clashes_; }
  bool busy() const { return busy_; }

 Q_SIGNALS:
  // A read or a change has ended and the section shows its outcome.
  void settled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show(std::vector<DesktopKeyBinding> bindings);
  // Runs `work` on the section's own thread, then `then` here if it lives.
  void away(std::function<std::vector<DesktopKeyBinding>(DesktopScreenshotKeys&)> work);

  SettingsForm& form_;
  DefaultsStore& defaults_;
  std::function<void()> registerHotkeys_;
  std::shared_ptr<DesktopScreenshotKeys> keys_;
  std::optional<std::string> desktop_;
  std::vector<DesktopKeyBinding> bindings_;
  std::vector<DesktopKeyClash> clashes_;
  bool busy_ = false;
  bool read_ = false;
  QLabel* status_ = nullptr;
  QPushButton* handOver_ = nullptr;
  QPushButton* giveBack_ = nullptr;
};

}  // namespace pictrove
