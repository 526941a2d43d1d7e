#include "App/Capture/QtCaptureSurfaces.h"

#include <algorithm>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "App/Capture/AreaPicker.h"
#include "App/Capture/ElementPicker.h"
#include "App/Capture/OverlayWindow.h"
#include "App/Capture/ScreenPlacement.h"
#include "App/Capture/SelfTimerCountdown.h"
#include "App/Capture/WindowPicker.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/SelfTimer.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

QtCaptureSurfaces::QtCaptureSurfaces(ScreenBackend& screen) : screen_(screen), windows_(qtWindows_) {
  qApp->installEventFilter(this);
}

QtCaptureSurfaces::QtCaptureSurfaces(ScreenBackend& screen, OwnWindows& windows) : screen_(screen), windows_(windows) {
  qApp->installEventFilter(this);
}

void QtCaptureSurfaces::pickArea(const std::vector<DisplayInfo>& displays, const Stills& frozen, AreaPurpose purpose,
                                 std::function<void(std::optional<AreaSelection>)> done) {
  auto* picker = new AreaPicker;
  ++open_;
  picker->placesWindows = windows_.placesWindows();
  picker->pick(displays, frozen, purpose, screen_.primaryScreenRect(), screen_.pointerLocation(),
               [this, picker, done = std::move(done)](std::optional<AreaSelection> selection) {
                 picker->deleteLater();
                 justClosed_ = true;
                 --open_;
                 done(std::move(selection));
               });
}

void QtCaptureSurfaces::pickWindow(const std::vector<DisplayInfo>& displays, const Stills& stills,
                                   std::function<void(std::optional<WindowCandidate>)> done) {
  auto* picker = new WindowPicker;
  ++open_;
  picker->placesWindows = windows_.placesWindows();
  picker->pick(displays, stills, screen_.windowsFrontToBack(), screen_.ownPid(), screen_.primaryScreenRect(),
               screen_.pointerLocation(),
               [this, picker, done = std::move(done)](std::optional<WindowCandidate> window) {
                 picker->deleteLater();
                 justClosed_ = true;
                 --open_;
                 done(std::move(window));
               });
}

void QtCaptureSurfaces::pickElement(const std::vector<DisplayInfo>& displays, const Stills& stills,
                                    bool accessibilityAllowed, ElementReader& reader,
                                    std::function<void(std::optional<ElementPick>)> done) {
  auto* picker = new ElementPicker(reader);
  ++open_;
  picker->placesWindows = windows_.placesWindows();
  picker->pick(displays, stills, screen_.windowsFrontToBack(), screen_.ownPid(), screen_.primaryScreenRect(),
               screen_.pointerLocation(), accessibilityAllowed,
               [this, picker, done = std::move(done)](std::optional<ElementPick> pick) {
                 picker->deleteLater();
                 justClosed_ = true;
                 --open_;
                 done(std::move(pick));
               });
}

void QtCaptureSurfaces::askForElementAccessibility(bool canOpenSettings, std::function<void(bool)> done) {
  auto* box = new QMessageBox;
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::Information);
  box->setWindowTitle(QStringLiteral("Pictrove"));
  box->setText(tr("Capture Element works best with Accessibility"));
  box->setInformativeText(tr("To see buttons, sidebars and panels, Pictrove reads their position, size and name "
                             "through Accessibility, only while you pick. It never clicks or types. Until you allow "
                             "it, Capture Element captures whole windows."));
  QPushButton* open = canOpenSettings
                          ? box->addButton(tr("Open Accessibility Settings\u2026"), QMessageBox::AcceptRole)
                          : nullptr;
  QPushButton* window = box->addButton(tr("Pick a Window This Time"), QMessageBox::RejectRole);
  box->setDefaultButton(open != nullptr ? open : window);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  // Answered in a turn of its own: the box closes when it's answered and
  // goes when these surfaces do.
  connect(this, &QObject::destroyed, box, &QObject::deleteLater);
  connect(box, &QMessageBox::finished, this, [box, open, done = std::move(done)](int) {
    done(open != nullptr && box->clickedButton() == open);
  });
  box->open();
}

void QtCaptureSurfaces::countdown(const std::vector<int>& ticks, std::function<void(bool)> done) {
  std::vector<DisplayInfo> displays = screen_.displays();
  Point pointer = screen_.pointerLocation();
  Rect visible{0, 0, SelfTimerCountdown::side, SelfTimerCountdown::side};
  if (auto display = CaptureGeometry::display(pointer, displays)) visible = display->frame;
  Rect frame = SelfTimer::countdownFrame(pointer, {SelfTimerCountdown::side, SelfTimerCountdown::side}, visible, 24);
  auto* badge = new SelfTimerCountdown(ScreenPlacement::screenRect(frame, screen_.primaryScreenRect()));
  ++open_;
  badge->run(ticks, [this, badge, done = std::move(done)](bool ranOut) {
    badge->deleteLater();
    justClosed_ = true;
    --open_;
    done(ranOut);
  });
}

namespace {

// The tray icon lives in the panel; pickers and badges manage themselves.
// Windows that belong in a recording, or lie outside it, stay.
bool staysForCaptures(QWidget* widget) {
  return widget->inherits("QSystemTrayIconSys") || dynamic_cast<OverlayWindow*>(widget) ||
         dynamic_cast<SelfTimerCountdown*>(widget) || widget->property("pictroveShowsWhileRecording").toBool();
}

// A window of ours on the screen that a capture hides.
bool hiddenForCaptures(QWidget* widget) {
  return widget->isWindow() && widget->isVisible() && !widget->testAttribute(Qt::WA_DontShowOnScreen) &&
         !staysForCaptures(widget);
}

bool unmanaged(QWidget* widget) { return widget->windowFlags().testFlag(Qt::X11BypassWindowManagerHint); }

// A window of one size floats where the desktop tiles windows: its going
// moves no other window, so none has to draw anew for it.
bool fixedSize(QWidget* widget) { return widget->minimumSize() == widget->maximumSize(); }

// Where a window is, in the server's pixels.
Rect deviceFrame(QWidget* widget) {
  QRect frame = widget->frameGeometry();
  double ratio = widget->devicePixelRatioF();
  return Rect(frame.x() * ratio, frame.y() * ratio, frame.width() * ratio, frame.height() * ratio);
}

QWidget* widgetOf(QObject* window) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowHandle() == window) return widget;
  return nullptr;
}

}  // namespace

void QtCaptureSurfaces::keepWindowContents(bool forCleanCapture) {
  forCleanCapture_ = forCleanCapture;
  updateKeptContents();
}

void QtCaptureSurfaces::updateKeptContents() {
  bool keep = forCleanCapture_;
  for (QWidget* widget : QApplication::topLevelWidgets()) keep = keep || hiddenForCaptures(widget);
  // What a capture hid comes back: until then nothing is let go.
  if (hiding_ && !keep) return;
  screen_.keepWindowContents(keep);
}

bool QtCaptureSurfaces::eventFilter(QObject* watched, QEvent* event) {
  // A window of ours came or went, or the desktop told one its new state
  // (an expose): the next change the desktop makes to its windows may
  // follow on this one.
  if ((event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Expose) &&
      watched->isWindowType())
    lastChange_ = Clock::now();
  // Qt answers the desktop's configure with its next frame, and draws none
  // for a window whose contents didn't change: one is drawn, so that the
  // desktop doesn't hold the screen waiting for it.
  if (event->type() == QEvent::Expose && watched->isWindowType() && windows_.redrawsWhenExposed())
    if (QWidget* widget = widgetOf(watched); widget != nullptr && widget->isVisible()) widget->update();
  // The show event comes just before the window is mapped: the contents
  // under it are kept from before it covers them.
  if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isWindow())
    updateKeptContents();
  // A window of ours the person just closed (the window standing in for the
  // tray, whose item starts the capture) may still be on the screen the
  // display server paints: a still right after waits for it as for one we hide.
  if (event->type() == QEvent::Hide && !hiding_ && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && !staysForCaptures(widget) && !widget->testAttribute(Qt::WA_DontShowOnScreen) &&
        widget->windowType() != Qt::ToolTip && widget->windowType() != Qt::Popup) {
      const Clock::time_point now = Clock::now();
      std::erase_if(gone_, [now](const Gone& gone) { return now - gone.at >= closedRecently; });
      gone_.push_back({deviceFrame(widget), !unmanaged(widget), now});
    }
  }
  if (event->type() == QEvent::Show && hiding_ && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    // Only what comes up by itself: a window the person works in takes focus.
    if (widget->isWindow() && widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
        !staysForCaptures(widget) && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
      // The show event comes just before the window is mapped: this keeps
      // it from being mapped at all, so no recorded frame shows it.
      widget->setAttribute(Qt::WA_DontShowOnScreen);
      heldBack_.emplace_back(widget);
    }
  }
  return QObject::eventFilter(watched, event);
}

void QtCaptureSurfaces::hideOwnWindows(std::function<void()> then) { hide(false, std::move(then)); }

void QtCaptureSurfaces::hide(bool forStill, std::function<void()> then) {
  hiding_ = true;
  // Windows the desktop keeps in place go aside without being unmapped,
  // where it can: unmapped, each would be placed anew where the desktop puts
  // new windows as it came back, and show there a moment.
  std::vector<QPointer<QWidget>> aside;
  std::vector<QWindow*> handles;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!hiddenForCaptures(widget) || isAside(widget) || widget->windowHandle() == nullptr ||
        !windows_.setsAside(*widget->windowHandle()))
      continue;
    aside.emplace_back(widget);
    handles.push_back(widget->windowHandle());
  }
  if (aside.empty()) return hideOthers(forStill, std::move(then));
  windows_.setAside(handles, [self = QPointer<QtCaptureSurfaces>(this), aside, forStill,
                              then = std::move(then)](bool gone) mutable {
    if (!self) return;
    // Those the desktop couldn't take aside are hidden with the others.
    if (gone)
      for (const QPointer<QWidget>& widget : aside)
        if (widget) self->aside_.push_back({widget, self->recording && self->recording()});
    self->hideOthers(forStill, std::move(then));
  });
}

bool QtCaptureSurfaces::isAside(QWidget* widget) const {
  return std::any_of(aside_.begin(), aside_.end(), [widget](const Hidden& h) { return h.widget == widget; });
}

void QtCaptureSurfaces::hideOthers(bool forStill, std::function<void()> then) {
  // The desktop's banners of ours are on the screen too, outside our windows:
  // nothing goes on before they have gone.
  if (quietBanners && quietBanners()) {
    const Clock::time_point gone = Clock::now() + std::chrono::milliseconds(bannerGoesMilliseconds);
    then = [self = QPointer<QtCaptureSurfaces>(this), gone, then = std::move(then)] {
      if (!self) return;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(gone - Clock::now());
      if (left.count() > 0) QTimer::singleShot(left, self.data(), then);
      else then();
    };
  }
  const Clock::time_point changedBefore = lastChange_;
  bool hidOne = false;
  // Windows the window manager never sees go as soon as the server has read
  // their unmapping; the others wait for it.
  bool allUnmanaged = true, allFixedSize = true;
  std::vector<Rect> uncovered;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!hiddenForCaptures(widget) || isAside(widget)) continue;
    allUnmanaged = allUnmanaged && unmanaged(widget);
    allFixedSize = allFixedSize && fixedSize(widget);
    uncovered.push_back(deviceFrame(widget));
    widget->hide();
    hidden_.push_back({widget, recording && recording()});
    hidOne = true;
  }
  // A window that went by itself just before (a card that lost its slot, the
  // window standing in for the tray) may still be on the screen: a managed
  // one is waited for; one the window manager never saw is judged as those
  // hidden now.
  const Clock::time_point now = Clock::now();
  std::erase_if(gone_, [now](const Gone& gone) { return now - gone.at >= closedRecently; });
  bool closedJustNow = false;
  for (const Gone& gone : gone_) {
    if (gone.managed) closedJustNow = true;
    else uncovered.push_back(gone.frame);
  }
  bool unsure = hidOne || (!closedJustNow && !gone_.empty());
  // What only the server paints back is there at once: no settling.
  if (unsure && !justClosed_ && !closedJustNow && allUnmanaged) {
    QGuiApplication::sync();
    if (screen_.showsOnlyBackground(uncovered)) unsure = false;
  }
  bool wait = unsure || justClosed_ || closedJustNow;
  justClosed_ = false;
  // A still the compositor paints anew is without our windows once it has
  // read that they went, and has let go of every change to them it may
  // still hold. The going of a window that may be tiled moves others, which
  // must draw anew first, other programs' among them: that may be held too.
  std::optional<std::chrono::milliseconds> hold = forStill ? screen_.changeHold() : std::nullopt;
  if (wait && hold) {
    const Clock::time_point due = (allFixedSize ? changedBefore : Clock::now()) + *hold;
    auto whenDue = [self = QPointer<QtCaptureSurfaces>(this), due, then]() {
      if (!self) return;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
      if (left.count() > 0) QTimer::singleShot(left, self.data(), then);
      else then();
    };
    if (windows_.whenServerCaughtUp(whenDue)) return;
  }
  if (wait) QTimer::singleShot(settleMilliseconds, this, std::move(then));
  else then();
}

void QtCaptureSurfaces::clearForGrab(std::function<void()> then) {
  hide(true, [this, then = std::move(then)]() mutable { screen_.takeStill(std::move(then)); });
}

bool QtCaptureSurfaces::grabsAroundOwnWindows() {
  bool any = false, managed = false;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // What shows in every capture would be left out of a grab around ours.
    if (widget->isVisible() && staysForCaptures(widget) && !widget->inherits("QSystemTrayIconSys")) return false;
    if (!hiddenForCaptures(widget)) continue;
    any = true;
    managed = managed || !unmanaged(widget);
  }
  if (justClosed_) return true;
  // Cards alone the server paints over at once where it keeps the contents.
  return any && (managed || screen_.composites());
}

void QtCaptureSurfaces::clearAroundOwnWindows(std::function<bool()> around, std::function<void()> then) {
  // A recording shows some of our windows in its captures and hides others
  // until it ends: hiding sorts them.
  bool recordingRuns = recording && recording();
  if (!recordingRuns && grabsAroundOwnWindows() && around()) return;
  clearForGrab(std::move(then));
}

void QtCaptureSurfaces::showOwnWindows() {
  const bool recordingRuns = recording && recording();
  // A capture taken during the recording ended: only what it hid comes back.
  auto comesBack = [recordingRuns](const Hidden& hidden) { return !recordingRuns || hidden.duringRecording; };
  std::vector<QWindow*> back;
  std::erase_if(aside_, [&](const Hidden& hidden) {
    if (!comesBack(hidden)) return false;
    if (hidden.widget && hidden.widget->windowHandle() != nullptr) back.push_back(hidden.widget->windowHandle());
    return true;
  });
  if (!back.empty()) windows_.bringBack(back);
  if (recordingRuns) {
    std::erase_if(hidden_, [](const Hidden& hidden) {
      if (!hidden.duringRecording) return false;
      if (hidden.widget) hidden.widget->show();
      return true;
    });
    return;
  }
  hiding_ = false;
  for (const Hidden& hidden : hidden_)
    if (hidden.widget) hidden.widget->show();
  hidden_.clear();
  for (const QPointer<QWidget>& widget : heldBack_) {
    if (!widget) continue;
    widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    // Still meant to be up: now it goes on the screen.
    if (widget->isVisible()) {
      widget->hide();
      widget->show();
    }
  }
  heldBack_.clear();
  updateKeptContents();
}

}  // namespace pictrove
