/*
 * Adds two sections to a settings form: one for joining two screenshots, one for opening image
 * files. Each has a switch bound to a preference, and captions that say where the feature is
 * found. The second adapts to the desktop: its text depends on whether the tray takes drops, and
 * its link button shows only if it has something to offer.
 */
#include "App/Settings/OpenImagesSettingsSection.h"

#include "SibraKit/SibraSettingsLink/SettingsLinkButton.h"

#include "App/Settings/SettingsForm.h"
#include "Core/Capture/ImageService.h"
#include "Platform/DesktopAbilities.h"

namespace pictrove {

void addBeforeAfterSection(SettingsForm& form) {
  QFormLayout* pairs = form.section(QObject::tr("Before and after"));
  form.toggle(pairs, QObject::tr("Before and after pairs"), [](CapturePreferences& p) -> bool& { return p.beforeAfterPairs; });
  form.caption(pairs, QObject::tr("Put two screenshots into one image with Before and After labels, side by side or "
                                  "stacked, or a GIF that switches between them, ready for a pull request. In History, "
                                  "Ctrl-click two screenshots and choose Pair\u2026. The command palette has Pair Last "
                                  "Before and After, and agents can use pictrove pair (Settings, Agents)."));
}

void addOpenImagesSection(SettingsForm& form, bool trayTakesDrops) {
  QFormLayout* open = form.section(QObject::tr("Open images"));
  form.toggle(open, QObject::tr("Open images in Pictrove"), [](CapturePreferences& p) -> bool& { return p.openImages; });
  // Drops are promised only where the tray icon takes them.
  const QString drops =
      trayTakesDrops ? QObject::tr("Drop image files on the tray icon to edit them. ") : QString();
  // Without tray drops %1 becomes empty. The drop sentence carries its own trailing space, so the
  // text reads right in both cases.
  form.caption(open, QObject::tr("Edit Image from Clipboard (in the tray menu and the command palette) opens a copied "
                                 "image in the editor. %1In the file manager, Open With lists Pictrove for PNG, JPEG, "
                                 "HEIC, TIFF, GIF and WebP without becoming the default app. Saving writes a new file "
                                 "in the capture folder, never over the image.")
                         .arg(drops));
  form.caption(open, QObject::tr("File manager services: right-click image files, then Open With (or Open With Other "
                                 "Application)."));
  // One caption per service. Lengths are passed along, so no terminating null is relied on, and
  // the two-argument arg fills both places at once, so a percent sign in a title can't be taken
  // for a placeholder.
  for (ImageService service : allCases<ImageService>())
    form.caption(open, QObject::tr("%1: %2.").arg(QString::fromUtf8(menuTitle(service).data(), menuTitle(service).size()),
                                                  QString::fromUtf8(summary(service).data(), summary(service).size())));
  form.caption(open, QObject::tr("They show up once Pictrove is installed. They need no permission."));
  auto* desktopShortcuts =
      new SettingsLinkButton(QObject::tr("Open Keyboard Shortcuts…"), SettingsDestination::Kind::keyboardShortcuts, false,
                             form.abilities().names);
  open->addRow(desktopShortcuts);
  // Done after addRow, since setRowVisible looks the widget up in the layout and would not find it
  // earlier.
  open->setRowVisible(desktopShortcuts, desktopShortcuts->showsSomething());
}

}  // namespace pictrove
