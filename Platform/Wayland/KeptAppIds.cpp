/*
 * Keeps an app id on windows whose toplevel is new at each mapping. give() records the id and
 * tries to set it at once; the event filter marks it unset on show and hide and sets it on the
 * next expose. Both go through setOn(), which leaves the entry unset when it can't act, so a later
 * expose tries again.
 */
#include "Platform/Wayland/KeptAppIds.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include "xdg-shell-client-protocol.h"

namespace pictrove {

QString KeptAppIds::prefix() {
  QString name = QGuiApplication::desktopFileName();
  // One character outside this set drops the whole name: "my app" gives "pictrove.kept".
  const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
  return (plain ? name : QStringLiteral("pictrove")) + QStringLiteral(".kept");
}

void KeptAppIds::give(QWindow& window, const QString& appId) {
  auto it = given_.find(&window);
  if (it == given_.end()) {
    // The map is keyed by address, so the entry must go with its window, before another window can
    // get the same address.
    connect(&window, &QObject::destroyed, this, [this, key = static_cast<QObject*>(&window)] { given_.erase(key); });
    window.installEventFilter(this);
    it = given_.emplace(&window, Given{&window, appId}).first;
  } else if (it->second.appId == appId && it->second.set) {
    return;
  }
  it->second.appId = appId;
  // Mapped already: on its toplevel now; otherwise as it maps.
  setOn(it->second);
}

bool KeptAppIds::eventFilter(QObject* watched, QEvent* event) {
  auto it = given_.find(watched);
  if (it == given_.end()) return false;
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide: it->second.set = false; break;
    // The first expose of a mapping comes before its first frame, which maps it.
    case QEvent::Expose:
      if (!it->second.set) setOn(it->second);
      break;
    default: break;
  }
  // False lets the window still handle the event itself.
  return false;
}

void KeptAppIds::setOn(Given& given) {
  given.set = false;
  if (!given.window || (when_ && !when_())) return;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* toplevel =
      native != nullptr ? static_cast<xdg_toplevel*>(native->nativeResourceForWindow("xdg_toplevel", given.window))
                        : nullptr;
  if (toplevel == nullptr) return;
  xdg_toplevel_set_app_id(toplevel, given.appId.toUtf8().constData());
  given.set = true;
}

}  // namespace pictrove
