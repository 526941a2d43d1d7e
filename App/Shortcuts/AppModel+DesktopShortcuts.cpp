// The capture shortcuts as the desktop's own key bindings (GNOME on Wayland
// without the GlobalShortcuts portal): each runs the launcher's action.
#include <QCoreApplication>

#include "App/Shell/AppModel.h"
#include "App/Shortcuts/DesktopShortcuts.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

namespace {

std::string application() { return QCoreApplication::applicationFilePath().toStdString(); }

}  // namespace

void AppModel::addDesktopShortcuts() {
  DesktopKeyBindings* bindings = services_.desktop != nullptr ? services_.desktop->keyBindings() : nullptr;
  if (bindings == nullptr) return;
  if (auto problem = bindings->replaceOurs(DesktopShortcuts::wanted(preferences_.hotkeys, application())))
    present(*problem);
}

void AppModel::removeDesktopShortcuts() {
  DesktopKeyBindings* bindings = services_.desktop != nullptr ? services_.desktop->keyBindings() : nullptr;
  if (bindings == nullptr) return;
  if (auto problem = bindings->replaceOurs({})) present(*problem);
}

void AppModel::followDesktopShortcuts() {
  DesktopKeyBindings* bindings = services_.desktop != nullptr ? services_.desktop->keyBindings() : nullptr;
  if (bindings == nullptr) return;
  if (auto problem = DesktopShortcuts::follow(*bindings, preferences_.hotkeys, application())) present(*problem);
}

}  // namespace pictrove
