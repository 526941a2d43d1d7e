#pragma once
// The agents service alone on the capture fixture, with the recording
// service whose recorder and countdown it reads, both built as the root
// builds them and a finished recording handed to the agents as the root hands
// it. The link server records starts and stops, the approver answers as the
// test says (or holds the question open), and labels are kept in memory. A
// notice's file is shown through the fixture's opener, as the root shows it;
// the Settings tabs asked for are noted.
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>

#include "App/Agents/AgentApprover.h"
#include "App/AI/AIController.h"
#include "App/Agents/AgentController.h"
#include "App/Agents/AgentLinkServer.h"
#include "App/Capture/HotkeyCenter.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/Recording/RecordingService.h"
#include "App/Recording/RecordingStage.h"
#include "App/Shell/FileManager.h"
#include "Core/Agents/AgentWireRequest.h"
#include "Platform/Fake/FakeFileAttributes.h"
#include "Platform/FrameSource.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "tests/App/CaptureServiceFixture.h"

namespace pictrove {

struct FakeAgentServer final : AgentLinkServer {
  struct Record {
    AgentRequestHandler handler;
    int starts = 0, stops = 0;
    bool running = false;
    std::optional<std::string> problem;
  };
  explicit FakeAgentServer(Record& record) : record(record) {}
  void setHandler(AgentRequestHandler handler) override { record.handler = std::move(handler); }
  void start() override {
    ++record.starts;
    record.running = true;
  }
  void stop() override {
    ++record.stops;
    record.running = false;
  }
  std::optional<std::string> problem() const override { return record.problem; }
  Record& record;
};

struct FakeApprover final : AgentApprover {
  std::vector<AgentApprovalPrompt> asked;
  // Answered at once in order; when empty the question stays open in `pending`.
  std::deque<AgentApprovalChoice> answers;
  std::function<void(AgentApprovalChoice)> pending;

  void ask(const AgentApprovalPrompt& prompt, std::function<void(AgentApprovalChoice)> done) override {
    asked.push_back(prompt);
    if (answers.empty()) {
      pending = std::move(done);
      return;
    }
    AgentApprovalChoice choice = answers.front();
    answers.pop_front();
    done(choice);
  }
  void answer(AgentApprovalChoice choice) {
    auto done = std::move(pending);
    pending = nullptr;
    done(choice);
  }
};

// Text large enough for the recogniser, on white.
// A verified caller as the attestation gives one: its process and the file
// its executable is.
inline AgentCaller verifiedCaller(std::string name, std::int64_t processID = 4242, std::int64_t startTime = 77,
                                  AgentProgramFile executable = {2049, 131072, 1000}) {
  return AgentCaller{std::move(name), processID, startTime, true, executable};
}

inline QImage textImage(int width, int height, const QString& text) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(28);
  painter.setFont(font);
  painter.setPen(QColor(20, 20, 20));
  painter.drawText(QPoint(40, 80), text);
  return image;
}

class AgentFixture : public CaptureServiceFixture {
 public:
  AgentFixture() {
    AgentSettings on;
    on.enabled = true;
    on.commandLine = true;
    on.mcp = true;
    on.requestsPerMinute = 30;
    on.save(fakes.defaults);
  }

  // Made on first use, as the root makes it.
  AgentController& agents() {
    if (!agents_) {
      AgentController::Uses uses{state(),       fakes.paths,    fakes.defaults, historyService(),
                                 fakes.screen,  fakes.surfaces, fakes.sound,    recording().recorder(),
                                 approver,      attributes,     fakes.alerts,   ai(),
                                 fakes.desktopServices().session()};
      AgentController::Hooks hooks;
      hooks.now = [this] { return fakes.now; };
      hooks.timeZone = [] { return TimeZone(); };
      hooks.grabDisplay = [this](const DisplayInfo& display) { return capture().grabDisplay(display, false, false); };
      hooks.desktopPicture = [this] { return beautify().desktopPicture(); };
      hooks.countingDown = [this] { return recording().stage().countdown() != nullptr; };
      hooks.reveal = [this](const std::filesystem::path& file) {
        FileManager::reveal(fakes.opener, fakes.alerts, alive_, file);
      };
      hooks.showSettings = [this] { settingsShown.push_back(SettingsTab::agents); };
      agents_ = std::make_unique<AgentController>(std::move(uses), std::move(hooks),
                                                  std::make_unique<FakeAgentServer>(server));
    }
    return *agents_;
  }

  // Made on first use, as the root makes it, with the fakes' sources and
  // compressor where a test sets them.
  RecordingService& recording() {
    if (!recording_) {
      hotkeys_ = std::make_unique<HotkeyCenter>(fakes.hotkeys);
      switch_ = std::make_unique<AccessibilitySwitch>(
          std::shared_ptr<AccessibilityStatus>(&fakes.accessibilityStatus, [](AccessibilityStatus*) {}));
      RecordingService::Services made;
      made.makeFrameSource = [this] { return fakes.desktopServices().makeFrameSource(); };
      made.makeAudioSource = fakes.makeAudioSource;
      made.compressor = fakes.compressor != nullptr ? fakes.compressor : &compressor_;
      made.makeReproInput = fakes.makeReproInput;
      RecordingService::Handoff handoff;
      handoff.beginCapture = [this] { return capture().beginCapture(); };
      handoff.endCapture = [this] { capture().endCapture(); };
      handoff.freezeDisplays = [this](const std::vector<DisplayInfo>& displays, std::function<void(Stills)> then,
                                      std::function<void(const CaptureError&)> failed) {
        capture().freezeDisplays(displays, std::move(then), std::move(failed));
      };
      handoff.noteFrontmost = [this] { sendToAgent().noteFrontmost(); };
      handoff.present = [this](const std::string& sentence) { capture().present(sentence); };
      handoff.showPermissionGuide = [this] { ++guidesShown; };
      handoff.copy = [this](const CaptureItem& item) { capture().copy(item); };
      handoff.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
      handoff.showRecordingSettings = [this] { settingsShown.push_back(SettingsTab::recording); };
      RecordingService::Desktop desktop{fakes.screen, fakes.surfaces,  fakes.clipboard, fakes.opener,
                                        *hotkeys_,    elementReader(), *switch_,        fakes.accessibility,
                                        toast,        windows,         fakes.desktopServices().session(),
                                        fakes.folderChooser};
      recording_ = std::make_unique<RecordingService>(state(), fakes.paths, fakes.alerts, historyService(), desktop,
                                                      [this] { return fakes.now; }, [] { return TimeZone(); },
                                                      std::move(handoff), std::move(made));
      // As the root follows it; the agents are made when the first recording is saved.
      QObject::connect(recording_.get(), &RecordingService::recordingSaved, recording_.get(),
                       [this](const std::filesystem::path& file) {
                         AppModel::recordingSaved(file, state().preferences(), agents(), ai());
                       });
    }
    return *recording_;
  }

  // The answer given at once, or nothing while it waits for the person. A
  // caller named here runs as one process throughout.
  std::optional<AgentWireResponse> send(std::vector<std::string> words, std::optional<std::string> caller = {},
                                        AgentChannel channel = AgentChannel::commandLine, std::string client = "cli") {
    std::optional<AgentCaller> verified;
    if (caller) verified = verifiedCaller(*caller);
    return sendAs(std::move(words), verified, channel, std::move(client));
  }
  std::optional<AgentWireResponse> sendAs(std::vector<std::string> words, std::optional<AgentCaller> caller,
                                          AgentChannel channel = AgentChannel::commandLine, std::string client = "cli") {
    AgentWireRequest request{"token", channel, std::move(client), std::move(words), fakes.folder.path().string()};
    late.reset();
    agents().handle(request, caller, [this](AgentWireResponse response) { late = response; });
    // A history search answers once the searcher's thread is done, other
    // commands once their files are read and written off the GUI thread (a
    // video's compression takes a while on a busy machine).
    QDeadlineTimer deadline(60000);
    while (!late && (ai().searcher().isSearching() || agents().isWorking()) && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return late;
  }

  // The JSON of a successful answer.
  static Json result(const std::optional<AgentWireResponse>& response) {
    if (!response || !response->ok) return Json();
    return json::parse(response->output).value_or(Json());
  }

  FakeAgentServer::Record server;
  FakeApprover approver;
  FakeFileAttributes attributes;
  std::optional<AgentWireResponse> late;  // the last answer, also one given later

 protected:
  void drop() override {
    agents_.reset();
    recording_.reset();
    switch_.reset();
    hotkeys_.reset();
    CaptureServiceFixture::drop();
  }

 private:
  // Gone in the other order than made, before the capture fixture's services.
  BackgroundCompressor compressor_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<HotkeyCenter> hotkeys_;
  std::unique_ptr<AccessibilitySwitch> switch_;
  std::unique_ptr<RecordingService> recording_;
  std::unique_ptr<AgentController> agents_;
};

}  // namespace pictrove
