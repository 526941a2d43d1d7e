#pragma once
// A model on fakes: a display whose picture a test sets, pickers that answer
// what the test says, alerts that are only recorded, and folders of its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QDeadlineTimer>
#include <QStyle>

#include "App/AI/AIController.h"
#include "App/Agents/AgentController.h"
#include "App/History/HistoryService.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Agents/AgentLinkServer.h"
#include "App/Capture/CaptureService.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Shell/Alerts.h"
#include "App/Notch/VideoCompressor.h"
#include "App/Shell/MakerPalette.h"
#include "App/Repro/ReproInput.h"
#include "App/Shell/AppModel.h"
#include "App/Sync/SyncService.h"
#include "Platform/DesktopScreenshotKeys.h"
#include "App/Agents/AgentApprovalAlert.h"
#include "App/Compression/BackgroundCompressor.h"
#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeCameraFeed.h"
#include "Platform/Fake/FakeCameraList.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/Linux/Files/ExtendedFileAttributes.h"
#include "Platform/Linux/Windows/QtOwnWindows.h"
#include "Platform/Fake/FakeSecretStore.h"
#include "Platform/Fake/FakeSyncServer.h"
#include "Core/Base/DefaultsStore.h"
#include "Platform/AudioSource.h"
#include "Platform/Fake/FakeAccessibilityElements.h"
#include "Platform/Fake/FakeAccessibilityProbe.h"
#include "Platform/Fake/FakeAccessibilityStatus.h"
#include "Platform/Fake/FakeClipboardReader.h"
#include "Platform/Fake/FakeClipboardWriter.h"
#include "Platform/Fake/FakeCommandLauncher.h"
#include "Platform/FrameSource.h"
#include "Platform/Fake/FakeHotkeyBackend.h"
#include "Platform/Fake/FakeKeyboard.h"
#include "Platform/Fake/FakeLoginItem.h"
#include "Platform/Fake/FakeFolderChooser.h"
#include "Platform/Fake/FakeScreenBackend.h"
#include "Platform/Fake/FakeSoundPlayer.h"
#include "Platform/Fake/FakeFileOpener.h"
#include "Platform/Fake/FakeTrash.h"
#include "Background/Background.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {

struct FakeAlerts final : Alerts {
  std::vector<std::pair<std::string, std::string>> shown;
  void show(const std::string& message, const std::string& informative) override {
    shown.emplace_back(message, informative);
  }
};

struct FakeCaptureSurfaces final : CaptureSurfaces {
  // The area picked on the display at `areaDisplay`, none to cancel.
  std::optional<Rect> area;
  std::size_t areaDisplay = 0;
  std::optional<WindowCandidate> window;
  bool countdownRunsOut = true;
  std::function<void()> duringCountdown;  // the screen changing while it counts
  bool pickerUp = false;                  // a picker of another flow waits for the person

  int areaPicks = 0, windowPicks = 0, hides = 0, shows = 0;
  std::optional<AreaPurpose> lastPurpose;
  std::vector<std::vector<int>> countdowns;
  Stills lastStills;

  void pickArea(const std::vector<DisplayInfo>& displays, const Stills& frozen, AreaPurpose purpose,
                std::function<void(std::optional<AreaSelection>)> done) override {
    ++areaPicks;
    lastPurpose = purpose;
    lastStills = frozen;
    if (!area || areaDisplay >= displays.size()) return done(std::nullopt);
    const DisplayInfo& display = displays[areaDisplay];
    std::optional<QImage> still;
    if (auto it = frozen.find(display.id); it != frozen.end()) still = it->second;
    done(AreaSelection{display, *area, still});
  }
  void pickWindow(const std::vector<DisplayInfo>&, const Stills& stills,
                  std::function<void(std::optional<WindowCandidate>)> done) override {
    ++windowPicks;
    lastStills = stills;
    done(window);
  }
  // The element picked, none to cancel; what the picker was told.
  std::optional<ElementPick> element;
  int elementPicks = 0;
  std::optional<bool> elementAllowed;
  // The answer to the accessibility request, and how often it showed.
  bool openAccessibilitySettings = false;
  int accessibilityRequests = 0;
  std::optional<bool> couldOpenSettings;
  void pickElement(const std::vector<DisplayInfo>&, const Stills& stills, bool accessibilityAllowed, ElementReader&,
                   std::function<void(std::optional<ElementPick>)> done) override {
    ++elementPicks;
    lastStills = stills;
    elementAllowed = accessibilityAllowed;
    done(element);
  }
  void askForElementAccessibility(bool canOpenSettings, std::function<void(bool)> done) override {
    ++accessibilityRequests;
    couldOpenSettings = canOpenSettings;
    done(openAccessibilitySettings);
  }
  void countdown(const std::vector<int>& ticks, std::function<void(bool)> done) override {
    countdowns.push_back(ticks);
    if (duringCountdown) duringCountdown();
    done(countdownRunsOut);
  }
  bool waitsForThePerson() const override { return pickerUp; }
  void hideOwnWindows(std::function<void()> then) override {
    ++hides;
    then();
  }
  std::function<void()> whenShown;  // as our windows come back
  void showOwnWindows() override {
    ++shows;
    if (whenShown) whenShown();
  }
};

// A picture where every pixel differs from its neighbours, so that any
// misplaced crop shows.
// A scrolling capture as tall as they come, 3840 × 16000, dark type on
// white: a harmless line every 1600 pixels and `bottom` at its very bottom.
inline QImage tallCapture(const QString& bottom) {
  QImage tall(3840, 16000, QImage::Format_RGB32);
  tall.fill(Qt::white);
  QPainter painter(&tall);
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(28);
  painter.setFont(font);
  painter.setPen(QColor(20, 20, 20));
  for (int y = 200; y < 15800; y += 1600) painter.drawText(QPoint(60, y), QStringLiteral("Build finished in 12 seconds"));
  painter.drawText(QPoint(60, 15900), bottom);
  return tall;
}

inline QImage patternImage(int width, int height, int seed = 0) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 5 + seed) % 256, (x + y) % 256));
  return image;
}

// The application's dark colours as a palette: a dark appearance.
inline QPalette darkPalette() {
  QPalette dark = QApplication::style()->standardPalette();
  auto set = [&](QPalette::ColorRole role, const AdaptiveColor& colour) {
    dark.setColor(QPalette::All, role, colour.resolved(true));
  };
  set(QPalette::Window, MakerPalette::paper);
  set(QPalette::WindowText, MakerPalette::ink);
  set(QPalette::Base, MakerPalette::raised);
  set(QPalette::AlternateBase, MakerPalette::row);
  set(QPalette::Text, MakerPalette::ink);
  set(QPalette::Button, MakerPalette::raised);
  set(QPalette::ButtonText, MakerPalette::ink);
  set(QPalette::PlaceholderText, MakerPalette::muted);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(QPalette::Disabled, role, MakerPalette::muted.resolved(true));
  return dark;
}

// Pixel values only: colour-space tags and formats may differ.
inline bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

// AI back-ends that reach nothing: keys in memory, no local model, no tools,
// no network.
inline AIBackends offlineAIBackends() {
  sibra::AIEnvironment e;
  using sibra::AIUnavailableReason;
  e.localAvailability = [] {
    return sibra::AIAvailability::unavailable(AIUnavailableReason::of(AIUnavailableReason::Kind::appleIntelligenceOff));
  };
  e.local = [](const sibra::AIRequest&, sibra::Cancellation&, const std::function<void(const std::string&)>&) {
    return sibra::AIOutcome<std::monostate>(sibra::AIFailure(sibra::PassedError{"offline"}));
  };
  e.send = [](const sibra::HttpRequest&, sibra::Cancellation&) {
    return sibra::AIOutcome<sibra::HttpResponse>(sibra::AIFailure(sibra::PassedError{"offline"}));
  };
  e.commandLineAvailability = [](sibra::CommandLineAITool tool) {
    return sibra::AIAvailability::unavailable(AIUnavailableReason::notInstalled(tool));
  };
  e.commandLine = [](sibra::CommandLineAITool, const sibra::AIRequest&, sibra::Cancellation&) {
    return sibra::AIOutcome<std::string>(sibra::AIFailure(sibra::PassedError{"offline"}));
  };
  return {std::make_shared<sibra::MemoryKeyStore>(), e};
}

class ModelFixture {
 public:
  explicit ModelFixture(std::map<std::string, Json, std::less<>> stored = {}) : defaults(std::move(stored)) {
    paths.home = folder.path() / "home";
    paths.settingsFile = folder.path() / "config" / "defaults.json";
    paths.dataFolder = folder.path() / "data" / "Pictrove";
    paths.stateFolder = folder.path() / "state" / "pictrove";
    paths.cacheFolder = folder.path() / "cache" / "pictrove";
    // One folder for every kind, as a person who chose one has.
    paths.saveFolders = {paths.home / "Desktop", paths.home / "Desktop"};
    std::filesystem::create_directories(folder.path() / "run");
    std::filesystem::permissions(folder.path() / "run", std::filesystem::perms::owner_all);
    std::string run = (folder.path() / "run").string();
    paths.environment = [run](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "XDG_RUNTIME_DIR") return run;
      return std::nullopt;
    };
    screen.displayList = {DisplayInfo{1, Rect(0, 0, 400, 300), 1}};
    screen.displayImages[1] = patternImage(400, 300);
    screen.pointer = {100, 100};
  }

  AppModel& model() {
    if (!model_) {
      // The seams below are read when the model first asks, so a test may
      // set them after the model is made.
      model_ = std::make_unique<AppModel>(AppServices{
          .desktop = desktopServices_,
          .defaults = defaults,
          .paths = paths,
          .surfaces = surfaces,
          .alerts = alerts,
          .agentApprover = agentApprover != nullptr ? *agentApprover : approvalAlert_,
          .compressor = compressor != nullptr ? *compressor : backgroundCompressor_,
          .now = [this] { return now; },
          .timeZone = [] { return TimeZone(); },
          .makeAgentServer = [this] { return makeAgentServer ? makeAgentServer() : nullptr; },
          .makeCameraFeed =
              [this](const std::string&) { return std::unique_ptr<CameraFeed>(std::make_unique<FakeCameraFeed>(cameraFeed)); },
          .makePageReader = [this] { return makePageReader ? makePageReader() : makeThreadedPageReader(); },
          .makeAIBackends = [this] { return makeAIBackends ? makeAIBackends() : offlineAIBackends(); },
          .otherComputers = [this](SyncService& sync) -> OtherComputerCaptures& {
            return otherComputers ? **otherComputers : sync;
          },
          .madeWhileQuitting =
              [this](const char* what) {
                if (madeWhileQuitting) madeWhileQuitting(what);
                else AppModel::sayMadeWhileQuitting(what);
              },
      });
      // As the application's start does, what follows waits for the history.
      // The gallery and the benches share this header, without a test framework.
      if (!serveEventsUntil([this] { return model_->historyService().isLoaded(); })) {
        std::fputs("The model's history didn't load.\n", stderr);
        std::abort();
      }
    }
    return *model_;
  }

  // The desktop's services the model is made with: the fakes below. The
  // features' own fixtures take theirs from here too.
  DesktopServices& desktopServices() { return desktopServices_; }

  // The files written off the GUI thread are written before the folders go.
  ~ModelFixture() {
    model_.reset();
    Background::stopAll(std::chrono::seconds(10));
  }

  // The model taken down, as at the end of a run.
  void end() {
    model_.reset();
    Background::stopAll(std::chrono::seconds(10));
  }

  // A new model on the same folders, as after quitting and starting again:
  // what was being written is finished first, then `whileStopped` runs.
  AppModel& restart(const std::function<void()>& whileStopped = {}) {
    model_.reset();
    Background::stopAll(std::chrono::seconds(10));
    if (whileStopped) whileStopped();
    return model();
  }

  // Waits, serving events, until the screenshots taken so far have their
  // files and have been handed on (their cards and editors a turn later).
  static bool settleScreenshots() {
    // Written, then moved into the save folder.
    if (!settleLanes({"Screenshots"})) return false;
    QCoreApplication::sendPostedEvents();
    if (!settleLanes({CaptureService::savingLane})) return false;
    QCoreApplication::sendPostedEvents();
    return true;
  }

  // Waits, serving events, until the screenshots are handed on, the
  // history's copies are made or deleted,
  // History.json and the search index hold what was saved so far, and the
  // answers of those have come back. Twice: a copy made may retry the
  // copies that failed before.
  static bool settleFiles() {
    if (!settleScreenshots()) return false;
    for (int round = 0; round < 2; ++round)
      if (!settleLanes({HistoryService::historyCopiesLane}) ||
          !settleLanes({HistoryService::historyLane, AIController::indexLane, AgentController::logLane,
                        SyncService::stateLane}))
        return false;
    return true;
  }

  void change(const std::function<void(CapturePreferences&)>& edit) {
    CapturePreferences p = model().preferences();
    edit(p);
    model().setPreferences(p);
  }

  // Runs what the model queued for the event loop.
  static void settle() { QCoreApplication::processEvents(); }

  std::filesystem::path saveFolder() const { return paths.home / "Desktop"; }
  std::filesystem::path heldFolder() const { return paths.stateFolder / "Pictrove Held"; }
  static std::vector<std::filesystem::path> files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(dir, error)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The desktop's services, each one of the fakes below.
  class Desktop final : public DesktopServices {
   public:
    explicit Desktop(ModelFixture& fixture) : f_(fixture) {}
    DesktopBackend& session() override { return f_.desktop != nullptr ? *f_.desktop : f_.plainDesktop_; }
    DesktopAbilities abilities() const override {
      return f_.desktop != nullptr ? f_.desktop->abilities() : f_.plainDesktop_.abilities();
    }
    ScreenBackend& screen() override { return f_.screen; }
    HotkeyBackend& hotkeys() override { return f_.hotkeys; }
    ClipboardWriter& clipboard() override { return f_.clipboard; }
    ClipboardReader& clipboardReader() override { return f_.desktopClipboard; }
    // Qt's own handling where the test sets no session.
    OwnWindows& ownWindows() override { return f_.desktop != nullptr ? f_.desktop->ownWindows() : f_.qtWindows_; }
    Keyboard& keyboard() override { return f_.keyboard; }
    SoundPlayer& sound() override { return f_.sound; }
    Trash& trash() override { return f_.trashCan; }
    FileOpener& opener() override { return f_.opener; }
    LoginItem& loginItem() override { return f_.loginItem; }
    FolderChooser& folderChooser() override { return f_.folderChooser; }
    AccessibilityProbe& accessibility() override { return f_.accessibility; }
    FileAttributes& fileAttributes() override {
      return f_.fileAttributes != nullptr ? *f_.fileAttributes : f_.extendedAttributes_;
    }
    CommandLauncher& launcher() override { return f_.launcher; }
    // The fixture's outlive the lanes' work: it waits for the lanes.
    std::shared_ptr<AccessibilityStatus> accessibilityStatus() override { return unowned(f_.accessibilityStatus); }
    std::shared_ptr<SecretStore> secrets() override { return unowned(f_.secrets); }
    std::shared_ptr<CameraList> cameras() override { return unowned(f_.cameras); }
    std::unique_ptr<AccessibilityElements> makeAccessibilityElements() override {
      if (f_.makeAccessibilityElements) return f_.makeAccessibilityElements();
      return std::make_unique<FakeAccessibilityElements>(f_.elements);
    }
    std::unique_ptr<FrameSource> makeFrameSource() override {
      return f_.makeFrameSource ? f_.makeFrameSource() : session().makeFrameSource(f_.defaults);
    }
    std::unique_ptr<AudioSource> makeAudioSource() override {
      return f_.makeAudioSource ? f_.makeAudioSource() : std::make_unique<FakeAudioSource>();
    }
    std::unique_ptr<InputSource> makeInputSource() override { return session().makeInputSource(); }
    std::unique_ptr<SyncServer> makeSyncServer(const WebDavAccount& account) override {
      return f_.makeSyncServer(account);
    }
    std::unique_ptr<DesktopScreenshotKeys> makeScreenshotKeys() override {
      if (f_.makeDesktopScreenshotKeys) return f_.makeDesktopScreenshotKeys();
      return pictrove::makeDesktopScreenshotKeys(abilities().names);
    }

   private:
    template <class T>
    static std::shared_ptr<T> unowned(T& fake) {
      return std::shared_ptr<T>(&fake, [](T*) {});
    }
    ModelFixture& f_;
  };

  TemporaryFolder folder;
  MemoryDefaultsStore defaults;
  AppPaths paths;
  FakeScreenBackend screen;
  FakeHotkeyBackend hotkeys;
  FakeClipboardWriter clipboard;
  // What other programs put on the clipboard.
  FakeClipboardReader desktopClipboard;
  FakeSoundPlayer sound;
  FakeCaptureSurfaces surfaces;
  FakeAlerts alerts;
  Date now{1781234567};  // 2026-06-12 03:22:47 UTC
  // Set before the model is made; null gives no agent link, the approval
  // alert and extended attributes.
  std::function<std::unique_ptr<AgentLinkServer>()> makeAgentServer;
  AgentApprover* agentApprover = nullptr;
  FileAttributes* fileAttributes = nullptr;
  FakeLoginItem loginItem;
  FakeFolderChooser folderChooser;
  FakeAccessibilityProbe accessibility;
  // Terminals and commands that Send to Agent starts.
  FakeCommandLauncher launcher;
  // Other programs' elements and the session's accessibility switch.
  std::shared_ptr<FakeAccessibilityElements::State> elements = std::make_shared<FakeAccessibilityElements::State>();
  FakeAccessibilityStatus accessibilityStatus;
  // Null reads `elements`.
  std::function<std::unique_ptr<AccessibilityElements>()> makeAccessibilityElements;
  // The reader of captures' text; null gives the text worker's.
  std::function<std::unique_ptr<CapturePageReader>()> makePageReader;
  // The AI engines' back-ends; null gives offline ones.
  std::function<AIBackends()> makeAIBackends;
  // The desktop's screenshot key bindings; null gives those of the
  // desktop the session names.
  std::function<std::unique_ptr<DesktopScreenshotKeys>()> makeDesktopScreenshotKeys;
  // The captures of other computers the History window shows; unset gives sync's.
  std::optional<OtherComputerCaptures*> otherComputers;
  // Told of what the model made on first use after the quit began.
  std::function<void(const char* what)> madeWhileQuitting;
  // The presses repro steps log, for the recording service alone; null logs
  // none. The model logs those of the session's input source.
  std::function<std::unique_ptr<ReproInput>()> makeReproInput;
  // Recordings' sources; null gives the session's frames and a silent
  // sound source.
  std::function<std::unique_ptr<FrameSource>()> makeFrameSource;
  std::function<std::unique_ptr<AudioSource>()> makeAudioSource;
  // Null gives the recording compressor on threads of its own.
  VideoCompressor* compressor = nullptr;
  // The camera bubble's feed, which shows no camera unless a test says.
  std::shared_ptr<FakeCameraFeed::Log> cameraFeed = std::make_shared<FakeCameraFeed::Log>(FakeCameraFeed::Log{.camera = false});
  // What the model moved to the Trash: into a folder of the test's own.
  FakeTrash trashCan{folder.path() / "Trash"};
  FakeKeyboard keyboard;
  // The desktop session's other facilities; null gives one that withholds
  // nothing.
  DesktopBackend* desktop = nullptr;
  FakeFileOpener opener;
  // The cameras recordings can show: none until a test plugs one in.
  FakeCameraList cameras;
  std::vector<std::filesystem::path>& trashed = trashCan.trashed;
  std::filesystem::path trashFolder() const { return trashCan.folder; }
  // Sync keeps its password in `secrets` and reaches no server unless a test
  // sets `makeSyncServer`.
  FakeSecretStore secrets;
  std::function<std::unique_ptr<SyncServer>(const WebDavAccount&)> makeSyncServer = [](const WebDavAccount&) {
    return std::make_unique<FakeSyncServer>();
  };
 private:
  FakeDesktop plainDesktop_;
  QtOwnWindows qtWindows_;
  ExtendedFileAttributes extendedAttributes_;
  AgentApprovalAlert approvalAlert_;
  BackgroundCompressor backgroundCompressor_;
  Desktop desktopServices_{*this};
  std::unique_ptr<AppModel> model_;
};

}  // namespace pictrove
