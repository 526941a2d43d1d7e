#pragma once
// The screenshot flows: the capture gate, the area, window, full-screen,
// same-area, element, scrolling and text captures, Capture and Send, and
// delivery of a new screenshot by the after-capture plan (its file written
// off the GUI thread in the order taken, remembered, copied, shown on a card
// or in the editor), with what the other features do with a delivered
// capture (copy, edit, save, discard).
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QObject>

#include "App/Capture/AreaSelection.h"
#include "App/Capture/CaptureItem.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/NewScreenshot.h"
#include "App/Shell/AppPaths.h"
#include "App/Settings/SettingsTab.h"
#include "Core/Actions/AppAction.h"
#include "Core/AI/RecognizedPage.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"
#include "Core/Capture/CaptureError.h"
#include "Core/Settings/CaptureMode.h"
#include "Core/Settings/CapturePreferences.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

class AIController;
class AgentToast;
class Alerts;
class AppState;
class BeautifyService;
class ClipboardWriter;
class DefaultsStore;
class DesktopBackend;
class EditorOpener;
class ElementReader;
class HistoryService;
class OwnWindows;
class PointerInput;
class QuickAccessPresenter;
class ScrollingCaptureSession;
class SendToAgentService;
class SoundPlayer;
struct ShellWindows;
struct DisplayArea;
struct ElementPick;
class HeldForSaveFolder;
struct ScreenshotFile;
struct ScreenshotUnderWay;
enum class DesktopAbility;
struct DesktopAbilities;

class CaptureService final : public QObject {
  Q_OBJECT

 public:
  struct Uses {
    AppState& state;
    AppPaths paths;
    // The area picked last and the one-time accessibility question.
    DefaultsStore& defaults;
    ScreenBackend& screen;
    CaptureSurfaces& surfaces;
    ClipboardWriter& clipboard;
    SoundPlayer& sound;
    Alerts& alerts;
    AgentToast& toast;
    HistoryService& history;
    // The window in front of each capture and Capture and Send's delivery.
    SendToAgentService& sendToAgent;
    // New screenshots on the default canvas.
    BeautifyService& beautify;
    ElementReader& elementReader;
    // What the window system lets us do with our own windows.
    OwnWindows& ownWindows;
    // Smart names, the text read for a named capture, Explain This Error.
    AIController& ai;
    // The cards and the editor a capture is handed to, once they are up.
    const ShellWindows& windows;
    // The session's backend.
    DesktopBackend& desktop;
  };

  // What lies beyond the flows, much of it made on first use; each must be set.
  struct Hooks {
    std::function<Date()> now;
    std::function<TimeZone()> timeZone;
    // The gate's question to the screen-access guide: whether the screen may
    // be read now; when not, the guide shows.
    // Whether the screen may be read; `again` makes the same capture once
    // the person allows it.
    std::function<bool(std::function<void()> again)> mayReadScreen;
    // The screen-access guide, for a grab that found access missing.
    std::function<void()> showPermissionGuide;
    // What a copy adds for the person's paste targets: what makes its
    // Markdown, or null when nothing.
    std::function<std::function<std::string()>(const CaptureItem&)> pasteMarkdown;
    std::function<void(SettingsTab)> showSettings;
    std::function<void()> beep;
    // Shows a file in its folder; unset, the notices offer no Show in Folder.
    std::function<void(const std::filesystem::path&)> reveal;
  };

  CaptureService(Uses uses, Hooks hooks);
  // Whatever ended the run, a screenshot still waiting for its name or its
  // file is kept, however long its write takes.
  ~CaptureService() override;

  // The alert for what a flow couldn't finish; missing screen access shows
  // the permission guide instead.
  void present(const CaptureError& error);
  void present(const std::string& sentence);

  // The gate every flow passes: screen access, the picking flag, the window
  // in front; false when no flow may start. The end brings our windows back.
  // `again` is this capture, made anew once the person allows it from the
  // guide a refusal shows.
  bool beginCapture(std::function<void()> again = {});
  void endCapture();
  // A picker or countdown is up, waiting for the person.
  bool waitsForThePerson() const { return uses_.surfaces.waitsForThePerson(); }

  void captureArea(std::optional<int> timer = std::nullopt);
  void captureWindow();
  void captureFullScreen();
  void captureSameArea();
  // Picks an area and sends it to the default agent destination; saves nothing.
  void captureAndSendToAgent();
  void captureScrolling();
  void captureText();
  void explainError();
  void captureElement();
  void toggleCleanCapture(const ActionID& id);
  static constexpr const char* elementCaptureUser = "elementCapture";

  // Where Explain This Error hands the text it read; unset, the AI
  // controller's window explains it.
  std::function<void(const std::string& text)> explainErrorText;
  // Posts the wheel for Scroll for Me; the desktop's unless a test makes one.
  std::function<std::unique_ptr<PointerInput>()> makePointerInput;

  // A still of each display, taken with our windows out of the way; a grab
  // that fails is presented and ends the capture, or, given `failed`, goes
  // there instead.
  void freezeDisplays(const std::vector<DisplayInfo>& displays,
                      std::function<void(Stills)> then,
                      std::function<void(const CaptureError&)> failed = nullptr);
  // A still of a display as the clean-capture settings have it.
  GrabResult grabDisplay(const DisplayInfo& display, bool showCursor, bool fullScreen);
  void deliverScreenshot(const QImage& image, double scale, CaptureMode mode,
                         const std::optional<std::string>& appName);
  // Runs `done` once every screenshot taken so far has its file (or has
  // failed) and has been handed on: at once when none is being written.
  // Nothing runs when `context` goes first.
  void whenScreenshotsWritten(QObject* context, std::function<void()> done);

  // `png`: the picture as PNG when it is already at hand.
  void copy(const CaptureItem& item, QByteArray png = {});
  void edit(const CaptureItem& item);
  std::optional<CaptureItem> save(const CaptureItem& item);
  void discardIfHeld(const CaptureItem& item);
  void openCaptureFolder();

  // Flushes of the folders new captures went to, one after another.
  static constexpr const char* folderFlushLane = "Folder flush";
  // Moves of new screenshots into the save folder, one after another.
  static constexpr const char* savingLane = "Screenshots saving";
  // How long a move into the save folder may take before the person is told
  // it waits on the disk, and how long that notice stays.
  static constexpr std::chrono::milliseconds slowSavingNotice{400};
  static constexpr double slowSavingNoticeSeconds = 10;
  // How long the quit waits for moves into a save folder that doesn't answer.
  static constexpr std::chrono::milliseconds quitSavingWait{1500};
  // How long the start's moves of what the last run left may take before
  // the person is told where those screenshots are.
  static constexpr std::chrono::milliseconds leftSavingWait{5000};

  // At the start: screenshots the last run didn't get into the save folder
  // go there now; where that fails or doesn't answer in time, the person is
  // told where they are.
  void placeLeftScreenshots();
  // Screenshots held because the save folder couldn't take them, on their
  // way there.
  HeldForSaveFolder& heldForSaveFolder() { return *heldForSaveFolder_; }

 Q_SIGNALS:
  // A screenshot's file was written, or could not be, and it was handed on.
  void screenshotWrittenOrFailed();

 private:
  const CapturePreferences& preferences() const;
  std::optional<std::string> withheld(DesktopAbility ability) const;
  // What this desktop can do; an X11 one's table without a desktop.
  DesktopAbilities abilities() const;
  PointerInput& pointerInput();
  // The file of a new screenshot, named and placed by the after-capture plan
  // on the screenshots' lane, then handed on as the plan says; at quit
  // (`handOn` false) it is only written and remembered.
  void writeScreenshot(const NewScreenshot& shot, bool handOn);
  // True when its card or editor opens in a later turn, which tells when
  // it is done.
  bool screenshotWritten(const ScreenshotUnderWay& underWay, ScreenshotFile file, bool handOn);
  // Moves a written file into its save folder unless its move started
  // already; `answer`: hand it on after, once its write has answered too.
  void placeScreenshot(const std::shared_ptr<ScreenshotUnderWay>& underWay, bool answer);
  // Its move is under way: the person hears of a disk slow to take it.
  void screenshotMoving(const std::shared_ptr<ScreenshotUnderWay>& underWay);
  // Its move ended; hand it on once its write has answered too.
  void screenshotPlaced(const std::shared_ptr<ScreenshotUnderWay>& underWay);
  // A screenshot's file is where it goes (or failed): hand it on.
  void screenshotMade(const std::shared_ptr<ScreenshotUnderWay>& underWay);
  // Says where screenshots the last run left are, and why they aren't in
  // `folder`: `reason`, or none when it doesn't answer.
  void tellLeftScreenshots(const std::vector<std::filesystem::path>& kept, const std::filesystem::path& folder,
                           const std::optional<std::string>& reason);
  // At quit: waits for the files still being made and remembers them.
  void writeScreenshotsUnderWay();
  // The smart-name road: the file waits for its name; those still waiting
  // at quit are written without one.
  void writeWhenNamed(NewScreenshot shot);
  void writeWaitingScreenshots();
  void selfTimedDisplayImage(const DisplayInfo& display, const QImage& frozen, int seconds,
                             std::function<void(std::optional<QImage>)> then);
  // Stills of `displays` for delivery, without our windows: grabbed around
  // them where the screen can be made without them, else once they are
  // hidden. One answer a display, up to and with the first error.
  void grabForDelivery(const std::vector<DisplayInfo>& displays, bool fullScreen,
                       std::function<void(std::vector<GrabResult>)> then);
  // Runs `capture` after the self-timer of the settings, if any; a cancelled
  // countdown ends the flow.
  void afterSelfTimer(std::function<void()> capture);
  // Freezes every display and picks over the stills; none when freezing
  // failed (said), the pick was cancelled or its display has no still.
  // An area picked for `purpose` and captured as a screenshot.
  void captureAreaFor(AreaPurpose purpose, std::optional<int> timer);
  void pickFrozenArea(AreaPurpose purpose, std::function<void(std::optional<AreaSelection>)> picked);
  // The text of a frozen pick, read off the main thread; none when reading
  // failed. A cancelled pick or an empty crop ends the capture instead.
  void readPickedText(AreaPurpose purpose, std::function<void(std::optional<RecognizedPage>)> read);
  // Grabs `area` once our windows are out of the way and delivers it as an
  // area screenshot; an error is told, and an area the grab holds no pixel
  // of beeps when `beepIfEmpty`. Ends the capture.
  void deliverArea(const DisplayArea& area, const std::optional<std::string>& appName, bool beepIfEmpty);
  // Grabs the window, pads it as the settings say and delivers it.
  void deliverWindow(const WindowCandidate& window);
  // A window's picture, padded as the settings say, delivered; an error told.
  void deliverWindowImage(const GrabResult& grab, const std::optional<std::string>& appName);
  // Where there is no window list, the desktop's own picker chooses.
  void captureWindowWithDesktopPicker();
  void pickElement(bool accessibilityAllowed);
  void captureElementPick(const ElementPick& pick);

  Uses uses_;
  Hooks hooks_;
  std::unique_ptr<HeldForSaveFolder> heldForSaveFolder_;
  std::unique_ptr<PointerInput> ownPointerInput_;
  std::unique_ptr<ScrollingCaptureSession> scrolling_;
  std::map<std::uint64_t, NewScreenshot> waitingForNames_;
  // In the order taken.
  std::deque<std::shared_ptr<ScreenshotUnderWay>> screenshotsUnderWay_;
  int screenshotWindowsToOpen_ = 0;
  std::uint64_t namings_ = 0;
};

}  // namespace pictrove
