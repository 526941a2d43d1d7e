// The capture gate, the area, window and full-screen flows, delivery by the
// after-capture plan, and what other features do with a delivered capture.
#include <algorithm>
#include <cstdio>
#include <tuple>

#include <QColor>
#include <QDesktopServices>
#include <QUrl>

#include "App/Beautify/BeautifyService.h"
#include "App/AI/AIController.h"
#include "App/Repro/ReproController.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/ScreenshotFile.h"
#include "App/Capture/ScreenshotUnderWay.h"
#include "App/Editor/EditorOpener.h"
#include "App/Permission/PermissionController.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/Alerts.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppModel.h"
#include "App/SmartPaste/SmartPasteController.h"
#include "Core/Settings/AfterCaptureRouting.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/FilePath.h"
#include "Core/Settings/FilenamePattern.h"
#include "Core/Settings/OutputNaming.h"
#include "Core/Settings/PaddingBackground.h"
#include "Core/Capture/RememberedArea.h"
#include "Core/Base/Rounding.h"
#include "Imaging/BackingScale.h"
#include "Core/Capture/SelfTimer.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/ImageExporter.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/DesktopBackend.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Platform/ScreenBackend.h"
#include "Platform/SoundPlayer.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

// Looks at the link itself, so a dangling link keeps its name taken. A path whose status can't be
// read counts as free.
bool exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string writeFailedSentence(const std::string& description) {
  return ImagingError::writeFailed(description).message();
}

// Said only of a capture that was kept.
std::string keptSentence(const std::filesystem::path& file) { return " It's kept in " + file.string() + "."; }

}  // namespace

// A missing permission leads to the guide that helps to grant it, in place of an alert; other
// errors are shown as their sentence.
void AppModel::present(const CaptureError& error) {
  if (error.kind == CaptureError::Kind::permissionMissing) {
    permission().showGuide(false);
    return;
  }
  present(error.message());
}

void AppModel::present(const std::string& sentence) {
  services_.alerts.show(tr("Pictrove couldn't finish that").toStdString(), sentence);
}

// The gate before each flow: it turns away a second capture while one is under way, and one
// without screen access. After true, each way out of the flow must reach endCapture, or the
// picking flag stays set and no further capture can begin.
bool AppModel::beginCapture() {
  if (isPicking()) return false;
  PermissionController& guard = permission();
  // Access may have been granted or withdrawn since the last look.
  guard.refresh();
  if (guard.access() != ScreenRecordingAccess::granted) {
    guard.verifyCaptureIfAllowed();
    guard.showGuide(false);
    return false;
  }
  setPicking(true);
  // Noted before any picker of ours comes up and changes which window is in front.
  sendToAgent().noteFrontmost();
  return true;
}

// Counterpart of beginCapture: brings our own windows back and opens the gate for the next
// capture.
void AppModel::endCapture() {
  services_.surfaces.showOwnWindows();
  setPicking(false);
}

// Grabs each display in turn and hands over the stills by display id, only when all of them
// succeeded. With a `failed` handler, the first error goes there and ending the capture is that
// handler's job; without one, the error is shown and the capture ended here.
void AppModel::freezeDisplays(const std::vector<DisplayInfo>& displays, std::function<void(Stills)> then,
                              std::function<void(const CaptureError&)> failed) {
  services_.surfaces.clearForGrab([this, displays, then = std::move(then), failed = std::move(failed)] {
    Stills stills;
    for (const DisplayInfo& display : displays) {
      GrabResult grab = grabDisplay(display, preferences().showCursorInScreenshots, false);
      if (auto* error = std::get_if<CaptureError>(&grab)) {
        if (failed) return failed(*error);
        present(*error);
        endCapture();
        return;
      }
      stills[display.id] = std::get<GrabbedImage>(grab).image;
    }
    then(std::move(stills));
  });
}

// Freezes the displays, lets the person pick on the stills, then crops the picked rectangle from a
// display's picture. A given `timer` overrides the preference, so 0 means no countdown even when
// the settings ask for one.
void AppModel::captureArea(std::optional<int> timer) {
  if (!beginCapture()) return;
  std::vector<DisplayInfo> displays = services_.screen.displays();
  freezeDisplays(displays, [this, displays, timer](Stills stills) {
    services_.surfaces.pickArea(displays, stills, AreaPurpose::screenshot,
                                [this, timer](std::optional<AreaSelection> selection) {
      // Cancelled, or picked without a still to crop from: nothing is delivered.
      if (!selection || !selection->frozenImage) {
        endCapture();
        return;
      }
      // Remembered before any countdown, so a cancelled one still leaves it.
      RememberedArea(selection->display, selection->rect).save(services_.defaults);
      int seconds = timer ? *timer : preferences().captureModes.selfTimer;
      // Copied out, because the selection is gone by the time a countdown ends.
      DisplayInfo display = selection->display;
      Rect rect = selection->rect;
      selfTimedDisplayImage(display, *selection->frozenImage, seconds,
                            [this, display, rect](std::optional<QImage> image) {
        if (image) {
          // The selection is measured in the display's own units and the picture in pixels, so the
          // scale converts between them. A rectangle that yields no pixels is dropped without a
          // message, and the capture still ends.
          auto pixels = CaptureGeometry::pixelRect(rect, display.scale, display.pixelSize());
          auto crop = pixels ? ImageCompositing::crop(*image, *pixels) : std::nullopt;
          if (crop) deliverScreenshot(*crop, display.scale, CaptureMode::area, std::nullopt);
        }
        endCapture();
      });
    });
  });
}

// Gives the frozen picture back at once when there is no countdown, else a fresh grab once it has
// run out. `then` gets nothing after a cancelled countdown or a failed grab; the failure has been
// shown by then, so the caller only has to end the capture.
void AppModel::selfTimedDisplayImage(const DisplayInfo& display, const QImage& frozen, int seconds,
                                     std::function<void(std::optional<QImage>)> then) {
  if (seconds < 1) {
    then(frozen);
    return;
  }
  services_.surfaces.countdown(SelfTimer::ticks(seconds), [this, display, then = std::move(then)](bool ranOut) {
    if (!ranOut) {
      then(std::nullopt);
      return;
    }
    // The picture is the screen as it is when the countdown ends.
    grabForDelivery({display}, false, [this, then](std::vector<GrabResult> grabs) {
      // One display was asked for, so there is exactly one result to look at.
      if (auto* error = std::get_if<CaptureError>(&grabs.front())) {
        present(*error);
        then(std::nullopt);
        return;
      }
      then(std::get<GrabbedImage>(grabs.front()).image);
    });
  });
}

// Grabs the displays in order by one of two ways: around our own windows while they stay up, or
// after clearing them away. The results stop at the first error, so they match `displays` by index
// but may be fewer: if the second of three fails, `then` gets one picture and one error.
void AppModel::grabForDelivery(const std::vector<DisplayInfo>& displays, bool fullScreen,
                               std::function<void(std::vector<GrabResult>)> then) {
  bool cursor = preferences().showCursorInScreenshots;
  auto around = [this, displays, fullScreen, cursor, then] {
    std::vector<GrabResult> grabs;
    for (const DisplayInfo& display : displays) {
      auto grab = services_.screen.grabAroundOwnWindows(display, cursor, preferences().cleanCapture, fullScreen);
      // One display that can't be grabbed this way rejects the whole attempt. `then` hasn't been
      // called yet, so the other way can start over with all displays.
      if (!grab) return false;
      grabs.push_back(std::move(*grab));
      if (std::holds_alternative<CaptureError>(grabs.back())) break;
    }
    then(std::move(grabs));
    return true;
  };
  services_.surfaces.clearAroundOwnWindows(std::move(around), [this, displays, fullScreen, cursor, then] {
    ScreenBackend::Grabber grabber = services_.screen.offThreadGrabber();
    const bool offThread = bool(grabber);
    if (!offThread)
      grabber = [this](const DisplayInfo& display, bool showCursor, const CleanCapturePreferences&, bool whole) {
        return grabDisplay(display, showCursor, whole);
      };
    // Cursor and clean-capture settings are copied in, so the worker never reads the preferences
    // from its own thread.
    auto grabAll = [grabber, displays, cursor, clean = preferences().cleanCapture, fullScreen] {
      std::vector<GrabResult> grabs;
      for (const DisplayInfo& display : displays) {
        grabs.push_back(grabber(display, cursor, clean, fullScreen));
        if (std::holds_alternative<CaptureError>(grabs.back())) break;
      }
      return grabs;
    };
    // The server's copy of a whole screen holds up only the grabs' lane; our
    // windows stay off screen until the capture ends.
    if (offThread) Background::run(Background::lane("Screen grabs"), this, std::move(grabAll), then);
    else then(grabAll());
  });
}

// The window is picked on frozen stills but grabbed live afterwards, so the result shows it as it
// is after the countdown.
void AppModel::captureWindow() {
  if (auto why = withheld(DesktopAbility::windowList)) {
    // No window list to pick from: the desktop's own picker where it has
    // one, else an area.
    if (services_.screen.picksWindows()) return captureWindowWithDesktopPicker();
    AgentToast::show(QString::fromStdString(*why) + tr(" Pick the window's area instead."),
                     QStringLiteral("macwindow"), 4);
    return captureArea();
  }
  if (!beginCapture()) return;
  std::vector<DisplayInfo> displays = services_.screen.displays();
  freezeDisplays(displays, [this, displays](Stills stills) {
    services_.surfaces.pickWindow(displays, stills, [this](std::optional<WindowCandidate> window) {
      if (!window) {
        endCapture();
        return;
      }
      auto capture = [this, window = *window] { deliverWindow(window); };
      // Chosen before the countdown, captured after it.
      afterSelfTimer(std::move(capture));
    });
  });
}

// The desktop does the picking, so no stills are needed, the self-timer isn't used and no app name
// is known.
void AppModel::captureWindowWithDesktopPicker() {
  if (!beginCapture()) return;
  services_.surfaces.hideOwnWindows([this] {
    services_.screen.pickWindow([this](std::optional<GrabResult> grab) {
      // No grab at all ends the capture quietly; a grab that holds an error is shown by
      // deliverWindowImage.
      if (grab) deliverWindowImage(*grab, std::nullopt);
      endCapture();
    });
  });
}

void AppModel::deliverWindow(const WindowCandidate& window) {
  services_.surfaces.clearForGrab([this, window] {
    GrabResult grab = services_.screen.grabWindow(window.id, preferences().windowShadow);
    // Noted before the delivery, because writeScreenshot takes the pending note for this
    // screenshot. A failed grab leaves no note.
    if (std::holds_alternative<GrabbedImage>(grab)) sendToAgent().noteWindow(window);
    deliverWindowImage(grab, window.appName);
    endCapture();
  });
}

// Shows the error, or pads the picture and delivers it. It never ends the capture; both callers do
// that right after.
void AppModel::deliverWindowImage(const GrabResult& grab, const std::optional<std::string>& appName) {
  if (auto* error = std::get_if<CaptureError>(&grab)) {
    present(*error);
    return;
  }
  const GrabbedImage& shot = std::get<GrabbedImage>(grab);
  QImage image = shot.image;
  // The preference is in points: 20 at scale 1.5 gives 30 pixels. Less than one pixel after
  // rounding means no padding.
  auto padding = static_cast<int>(Rounding::roundedInt(double(preferences().windowPadding) * shot.scale));
  if (padding >= 1) {
    std::optional<QColor> background;
    // A background setting that yields no colour leaves the choice to the padding code.
    if (auto c = rgba(preferences().windowPaddingBackground))
      background = QColor::fromRgbF(float((*c)[0]), float((*c)[1]), float((*c)[2]), float((*c)[3]));
    // If padding fails, the window is delivered without it.
    if (auto padded = ImageCompositing::pad(image, padding, background)) image = *padded;
  }
  deliverScreenshot(image, shot.scale, CaptureMode::window, appName);
}

GrabResult AppModel::grabDisplay(const DisplayInfo& display, bool showCursor, bool fullScreen) {
  return services_.screen.grabCleanDisplay(display, showCursor, preferences().cleanCapture, fullScreen);
}

void AppModel::captureFullScreen() {
  if (!beginCapture()) return;
  // Targets are settled before the countdown, so moving the pointer to another display meanwhile
  // changes nothing. With no display under the pointer the list stays empty, and the capture ends
  // with nothing delivered.
  std::vector<DisplayInfo> all = services_.screen.displays();
  std::vector<DisplayInfo> targets;
  if (preferences().fullScreenScope == FullScreenScope::allDisplays) targets = all;
  else if (auto display = CaptureGeometry::display(services_.screen.pointerLocation(), all)) targets = {*display};

  auto capture = [this, targets] {
    grabForDelivery(targets, true, [this, targets](std::vector<GrabResult> grabs) {
      // Each display is a capture of its own; a failure keeps those before it.
      for (std::size_t i = 0; i < grabs.size(); ++i) {
        if (auto* error = std::get_if<CaptureError>(&grabs[i])) {
          present(*error);
          break;
        }
        // The index is good for both lists, since the results keep the order of the targets and
        // are never more than them.
        deliverScreenshot(std::get<GrabbedImage>(grabs[i]).image, targets[i].scale, CaptureMode::fullScreen,
                          std::nullopt);
      }
      endCapture();
    });
  };
  afterSelfTimer(std::move(capture));
}

// Runs `capture` at once or after the countdown. `capture` has to end the capture itself; only a
// cancelled countdown is ended here.
void AppModel::afterSelfTimer(std::function<void()> capture) {
  int seconds = preferences().captureModes.selfTimer;
  if (seconds <= 0) {
    capture();
    return;
  }
  services_.surfaces.countdown(SelfTimer::ticks(seconds), [this, capture = std::move(capture)](bool ranOut) {
    if (ranOut) capture();
    else endCapture();
  });
}

// Area, window and full-screen captures all meet here. Beautifying comes first, so the file,
// clipboard, card and editor share the same picture.
void AppModel::deliverScreenshot(const QImage& captured, double capturedScale, CaptureMode mode,
                                 const std::optional<std::string>& appName) {
  NewScreenshot shot;
  // The scale is replaced together with the image, as the canvas may come back at another one.
  std::tie(shot.image, shot.scale) = beautify_->beautifiedAutomatically(captured, capturedScale);
  shot.mode = mode;
  shot.appName = appName;
  // Stamped before any wait for a name, so the filename tells when the screenshot was taken.
  shot.date = services_.now();
  // The switch first: a screenshot without smart names never wakes the AI.
  if (preferences().ai.smartNames && ai().canRun(AIFeature::smartNames)) return writeWhenNamed(std::move(shot));
  writeScreenshot(shot, true);
}

// Collects in an order what the file needs, lets a background lane write it, and finishes in
// screenshotWritten back on this object's thread. `handOn` is false at quit: the file is still
// written and remembered, but it gets no sound, clipboard, card or editor.
void AppModel::writeScreenshot(const NewScreenshot& shot, bool handOn) {
  const CapturePreferences& settings = preferences();
  // Shared by the list of screenshots under way, the lane's job and its answer, so it outlives
  // whichever lets go first.
  auto underWay = std::make_shared<ScreenshotUnderWay>();
  // Fixed now, so a setting changed during the write doesn't alter what happens to this
  // screenshot.
  underWay->plan = AfterCaptureRouting::plan(CaptureKind::screenshot, settings);
  const AfterCapturePlan& plan = underWay->plan;
  underWay->handOn = handOn;
  // Taken now: the next capture notes its own front window before this
  // one has a file.
  underWay->context = shot.waitedForName ? shot.context : sendToAgent().takePending();
  // At quit no card will show, so none holds the file.
  const bool showsCard = plan.showQuickAccess && handOn;

  FilenamePattern::Context context{CaptureKind::screenshot, shot.mode, shot.appName, shot.date, services_.timeZone(),
                                   shot.smartName};
  ScreenshotFile::Order order;
  order.image = shot.image;
  order.scale = shot.scale;
  order.format = settings.imageFormat;
  order.quality = settings.imageQuality;
  order.base = FilenamePattern(settings.filenamePattern).baseName(context);
  order.extension = std::string(info(settings.imageFormat).fileExtension);
  // Saved, held for its card (or because there is no history), or kept
  // straight in the history folder.
  if (plan.saveToFolder) order.folder = settings.saveFolder(services_.paths.saveFolders);
  else if (!showsCard && settings.keepHistory) order.folder = services_.paths.historyFolder();
  // True for held files and those in the history folder; only the person's own save folder is
  // treated as public.
  order.privateFolder = !plan.saveToFolder;
  order.paths = services_.paths;
  // Only the cards show the thumbnail.
  if (showsCard && quickAccess != nullptr) order.thumbnailPixels = QuickAccessController::thumbnailPixels;
  order.forClipboard = handOn && plan.copy;

  underWay->shot = shot;
  // The order holds the pixels from here on. Dropping this copy lets them go once the file is
  // written, which is why the size is noted separately.
  underWay->shot.image = QImage();
  underWay->pixelSize = {double(shot.image.width()), double(shot.image.height())};
  // Listed before the job starts, so that a quit in the meantime can find it.
  screenshotsUnderWay_.push_back(underWay);
  // One lane, so that files are named and remembered in the order taken.
  Background::run(Background::lane("Screenshots"), this,
                  [order = std::move(order), underWay] { underWay->made(ScreenshotFile::write(order)); },
                  [this, underWay] {
                    auto found = std::find(screenshotsUnderWay_.begin(), screenshotsUnderWay_.end(), underWay);
                    if (found == screenshotsUnderWay_.end()) return;  // taken at quit
                    screenshotsUnderWay_.erase(found);
                    // A newer screenshot whose file is made takes the
                    // clipboard straight after: offering this one too would
                    // only hold the windows for the display server.
                    if (std::any_of(screenshotsUnderWay_.begin(), screenshotsUnderWay_.end(), [](const auto& later) {
                          return later->handOn && later->plan.copy && later->madeFile();
                        }))
                      underWay->plan.copy = false;
                    // False means no window is on its way, so waiters are told now. After true,
                    // the queued turn tells them once the card or editor is up.
                    if (!screenshotWritten(*underWay, underWay->take(), underWay->handOn))
                      Q_EMIT screenshotWrittenOrFailed();
                  });
}

// Calls `done` at once if nothing is pending, else after the newest screenshot of this moment has
// been written and no card or editor is waiting to open. Screenshots taken later don't add their
// files to the wait.
void AppModel::whenScreenshotsWritten(QObject* context, std::function<void()> done) {
  if (screenshotsUnderWay_.empty() && screenshotWindowsToOpen_ == 0) {
    done();
    return;
  }
  // The lane answers in the order taken, so the newest one gone means all of
  // them are.
  auto last = screenshotsUnderWay_.back();
  // Shared with the slot so that it can cut its own connection; if `context` goes away first,
  // `done` is never called.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(this, &AppModel::screenshotWrittenOrFailed, context,
                        [this, last = std::move(last), connection, done = std::move(done)] {
                          // With A and B under way, the signal for A still finds B in the list and
                          // is passed over; the one for B gets through.
                          if (std::find(screenshotsUnderWay_.begin(), screenshotsUnderWay_.end(), last) !=
                                  screenshotsUnderWay_.end() ||
                              screenshotWindowsToOpen_ > 0)
                            return;
                          // Cut before `done` runs, so a signal raised from inside it can't call
                          // it twice.
                          disconnect(*connection);
                          done();
                        });
}

// Finishes what is pending at quit. The list is emptied first, so an answer from the lane that
// arrives later finds nothing and no file is handled twice.
void AppModel::writeScreenshotsUnderWay() {
  for (const auto& underWay : std::exchange(screenshotsUnderWay_, {}))
    screenshotWritten(*underWay, underWay->take(), false);
}

// Second half of writeScreenshot: shows problems, then puts the file into History, the clipboard,
// the card and the editor. Returns true only when a queued turn will open a window and raise the
// signal itself.
bool AppModel::screenshotWritten(const ScreenshotUnderWay& underWay, ScreenshotFile file, bool handOn) {
  // No file exists, so nothing is remembered; a mere problem, below, still comes with a file that
  // was kept.
  if (file.failure) {
    present(*file.failure);
    return false;
  }
  const std::filesystem::path& url = *file.url;
  if (file.problem) present(*file.problem + keptSentence(url));
  // Flushing a folder can be slow, so it goes to a lane of its own while the windows carry on.
  if (file.folderToFlush)
    Background::run(Background::lane(folderFlushLane), [folder = *file.folderToFlush] { AtomicFile::syncFolder(folder); });

  const NewScreenshot& shot = underWay.shot;
  const AfterCapturePlan& plan = underWay.plan;
  // A screenshot that waited for its name sounded when it was taken.
  if (!shot.waitedForName && handOn && preferences().playSound)
    services_.sound.play(SoundPlayer::Sound::screenCapture);
  if (underWay.context) sendToAgent().captured(url, *underWay.context);
  if (shot.waitedForName && preferences().keepHistory && (shot.smartName || shot.page))
    ai().namedCaptures[url.string()] = {shot.smartName, shot.page};

  CaptureItem item;
  item.id = Uuid::random();
  item.url = url;
  item.kind = CaptureKind::screenshot;
  // A file with a problem isn't where the plan wanted it, so it counts as unsaved and save() can
  // still move it.
  item.isSaved = plan.saveToFolder && !file.problem;
  item.pixelSize = underWay.pixelSize;
  item.scale = shot.scale;
  item.thumbnail = std::move(file.thumbnail);

  HistoryEntry entry = item.historyEntry(services_.now());
  entry.name = shot.smartName;
  historyService_->remember(entry);
  if (!handOn) return false;
  if (plan.copy) copy(item, std::move(file.png));
  const bool card = plan.showQuickAccess && quickAccess != nullptr;
  if (!card && !plan.openEditor) return false;
  // The card and the editor in a turn of their own: each waits on the
  // display server, and on a busy one the windows turn in between.
  ++screenshotWindowsToOpen_;
  // The count was raised before this is queued, so whenScreenshotsWritten can't finish in the gap
  // between the two turns.
  QMetaObject::invokeMethod(
      this,
      [this, item, card, editor = plan.openEditor] {
        --screenshotWindowsToOpen_;
        // Checked again, as the presenter may have changed since the turn was queued.
        if (card && quickAccess != nullptr) quickAccess->show(item);
        if (editor) edit(item);
        Q_EMIT screenshotWrittenOrFailed();
      },
      Qt::QueuedConnection);
  return true;
}

// Recordings go to the clipboard as files and images as PNG. `png` may be empty, in which case it
// is made from the file; if that fails too, the file itself is copied.
void AppModel::copy(const CaptureItem& item, QByteArray png) {
  std::function<std::string()> markdown = smartPaste().extend(item);
  if (item.kind == CaptureKind::recording) {
    services_.clipboard.copyFile(item.url);
    return;
  }
  if (png.isEmpty()) png = ScreenshotFile::pngOf(item.url, item.scale);
  if (png.isEmpty()) services_.clipboard.copyFile(item.url);
  else if (markdown) services_.clipboard.copyImageWithMarkdown(png, item.url, std::move(markdown));
  else services_.clipboard.copyImage(png, item.url);
}

// Does nothing for recordings, without an editor, or when the file can't be loaded.
void AppModel::edit(const CaptureItem& item) {
  if (item.kind == CaptureKind::recording || editor == nullptr) return;
  auto image = ImageExporter::load(item.url);
  if (!image) return;
  std::optional<std::filesystem::path> writeBack;
  // Only a saved file may be written back to; a held one opens with no file of its own.
  if (item.isSaved) writeBack = item.url;
  editor->open(*image, item.scale, writeBack, FilePath::stem(item.url.filename().string()), item.id);
}

// Moves a held capture to the save folder and returns it with its new place. A saved one comes
// back unchanged, so a second call does no harm; nothing is returned when the move failed, and the
// sentence has been shown.
std::optional<CaptureItem> AppModel::save(const CaptureItem& item) {
  if (item.isSaved) return item;
  std::filesystem::path folder = preferences().saveFolder(services_.paths.saveFolders, item.kind);
  std::string name = item.url.filename().string();
  std::filesystem::path target =
      OutputNaming::uniqueURL(folder, FilePath::stem(name), FilePath::extension(name), exists);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  FileMove::Outcome moved;
  // Tried only when the folder is there. The name was free a moment ago, but another program may
  // have taken it since.
  if (!error) moved = FileMove::withoutReplacing(item.url, target);
  if (error || moved.error) {
    present(writeFailedSentence((error ? error : moved.error).message()));
    return std::nullopt;
  }
  // The copy in the save folder is complete, so this is told but still counts as saved.
  if (moved.originalLeft)
    present("The capture was saved, but its held file couldn't be removed: " + moved.originalLeft.message());
  if (item.kind == CaptureKind::recording) ReproController::carrySidecar(item.url, target, true);
  CaptureItem saved = item;
  saved.url = target;
  saved.isSaved = true;
  // Remembered again because the file now has another path.
  historyService_->remember(saved.historyEntry(services_.now()));
  return saved;
}

// Deletes only files that are unsaved and lie where held files are kept, so captures in the save
// folder are left alone.
void AppModel::discardIfHeld(const CaptureItem& item) {
  if (item.isSaved || !services_.paths.isHeld(item.url)) return;
  std::error_code error;
  std::filesystem::remove(item.url, error);
  if (item.kind == CaptureKind::recording) ReproController::removeSidecar(item.url);
  // Comes after the removal, so that pruning finds the file already gone.
  historyService_->pruneHistory();
}

void AppModel::openCaptureFolder() {
  std::filesystem::path folder = preferences().saveFolder(services_.paths.saveFolders);
  std::error_code error;
  // Made first, since before the first save the folder may not exist.
  std::filesystem::create_directories(folder, error);
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

double AppModel::scale(const std::filesystem::path& imageFile) { return BackingScale::of(imageFile); }

double AppModel::scale(const QImage& image) { return BackingScale::of(image); }

}  // namespace pictrove
