#include "Platform/Linux/Tray/TrayPanel.h"

#include <QColor>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace pictrove::TrayPanel {

std::optional<bool> dark(bool onPlasma) {
  if (!onPlasma) return std::nullopt;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // A Plasma theme of its own colours ("breeze-dark"), else the default one,
  // which takes the colour scheme's window colours.
  QSettings plasma(config + QStringLiteral("/plasmarc"), QSettings::IniFormat);
  const QString theme = plasma.value(QStringLiteral("Theme/name")).toString();
  if (theme.contains(QStringLiteral("dark"), Qt::CaseInsensitive)) return true;
  if (theme.contains(QStringLiteral("light"), Qt::CaseInsensitive)) return false;
  QSettings globals(config + QStringLiteral("/kdeglobals"), QSettings::IniFormat);
  const QStringList rgb = globals.value(QStringLiteral("Colors:Window/BackgroundNormal")).toStringList();
  if (rgb.size() < 3) return false;  // Breeze's own light scheme
  QColor window(rgb[0].trimmed().toInt(), rgb[1].trimmed().toInt(), rgb[2].trimmed().toInt());
  return window.lightnessF() < 0.5;
}

}  // namespace pictrove::TrayPanel
