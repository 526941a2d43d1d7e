/*
 * Builds two groups of rows on a settings form, for element captures and for clean captures, and
 * keeps the first in step with whether the accessibility bus answers. The switches and pickers
 * reach the preferences through small accessor functions handed to the form. The bus's answer
 * isn't a preference, so a field here holds it: the constructor starts from the last known answer,
 * checkAccessibility() asks again, and the redraw after it lets the callback given to follow()
 * show the outcome.
 */
#include "App/Settings/CleanCaptureSettingsSection.h"

#include <QPointer>
#include <QPushButton>

#include "App/Settings/SettingsForm.h"
#include "Core/Capture/MenuBarCleanup.h"
#include "Platform/AccessibilityProbe.h"
#include "SibraKit/SibraSettingsLink/SettingsLinkButton.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

// The section is a child of the form and is destroyed with it, so a plain reference to the form is
// enough; the probe has to outlive the section as well.
CleanCaptureSettingsSection::CleanCaptureSettingsSection(SettingsForm& form, AccessibilityProbe& accessibility)
    : QObject(&form), form_(form), accessibility_(accessibility) {
  // Set before the rows are built, so they start from the last known answer and not from the
  // field's default of false.
  accessibilityAllowed_ = accessibility_.elementsAnswer();
  QFormLayout* element = form.section(tr("Element captures"));
  // The accessor returns a reference, so the same function can serve to read the setting and to
  // write it.
  QCheckBox* elements = form.toggle(element, tr("Capture buttons, panels and other parts of a window"),
                                    [](CapturePreferences& p) -> bool& { return p.elementCapture.enabled; });
  form.withheldHere(element, {elements}, ActionID::captureElement);
  std::vector<std::pair<int, QString>> paddings;
  for (int points : ElementCapturePreferences::paddingChoices) paddings.emplace_back(points, pointsTitle(points));
  QComboBox* padding = form.picker<int>(
      element, tr("Padding"), [](CapturePreferences& p) -> int& { return p.elementCapture.padding; }, paddings);
  auto* status = new QLabel;
  status->setObjectName(QStringLiteral("elementAccessibility"));
  element->addRow(tr("Accessibility"), status);
  QLabel* why = form.caption(element, tr("Pictrove finds buttons and panels through the desktop's accessibility bus "
                                         "(AT-SPI), which isn't answering. Until it does, Capture Element captures "
                                         "whole windows."));
  auto* openAccessibility = new SettingsLinkButton(tr("Open Accessibility Settings…"),
                                                   SettingsDestination::Kind::accessibility, false, form.abilities().names);
  openAccessibility->setObjectName(QStringLiteral("openAccessibility"));
  element->addRow(openAccessibility);
  auto* again = new QPushButton(tr("Check Again"));
  element->addRow(again);
  connect(again, &QPushButton::clicked, this, &CleanCaptureSettingsSection::checkAccessibility);

  auto on = [](const CapturePreferences& p) { return p.elementCapture.enabled; };
  form.showWhen(element, padding, on);
  form.showWhen(element, status, on);
  // The help rows need both conditions: with element capture on and the bus silent, `explain` is
  // true and the caption and Check Again appear. With either condition gone they hide. The
  // settings button has one more condition, as it may have nothing to show on this desktop.
  form.follow([this, element, status, why, again, openAccessibility](const CapturePreferences& p) {
    status->setText(accessibilityAllowed_ ? tr("Allowed") : tr("Not allowed"));
    bool explain = p.elementCapture.enabled && !accessibilityAllowed_;
    element->setRowVisible(why, explain);
    element->setRowVisible(openAccessibility, explain && openAccessibility->showsSomething());
    element->setRowVisible(again, explain);
  });
  // A function and not a fixed text, because the sentence names the shortcut Capture Element has
  // at the moment.
  form.caption(element, [](const CapturePreferences& p) {
    return tr("Capture Element (%1) highlights the part of a window under the pointer with its name and size. Scroll "
              "or press Up and Down for a bigger or smaller part, hold Alt for the panel around it, click to capture. "
              "It only reads positions, sizes and names, never clicks or types. Some apps, such as web pages in "
              "browsers, report few parts; then you get the nearest part they do report, or the window.")
        .arg(shortcutText(p, HotkeyAction::captureElement, tr("no shortcut")));
  });

  QFormLayout* clean = form.section(tr("Clean captures"));
  QCheckBox* notifications =
      form.toggle(clean, tr("Hide notifications"), [](CapturePreferences& p) -> bool& { return p.cleanCapture.hideNotifications; });
  form.caption(clean, tr("Leaves notification banners and alerts out; what's behind them shows instead."));
  QCheckBox* icons =
      form.toggle(clean, tr("Hide desktop icons"), [](CapturePreferences& p) -> bool& { return p.cleanCapture.hideDesktopIcons; });
  form.caption(clean, tr("Leaves the desktop's icons out; the wallpaper shows instead. Desktop widgets stay."));
  std::vector<std::pair<MenuBarCleanup, QString>> menuBar;
  // tr() wants a zero-terminated string, hence the std::string around the title; the temporary
  // lives until tr() has made its QString.
  for (MenuBarCleanup c : allCases<MenuBarCleanup>()) menuBar.emplace_back(c, tr(std::string(title(c)).c_str()));
  QComboBox* bar = form.picker<MenuBarCleanup>(
      clean, tr("Top panel in full-screen captures"),
      [](CapturePreferences& p) -> MenuBarCleanup& { return p.cleanCapture.menuBar; }, menuBar);
  // One desktop ability decides about the three controls together, unlike element capture above,
  // which goes by its action.
  form.withheldHere(clean, {notifications, icons, bar}, DesktopAbility::cleanCapture);
  form.caption(clean, tr("Tray icons are the items on the right of the top panel, such as Wi-Fi, the battery and the "
                         "clock. The panel's own menus and buttons belong to the panel itself, so they can only go "
                         "with the whole top panel; what's behind it shows instead. This app's own icon is never in "
                         "captures."));
  form.caption(clean, tr("Applies to area, element and full-screen screenshots, Capture Same Area Again and agent "
                         "screenshots, without changing anything on your screen. Window captures never include these. "
                         "Recordings aren't changed: use Hide desktop icons and Do Not Disturb in Recording."));
  // As last heard at once, and as the bus says now once it answers.
  checkAccessibility();
}

void CleanCaptureSettingsSection::checkAccessibility() {
  // The answer may come after the settings form, and this section with it, is gone. The guarded
  // pointer is null then, and nothing is touched.
  accessibility_.askAgain([self = QPointer<CleanCaptureSettingsSection>(this)] {
    if (!self) return;
    self->accessibilityAllowed_ = self->accessibility_.elementsAnswer();
    // No preference has changed, so the form has to be told to bring the rows up to date with the
    // new answer.
    self->form_.redraw();
  });
}

}  // namespace pictrove
