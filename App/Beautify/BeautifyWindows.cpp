/*
 * Opens a Beautify window for an image and keeps a list of those on screen. Each call first
 * schedules hidden windows for deletion and drops them from the list, then adds the new one.
 */
#include "App/Beautify/BeautifyWindows.h"

#include <algorithm>
#include <vector>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "App/Beautify/BeautifyPanel.h"

namespace pictrove::BeautifyWindows {

namespace {

// Guarded pointers turn null when a window is destroyed elsewhere, so the sweep can test them.
std::vector<QPointer<BeautifyPanel>>& windows() {
  static std::vector<QPointer<BeautifyPanel>> list;
  return list;
}

}  // namespace

BeautifyPanel* show(const QImage& image, double scale, const std::string& baseName, BeautifyService& beautify) {
  auto& list = windows();
  for (auto& window : list)
    if (window && !window->isVisible()) window->deleteLater();
  list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<BeautifyPanel>& w) { return !w || !w->isVisible(); }),
             list.end());
  auto* panel = new BeautifyPanel(image, scale, baseName, beautify);
  panel->setWindowTitle(QObject::tr("Beautify %1").arg(QString::fromStdString(baseName)));
  panel->resize(860, 600);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // Half of 860 by 600, which centres the window on the free area.
    panel->move(area.center() - QPoint(430, 300));
  }
  list.push_back(panel);
  panel->show();
  panel->raise();
  panel->activateWindow();
  return panel;
}

}  // namespace pictrove::BeautifyWindows
