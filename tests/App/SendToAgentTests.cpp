// Send to Agent on fakes: contexts, packs on disk, each kind of destination,
// Capture and Send, and the editor's instructions.
#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "App/AI/AIController.h"
#include "App/AI/AIWindows.h"
#include "App/History/HistoryService.h"
#include "App/Palette/CommandPalette.h"
#include "App/SendToAgent/AgentMenu.h"
#include "App/SendToAgent/EditorAgentControls.h"
#include "App/Shell/StatusMenu.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Settings/WindowCoordinator.h"
#include "Core/Capture/RememberedArea.h"
#include "Core/SendToAgent/ContextPack.h"
#include "Core/SendToAgent/PackFiles.h"
#include "App/Capture/CaptureService.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/CaptureServiceFixture.h"
#include "tests/App/EditorSupport.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/NoFileOfOurs.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

std::string readSentFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The tray's agent items over the fixture's services, as the status menu makes them.
AgentMenu::Uses agentMenuUses(CaptureServiceFixture& f) {
  return {f.state(), f.historyService(), f.sendToAgent(), f.ai(),
          [&f](SettingsTab tab) { f.settingsShown.push_back(tab); }};
}

unsigned mode(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// Send to Agent alone with the AI it asks, on the capture fixture, whose
// service runs Capture and Send.
class SendToAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SendToAgentService& agents = controller();
    agents.toast = [this](const QString& text) { toasts.push_back(text.toStdString()); };
    agents.readers.text = [](const QImage&) -> std::optional<std::string> { return "Build failed at step 3"; };
    agents.readers.redact = [](const QImage& image, double) -> std::variant<SendToAgentService::Redaction, std::string> {
      QImage covered = image;
      covered.fill(Qt::black);
      return SendToAgentService::Redaction{covered, "Build failed at [hidden]"};
    };
  }

  SendToAgentService& controller() { return fixture.sendToAgent(); }

  void useDestinations(std::vector<AgentDestination> list) {
    fixture.change([&](CapturePreferences& p) {
      p.agent.destinations = std::move(list);
      p.agent.defaultDestinationID.reset();
    });
  }

  // Sends and waits for the send to end.
  void send(const std::optional<CaptureContext>& context, bool redacting = false,
            const std::optional<Uuid>& to = std::nullopt) {
    int before = finished;
    auto connection = QObject::connect(&controller(), &SendToAgentService::sendFinished, [this] { ++finished; });
    controller().send(patternImage(80, 40), 1, context, std::nullopt, redacting, to);
    QElapsedTimer timer;
    timer.start();
    while (finished == before && timer.elapsed() < 10000) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QObject::disconnect(connection);
    ASSERT_GT(finished, before) << "the send never ended";
  }

  static void waitMs(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  fs::path packs() { return controller().packsFolder(); }
  std::vector<fs::path> packFolders() { return ModelFixture::files(packs()); }

  CaptureContext context(std::string title = "main.cpp - project") {
    CaptureContext c;
    c.appName = "XTerm";
    c.bundleIdentifier = "XTerm";
    c.windowTitle = std::move(title);
    c.date = Date{1781200000};
    return c;
  }

  CaptureServiceFixture fixture;
  std::vector<std::string> toasts;
  int finished = 0;
};

TEST_F(SendToAgentTest, ContextsFollowTheirFilesAndTheOldestIsForgotten) {
  SendToAgentService& agents = controller();
  fixture.fakes.screen.front = WindowCandidate{};
  fixture.fakes.screen.front->appName = "Code";
  fixture.fakes.screen.front->title = "";
  fixture.fakes.screen.front->ownerPID = 77;
  agents.noteFrontmost();
  ASSERT_TRUE(agents.pending());
  EXPECT_EQ(agents.pending()->bundleIdentifier, "Code");
  EXPECT_FALSE(agents.pending()->windowTitle) << "an empty title is none";

  for (int i = 0; i < 51; ++i) {
    agents.noteFrontmost();
    agents.captured("/shots/" + std::to_string(i) + ".png");
    if (i == 0) agents.captured("/shots/again.png");  // nothing pending any more
  }
  EXPECT_FALSE(agents.context(fs::path("/shots/0.png")));
  EXPECT_FALSE(agents.context(fs::path("/shots/again.png")));
  EXPECT_TRUE(agents.context(fs::path("/shots/1.png")));

  agents.captureMoved("/shots/1.png", "/saved/1.png");
  EXPECT_FALSE(agents.context(fs::path("/shots/1.png")));
  EXPECT_TRUE(agents.context(fs::path("/saved/1.png")));
  agents.captureMoved("/nowhere.png", "/shots/2.png");
  EXPECT_TRUE(agents.context(fs::path("/shots/2.png")));

  // Our own window in front gives no context.
  fixture.fakes.screen.front->ownerPID = fixture.fakes.screen.ownPid();
  agents.noteFrontmost();
  EXPECT_FALSE(agents.pending());
}

TEST_F(SendToAgentTest, APackIsPrivateNamedByItsWriteTimeAndCarriesTheContext) {
  useDestinations({AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard)});
  send(context());
  std::vector<fs::path> folders = packFolders();
  ASSERT_EQ(folders.size(), 1u);
  const fs::path& pack = folders.front();
  EXPECT_EQ(mode(packs()), 0700u);
  EXPECT_EQ(mode(pack), 0700u);
  // The write time (the fixture's now, in UTC), not the older capture time.
  EXPECT_EQ(pack.filename().string().substr(0, 19), "2026-06-12 03.22.47");
  for (const char* name : {"screenshot.png", "context.md", "context.json"}) EXPECT_EQ(mode(pack / name), 0600u) << name;

  std::optional<ContextPack> written = ContextPack::decode(readSentFile(pack / "context.json"));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->capturedAt, Date{1781200000});
  ASSERT_TRUE(written->app);
  EXPECT_EQ(written->app->windowTitle, "main.cpp - project");
  EXPECT_EQ(written->text, "Build failed at step 3");
  EXPECT_EQ(written->image.path, (pack / "screenshot.png").string());
  EXPECT_EQ(written->image.width, 80);

  const std::vector<std::pair<std::string, QByteArray>>& formats = fixture.fakes.clipboard.formats;
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].first, "text/plain");
  EXPECT_NE(formats[0].second.indexOf(QByteArray::fromStdString(std::string(AgentDestination::defaultPrompt))), -1);
  EXPECT_EQ(formats[1].first, "image/png");
  EXPECT_EQ(formats[1].second.toStdString(), readSentFile(pack / "screenshot.png"));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], "Copied the prompt and the screenshot. Paste them into your agent.");
}

// The repository a title leads to is the person's, and so is whatever
// stands at its .git or .git/HEAD: a FIFO nobody writes, /dev/zero, a huge
// file or a folder gives a repository without a branch, at once.
TEST_F(SendToAgentTest, WhateverStandsInARepositorysGitFilesTheReadEnds) {
  const fs::path home = fixture.fakes.paths.home, repository = home / "Projects" / "shop";
  auto found = [&]() -> std::optional<std::optional<RepositoryInfo>> {
    std::optional<std::optional<RepositoryInfo>> answer;
    QObject owner;
    Background::run(
        Background::pool(), &owner, [c = context("me@host: ~/Projects/shop"), home = home.string()] {
          return SendToAgentService::repository(c, home);
        },
        [&](std::optional<RepositoryInfo> info) { answer = std::move(info); });
    serveEventsUntil([&] { return answer.has_value(); });
    return answer;
  };
  fs::create_directories(repository / ".git");
  std::ofstream(repository / ".git" / "HEAD") << "ref: refs/heads/main\n";
  auto read = found();
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->branch, "main");

  for (const char* place : {".git/HEAD", ".git"}) {
    for (const NoFileOfOurs& thing : noFilesOfOurs) {
      SCOPED_TRACE(std::string(place) + ", " + thing.name);
      fs::remove_all(repository);
      fs::create_directories(repository / ".git");
      const fs::path file = repository / place;
      fs::remove_all(file);
      if (!thing.make(file)) continue;
      auto answer = found();
      // A reader still waiting at the FIFO is let go before the check.
      if (int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
      ASSERT_TRUE(answer) << "the read never ended";
      if (std::string_view(place) == ".git/HEAD") {
        ASSERT_TRUE(*answer);
        EXPECT_EQ((*answer)->path, repository.string());
        EXPECT_FALSE((*answer)->branch);
      }
      EXPECT_TRUE(thing.unchanged(file));
    }
  }
}

TEST_F(SendToAgentTest, TheBrowserAddressIsReadFromTheFrontWindowsFieldOrLeftOut) {
  useDestinations({AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard)});
  fixture.change([](CapturePreferences& p) { p.agent.includeBrowserAddress = true; });
  struct Case {
    const char* what;
    const char* windowClass;
    const char* field;
    std::chrono::milliseconds delay;
    std::optional<std::string> url;
  };
  using std::chrono::milliseconds;
  for (const Case& c : {
           Case{"a browser's address, trimmed", "Google-chrome", "  https://shop.example/a?b=1  ", milliseconds(0),
                "https://shop.example/a?b=1"},
           Case{"a field that holds no address", "Google-chrome", "search words", milliseconds(0), std::nullopt},
           Case{"no browser: not asked", "XTerm", "https://shop.example/", milliseconds(0), std::nullopt},
           Case{"a browser answering too late", "Google-chrome", "https://late.example/", milliseconds(2500),
                std::nullopt},
       }) {
    SCOPED_TRACE(c.what);
    fs::remove_all(packs());
    {
      std::lock_guard lock(fixture.fakes.elements->mutex);
      fixture.fakes.elements->addresses = {{"Shop - Google Chrome", c.field}};
      fixture.fakes.elements->delay = c.delay;
    }
    CaptureContext front = context("Shop - Google Chrome");
    front.bundleIdentifier = c.windowClass;
    send(front);
    std::vector<fs::path> folders = packFolders();
    ASSERT_EQ(folders.size(), 1u);
    std::optional<ContextPack> written = ContextPack::decode(readSentFile(folders.front() / "context.json"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->url, c.url);
  }
}

TEST_F(SendToAgentTest, ARedactedSendHidesTheTitleTextAndPicture) {
  useDestinations({AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard)});
  const std::string token = "ghp_0123456789abcdefABCDEF0123456789";
  // The text is the redaction's own: the redacted picture is never read again.
  controller().readers.text = [token](const QImage&) -> std::optional<std::string> {
    ADD_FAILURE() << "read again";
    return "key " + token;
  };
  controller().readers.redact = [](const QImage& image, double) -> std::variant<SendToAgentService::Redaction, std::string> {
    QImage covered = image;
    covered.fill(Qt::black);
    return SendToAgentService::Redaction{covered, "key [hidden]"};
  };
  send(context("deploy " + token + " - zsh"), true);
  std::vector<fs::path> folders = packFolders();
  ASSERT_EQ(folders.size(), 1u);
  for (const char* name : {"context.md", "context.json"}) {
    std::string text = readSentFile(folders[0] / name);
    EXPECT_EQ(text.find(token), std::string::npos) << name;
    EXPECT_NE(text.find("deploy [hidden] - zsh"), std::string::npos) << name;
    EXPECT_NE(text.find("key [hidden]"), std::string::npos) << name;
  }
  QImage shot(QString::fromStdString((folders[0] / "screenshot.png").string()));
  EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0u) << "the redacted picture went out";
}

// A send whose text and hiding take long says it is under way before it is
// done, then says it is; a quick one says only that it is done.
TEST_F(SendToAgentTest, EverySendAnswersAtOnceWhateverItsPackTakes) {
  useDestinations({AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard)});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  controller().readers.redact = [released](const QImage& image, double) -> std::variant<SendToAgentService::Redaction, std::string> {
    released.wait();
    return SendToAgentService::Redaction{image, "Build failed at step 3"};
  };
  int before = finished;
  auto connection = QObject::connect(&controller(), &SendToAgentService::sendFinished, [this] { ++finished; });
  controller().send(patternImage(80, 40), 1, context(), std::nullopt, true, std::nullopt);
  waitMs(int(SendToAgentService::slowSendNotice.count()) + 200);
  ASSERT_EQ(toasts.size(), 1u) << "nothing said while the pack was made";
  EXPECT_EQ(toasts[0], "Getting the screenshot ready to send\u2026");
  release.set_value();
  QElapsedTimer timer;
  timer.start();
  while (finished == before && timer.elapsed() < 10000) waitMs(5);
  QObject::disconnect(connection);
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[1], "Copied the prompt and the screenshot. Paste them into your agent.");

  toasts.clear();
  send(context());
  waitMs(int(SendToAgentService::slowSendNotice.count()) + 100);
  EXPECT_EQ(toasts, std::vector<std::string>{"Copied the prompt and the screenshot. Paste them into your agent."});

}

TEST_F(SendToAgentTest, PruningKeepsTheNewPackAndLeavesOtherNamesAndLinksAlone) {
  useDestinations({AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard)});
  fs::create_directories(packs());
  for (int i = 0; i < 31; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "2026-06-12 03.%02d.00 %08x", i, i);
    fs::create_directories(packs() / name);
  }
  fs::create_directories(packs() / "notes");
  fs::create_directories(fixture.fakes.folder.path() / "elsewhere" / "keep");
  fs::create_directory_symlink(fixture.fakes.folder.path() / "elsewhere", packs() / "2000-01-01 00.00.00 deadbeef");
  // A capture much older than every pack still keeps its own pack.
  CaptureContext old = context();
  old.date = Date{1000000000};
  send(old);

  std::vector<fs::path> left = packFolders();
  std::vector<std::string> names;
  for (const fs::path& p : left) names.push_back(p.filename().string());
  EXPECT_EQ(left.size(), 30u + 2u);
  EXPECT_TRUE(std::count(names.begin(), names.end(), "notes"));
  EXPECT_TRUE(fs::is_symlink(packs() / "2000-01-01 00.00.00 deadbeef"));
  EXPECT_TRUE(fs::exists(fixture.fakes.folder.path() / "elsewhere" / "keep"));
  EXPECT_FALSE(fs::exists(packs() / "2026-06-12 03.00.00 00000000"));
  EXPECT_FALSE(fs::exists(packs() / "2026-06-12 03.01.00 00000001"));
  EXPECT_TRUE(fs::exists(packs() / "2026-06-12 03.02.00 00000002"));
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.rfind("2026-06-12 03.22.47", 0) == 0; }),
            1);
}

TEST_F(SendToAgentTest, MarkdownSendsInOneSecondGetTheirOwnNames) {
  AgentDestination markdown = AgentDestination::make(Uuid::random(), AgentDestinationKind::markdownFile, "Notes");
  fs::path folder = fixture.fakes.folder.path() / "notes";
  markdown.folderPath = folder.string();
  useDestinations({markdown});
  fs::create_directories(folder);
  // The capture time in the test's zone (UTC) names the files; a Markdown
  // file of a later name is there already, without its picture.
  const std::string base = "Screenshot context 2026-06-11 17.46.40";
  std::ofstream(folder / (base + " 2.md")) << "mine";
  send(context());
  send(context());
  std::vector<std::string> names;
  for (const fs::path& p : ModelFixture::files(folder)) names.push_back(p.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{base + " 2 2.md", base + " 2.md", base + " 2.png", base + ".md",
                                             base + ".png"}));
  EXPECT_EQ(readSentFile(folder / (base + " 2.md")), "mine");
  std::string second = readSentFile(folder / (base + " 2 2.md"));
  EXPECT_NE(second.find("](<" + base + " 2.png>)"), std::string::npos) << second;
  EXPECT_EQ(toasts.back(), "Saved " + base + " 2 2.md and the screenshot.");
}

// The GUI thread reads no picture back and writes no file: while it serves
// no events, the Markdown destination's files still appear, and the
// clipboard gets the picture from the pack even once its file is gone.
TEST_F(SendToAgentTest, HandingAPackOnTouchesNoFileOnTheGuiThread) {
  // Waits without serving the GUI thread's events.
  auto appears = [](const std::function<bool()>& there) {
    for (int i = 0; i < 2000 && !there(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return there();
  };
  auto connection = QObject::connect(&controller(), &SendToAgentService::sendFinished, [this] { ++finished; });
  const auto packWritten = [this] {
    std::vector<fs::path> folders = packFolders();
    return folders.size() == 1 && fs::exists(folders.front() / "context.json");
  };

  AgentDestination markdown = AgentDestination::make(Uuid::random(), AgentDestinationKind::markdownFile, "Notes");
  const fs::path notes = fixture.fakes.folder.path() / "notes";
  markdown.folderPath = notes.string();
  useDestinations({markdown});
  const std::string base = "Screenshot context 2026-06-11 17.46.40";
  controller().send(patternImage(80, 40), 1, context(), std::nullopt, false, std::nullopt);
  ASSERT_TRUE(appears([&] { return fs::exists(notes / (base + ".md")); })) << "the Markdown file waits on the GUI thread";
  ASSERT_TRUE(serveEventsUntil([&] { return finished == 1; }));
  EXPECT_EQ(toasts.back(), "Saved " + base + ".md and the screenshot.");
  ASSERT_EQ(packFolders().size(), 1u);
  EXPECT_EQ(readSentFile(notes / (base + ".png")), readSentFile(packFolders().front() / "screenshot.png"));

  fs::remove_all(packs());
  useDestinations({AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard)});
  controller().send(patternImage(80, 40), 1, context(), std::nullopt, false, std::nullopt);
  ASSERT_TRUE(appears(packWritten));
  fs::remove(packFolders().front() / "screenshot.png");
  ASSERT_TRUE(serveEventsUntil([&] { return finished == 2; }));
  QObject::disconnect(connection);
  const auto& formats = fixture.fakes.clipboard.formats;
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[1].first, "image/png");
  QImage copied;
  EXPECT_TRUE(copied.loadFromData(formats[1].second, "PNG"));
  EXPECT_EQ(copied.size(), QSize(80, 40));
  EXPECT_EQ(toasts.back(), "Copied the prompt and the screenshot. Paste them into your agent.");
}

TEST_F(SendToAgentTest, TerminalsAndCommandsFailWithTheirSentencesAndKeepThePack) {
  AgentDestination claude = AgentDestination::make(Uuid::random(), AgentDestinationKind::claudeCode);
  AgentDestination iTerm = claude;
  iTerm.id = Uuid::random();
  iTerm.terminal = TerminalApp::iTerm;
  AgentDestination empty = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand, "Mine");
  useDestinations({claude, iTerm, empty});
  fixture.fakes.launcher.programs["claude"] = "/usr/bin/claude";

  send(context(), false, claude.id);
  EXPECT_EQ(toasts.back(), "Terminal isn't installed. Pick another terminal in Settings, Send to Agent.");
  fixture.fakes.launcher.programs["konsole"] = "/usr/bin/konsole";
  fixture.fakes.launcher.programs["gnome-terminal"] = "/usr/bin/gnome-terminal";
  send(context(), false, iTerm.id);
  EXPECT_EQ(toasts.back(), "iTerm isn't installed. Pick another terminal in Settings, Send to Agent.");
  send(context(), false, empty.id);
  EXPECT_EQ(toasts.back(), "Mine has no command yet. Add one in Settings, Send to Agent.");
  EXPECT_TRUE(fixture.fakes.launcher.started.empty());
  EXPECT_EQ(packFolders().size(), 3u);

  // An agent that isn't installed opens no terminal.
  fixture.fakes.launcher.programs.erase("claude");
  send(context(), false, claude.id);
  EXPECT_EQ(toasts.back(),
            "claude isn't installed, so there is nothing to open. Install it or pick another destination in "
            "Settings, Send to Agent.");
  EXPECT_TRUE(fixture.fakes.launcher.started.empty());
  fixture.fakes.launcher.programs["claude"] = "/usr/bin/claude";

  // The first terminal of the list that is installed; one shell parses the
  // line, and the prompt and the folder come beside it.
  send(context(), false, claude.id);
  ASSERT_EQ(fixture.fakes.launcher.started.size(), 1u);
  const std::vector<std::string>& args = fixture.fakes.launcher.started[0];
  ASSERT_EQ(args.size(), 8u);
  EXPECT_EQ(args[0], "/usr/bin/gnome-terminal");
  EXPECT_EQ(args[1], "--");
  EXPECT_EQ(args[2], "/bin/sh");
  EXPECT_EQ(args[3], "-c");
  EXPECT_NE(args[4].find("cd \"${PICTROVE_WORKING_FOLDER}\" && claude \"${PICTROVE_REQUEST}\""), std::string::npos)
      << args[4];
  EXPECT_EQ(args[5], "/bin/sh");
  EXPECT_EQ(args[6].rfind(std::string(AgentDestination::defaultPrompt), 0), 0u) << args[6];
  // Without a repository it runs in the pack's folder.
  EXPECT_EQ(args[7].rfind(packs().string() + "/", 0), 0u) << args[7];
  // Confirmed once the terminal has stayed open a moment, naming the agent once.
  const std::size_t shown = toasts.size();
  waitMs(SendToAgentService::terminalSettleMs + 300);
  ASSERT_EQ(toasts.size(), shown + 1);
  EXPECT_EQ(toasts.back(), "Opened Claude Code in Terminal.");
  fixture.fakes.launcher.running[0](0);  // closed later by the person: nothing more
  EXPECT_EQ(toasts.size(), shown + 1);
}

// A terminal that ends at once with a failure is an error, not "Opened"; one
// that hands the command on and ends well is opened at once.
TEST_F(SendToAgentTest, ATerminalThatClosesAtOnceSaysSo) {
  AgentDestination mine = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand, "Viewer");
  mine.command = "xdg-open {image}";
  useDestinations({mine});
  fixture.fakes.launcher.programs["x-terminal-emulator"] = "/usr/bin/x-terminal-emulator";
  send(context());
  ASSERT_EQ(fixture.fakes.launcher.running.size(), 1u);
  const std::size_t shown = toasts.size();
  fixture.fakes.launcher.running[0](1);
  ASSERT_EQ(toasts.size(), shown + 1);
  EXPECT_EQ(toasts.back(), "x-terminal-emulator closed at once with exit code 1, so nothing ran in it.");
  waitMs(SendToAgentService::terminalSettleMs + 300);
  EXPECT_EQ(toasts.size(), shown + 1) << "no confirmation after it";

  send(context());
  ASSERT_EQ(fixture.fakes.launcher.running.size(), 2u);
  fixture.fakes.launcher.running[1](0);
  EXPECT_EQ(toasts.back(), "Started \u201CViewer\u201D in Terminal.");
}

// A command whose values another shell would read as code never starts; the
// toast says which placeholder and which form.
TEST_F(SendToAgentTest, ARefusedCommandRunsNothingAndSaysWhy) {
  AgentDestination piped = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand, "Piped");
  piped.command = "echo {title} | sh";
  AgentDestination remote = piped;
  remote.id = Uuid::random();
  remote.command = "ssh host \"claude {prompt}\"";
  remote.runsInBackground = true;
  useDestinations({piped, remote});
  fixture.fakes.launcher.programs["x-terminal-emulator"] = "/usr/bin/x-terminal-emulator";
  send(context(), false, piped.id);
  EXPECT_EQ(toasts.back(),
            "Pictrove can't pass the window title safely to `sh`; put {title} where it is an argument, e.g. `claude "
            "{prompt}`.");
  send(context(), false, remote.id);
  EXPECT_EQ(toasts.back(),
            "Pictrove can't pass the prompt safely to `ssh`; put {prompt} where it is an argument, e.g. `claude "
            "{prompt}`.");
  EXPECT_TRUE(fixture.fakes.launcher.started.empty());
  EXPECT_EQ(packFolders().size(), 2u) << "the packs stay";
}

TEST_F(SendToAgentTest, ABackgroundCommandReportsItsExitStatus) {
  AgentDestination mine = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand, "Uploader");
  mine.command = "cp {image} {folder}";
  mine.runsInBackground = true;
  useDestinations({mine});
  send(context());
  ASSERT_EQ(fixture.fakes.launcher.running.size(), 1u);
  EXPECT_EQ(fixture.fakes.launcher.started[0][0], "/bin/sh");
  EXPECT_EQ(fixture.fakes.launcher.started[0][1], "-c");
  EXPECT_EQ(toasts, std::vector<std::string>{"Sent to Uploader."});
  fixture.fakes.launcher.running[0](0);
  EXPECT_EQ(toasts.size(), 1u);
  fixture.fakes.launcher.running[0](2);
  EXPECT_EQ(toasts.back(), "Uploader stopped with exit code 2.");

  fixture.fakes.launcher.failure = "No such file or directory";
  send(context());
  EXPECT_EQ(toasts.back(), "Couldn't run Uploader: No such file or directory");
  EXPECT_EQ(toasts.size(), 3u) << "no confirmation after a failed launch";
}

TEST_F(SendToAgentTest, WithoutDestinationsNothingIsWritten) {
  useDestinations({});
  send(context());
  EXPECT_EQ(toasts, std::vector<std::string>{"Add a destination in Settings, Send to Agent first."});
  EXPECT_FALSE(fs::exists(packs()));

  // A missing file says so, once a worker found it gone.
  controller().send(fixture.fakes.folder.path() / "gone.png", 0, {}, false, std::nullopt);
  EXPECT_EQ(toasts.size(), 1u) << "the file is read off the GUI thread";
  EXPECT_TRUE(serveEventsUntil([&] { return toasts.size() == 2; }));
  EXPECT_EQ(toasts.back(), "Couldn't read gone.png, so nothing was sent.");
  EXPECT_FALSE(fs::exists(packs()));
}

TEST_F(SendToAgentTest, CopyingEmptyInstructionsBeepsAndLeavesTheClipboard) {
  AnnotationInstructions none;
  controller().copyInstructions(none, patternImage(20, 20), 1, false);
  EXPECT_EQ(fixture.beeps, 1);
  EXPECT_EQ(fixture.fakes.clipboard.copies, 0);
  EXPECT_EQ(toasts, std::vector<std::string>{"Add numbered markers, shapes or notes first."});

  AnnotationInstructions one;
  one.marks.push_back(InstructionMark{});
  controller().copyInstructions(one, patternImage(20, 20), 1, true);
  const auto& formats = fixture.fakes.clipboard.formats;
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_EQ(formats[0].first, "text/plain");
  EXPECT_EQ(formats[0].second.toStdString(), one.json());
  EXPECT_EQ(formats[1].first, "application/json");
  EXPECT_EQ(formats[2].first, "image/png");
  EXPECT_EQ(toasts.back(), "Copied the instructions as JSON and the image.");
}

TEST_F(SendToAgentTest, CaptureAndSendSavesNothingAndCancellingEndsThePick) {
  useDestinations({AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard)});
  fixture.fakes.screen.front = WindowCandidate{};
  fixture.fakes.screen.front->appName = "XTerm";
  fixture.fakes.screen.front->title = "build";
  fixture.fakes.screen.front->ownerPID = 99;

  fixture.fakes.surfaces.area.reset();
  fixture.capture().captureAndSendToAgent();
  EXPECT_FALSE(fixture.isPicking());
  EXPECT_FALSE(fs::exists(packs()));
  EXPECT_FALSE(RememberedArea::load(fixture.fakes.defaults));

  fixture.fakes.surfaces.area = Rect(10, 20, 30, 40);
  int before = finished;
  QObject::connect(&controller(), &SendToAgentService::sendFinished, [this] { ++finished; });
  fixture.capture().captureAndSendToAgent();
  EXPECT_FALSE(fixture.isPicking());
  QElapsedTimer timer;
  timer.start();
  while (finished == before && timer.elapsed() < 10000) QCoreApplication::processEvents();
  ASSERT_EQ(packFolders().size(), 1u);
  QImage shot(QString::fromStdString((packFolders()[0] / "screenshot.png").string()));
  EXPECT_TRUE(samePixels(shot.convertToFormat(QImage::Format_RGB32), patternImage(400, 300).copy(10, 20, 30, 40)));
  std::optional<ContextPack> pack = ContextPack::decode(readSentFile(packFolders()[0] / "context.json"));
  ASSERT_TRUE(pack && pack->app);
  EXPECT_EQ(pack->app->windowTitle, "build");
  EXPECT_TRUE(fixture.history().entries.empty());
  EXPECT_FALSE(fs::exists(fixture.fakes.saveFolder()));
}

TEST_F(SendToAgentTest, TheTrayOffersTheLatestScreenshotToEachDestination) {
  // The tray's menu is the root's: the whole model.
  ModelFixture whole;
  auto sendItem = [&whole]() -> QMenu* {
    QMenu menu;
    StatusMenu::fill(menu, whole.model().statusMenu());
    for (QAction* action : menu.actions())
      if (action->text() == "Send Last Capture to Agent") return action->menu();
    return nullptr;
  };
  EXPECT_FALSE(sendItem()) << "no captures yet";
  HistoryEntry shot;
  shot.id = Uuid::random();
  shot.path = (whole.folder.path() / "shot.png").string();
  shot.kind = CaptureKind::screenshot;
  whole.model().setHistory(CaptureHistory{{shot}});
  EXPECT_TRUE(sendItem());

  QMenu bar;
  QMenu* destinations = AgentMenu::destinationsMenu(whole.model().preferences().agent, [](SettingsTab) {},
                                                    [](const Uuid&) {}, &bar);
  QStringList titles;
  for (QAction* action : destinations->actions()) titles << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(titles, (QStringList{"Clipboard prompt", "Markdown file and image", "Open in Claude Code", "Open in Codex",
                                 "-", "Edit Destinations\u2026"}));
  EXPECT_EQ(destinations->actions()[0]->toolTip(), "The default destination");
  EXPECT_EQ(destinations->actions()[0]->font().weight(), QFont::DemiBold);
  EXPECT_NE(destinations->actions()[1]->font().weight(), QFont::DemiBold);

  whole.change([](CapturePreferences& p) {
    p.actions.set(ActionID::sendToAgent, false);
    p.actions.set(ActionID::sendToDestination, false);
  });
  EXPECT_FALSE(sendItem()) << "both send actions are off";
  whole.change([](CapturePreferences& p) {
    p.agent.destinations.clear();
    p.agent.defaultDestinationID.reset();
  });
  QMenu* none = AgentMenu::destinationsMenu(whole.model().preferences().agent, [](SettingsTab) {},
                                            [](const Uuid&) {}, &bar);
  ASSERT_EQ(none->actions().size(), 1) << "only Edit Destinations";
}

TEST_F(SendToAgentTest, TheTrayAsksAIAboutTheLatestScreenshotWithItsSwitchActionAndEngine) {
  const fs::path file = fixture.fakes.folder.path() / "shot.png";
  ASSERT_TRUE(patternImage(60, 40).save(QString::fromStdString(file.string())));
  struct Case {
    const char* name;
    CaptureKind latest;
    bool askAI, action, engine, shown;
  } cases[] = {
      {"all on", CaptureKind::screenshot, true, true, true, true},
      {"switch off", CaptureKind::screenshot, false, true, true, false},
      {"action off", CaptureKind::screenshot, true, false, true, false},
      {"no engine", CaptureKind::screenshot, true, true, false, false},
      {"the latest is a recording", CaptureKind::recording, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HistoryEntry latest;
    latest.id = Uuid::random();
    latest.path = file.string();
    latest.kind = c.latest;
    fixture.historyService().setHistory(CaptureHistory{{latest}});
    fixture.change([&](CapturePreferences& p) {
      p.ai.askAI = c.askAI;
      p.actions.set(ActionID::askAI, c.action);
    });
    fixture.ai().sibraAI().setEngine(c.engine ? sibra::AIEngine::local() : sibra::AIEngine::off());
    QMenu menu;
    AgentMenu::addItems(menu, agentMenuUses(fixture));
    QAction* ask = nullptr;
    for (QAction* action : menu.actions())
      if (action->text() == "Ask AI about Last Capture\u2026") ask = action;
    ASSERT_EQ(ask != nullptr, c.shown);
    if (!ask) continue;
    ask->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.ai().windows().askAI.size() == 1u; }, 5000));
    EXPECT_EQ(fixture.ai().windows().askAI.back()->windowTitle(), QStringLiteral("Ask AI about shot.png"));
    fixture.ai().windows().askAI.back()->close();
  }
}

TEST_F(SendToAgentTest, EditorControlsFollowTheActionsAndSendTheAnnotatedImage) {
  std::unique_ptr<EditorSession> session =
      std::make_unique<EditorSession>(patternImage(120, 80), 1, std::nullopt, fixture.editorUses(), std::nullopt,
                                      std::nullopt);
  EditorAgentControls controls(*session);
  EXPECT_FALSE(controls.sendButton()->isHidden());
  EXPECT_FALSE(controls.copyButton()->isHidden());
  // Ask AI shows with its switch, its action and an engine, and follows the engine.
  EXPECT_TRUE(controls.askButton()->isHidden());
  fixture.change([](CapturePreferences& p) { p.ai.askAI = true; });
  fixture.ai().sibraAI().setEngine(sibra::AIEngine::off());
  EXPECT_TRUE(controls.askButton()->isHidden()) << "no engine";
  fixture.ai().sibraAI().setEngine(sibra::AIEngine::local());
  EXPECT_FALSE(controls.askButton()->isHidden());
  fixture.change([](CapturePreferences& p) { p.actions.set(ActionID::askAI, false); });
  EXPECT_TRUE(controls.askButton()->isHidden());
  fixture.change([](CapturePreferences& p) { p.actions.set(ActionID::askAI, true); });
  fixture.ai().sibraAI().setEngine(sibra::AIEngine::off());
  EXPECT_TRUE(controls.askButton()->isHidden());
  fixture.change([](CapturePreferences& p) {
    p.actions.set(ActionID::sendToAgent, false);
    p.actions.set(ActionID::copyInstructions, false);
  });
  EXPECT_FALSE(controls.sendButton()->isHidden()) << "Send to Destination still shows it";
  EXPECT_TRUE(controls.copyButton()->isHidden());
  fixture.change([](CapturePreferences& p) { p.actions.set(ActionID::sendToDestination, false); });
  EXPECT_TRUE(controls.sendButton()->isHidden());

  // Nothing drawn: nothing to copy, and the clipboard stays as it was.
  controls.copyButton()->click();
  EXPECT_EQ(fixture.beeps, 1);
  EXPECT_EQ(fixture.fakes.clipboard.copies, 0);

  useDestinations({});
  Q_EMIT controls.sendButton()->menu()->aboutToShow();
  QStringList titles;
  for (QAction* action : controls.sendButton()->menu()->actions())
    titles << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(titles, (QStringList{"-", "Copy Instructions as JSON", "Edit Destinations\u2026"}));
  controls.sendButton()->click();
  EXPECT_EQ(toasts.back(), "Add a destination in Settings, Send to Agent first.");

  // A rectangle becomes a loose mark of the instructions in the pack.
  useDestinations({AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard)});
  drawMark(*session, AnnotationTool::rectangle, {10, 10}, {60, 50});
  int before = finished;
  QObject::connect(&controller(), &SendToAgentService::sendFinished, [this] { ++finished; });
  controls.sendButton()->click();
  QElapsedTimer timer;
  timer.start();
  while (finished == before && timer.elapsed() < 10000) QCoreApplication::processEvents();
  ASSERT_EQ(packFolders().size(), 1u);
  std::optional<ContextPack> pack = ContextPack::decode(readSentFile(packFolders()[0] / "context.json"));
  ASSERT_TRUE(pack && pack->instructions);
  EXPECT_EQ(pack->instructions->marks.size(), 1u);
  controls.copyButton()->click();
  ASSERT_EQ(fixture.fakes.clipboard.formats.size(), 3u);
  EXPECT_EQ(toasts.back(), "Copied the instructions and the image.");
}

}  // namespace
}  // namespace pictrove
