// Element capture: the one-time accessibility request, the element picker
// and the capture of what it gives; and the three clean-capture switches.
#include "App/Capture/CaptureService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/DefaultsStore.h"

#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/ElementPick.h"
#include "App/Capture/ElementReader.h"
#include "App/SendToAgent/AgentToast.h"
#include "Core/Base/Environment.h"
#include "Core/Capture/ElementPicking.h"
#include "Core/Capture/MenuBarCleanup.h"
#include "Platform/ScreenBackend.h"
#include "SibraKit/SibraSettingsLink/SibraSettingsLink.h"
#include "Platform/DesktopBackend.h"

#include <QProcess>

namespace pictrove {

namespace {

// Key in the defaults store that marks the accessibility question as asked. It is set before the
// question is shown, so whatever the person answers, later captures go straight to the picker.
constexpr const char* askedForAccessibility = "elementCapture.askedForAccessibility";

}  // namespace

// The two checks at the top run before beginCapture, so they can return with nothing to undo. Once
// beginCapture has said true, each path below has to reach endCapture, here or through
// pickElement, or the picking flag stays set and later captures are refused.
void CaptureService::captureElement() {
  if (auto why = withheld(DesktopAbility::elementPositions)) return present(*why);
  if (!preferences().elementCapture.enabled) {
    hooks_.showSettings(SettingsTab::capture);
    return;
  }
  if (!beginCapture([this] { captureElement(); })) return;
  // The registry is asked off this thread: a bus that hangs holds up nothing.
  uses_.elementReader.askAllowed(this, [this](bool allowed) {
    // A key that was never stored counts as not asked. After an earlier request the picker still
    // opens, but it is passed the real answer, so allowed may be false here.
    if (allowed || uses_.defaults.boolValue(askedForAccessibility).value_or(false)) {
      pickElement(allowed);
      return;
    }
    uses_.defaults.setValue(askedForAccessibility, Json(true));
    std::optional<std::vector<std::string>> settings =
        SibraSettingsLink::command(SettingsDestination::Kind::accessibility, abilities().names, processEnvironment());
    // The surface learns through has_value whether there is a settings command to offer. The
    // command is copied into the callback, since the answer may come after this function has
    // returned.
    uses_.surfaces.askForElementAccessibility(settings.has_value(), [this, settings](bool openSettings) {
      // The check for an empty list guards front() below. With no words to run, the answer is
      // treated like a refusal and the picker opens without accessibility.
      if (openSettings && settings && !settings->empty()) {
        QStringList words;
        for (const std::string& word : *settings) words << QString::fromStdString(word);
        // The first word is the program and the rest are its arguments, so no shell splits or
        // expands them. The process runs on by itself, and this capture ends without a picker.
        QProcess::startDetached(words.front(), words.mid(1));
        endCapture();
        return;
      }
      pickElement(false);
    });
  });
}

// Opens the element picker with one list of displays, used both for freezing and for the overlay,
// so the two agree. An empty Stills stands for the live screen.
void CaptureService::pickElement(bool accessibilityAllowed) {
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  auto pick = [this, displays, accessibilityAllowed](Stills stills) {
    uses_.surfaces.pickElement(displays, stills, accessibilityAllowed, uses_.elementReader,
                                   [this](std::optional<ElementPick> pick) {
                                     if (!pick) {
                                       endCapture();
                                       return;
                                     }
                                     captureElementPick(*pick);
                                   });
  };
  // Over the live screen where a compositing manager lets the overlay be
  // see-through; over a fresh still otherwise.
  if (uses_.screen.composites()) uses_.surfaces.hideOwnWindows([pick] { pick({}); });
  else freezeDisplays(displays, pick);
}

// Expects a capture already begun and sees that it ends: deliverArea and deliverWindow end it
// themselves, and the other branches call endCapture here.
void CaptureService::captureElementPick(const ElementPick& pick) {
  if (pick.target.kind == ElementTarget::Kind::element) {
    std::vector<DisplayInfo> displays = uses_.screen.displays();
    // The primary height comes from the first display in the list; with no displays it is 0, which
    // keeps front() from being called on an empty vector.
    double primaryHeight = displays.empty() ? 0 : displays.front().frame.height();
    std::optional<DisplayArea> area = ElementPicking::captureRect(
        pick.target.frame, preferences().elementCapture.padding, displays, primaryHeight);
    if (!area) {
      hooks_.beep();
      endCapture();
      return;
    }
    // The element's window, if known, gives the app name. The last argument asks for a beep should
    // the crop come out empty.
    deliverArea(*area, pick.window ? pick.window->appName : std::nullopt, true);
    return;
  }
  if (pick.target.kind != ElementTarget::Kind::window) {
    endCapture();
    return;
  }
  deliverWindow(pick.target.window);
}

void CaptureService::toggleCleanCapture(const ActionID& id) {
  // Where the desktop's stills can't leave windows out, nothing is stored
  // that the next capture wouldn't do: the person is told why instead.
  if (auto why = abilities().withheld(id)) {
    uses_.toast.show(QString::fromStdString(*why), QStringLiteral("exclamationmark.triangle"), 5);
    return;
  }
  // The switch is flipped in a copy, through a reference into it, and the state changes only when
  // the whole copy is stored below.
  CapturePreferences preferences = this->preferences();
  CleanCapturePreferences& clean = preferences.cleanCapture;
  QString text;
  if (id == ActionID::toggleHideNotifications) {
    clean.hideNotifications = !clean.hideNotifications;
    text = clean.hideNotifications ? tr("Notifications are left out of captures") : tr("Notifications show in captures");
  } else if (id == ActionID::toggleHideDesktopIcons) {
    clean.hideDesktopIcons = !clean.hideDesktopIcons;
    text = clean.hideDesktopIcons ? tr("Desktop icons are left out of captures") : tr("Desktop icons show in captures");
  } else if (id == ActionID::toggleHideMenuBarIcons) {
    // Any value other than keep goes back to keep, so this switch moves only between keep and
    // hideIcons.
    clean.menuBar = clean.menuBar == MenuBarCleanup::keep ? MenuBarCleanup::hideIcons : MenuBarCleanup::keep;
    text = tr("Full-screen captures: ") + tr(std::string(title(clean.menuBar)).c_str());
  } else {
    // An action that is none of the three leaves before anything is stored or shown.
    return;
  }
  // The copy is moved away here, which is why the text is made from clean beforehand.
  uses_.state.setPreferences(std::move(preferences));
  uses_.toast.show(text, QStringLiteral("checkmark.circle"), 3.5);
}

}  // namespace pictrove
