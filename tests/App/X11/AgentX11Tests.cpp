// An agent's requests to the built application through the bundle's
// command-line tool, answered in the approval alert with the keyboard.
// Labelled x11.
#include "tests/App/X11/AppSession.h"

#include <unistd.h>

#include "Core/Base/Json.h"
#include "tests/Support/McpToolCall.h"
#include "tests/Support/SecretShapes.h"

namespace pictrove::x11test {
namespace {

using apptest::readBy;
using apptest::secretLines;
using apptest::slurpText;
using apptest::toolResult;

struct Answer {
  int exitCode = -1;
  std::string out, err;
};

class AgentOnX11 : public AppOnX11 {
 protected:
  fs::path connectionFile() const {
    return home / "run" / "K4TQ9ZV7MX.dev.lumvik.pictrove.agent" / "AgentControl" / "connection.json";
  }

  // Recordings ask for the computer's sound, which no sound server here gives.
  void launchAgents(bool enabled, int perMinute = 2) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "recording": {"systemAudio": true, "countdownSeconds": 0}}, "agents.v1": {"enabled": )" +
               (enabled ? "true" : "false") + R"(, "commandLine": true, "mcp": true, "requestsPerMinute": )" +
               std::to_string(perMinute) + R"(, "longestClip": 30}})");
  }

  static std::string probe(const fs::path& file, const QString& entries, const QString& streams = {}) {
    QStringList words{"-v", "error", "-show_entries", entries, "-of", "compact=p=0:nk=1"};
    if (!streams.isEmpty()) words << "-select_streams" << streams;
    words << QString::fromStdString(file.string());
    return run("ffprobe", words).output.toStdString();
  }

  // The tool runs from the bundle the build made, in the application's session.
  std::unique_ptr<QProcess> ask(const QStringList& words) {
    auto tool = std::make_unique<QProcess>();
    tool->setProcessEnvironment(environment());
    tool->setWorkingDirectory(QString::fromStdString(home.string()));
    tool->start(QString::fromStdString((fs::path(PICTROVE_BUNDLE) / "Helpers" / "pictrove").string()), words);
    EXPECT_TRUE(tool->waitForStarted());
    return tool;
  }

  static Answer finish(QProcess& tool) {
    Answer answer;
    if (!tool.waitForFinished(30000)) {
      tool.kill();
      tool.waitForFinished();
      return answer;
    }
    answer.exitCode = tool.exitCode();
    answer.out = tool.readAllStandardOutput().toStdString();
    answer.err = tool.readAllStandardError().toStdString();
    return answer;
  }

  Answer request(const QStringList& words) { return finish(*ask(words)); }

  std::unique_ptr<QProcess> callTool(const std::string& name, const Json& arguments) {
    return apptest::startToolCall(environment(), name, arguments);
  }

  // The first part file of the recording running in `scratch`, once written.
  static fs::path firstPart(const fs::path& scratch) {
    fs::path part;
    waitFor([&] {
      std::error_code error;
      for (const auto& folder : fs::directory_iterator(scratch, error))
        if (fs::exists(folder.path() / "Part 1.mp4")) part = folder.path() / "Part 1.mp4";
      return !part.empty();
    });
    return part;
  }

  // Brings the approval alert forward and types on it; focus starts on Deny.
  // The last request's alert may still be going as this one comes: the one
  // brought forward is one that still holds the keyboard once it has it.
  void answerAlert(const QStringList& keys) {
    ASSERT_TRUE(waitFor([] {
      QString id = QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove Agent Request$"})
                                         .output.trimmed()
                                         .split('\n')
                                         .front());
      if (id.isEmpty() || run("xdotool", {"windowactivate", "--sync", id}).exitCode != 0) return false;
      return QString::fromUtf8(run("xdotool", {"getwindowfocus"}).output.trimmed()) == id;
    }, 10000ms)) << "no alert";
    xdotool(QStringList{"key"} + keys);
  }
};

TEST_F(AgentOnX11, ShotApprovedDeniedBusyAndLimited) {
  launchAgents(true);
  if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
    GTEST_SKIP() << "this build starts no agent link";
  QImage shown = screen();
  ASSERT_FALSE(shown.isNull());

  auto shot = ask({"shot", "--screen", "1", "--no-redact", "--json"});
  answerAlert({"Tab", "space"});
  Answer approved = finish(*shot);
  ASSERT_EQ(approved.exitCode, 0) << approved.out << approved.err;
  auto result = json::parse(approved.out);
  ASSERT_TRUE(result && result->is_object()) << approved.out;
  fs::path file = (*result)["file"].get<std::string>();
  EXPECT_EQ(file.parent_path(), saveFolder);
  EXPECT_EQ(file.extension(), ".png");
  QImage saved(QString::fromStdString(file.string()));
  EXPECT_TRUE(samePixels(saved.convertToFormat(QImage::Format_RGB32), shown)) << file;
  EXPECT_FALSE(visibleWindowNamed("^Pictrove Agent Request$"));
  // The tray stands at the bottom right of this screen: the notice shows
  // above it, not at the top.
  std::optional<QRect> notice;
  EXPECT_TRUE(waitFor([&] { return (notice = visibleWindowFrame("^Pictrove Agent Notice$")).has_value(); }, 5000ms))
      << "no notice";
  if (notice) {
    EXPECT_GT(notice->top(), shown.height() / 2) << notice->y();
    EXPECT_GT(notice->left(), shown.width() / 2) << notice->x();
  }

  // While one request waits for the person, another is busy at once.
  auto waiting = ask({"shot", "--screen", "1", "--json"});
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Agent Request$"); }, 10000ms));
  Answer busy = request({"last", "--json"});
  EXPECT_EQ(busy.exitCode, 9);
  EXPECT_NE((busy.out + busy.err).find("Pictrove is handling another agent request. Try again in a moment."),
            std::string::npos)
      << busy.out << busy.err;

  // Return is Deny.
  answerAlert({"Return"});
  Answer denied = finish(*waiting);
  EXPECT_EQ(denied.exitCode, 5);
  EXPECT_NE((denied.out + denied.err).find("The request was denied in Pictrove."), std::string::npos);

  // Two a minute: the approved and the denied request used them up.
  Answer limited = request({"last"});
  EXPECT_EQ(limited.exitCode, 6);
  EXPECT_NE(limited.err.find("Too many agent requests: 2 a minute"), std::string::npos) << limited.err;
}

TEST_F(AgentOnX11, AClipOfAnOddAreaIsThreeSecondsOfVideoWithoutSoundAndLeavesTheSettings) {
  launchAgents(true);
  if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
    GTEST_SKIP() << "this build starts no agent link";
  std::string before = defaultsTextAfterTheStart();

  auto clip = ask({"record", "3", "--area", "101,51,301,201", "--json"});
  answerAlert({"Tab", "space"});
  Answer answer = finish(*clip);
  ASSERT_EQ(answer.exitCode, 0) << answer.out << answer.err;
  auto result = json::parse(answer.out);
  ASSERT_TRUE(result && result->is_object()) << answer.out;
  fs::path file = (*result)["file"].get<std::string>();
  EXPECT_EQ(file.parent_path(), saveFolder);
  EXPECT_EQ((*result)["note"], "Video only. Recordings can't be redacted.");
  EXPECT_EQ(probe(file, "stream=codec_type"), "video\n");
  EXPECT_EQ(probe(file, "stream=codec_name,width,height,pix_fmt,r_frame_rate", "v"), "h264|300|200|yuv420p|30/1\n");
  double seconds = std::atof(probe(file, "format=duration").c_str());
  EXPECT_NEAR(seconds, 3.0, 0.4);
  // Index first, and the border lay outside the area: no red in the first frame.
  std::ifstream in(file, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_LT(head.find("moov"), head.find("mdat"));
  fs::path frame = home / "frame.png";
  ASSERT_EQ(run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(file.string()), "-frames:v", "1",
                           QString::fromStdString(frame.string())})
                .exitCode,
            0);
  QImage first(QString::fromStdString(frame.string()));
  ASSERT_EQ(first.size(), QSize(300, 200));
  int red = 0;
  for (int x = 0; x < first.width(); ++x)
    for (int y : {0, 1, first.height() - 1}) {
      QColor c = first.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 90 && c.blue() < 90) ++red;
    }
  EXPECT_EQ(red, 0);
  EXPECT_EQ(defaultsText(), before);
}

TEST_F(AgentOnX11, AKilledRecordingDecodesAndTheNextStartKeepsItInUnsavedRecordings) {
  launchAgents(true);
  if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
    GTEST_SKIP() << "this build starts no agent link";
  auto clip = ask({"record", "20", "--area", "0,0,640,480", "--json"});
  answerAlert({"Tab", "space"});
  fs::path scratch = home / "cache" / "pictrove" / "Pictrove Recordings";
  fs::path part = firstPart(scratch);
  ASSERT_FALSE(part.empty()) << "no part was written";
  std::this_thread::sleep_for(3s);
  app->kill();
  app->waitForFinished();
  app.reset();
  clip->kill();
  ToolRun decoded = run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(part.string()), "-f", "null", "-"});
  EXPECT_EQ(decoded.exitCode, 0);
  // Everything up to the last whole fragment, a second or two before the kill.
  double written = std::atof(probe(part, "stream=duration", "v").c_str());
  EXPECT_GE(written, 0.5);

  launchAgents(true);
  fs::path unsaved = home / "data" / "Pictrove" / "Unsaved Recordings";
  std::vector<fs::path> kept;
  ASSERT_TRUE(waitFor([&] {
    std::error_code error;
    kept.clear();
    for (const auto& file : fs::directory_iterator(unsaved, error)) kept.push_back(file.path());
    return !kept.empty();
  }));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(std::regex_match(kept.front().filename().string(),
                               std::regex(R"(Recording \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.mp4)")));
  EXPECT_NEAR(std::atof(probe(kept.front(), "format=duration").c_str()), written, 0.1);
  EXPECT_FALSE(fs::exists(part.parent_path()));
}

// The recording's scratch folder on a small disk of its own that fills up
// mid-recording: what was written is saved. Mounting needs root.
TEST_F(AgentOnX11, AFullDiskEndsTheRecordingAndKeepsWhatWasWritten) {
  fs::path cache = home / "cache";
  fs::create_directories(cache);
  if (::geteuid() != 0 || run("mount", {"-t", "tmpfs", "-o", "size=32m,mode=0700", "tmpfs",
                                        QString::fromStdString(cache.string())})
                                  .exitCode != 0)
    GTEST_SKIP() << "mounting a small disk needs root";
  struct Unmount {
    fs::path at;
    ~Unmount() { run("umount", {"-l", QString::fromStdString(at.string())}); }
  } unmount{cache};

  launchAgents(true);
  if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
    GTEST_SKIP() << "this build starts no agent link";
  auto clip = ask({"record", "8", "--area", "0,0,640,480", "--json"});
  answerAlert({"Tab", "space"});
  fs::path scratch = cache / "pictrove" / "Pictrove Recordings";
  fs::path part = firstPart(scratch);
  ASSERT_FALSE(part.empty()) << "no part was written";
  std::this_thread::sleep_for(3s);
  // Everything left on the disk taken at once.
  {
    std::ofstream filler(cache / "filler", std::ios::binary);
    std::string block(1 << 16, '\0');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  Answer answer = finish(*clip);
  std::error_code error;
  fs::remove(cache / "filler", error);

  std::vector<fs::path> saved;
  for (const auto& file : fs::directory_iterator(saveFolder, error)) saved.push_back(file.path());
  ASSERT_EQ(saved.size(), 1u) << answer.out << answer.err;
  // Whole to its end: a damaged frame stops the decoder with an error.
  ToolRun decoded = run("ffmpeg", {"-v", "error", "-xerror", "-i", QString::fromStdString(saved.front().string()),
                                   "-f", "null", "-"});
  EXPECT_EQ(decoded.exitCode, 0);
  double seconds = std::atof(probe(saved.front(), "format=duration").c_str());
  // What was written before the disk filled, not the whole clip.
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 6.0);
  // The person is told why it ended early, in an alert of its own.
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove$"); }));
}

// An agent asks for a recording to fit a size through the tool, and for an
// image already under its goal through the MCP server: the recording is
// compressed, the image left alone.
TEST_F(AgentOnX11, AnAgentCompressesARecordingAndLeavesASmallImageAlone) {
  const fs::path clip =
      makeClip(saveFolder / "Demo.mp4", "nullsrc=s=640x360:r=30,geq=random(1)*255:128:128", 3);
  // A two-colour checkerboard: small as PNG, far larger as any JPEG.
  QImage board(400, 300, QImage::Format_RGB32);
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x) board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(20, 20, 20));
  const fs::path picture = saveFolder / "Board.png";
  ASSERT_TRUE(board.save(QString::fromStdString(picture.string())));
  seedHistory({{clip, CaptureKind::recording}, {picture, CaptureKind::screenshot}});
  const auto clipBytes = fs::file_size(clip);
  ASSERT_GT(clipBytes, 1'000'000u) << "the fixture: larger than the goal";
  launchAgents(true, 10);
  if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
    GTEST_SKIP() << "this build starts no agent link";

  auto compress = ask({"edit", "compress", QString::fromStdString(clip.string()), "--size", "0.5", "--no-redact",
                       "--json"});
  answerAlert({"Tab", "space"});
  Answer answer = finish(*compress);
  ASSERT_EQ(answer.exitCode, 0) << answer.out << answer.err;
  auto result = json::parse(answer.out);
  ASSERT_TRUE(result && result->is_object()) << answer.out;
  const fs::path copy = saveFolder / "Demo compressed.mp4";
  EXPECT_EQ((*result)["file"], copy.string());
  EXPECT_EQ((*result)["kind"], "recording");
  EXPECT_FALSE(result->contains("note")) << (*result)["note"];
  EXPECT_LE(fs::file_size(copy), 500'000u);
  EXPECT_EQ(probe(copy, "stream=codec_name", "v"), "h264\n");
  EXPECT_NEAR(std::atof(probe(copy, "format=duration").c_str()), std::atof(probe(clip, "format=duration").c_str()),
              0.1);
  EXPECT_EQ(fs::file_size(clip), clipBytes);
  EXPECT_TRUE(waitFor([&] { return !history().empty() && history().front().path == copy.string(); }))
      << "the copy isn't among the recent captures";

  const auto pictureBytes = fs::file_size(picture);
  auto server = callTool("compress_capture", {{"file", picture.string()}, {"size_mb", 5}, {"redact", false}});
  answerAlert({"Tab", "space"});
  Json called = toolResult(*server);
  ASSERT_TRUE(called.is_object()) << "no answer";
  EXPECT_EQ(called["isError"], false);
  const std::string text = called["content"][0]["text"].get<std::string>();
  EXPECT_NE(text.find("Board.png is already smaller than 5 MB"), std::string::npos) << text;
  EXPECT_NE(text.find("so nothing was written."), std::string::npos) << text;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(saveFolder)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<fs::path>{"Board.png", "Demo compressed.mp4", "Demo.mp4"}));
  EXPECT_EQ(fs::file_size(picture), pictureBytes);
}

// Pixels that aren't fully opaque.
int seeThrough(const QImage& picture) {
  QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  int count = 0;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) count += qAlpha(argb.pixel(x, y)) != 255;
  return count;
}

// Another program's terminal beside the agent, in xterm's own small type: an
// address, a key and a line with nothing to hide.
class TerminalOnX11 : public AgentOnX11 {
 protected:
  void SetUp() override {
    AgentOnX11::SetUp();
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "ai": {"search": true}}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": true, )"
               R"("requestsPerMinute": 10}})");
    if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
      GTEST_SKIP() << "this build starts no agent link";
    terminal = std::make_unique<QProcess>();
    terminal->setProcessEnvironment(environment());
    terminal->start("xterm", {"-hold", "-T", "Work terminal", "-geometry", "64x5+200+160", "-e", "printf",
                              "%s\n", "git config user.email maria.keller@example.com",
                              "export API_KEY=sk-proj-4f9Kx2LmQ8vTwZr3NbY6pHs1dJc", "Build finished in 12 seconds"});
    ASSERT_TRUE(terminal->waitForStarted());
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Work terminal$"); }, 10000ms)) << "no terminal";
    std::this_thread::sleep_for(1s);
    // Where the terminal's own pixels lie, as the server says.
    const std::string info = run("xwininfo", {"-id", windowId("^Work terminal$")}).output.toStdString();
    auto field = [&](const char* name) {
      std::smatch m;
      EXPECT_TRUE(std::regex_search(info, m, std::regex(std::string(name) + R"(:\s+(-?\d+))"))) << name << info;
      return m.empty() ? 0 : std::stoi(m[1]);
    };
    frame = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    ASSERT_FALSE(frame.isEmpty());
  }

  void TearDown() override {
    if (terminal) {
      terminal->terminate();
      if (!terminal->waitForFinished(3000)) terminal->kill();
    }
    AgentOnX11::TearDown();
  }

  // The answer to a request the person approves; an empty object on failure.
  Json approved(const QStringList& words) {
    auto tool = ask(words);
    answerAlert({"Tab", "space"});
    Answer answer = finish(*tool);
    EXPECT_EQ(answer.exitCode, 0) << answer.out << answer.err;
    auto result = json::parse(answer.out);
    if (!result || !result->is_object() || !result->contains("file")) {
      ADD_FAILURE() << answer.out << answer.err;
      return Json::object();
    }
    EXPECT_EQ((*result)["redacted"], true);
    EXPECT_GE(result->value("hiddenAreas", 0), 1) << answer.out;
    return *result;
  }

  std::unique_ptr<QProcess> terminal;
  QRect frame;  // the terminal's, on the screen
};

// The area goes through the grab of the whole screen, cut to the terminal.
TEST_F(TerminalOnX11, ARedactedAreaShotHidesTheAddressAndKeepsEveryOtherPixel) {
  xdotool({"mousemove", "1700", "900"});
  const QImage shown = screen().copy(frame);
  const std::string before = readBy(shown, home);
  ASSERT_NE(before.find("seconds"), std::string::npos) << before;
  ASSERT_NE(before.find("sk-proj"), std::string::npos) << before;

  const QString area = QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
  Json result = approved({"shot", "--area", area, "--json"});
  ASSERT_TRUE(result.contains("file"));
  const fs::path file = result["file"].get<std::string>();
  QImage saved(QString::fromStdString(file.string()));
  ASSERT_EQ(saved.size(), shown.size());
  EXPECT_EQ(seeThrough(saved), 0);

  // Only the lines of the address and the key changed, two of the five.
  const QImage rgb = saved.convertToFormat(QImage::Format_RGB32);
  const int below = 2 * rgb.height() / 5 + 6;
  int changedBelow = 0, changedAbove = 0;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      if ((rgb.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF)) ++(y < below ? changedAbove : changedBelow);
  EXPECT_GT(changedAbove, 0);
  EXPECT_EQ(changedBelow, 0);
  const std::string after = readBy(rgb, home);
  EXPECT_EQ(after.find("keller"), std::string::npos) << after;
  EXPECT_EQ(after.find("example"), std::string::npos) << after;
  EXPECT_EQ(after.find("sk-proj"), std::string::npos) << after;
  EXPECT_NE(after.find("seconds"), std::string::npos) << after;

  // The search index holds text of the picture, and nothing it hides.
  const fs::path indexFile = home / "data" / "Pictrove" / "SearchIndex.json";
  std::string indexed;
  EXPECT_TRUE(waitFor([&] {
    auto index = json::parse(slurpText(indexFile));
    if (!index) return false;
    std::function<void(const Json&)> find = [&](const Json& v) {
      if (v.is_object() && v.contains("path") && v["path"] == file.string() && v.contains("text"))
        indexed = v["text"].get<std::string>();
      else if (v.is_object() || v.is_array())
        for (const auto& item : v) find(item);
    };
    find(*index);
    return !indexed.empty();
  }, 60000ms)) << "the shot wasn't indexed with text";
  EXPECT_EQ(QString::fromStdString(indexed).toLower().indexOf("keller"), -1) << indexed;
}

TEST_F(TerminalOnX11, ARedactedWindowShotHidesTheAddressTheApprovalPromised) {
  Json result = approved({"shot", "--window", "Work terminal", "--json"});
  ASSERT_TRUE(result.contains("file"));
  QImage saved(QString::fromStdString(result["file"].get<std::string>()));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(seeThrough(saved), 0);
  const std::string after = readBy(saved, home);
  EXPECT_EQ(after.find("keller"), std::string::npos) << after;
  EXPECT_EQ(after.find("example"), std::string::npos) << after;
  EXPECT_EQ(after.find("sk-proj"), std::string::npos) << after;
  EXPECT_NE(after.find("seconds"), std::string::npos) << after;
}

// Every shape of secret in a terminal, in light and dark, in small and large
// type, and what an agent gets of it through each road: shots, copies, text,
// the MCP tools, a search and Capture and Send's pack. The secrets are made
// up, shaped as their issuers write them.
struct SecretFont {
  const char* name;
  QStringList arguments;  // xterm's
  double copyScale = 0.6;
};

class SecretsOnX11 : public AgentOnX11, public apptest::AgentRoads, public ::testing::WithParamInterface<SecretFont> {
 protected:
  void SetUp() override {
    AgentOnX11::SetUp();
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "ai": {"search": true, "copyText": true, "autoRedact": true}}, "agents.v1": {"enabled": true, )"
               R"("commandLine": true, "mcp": true, "requestsPerMinute": 30}})");
    if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
      GTEST_SKIP() << "this build starts no agent link";
    terminal = std::make_unique<QProcess>();
    terminal->setProcessEnvironment(environment());
    QStringList words{"-hold", "-T", "Secrets terminal", "-geometry", "70x36+40+40"};
    words << GetParam().arguments << "-e" << "printf" << "%s\n";
    for (const char* line : secretLines) words << line;
    terminal->start("xterm", words);
    ASSERT_TRUE(terminal->waitForStarted());
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Secrets terminal$"); }, 10000ms)) << "no terminal";
    std::this_thread::sleep_for(1s);
  }

  void TearDown() override {
    if (terminal) {
      terminal->terminate();
      if (!terminal->waitForFinished(3000)) terminal->kill();
    }
    AgentOnX11::TearDown();
  }

  // The alert of the last request gone, so that the next one's is the one answered.
  static void alertGone() {
    EXPECT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Agent Request$"); }, 10000ms));
  }

  std::string approvedOutput(const QStringList& words) override {
    auto tool = ask(words);
    answerAlert({"Tab", "space"});
    Answer answer = finish(*tool);
    alertGone();
    EXPECT_EQ(answer.exitCode, 0) << answer.out << answer.err;
    return answer.out;
  }

  Json approvedTool(const std::string& name, const Json& arguments) override {
    auto server = callTool(name, arguments);
    answerAlert({"Tab", "space"});
    Json result = toolResult(*server);
    alertGone();
    return result;
  }

  std::string newestCapture() override { return history().empty() ? std::string() : history().front().path; }

  std::unique_ptr<QProcess> terminal;
};

TEST_P(SecretsOnX11, NoRoadHandsAnAgentASecret) {
  apptest::expectNoRoadHandsASecret(*this, {"shot", "--window", "Secrets terminal"}, home, saveFolder,
                                    GetParam().copyScale);

  // Capture and Send over the terminal, with hiding on: the pack's picture
  // and its text, which is the reading the picture was redacted by.
  const std::optional<QRect> frame = visibleWindowFrame("^Secrets terminal$");
  ASSERT_TRUE(frame);
  const int left = frame->left(), top = frame->top(), right = frame->right(), bottom = frame->bottom();
  xdotool({"windowactivate", "--sync", windowId("^Secrets terminal$")});
  xdotool({"mousemove", "1700", "1000"});
  press("super+shift+a");
  pickerOpens();
  xdotool({"mousemove", QString::number(left), QString::number(top), "mousedown", "1", "mousemove",
           QString::number((left + right) / 2), QString::number((top + bottom) / 2), "mousemove",
           QString::number(right), QString::number(bottom), "mouseup", "1"});
  const fs::path packs = home / "data" / "Pictrove" / "Packs";
  fs::path pack;
  ASSERT_TRUE(waitFor([&] {
    std::error_code error;
    for (const auto& e : fs::directory_iterator(packs, error))
      if (fs::exists(e.path() / "context.md")) pack = e.path();
    return !pack.empty();
  }, 60000ms)) << "no pack";
  apptest::expectHidden(pack / "screenshot.png", home, "Capture and Send's picture");
  const std::string markdown = apptest::slurpText(pack / "context.md");
  apptest::expectHiddenPageText(markdown, "Capture and Send's text");
  apptest::expectHiddenText(apptest::slurpText(pack / "context.json"), "Capture and Send's JSON");
}

INSTANTIATE_TEST_SUITE_P(Fonts, SecretsOnX11,
                         ::testing::Values(SecretFont{"FixedBitmapLight", {}},
                                           SecretFont{"DejaVuMono13Light", {"-fa", "DejaVu Sans Mono", "-fs", "13"}},
                                           SecretFont{"DejaVuMono11Dark",
                                                      {"-fa", "DejaVu Sans Mono", "-fs", "11", "-bg", "black", "-fg", "white"},
                                                      0.8},
                                           SecretFont{"DejaVuMono14Dark",
                                                      {"-fa", "DejaVu Sans Mono", "-fs", "14", "-bg", "#1e1e1e", "-fg",
                                                       "#d4d4d4"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentOnX11, WithAgentsOffTheToolSaysSo) {
  launchAgents(false);
  Answer off = request({"last"});
  // The application runs, so "isn't running" means the tool has no link yet.
  if (off.exitCode == 3 && off.err.find("isn't running") != std::string::npos)
    GTEST_SKIP() << "this build's tool has no agent link";
  EXPECT_EQ(off.exitCode, 4) << off.err;
  EXPECT_NE(off.err.find("Agents is off. Turn it on in Pictrove Settings, Agents."), std::string::npos) << off.err;
}

}  // namespace
}  // namespace pictrove::x11test
