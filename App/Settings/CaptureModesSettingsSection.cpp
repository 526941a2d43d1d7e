/*
 * Adds the "More ways to capture" group to a settings form: toggles for scrolling captures,
 * Capture Text and the capture bar, and a picker for the self-timer. All four are bound to fields
 * of captureModes. Captions that name a shortcut are functions of the preferences, so they can
 * show the current combination.
 */
#include "App/Settings/CaptureModesSettingsSection.h"

#include "App/Settings/SettingsForm.h"
#include "Core/Capture/ScrollingCapture.h"
#include "Core/Capture/SelfTimer.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

void addCaptureModesSection(SettingsForm& form) {
  // Works in two steps: shortcut(action) gives a function, and calling that with the preferences
  // gives the text, or "no shortcut" when none is set. The captions capture it by value, as they
  // are kept after this function returns.
  auto shortcut = [](HotkeyAction action) {
    return [action](const CapturePreferences& p) { return shortcutText(p, action, QObject::tr("no shortcut")); };
  };
  QFormLayout* modes = form.section(QObject::tr("More ways to capture"));
  QCheckBox* scrolling =
      form.toggle(modes, QObject::tr("Scrolling captures"), [](CapturePreferences& p) -> bool& { return p.captureModes.scrolling; });
  // Ties the toggle to the scrolling action, so the form can say so where the desktop doesn't
  // offer it.
  form.withheldHere(modes, {scrolling}, ActionID::captureScrolling);
  form.caption(modes, [shortcut](const CapturePreferences& p) {
    // The limit comes from the constant in ScrollingCapture, so the text stays right if that
    // number changes.
    return QObject::tr("Scrolling Capture (%1): pick an area, then scroll the page slowly. Pictrove takes pictures as "
                       "it moves and joins them into one tall screenshot, up to %2 pixels. Done or Esc finishes. "
                       "Scroll for Me scrolls for you.")
        .arg(shortcut(HotkeyAction::captureScrolling)(p))
        .arg(ScrollingCapture::maximumHeight);
  });
  // The stored value is the number of seconds itself, not a position in the list, so reordering
  // SelfTimer::choices doesn't alter a saved choice.
  std::vector<std::pair<int, QString>> timers;
  for (int seconds : SelfTimer::choices) timers.emplace_back(seconds, QString::fromStdString(SelfTimer::title(seconds)));
  form.picker<int>(modes, QObject::tr("Self-timer"), [](CapturePreferences& p) -> int& { return p.captureModes.selfTimer; },
                   timers);
  form.caption(modes, QObject::tr("Area, window and full-screen screenshots wait this long after you pick the area or "
                                  "window, with a countdown near the pointer that stays out of the picture. Esc "
                                  "cancels. The command palette also has Capture Area in 3, 5 or 10 Seconds while it "
                                  "is on."));
  form.toggle(modes, QObject::tr("Capture Text"), [](CapturePreferences& p) -> bool& { return p.captureModes.captureText; });
  form.caption(modes, [shortcut](const CapturePreferences& p) {
    return QObject::tr("Capture Text (%1): pick an area and only its text goes on the clipboard, read on this "
                       "computer like Copy Text. No image is saved and History doesn't change.")
        .arg(shortcut(HotkeyAction::captureText)(p));
  });
  form.toggle(modes, QObject::tr("Capture bar"), [](CapturePreferences& p) -> bool& { return p.captureModes.captureBar; });
  form.caption(modes, [shortcut](const CapturePreferences& p) {
    return QObject::tr("Show Capture Bar (%1) opens a bar at the top of the screen with Area, Window, Full Screen, "
                       "Element, Scrolling and Text (the last three while they're on), Record and the self-timer. "
                       "Click a button, press its number, or use Left, Right and Return. Esc closes it.")
        .arg(shortcut(HotkeyAction::captureBar)(p));
  });
}

}  // namespace pictrove
