/*
 * A shortcut name is resolved to one of three ways, and run acts on the answer by starting a
 * program, calling the desktop's switch or giving a warning. The way is worked out anew on each
 * call, so turning on and turning off can take different ones. Only desktopOn_ is carried between
 * runs, linking a turn-on to its later restore.
 */
#include "App/Recording/FocusSwitch.h"

#include "App/Recording/FocusShortcutRunner.h"
#include "Core/Base/Unicode.h"
#include "Core/Recording/FocusShortcuts.h"

namespace pictrove {

FocusSwitch::FocusSwitch(std::unique_ptr<DoNotDisturb> desktop, std::string pathVariable)
    : desktop_(std::move(desktop)), path_(std::move(pathVariable)) {}

FocusSwitch::Way FocusSwitch::way(const std::string& name, bool on) const {
  // A program found on PATH wins over the desktop's switch, even under a standard name.
  if (FocusShortcuts::programPath(name, path_)) return Way::program;
  const std::string_view standard = on ? FocusShortcuts::defaultOnName : FocusShortcuts::defaultOffName;
  if (Unicode::trimmed(name) == standard && desktop_->desktop()) return Way::desktop;
  return Way::nothing;
}

bool FocusSwitch::canSwitch(const RecordingPreferences& recording) const {
  return way(recording.focusOnShortcut, true) != Way::nothing;
}

void FocusSwitch::run(const std::string& name, bool on, std::function<void()> done) {
  switch (way(name, on)) {
    case Way::program:
      FocusShortcutRunner::runThen(name, this, std::move(done));
      return;
    case Way::desktop:
      // Put back only what was turned on.
      if (on) {
        desktopOn_ = true;
        desktop_->turnOn(std::move(done));
      } else if (desktopOn_) {
        // Cleared before restoring, so a second turn-off falls to the branch below and merely
        // calls done.
        desktopOn_ = false;
        desktop_->restore(std::move(done));
      } else if (done) {
        done();
      }
      return;
    case Way::nothing:
      if (on && warn) {
        const std::string trimmed = Unicode::trimmed(name);
        const bool standard = trimmed == FocusShortcuts::defaultOnName;
        warn(standard || trimmed.empty()
                 ? tr("Do Not Disturb stays as it is: this desktop has no switch Pictrove can turn. Name a program "
                      "that turns it on in Settings, Recording.")
                 : tr("Do Not Disturb stays as it is: no program \u201c%1\u201d on your PATH.")
                       .arg(QString::fromStdString(trimmed)));
      }
      if (done) done();
      return;
  }
}

}  // namespace pictrove
