// Element capture: the one-time accessibility request, the element picker
// and the capture of what it gives; and the three clean-capture switches.
#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/ElementPick.h"
#include "App/Capture/ElementReader.h"
#include "App/Palette/CommandPalette.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"
#include "Core/Base/Environment.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/ElementPicking.h"
#include "Core/Capture/MenuBarCleanup.h"
#include "Imaging/ImageCompositing.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "Platform/Linux/Accessibility/DBusAccessibilityStatus.h"
#include "Platform/Linux/Accessibility/ProcessAccessibilityElements.h"
#include "Platform/ScreenBackend.h"
#include "SibraKit/SibraSettingsLink/SibraSettingsLink.h"
#include "Platform/DesktopBackend.h"

#include <QProcess>

namespace pictrove {

namespace {

// Holds true once the accessibility question has been put. From then on captureElement goes
// straight to the picker, whatever the registry answers.
constexpr const char* askedForAccessibility = "elementCapture.askedForAccessibility";

}  // namespace

// Built on first use and kept for later calls. The reader is handed a factory, not a finished
// object: the one in services_ if it is set, otherwise one that makes a
// ProcessAccessibilityElements.
ElementReader& AppModel::elementReader() {
  if (!elementReader_) {
    ElementReader::Make make = services_.makeAccessibilityElements;
    if (!make)
      make = [] {
        return std::unique_ptr<AccessibilityElements>(
            new ProcessAccessibilityElements(ProcessAccessibilityElements::besideApplication()));
      };
    elementReader_ = std::make_unique<ElementReader>(std::move(make));
  }
  return *elementReader_;
}

AccessibilitySwitch& AppModel::accessibilitySwitch() {
  if (!accessibilitySwitch_) {
    // One given by the tests outlives the lane's work: they wait for the lanes.
    std::shared_ptr<AccessibilityStatus> status(services_.accessibilityStatus, [](AccessibilityStatus*) {});
    // The pointer from services_ is wrapped with a deleter that does nothing, so it is never freed
    // here. A null one still tests false and is replaced by a status that the shared pointer does
    // own.
    if (!status) status = std::make_shared<DBusAccessibilityStatus>();
    accessibilitySwitch_ = std::make_unique<AccessibilitySwitch>(std::move(status));
  }
  return *accessibilitySwitch_;
}

// The checks run from cheapest to most binding: an ability the desktop withholds is presented, a
// switched-off feature opens its settings, and only then is the capture begun. After beginCapture
// has agreed, a path that stops early has to call endCapture.
void AppModel::captureElement() {
  if (auto why = withheld(DesktopAbility::elementPositions)) return present(*why);
  if (!preferences().elementCapture.enabled) {
    windows().showSettings(SettingsTab::capture);
    return;
  }
  if (!beginCapture()) return;
  // The registry is asked off this thread: a bus that hangs holds up nothing.
  elementReader().askAllowed(this, [this](bool allowed) {
    // A missing value counts as not yet asked, so the question comes up only when access is off
    // and the key was never set.
    if (allowed || services_.defaults.boolValue(askedForAccessibility).value_or(false)) {
      pickElement(allowed);
      return;
    }
    // Stored before the question is shown, so it counts as asked whatever the answer turns out to
    // be.
    services_.defaults.setValue(askedForAccessibility, Json(true));
    // Empty when there is no command to open the accessibility settings; the question is told only
    // whether there is one.
    std::optional<std::vector<std::string>> settings =
        SibraSettingsLink::command(SettingsDestination::Kind::accessibility, processEnvironment());
    services_.surfaces.askForElementAccessibility(settings.has_value(), [this, settings](bool openSettings) {
      // Going to the settings ends this capture. Any other answer carries on to the picker without
      // accessibility. The check for an empty list protects words.front() below.
      if (openSettings && settings && !settings->empty()) {
        QStringList words;
        for (const std::string& word : *settings) words << QString::fromStdString(word);
        // The first word is the program and the rest are its arguments, so a list of three words
        // runs the first with two arguments. Detached, it isn't tied to this process's lifetime.
        QProcess::startDetached(words.front(), words.mid(1));
        endCapture();
        return;
      }
      pickElement(false);
    });
  });
}

void AppModel::pickElement(bool accessibilityAllowed) {
  std::vector<DisplayInfo> displays = services_.screen.displays();
  // The displays and the flag are captured by value, because this may run after pickElement has
  // returned.
  auto pick = [this, displays, accessibilityAllowed](Stills stills) {
    services_.surfaces.pickElement(displays, stills, accessibilityAllowed, elementReader(),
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
  if (services_.screen.composites()) services_.surfaces.hideOwnWindows([pick] { pick({}); });
  else freezeDisplays(displays, pick);
}

// An element is cut out of a grab of its display, a window goes to deliverWindow, and any other
// kind just ends the capture.
void AppModel::captureElementPick(const ElementPick& pick) {
  if (pick.target.kind == ElementTarget::Kind::element) {
    std::vector<DisplayInfo> displays = services_.screen.displays();
    // The first display in the list is taken as the primary one; with no displays the height is 0.
    double primaryHeight = displays.empty() ? 0 : displays.front().frame.height();
    std::optional<DisplayArea> area = ElementPicking::captureRect(
        pick.target.frame, preferences().elementCapture.padding, displays, primaryHeight);
    // No area can be made from the element's frame and padding, so there is nothing to grab: a
    // beep, and the capture ends.
    if (!area) {
      palette().desktop.beep();
      endCapture();
      return;
    }
    // Copied out now, since pick is only a reference and the callback below may outlive it.
    std::optional<std::string> appName = pick.window ? pick.window->appName : std::nullopt;
    services_.surfaces.clearForGrab([this, area = *area, appName] {
      GrabResult grab = grabDisplay(area.display, preferences().showCursorInScreenshots, false);
      if (auto* error = std::get_if<CaptureError>(&grab)) {
        present(*error);
        endCapture();
        return;
      }
      const QImage& image = std::get<GrabbedImage>(grab).image;
      // The area is in display units and the grab in pixels. At scale 2, an area 100 wide covers
      // about 200 pixels. The image's own size is passed along as the limit to work within.
      auto pixels = CaptureGeometry::pixelRect(area.rect, area.display.scale,
                                               Size{double(image.width()), double(image.height())});
      auto crop = pixels ? ImageCompositing::crop(image, *pixels) : std::nullopt;
      // Either step can come back empty, the pixel rectangle or the crop; both end in a beep
      // instead of a delivery.
      if (!crop) palette().desktop.beep();
      else deliverScreenshot(*crop, area.display.scale, CaptureMode::area, appName);
      endCapture();
    });
    return;
  }
  if (pick.target.kind != ElementTarget::Kind::window) {
    endCapture();
    return;
  }
  deliverWindow(pick.target.window);
}

// Edits a copy of the preferences and writes the whole copy back. An id that is none of the three
// returns before that, so nothing is stored and no toast appears.
void AppModel::toggleCleanCapture(const ActionID& id) {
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
    // This setting is a choice of values, not a yes or no: keep becomes hideIcons, and any other
    // value goes back to keep.
    clean.menuBar = clean.menuBar == MenuBarCleanup::keep ? MenuBarCleanup::hideIcons : MenuBarCleanup::keep;
    text = tr("Full-screen captures: ") + tr(std::string(title(clean.menuBar)).c_str());
  } else {
    return;
  }
  // The text has to be ready by now: clean refers into the preferences that are moved away here.
  setPreferences(std::move(preferences));
  AgentToast::show(text, QStringLiteral("checkmark.circle"), 3.5);
}

}  // namespace pictrove
