/*
 * Drives the application's model through a fixed sequence of window states and passes each one,
 * with a name, to a callback. One public call runs the private steps in order on the calling
 * thread. The steps share the fixture's model, preferences and history, so what one leaves behind
 * is what a later one starts from; several put their change back before they end. Queued events
 * run before the callback sees a window, and the step then goes on to close, reuse or destroy it,
 * so the callback must be done with the window when it returns.
 */
#pragma once
// Every top-level window and panel the application opens, each made on the
// model fixture's fakes, shown, handed to a visitor and closed again: the
// window-text test walks them, the gallery photographs them. A window that a
// later change adds belongs here too.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "App/Recording/RecordingService.h"
#include "App/AI/AIController.h"
#include "App/AI/AIWindows.h"
#include "App/AI/EditorAIControls.h"
#include "App/Beautify/BeautifyEntries.h"
#include "App/Beautify/BeautifyPanel.h"
#include "App/Beautify/BeautifyWindows.h"
#include "App/Agents/AgentApprovalAlert.h"
#include "App/Agents/AgentIndicator.h"
#include "App/Capture/AreaOverlayView.h"
#include "App/Capture/CaptureBarPanel.h"
#include "App/Capture/CaptureBarWindow.h"
#include "App/Compression/CompressSizeQuestion.h"
#include "App/Compression/CompressToSize.h"
#include "App/Palette/ActionRunner.h"
#include "App/Export/ExportWindow.h"
#include "App/History/HistoryWindow.h"
#include "App/Measure/ColorPickerOverlayView.h"
#include "App/Palette/CommandPalette.h"
#include "App/Palette/CommandPaletteView.h"
#include "App/Palette/PalettePanel.h"
#include "App/Palette/PaletteState.h"
#include "App/QuickAccess/QuickAccessPanel.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/Shortcuts/ShortcutSheetPanel.h"
#include "MediaModule/QtMultimedia/MediaPreviewPlayer.h"
#include "App/Trim/TrimSession.h"
#include "App/Trim/TrimWindow.h"
#include "App/Editor/EditorHelp.h"
#include "App/History/HistoryThumbnails.h"
#include "App/History/HistoryWindow.h"
#include "App/Editor/EditorSession.h"
#include "App/Editor/EditorToast.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/EditorAgentControls.h"
#include "App/Editor/EditorToolbar.h"
#include "App/Editor/EditorWindow.h"
#include "App/Editor/EditorWindowController.h"
#include "App/Editor/EditorWindows.h"
#include "App/Permission/PermissionController.h"
#include "App/Recording/CameraBubble.h"
#include "App/Permission/PermissionWindow.h"
#include "App/QuickAccess/QuickAccessCardView.h"
#include "App/Settings/SettingsForm.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/StatusMenu.h"
#include "App/Shell/StatusWindow.h"
#include "App/Shell/WhatsNewWindow.h"
#include "App/Sync/OtherComputersWindow.h"
#include "App/Sync/SyncService.h"
#include "Core/Agents/AgentApprovalPrompt.h"
#include "SibraKit/SibraUpdates/StandardUpdateDriver.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/EditorUses.h"
#include "tests/Sync/OtherComputersState.h"

namespace pictrove {

// Keeps no window itself: a window belongs to the step that makes it or to the fixture's model,
// and a step that borrows one from the model closes it there.
class WindowCatalog {
 public:
  // The window's name (a file name's stem) and the window as shown.
  using Visit = std::function<void(const QString& name, QWidget& window)>;

  WindowCatalog(ModelFixture& fx, Visit visit) : fx_(fx), visit_(std::move(visit)) {}

  // The order matters. trayMenu() switches Ask AI on and editor() switches it off again, so the
  // steps between them, such as quickAccess() and palette(), run with it on. Moving either one
  // changes what those windows are shown with.
  void walk() {
    // Clears the screen fake's failure before it ends, so the steps after it start with capture
    // permitted.
    firstRun();
    trayMenu();
    areaPicker();
    colorPicker();
    quickAccess();
    history();
    palette();
    shortcutSheet();
    captureBar();
    recordingWindows();
    editor();
    beautify();
    approvalAlert();
    agentIndicator();
    toast();
    cameraBubble();
    updateWindows();
    aiWindows();
    historyPicks();
    // Leaves a sync server stored in the defaults, so it is already there when settings() opens
    // its tabs.
    otherComputers();
    settings();
    recordingCamera();
    statusWindow();
    whatsNew();
    compressSize();
  }

 private:
  // Handling one event can set off more, such as a new layout after a show, so the queue is run
  // three times. It doesn't wait for other threads: thumbnailsShown() and the settleLanes() calls
  // are there for work done elsewhere.
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  // The steps reach the callback through here, so none can forget to settle first. The window is
  // only lent: many are locals of the calling step and are gone once it returns.
  void visit(const QString& name, QWidget& window) {
    settle();
    visit_(name, window);
  }

  // Takes one permission guide through its states by changing the screen fake underneath it:
  // missing at launch, still missing after a request, then granted. The window is used without a
  // null check, so the guide must really open at each stage.
  void firstRun() {
    // Set before refresh(), which has to find the permission missing for the launch guide to be
    // needed.
    fx_.screen.failure = CaptureError::permissionMissing();
    PermissionController& permission = fx_.model().permission();
    permission.refresh();
    permission.showLaunchGuideIfNeeded();
    visit(QStringLiteral("first-run"), *permission.window());
    // The fake still fails here, so the request can't succeed and the guide shows its denied
    // state.
    permission.perform(PermissionGuide::Action::requestAccess);
    visit(QStringLiteral("permission-denied"), *permission.window());
    // With the failure gone, the next refresh() finds the permission granted while the same guide
    // is still open.
    fx_.screen.failure.reset();
    permission.refresh();
    visit(QStringLiteral("permission-granted"), *permission.window());
    permission.window()->close();
    // Asked for later, as Settings' Show Permission Help does.
    permission.showGuide(false);
    visit(QStringLiteral("permission-help"), *permission.window());
    permission.window()->close();
  }

  // Fills the menu twice from the model, first with an empty history and then with one screenshot,
  // since the items depend on what statusMenu() reports at that moment.
  void trayMenu() {
    QMenu menu;
    StatusMenu::fill(menu, fx_.model().statusMenu());
    // popup() returns at once, where exec() would block until somebody chose an item and the visit
    // would never come.
    menu.popup(QPoint(40, 40));
    visit(QStringLiteral("tray-menu"), menu);
    menu.close();

    // With a screenshot in the history and Ask AI on an engine, the items
    // for the last capture join in.
    const std::filesystem::path file = fx_.folder.path() / "Screenshot 2026-06-12 at 03.22.47.png";
    // A real image is written under the entry's path, so the history entry made below points at a
    // file that exists.
    patternImage(640, 400, 4).save(QString::fromStdString(file.string()));
    HistoryEntry latest;
    latest.id = Uuid::random();
    latest.path = file.string();
    latest.kind = CaptureKind::screenshot;
    fx_.model().setHistory(CaptureHistory{{latest}});
    // Stays on after this step; editor() switches it off at its end.
    askAIOn(true);
    // A second menu rather than the first one filled again, so its items come from one fill()
    // alone.
    QMenu withCapture;
    StatusMenu::fill(withCapture, fx_.model().statusMenu());
    withCapture.popup(QPoint(40, 40));
    visit(QStringLiteral("tray-menu-with-capture"), withCapture);
    withCapture.close();
    // The history goes back to empty, so the steps that follow don't show this screenshot.
    fx_.model().setHistory(CaptureHistory{});
  }

  // Ask AI switched on with the local engine, or back to no engine.
  void askAIOn(bool on) {
    // Preference and engine change together: the switch alone would leave Ask AI with no engine to
    // run on, and the engine alone would leave it switched off.
    fx_.change([on](CapturePreferences& p) { p.ai.askAI = on; });
    fx_.model().ai().sibraAI().setEngine(on ? sibra::AIEngine::local() : sibra::AIEngine::off());
  }

  // The area picker as each of its callers shows it, before the pointer moves.
  void areaPicker() {
    // The display and its still both take the primary screen's size at scale 1, so one image pixel
    // covers one point and the overlay fills the screen whatever the test machine has.
    QSize screen = QGuiApplication::primaryScreen()->size();
    DisplayInfo display{1, Rect(0, 0, screen.width(), screen.height()), 1};
    const std::pair<AreaPurpose, const char*> purposes[] = {
        {AreaPurpose::screenshot, "area-picker"},
        {AreaPurpose::recording, "area-picker-recording"},
        {AreaPurpose::scrolling, "area-picker-scrolling"},
        {AreaPurpose::captureText, "area-picker-capture-text"},
        {AreaPurpose::explainError, "area-picker-explain-error"},
        {AreaPurpose::sendToAgent, "area-picker-send-to-agent"},
    };
    for (const auto& [purpose, name] : purposes) {
      // A fresh overlay for each purpose, destroyed at the end of the turn, so no state passes
      // from one caller's picker to the next.
      AreaOverlayView overlay(display, patternImage(screen.width(), screen.height()), purpose);
      overlay.setGeometry(QRect(QPoint(0, 0), screen));
      overlay.show();
      visit(QString::fromLatin1(name), overlay);
    }
  }

  // The colour picker over busy pixels, its value showing.
  void colorPicker() {
    QSize screen = QGuiApplication::primaryScreen()->size();
    // Declared before the frozen display and the picker because the pixel lambda below holds a
    // reference to it; being destroyed last, it outlives both.
    QImage still = patternImage(screen.width(), screen.height(), 9);
    FrozenDisplay frozen{DisplayInfo{1, Rect(0, 0, screen.width(), screen.height()), 1}, still,
                         PixelBuffer(still.width(), still.height(),
                                     [&still](PixelPoint p) {
                                       // Reads the sample from the same still the picker draws, so
                                       // the value shown matches the pixel under the pointer.
                                       // Alpha is fixed at 255, as a frozen screen has no
                                       // see-through pixels.
                                       QRgb c = still.pixel(p.x, p.y);
                                       return PixelColor{std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)),
                                                         std::uint8_t(qBlue(c)), 255};
                                     }),
                         PickedColorSpace::sRGB};
    ColorPickerOverlayView picker(std::move(frozen), ColorFormat::hex);
    picker.move(0, 0);
    picker.show();
    // The picker needs a pointer position before it has a value to show. A third of the way in
    // lies on any screen: at 1920×1080 it is (640, 360).
    picker.pointerStarted(QPointF(screen.width() / 3.0, screen.height() / 3.0));
    visit(QStringLiteral("color-picker"), picker);
  }

  void quickAccess() {
    // The same card for a screenshot and for a recording, as the kind and the saved state decide
    // which buttons it offers.
    for (CaptureKind kind : {CaptureKind::screenshot, CaptureKind::recording}) {
      CaptureItem item;
      item.id = Uuid::random();
      item.url = fx_.folder.path() / "Screenshot 2026-06-12 at 03.22.47.png";
      item.kind = kind;
      // A saved recording shows its folder button, the widest of all.
      item.isSaved = kind == CaptureKind::recording;
      item.thumbnail = patternImage(480, 300, 3);
      // The card gets a handler for each action listed here, though none does anything: nothing is
      // clicked, only shown.
      auto none = [] {};
      QuickAccessCardView::Actions actions;
      actions.copy = actions.save = actions.reveal = actions.edit = actions.gif = actions.pin = none;
      actions.dismiss = actions.copyText = actions.translate = actions.copyTranscript = none;
      actions.askAI = actions.history = actions.reproSteps = actions.beautify = none;
      actions.exportRecording = actions.trim = none;
      actions.sendToAgent = [](std::optional<Uuid>) {};
      actions.gifPreset = [](GIFPreset) {};
      // In its own panel, as the controller shows it.
      QuickAccessPanel panel(/*keptAbove=*/true);
      auto* card = new QuickAccessCardView(item, fx_.model().state(), actions);
      panel.setContent(card);
      panel.show();
      // Puts the card in its hovered state directly, so the picture doesn't depend on where the
      // real pointer happens to be.
      card->setHovering(true);
      visit(kind == CaptureKind::screenshot ? QStringLiteral("quick-access-screenshot")
                                            : QStringLiteral("quick-access-recording"),
            panel);
      // The arrow of Save GIF opens its menu.
      if (auto* gif = card->findChild<QToolButton*>(QStringLiteral("gif")); gif && gif->isVisible() && gif->menu()) {
        // Opened at the button's lower left corner, (0, height) in its own coordinates, so the
        // menu hangs below it. This part is skipped when the card has no visible GIF button with a
        // menu.
        gif->menu()->popup(gif->mapToGlobal(QPoint(0, gif->height())));
        visit(QStringLiteral("quick-access-gif-menu"), *gif->menu());
        gif->menu()->close();
      }
    }
  }

  // Four captures whose names differ only at the end, in every filter's light.
  // Thumbnails load off the main thread: waited for, up to a second, so
  // the picture shows them as a person soon sees them.
  static void thumbnailsShown(HistoryWindow& window, const CaptureHistory& shown) {
    // Forty turns of 25 ms make up the second. The sleep gives the loading thread time and
    // settle() then takes in what it delivered. When time runs out the method returns all the same
    // and the window is visited as it is; an empty history returns at once.
    for (int i = 0; i < 40; ++i) {
      if (std::all_of(shown.entries.begin(), shown.entries.end(),
                      [&](const HistoryEntry& entry) { return window.thumbnails().image(entry.id) != nullptr; }))
        return;
      QThread::msleep(25);
      settle();
    }
  }

  // Writes four images, makes a history of them, and visits the window once its thumbnails are in.
  // The window is the model's own, so filter and entries are put back afterwards for
  // historyPicks(), which opens it again.
  void history() {
    CaptureHistory entries;
    for (int i = 0; i < 4; ++i) {
      const std::filesystem::path file =
          fx_.folder.path() / ("Screenshot 2026-12-17 at 03.22.4" + std::to_string(i) + ".png");
      // The third argument changes from 10 to 13 over the loop, so the files aren't all made from
      // the same arguments.
      patternImage(640, 400, 10 + i).save(QString::fromStdString(file.string()));
      HistoryEntry entry;
      entry.id = Uuid::random();
      entry.path = file.string();
      entry.kind = CaptureKind::screenshot;
      // Dated and sized as the files' names and contents say, as a capture's entry is.
      entry.date = Date{1797477760.0 + i};  // 2026-12-17 03:22:40 UTC
      // Read from the file just saved, so this has to come after the save: file_size() throws when
      // the file is missing.
      entry.bytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
      entries.entries.push_back(entry);
    }
    // The list is moved away here, so the wait below asks the model for its history instead of
    // using the local one.
    fx_.model().setHistory(std::move(entries));
    fx_.model().showHistory();
    if (HistoryWindow* window = fx_.model().historyWindow()) {
      // Set before the wait and the visit, so the window is seen with a filter other than All
      // chosen.
      window->setFilter(HistoryFilter::screenshots);
      thumbnailsShown(*window, fx_.model().history());
      visit(QStringLiteral("history"), *window);
      window->setFilter(HistoryFilter::all);
      window->close();
    }
    fx_.model().setHistory(CaptureHistory{});
  }

  // The palette with a row that can run and one that can't, each chosen.
  void palette() {
    CommandPalette& palette = fx_.model().palette();
    palette.showFromMenuBar();
    // Without a panel or a state there is nothing to visit, and the step ends quietly instead of
    // using a null pointer.
    if (palette.panel() == nullptr || palette.state() == nullptr) return;
    visit(QStringLiteral("palette"), *palette.panel());
    // A copy of the rows in the order shown, so the index found below is also the index to select.
    // Only the first row that can't run is visited.
    std::vector<PaletteItem> rows = palette.state()->ranked();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!rows[i].availability.isEnabled()) {
        palette.state()->setSelection(int(i));
        visit(QStringLiteral("palette-disabled-chosen"), *palette.panel());
        break;
      }
    // Rows whose titles name Apple's formats, each explained under it.
    if (auto* view = palette.panel()->findChild<CommandPaletteView*>()) {
      // setText() doesn't emit textEdited, which is kept for typing by a person, so the signal is
      // sent by hand for the palette to search as if the words had been typed.
      view->searchField()->setText(QStringLiteral("pick a color as"));
      Q_EMIT view->searchField()->textEdited(view->searchField()->text());
    }
    // Selected after the search, since the number counts from zero in the list the search leaves:
    // 3 is the fourth row.
    palette.state()->setSelection(3);
    visit(QStringLiteral("palette-explained-rows"), *palette.panel());
    palette.close();
    settle();
  }

  void shortcutSheet() {
    ShortcutSheetController& sheet = fx_.model().shortcutSheet();
    // The pinned form is asked for, so the sheet doesn't depend on a key being held while it is
    // visited.
    sheet.showPinned();
    if (sheet.panel() != nullptr) {
      visit(QStringLiteral("shortcut-sheet"), *sheet.panel());
      sheet.panel()->close();
    }
    settle();
  }

  void captureBar() {
    // This preference isn't put back, so the later steps, settings() among them, run with the
    // capture bar on.
    fx_.change([](CapturePreferences& p) { p.captureModes.captureBar = true; });
    CaptureBarWindow& bar = fx_.model().captureBar();
    bar.show();
    if (bar.panel() != nullptr) visit(QStringLiteral("capture-bar"), *bar.panel());
    bar.close();
    settle();
  }

  // The trim window over a short clip, with its filmstrip filled, and the
  // export window for the same clip; made by ffmpeg when the machine has it.
  void recordingWindows() {
    const std::filesystem::path clip = fx_.folder.path() / "Recording 2026-06-12 at 03.22.47.mp4";
    QProcess ffmpeg;
    // Two seconds at 30 frames a second, 60 frames of a generated test picture. TrimSession is
    // given the same 2.0 and 30.0 below, so change them together.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=30:duration=2",
                                            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                            QString::fromStdString(clip.string())});
    // Covers a machine without ffmpeg, a run of more than 30 seconds and a build that can't encode
    // this. In each case neither the trim nor the export window is visited.
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) return;
    auto session = std::make_unique<TrimSession>(clip, 2.0, 30.0, TrimSession::Purpose::savedRecording,
                                                 std::make_unique<MediaPreviewPlayer>(clip));
    // The session moves into the window on the next line, so a plain pointer is kept to watch its
    // frames. It is valid only as long as the window keeps the session.
    TrimSession* frames = session.get();
    TrimWindow trim(std::move(session), [](std::optional<RecordingTrim>) {});
    trim.show();
    // Leaves as soon as the first frame is there and gives up after 200 turns of at most 50 ms,
    // ten seconds at the longest. The ten turns after it let more of the strip arrive.
    for (int i = 0; i < 200 && frames->frames().empty(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
    visit(QStringLiteral("trim"), trim);
    trim.hide();
    // The export window is opened by the model's recording service for the same file, so the clip
    // must still be in the fixture's folder.
    fx_.model().recording().exportRecording(clip);
    if (ExportWindow* exported = fx_.model().recording().exportWindow()) {
      // The source line is filled in later than the window opens; this waits for it for at most
      // 100 turns of 50 ms, five seconds, and then visits whatever is there.
      for (int i = 0; i < 100 && exported->sourceText().isEmpty(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
      visit(QStringLiteral("export"), *exported);
      exported->close();
    }
    settle();
  }

  void beautify() {
    // Opened through the application's own entry point. The caller gets a plain pointer and
    // deletes the panel itself at the end of the step.
    BeautifyPanel* panel = BeautifyWindows::show(patternImage(1280, 800, 6), 2, "Screenshot 2026-06-12 at 03.22.47",
                                                 fx_.model().beautify());
    // Once the preview of the starting preset is drawn.
    auto* preview = panel->findChild<QLabel*>(QStringLiteral("beautifyPreview"));
    // Runs the event loop until the preview has a picture, for ten seconds at most. The result is
    // dropped on purpose: a late preview still gets its visit. The label must exist under this
    // name, as it is used without a check.
    static_cast<void>(QTest::qWaitFor([&] { return !preview->pixmap().isNull(); }, 10000));
    visit(QStringLiteral("beautify"), *panel);
    // Deleted outright rather than closed, so the panel is gone before the next step starts.
    delete panel;
  }

  // Opens one editor and reuses it for its tools, its overflow menu, its help and its save panel.
  // The names visited come from the tools' titles, so a renamed tool also renames its pictures.
  void editor() {
    // The output buttons the application adds to every editor.
    EditorHooks hooks;
    // Does nothing when called; it is set so that the editor has a pin action to offer.
    hooks.pin = [](const QImage&, double, const std::string&) {};
    hooks.agentControls = [](EditorSession& session) { return new EditorAgentControls(session); };
    hooks.aiControls = [](EditorSession& session) { return new EditorAIControls(session); };
    hooks.beautifyButton = [this](EditorSession& session) {
      return BeautifyEntries::editorButton(session, fx_.model().beautify());
    };
    // Owns the editor opened next. The controller and window references below are good only while
    // this object lives, which is until the step ends.
    EditorWindows windows(editorUses(fx_.model()), std::move(hooks));
    windows.open(patternImage(1280, 800, 5), 1, std::nullopt, "Screenshot 2026-06-12 at 03.22.47", std::nullopt);
    EditorWindowController& controller = *windows.controllers().back();
    EditorWindow& window = *controller.window();
    QSize defaultSize = window.size();
    // Each tool gets two visits, as its options change what the toolbar must fit. Rectangle gives
    // "editor-rectangle" and "editor-rectangle-smallest", names the text test looks for in part.
    for (AnnotationTool tool : allCases<AnnotationTool>()) {
      controller.session().edit([tool](AnnotationEditor& e) { e.setTool(tool); });
      QString name = QStringLiteral("editor-") + QString::fromStdString(std::string(title(tool))).toLower();
      // The turn before left the window at its smallest, so the size is put back before the
      // full-size visit.
      window.resize(defaultSize);
      visit(name, window);
      // The minimum is asked for again with each tool, so a minimum that changes with the tool's
      // options is followed.
      window.resize(window.minimumSize());
      visit(name + QStringLiteral("-smallest"), window);
    }
    // At the smallest size, what didn't fit waits in the overflow menu.
    if (controller.toolbar().overflowButton()->isVisible()) {
      // Depends on the loop having left the window at its smallest: at the default size the
      // overflow button may be hidden and this part skipped.
      QMenu* more = controller.toolbar().overflowMenu();
      more->popup(window.mapToGlobal(QPoint(window.width() - 40, 40)));
      visit(QStringLiteral("editor-overflow-menu"), *more);
      more->close();
    }
    window.resize(defaultSize);
    // Back to the select tool at the default size, so help and the save panel open over an
    // ordinary editor and not over whichever tool came last.
    controller.session().edit([](AnnotationEditor& e) { e.setTool(AnnotationTool::select); });
    controller.toolbar().helpButton()->click();
    if (QWidget* help = controller.toolbar().helpButton()->popover()) {
      visit(QStringLiteral("editor-help"), *help);
      help->close();
    }
    // The command has to return with its file dialog still open, which is then found as a child of
    // the editor window.
    controller.perform(EditorCommand::saveAs);
    if (auto* panel = window.findChild<QFileDialog*>()) {
      visit(QStringLiteral("editor-save-as"), *panel);
      // Turned down, so nothing is written to disk.
      panel->reject();
    }
    settle();
    // Ends what trayMenu() began: from here on Ask AI has no engine.
    askAIOn(false);
  }

  // Asks about a made-up request for a shot of display 1. The answer handler ignores the choice,
  // so rejecting the dialog only closes it.
  void approvalAlert() {
    AgentApprovalAlert alert;
    AgentCommand command(AgentAction{AgentAction::Shot{AgentShotTarget::screen(1)}});
    alert.ask(AgentApprovalPrompt(command, "claude", std::string("/usr/bin/claude"), AgentScope::screen(), "Display 1",
                                  std::nullopt),
              [](AgentApprovalChoice) {});
    if (alert.dialog()) {
      visit(QStringLiteral("agent-approval"), *alert.dialog());
      alert.dialog()->reject();
    }
    settle();
  }

  // Both handlers do nothing. The indicator is a local, so it needs no closing: it goes when the
  // step ends.
  void agentIndicator() {
    AgentIndicator indicator([](const std::filesystem::path&) {}, [] {});
    AgentCommand command(AgentAction{AgentAction::Shot{AgentShotTarget::screen(1)}});
    indicator.show("claude", command, std::nullopt, std::nullopt);
    if (indicator.panel()) visit(QStringLiteral("agent-indicator"), *indicator.panel());
  }

  void toast() {
    // The editor's toast is reached through static calls, while the agent's toast below belongs to
    // an object of its own, so the two don't replace each other.
    EditorToast::show(QObject::tr("Copied"), QStringLiteral("doc.on.doc"), 30, nullptr);
    if (QWidget* shown = EditorToast::current()) {
      visit(QStringLiteral("toast"), *shown);
      shown->close();
    }
    AgentToast notices;
    notices.show(QObject::tr("Sent to Claude Code"), QStringLiteral("paperplane"), 30);
    if (QWidget* shown = notices.current()) {
      visit(QStringLiteral("agent-toast"), *shown);
      shown->close();
    }
    // A sentence a little longer than one line: its two lines come out even.
    notices.show(QObject::tr("Copied 12 lines of text from the capture. Paste them where you need them now."),
                 QStringLiteral("doc.on.clipboard"), 30);
    if (QWidget* shown = notices.current()) {
      visit(QStringLiteral("agent-toast-two-lines"), *shown);
      shown->close();
    }
  }

  // The camera bubble as it shows without a camera.
  void cameraBubble() {
    // A feed that reports no camera and never starts one, so the bubble shows the same on a
    // machine with a webcam as on one without. The bubble takes ownership of it.
    struct NoCamera final : CameraFeed {
      void start() override {}
      void stop() override {}
      bool hasCamera() const override { return false; }
    };
    CameraBubble bubble(QRect(0, 0, 800, 600), 1, CameraBubbleSettings{}, std::make_unique<NoCamera>(), nullptr);
    bubble.show();
    visit(QStringLiteral("camera-bubble"), bubble);
  }

  void updateWindows() {
    // One driver goes through its three outcomes. Its window is asked for again after each, as the
    // driver may put up another one.
    StandardUpdateDriver driver;
    // The notes carry line breaks and a tag on purpose: the tag should be seen as typed, not turn
    // the word bold.
    UpdateFeed feed{"1.1.0", "2", "https://updates.example/Pictrove.tar.xz", 1, "",
                    "Sharper arrows.\nThe editor opens faster.\n<b>Markup</b> shows as it is."};
    driver.showFound(feed, "1.0.0 (1)", [] {});
    visit(QStringLiteral("update-found"), *driver.window());
    driver.showUpToDate("1.0.0 (1)");
    visit(QStringLiteral("update-up-to-date"), *driver.window());
    driver.showFailed(sentence(UpdateProblem::badSignature));
    visit(QStringLiteral("update-failed"), *driver.window());
  }

  // Ask AI with a long question, Explain This Error with its text unfolded,
  // and Search Captures over a small history.
  void aiWindows() {
    AIController& ai = fx_.model().ai();
    // The session is handed over to the window, which the call returns by reference, so nothing is
    // deleted here.
    AskAIWindow& ask = AskAIWindows::show(std::make_unique<AskAISession>(
        ai, patternImage(1280, 800, 7), 1.0, std::nullopt, std::nullopt, "Screenshot 2026-06-12 at 03.22.47.png"));
    ask.questionField()->setPlainText(QObject::tr("Why does the build stop at the second step, and what should I change?"));
    visit(QStringLiteral("ask-ai"), ask);
    ask.close();
    ai.explainError("TypeError: Cannot read properties of undefined (reading 'map')\n    at render (App.js:12:18)");
    // The newest entry in the controller's list is the window the line above opened. It is used
    // unchecked, so explainError() has to open one right away.
    ExplainErrorWindow& explain = *ai.windows().explainError.back();
    explain.textToggle()->click();
    visit(QStringLiteral("explain-error"), explain);
    explain.close();
    CaptureSearchWindow& search = CaptureSearchWindow::show(ai);
    visit(QStringLiteral("search-captures"), search);
    search.close();
  }

  // History with two screenshots picked for a pair, the footer offering Pair….
  void historyPicks() {
    // Pairs are offered only with this preference on, so it is set before the window opens and put
    // back at the end.
    fx_.change([](CapturePreferences& p) { p.beforeAfterPairs = true; });
    CaptureHistory shots;
    for (int i = 0; i < 4; ++i) {
      const std::filesystem::path file =
          fx_.folder.path() / ("Screenshot 2026-06-12 at 03.2" + std::to_string(i) + ".47.png");
      patternImage(640, 400, 11 * i).save(QString::fromStdString(file.string()));
      HistoryEntry entry;
      entry.id = Uuid::random();
      entry.path = file.string();
      entry.kind = CaptureKind::screenshot;
      // Each entry is a minute older than the one before, so the list runs from newest to oldest.
      entry.date = Date{1781234567.0 - 60 * i};
      entry.pixelWidth = 640;
      entry.pixelHeight = 400;
      shots.entries.push_back(entry);
    }
    // Copied, not moved: the picks and the wait for thumbnails below still need the entries and
    // their ids.
    fx_.model().setHistory(shots);
    fx_.model().showHistory();
    HistoryWindow& window = *fx_.model().historyWindow();
    // Picked with the older one first: entry 2 is two minutes older than entry 0.
    window.togglePick(shots.entries[2]);
    window.togglePick(shots.entries[0]);
    thumbnailsShown(window, shots);
    visit(QStringLiteral("history-picks"), window);
    // The model keeps this window, so the picks are cleared before it closes and don't turn up the
    // next time it is shown.
    window.clearPicks();
    window.close();
    fx_.model().setHistory(CaptureHistory{});
    fx_.change([](CapturePreferences& p) { p.beforeAfterPairs = false; });
  }

  // The Recording tab scrolled to its Camera section, with a camera on and
  // two cameras to choose from.
  void recordingCamera() {
    // Plugged in before the tab opens, so both cameras can be found when the list is filled.
    fx_.cameras.plugIn({{"/dev/video0", "Integrated Camera"}, {"/dev/video2", "Desk Camera HD"}});
    fx_.change([](CapturePreferences& p) { p.recording.camera.enabled = true; });
    fx_.model().windows().showSettings(SettingsTab::recording);
    auto* window = static_cast<SettingsView*>(fx_.model().windows().settingsWindow());
    if (auto* form = qobject_cast<SettingsForm*>(window->page(SettingsTab::recording)))
      if (auto* picker = form->findChild<QComboBox*>(QStringLiteral("cameraDevice"))) {
        // The list of cameras is read on a lane of its own. Events run first so that the work gets
        // started, then the lane is waited for, and only then is the layout steady enough to
        // scroll.
        settle();
        settleLanes({RecordingService::camerasLane});
        // The last number is the room in pixels kept above and below the picker, which brings its
        // section's other rows into view too.
        form->ensureWidgetVisible(picker, 0, 160);
      }
    visit(QStringLiteral("settings-recording-camera"), *window);
    window->close();
    // Camera and devices are put back as the steps after this one expect none.
    fx_.change([](CapturePreferences& p) { p.recording.camera.enabled = false; });
    fx_.cameras.plugIn({});
  }

  // Captures on Other Computers with two computers' captures, then empty
  // once sync is off.
  void otherComputers() {
    // Lays down the other computers' captures in the data folder before sync starts, and uses the
    // fixture's clock so their ages come out the same on each run.
    OtherComputersState state(fx_.paths.dataFolder / "Sync", fx_.now);
    Json server = Json::object();
    server["address"] = "https://dav.example/";
    server["user"] = "me";
    // Stored before start(), so the service finds a server when it comes up.
    fx_.defaults.setValue(SyncService::serverKey, server);
    SyncService& sync = fx_.model().sync();
    sync.start();
    settleLanes({SyncService::stateLane});
    // Preferences are changed on a copy and handed back whole, so the other settings keep their
    // values.
    SyncPreferences on = sync.preferences();
    on.enabled = true;
    sync.setPreferences(on);
    sync.showWindow();
    visit(QStringLiteral("other-computers"), *sync.window());
    SyncPreferences off = sync.preferences();
    off.enabled = false;
    sync.setPreferences(off);
    // The same window, still open, has to empty itself when sync goes off; it isn't shown afresh.
    visit(QStringLiteral("other-computers-empty"), *sync.window());
    sync.window()->close();
  }

  // Compress to Size asking how small a recording's copy should be.
  void compressSize() {
    CaptureItem item;
    item.id = Uuid::random();
    item.url = fx_.folder.path() / "Screencast 2026-06-12 at 03.22.47.mp4";
    // The stream is a temporary and closes at the end of this line, so the text is on disk before
    // the next line changes the size. The file has to exist for that.
    std::ofstream(item.url) << "movie";
    // Stretches the few bytes to 84.3 MB without writing them out, so the question has a
    // believable size to work from. The content is never a playable movie.
    std::filesystem::resize_file(item.url, 84'300'000);
    item.kind = CaptureKind::recording;
    CompressToSize& compress = fx_.model().actions().compressToSize();
    compress.ask(item);
    if (CompressSizeQuestion* question = compress.question()) {
      visit(QStringLiteral("compress-size"), *question);
      question->reject();
    }
  }

  // What opens in place of a tray icon where the desktop shows none.
  void statusWindow() {
    // The clock is passed as a function, so the window reads the fixture's time whenever it needs
    // it instead of the real one.
    StatusWindow window(fx_.model().statusMenu(), [this] { return fx_.model().now(); });
    window.present();
    visit(QStringLiteral("status"), window);
    window.close();
  }

  void whatsNew() {
    fx_.model().whatsNew().show();
    // Visited only when it really came up; with no window or a hidden one the step passes quietly.
    if (QWidget* window = fx_.model().whatsNew().window(); window != nullptr && window->isVisible()) {
      visit(QStringLiteral("whats-new"), *window);
      window->close();
    }
  }

  // Every tab of the one Settings window, each named after its tab.
  void settings() {
    // The window stays open from tab to tab and is closed once after the loop, so each turn only
    // changes the page.
    for (SettingsTab tab : SettingsTabs::shownOrder) {
      fx_.model().windows().showSettings(tab);
      auto* window = static_cast<SettingsView*>(fx_.model().windows().settingsWindow());
      // A listed tab without a page of its own is left out rather than visited under a wrong name.
      if (window->page(tab) == nullptr) continue;
      // fromLatin1() reads up to the ending zero, so toString() must return text that has one, as
      // a literal does. The general tab becomes "settings-general".
      visit(QStringLiteral("settings-") + QString::fromLatin1(toString(tab).data()), *window);
    }
    fx_.model().windows().settingsWindow()->close();
  }

  // Held by reference, so the fixture must outlive the catalogue.
  ModelFixture& fx_;
  Visit visit_;
};

}  // namespace pictrove
