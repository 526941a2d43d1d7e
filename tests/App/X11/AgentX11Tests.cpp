// An agent's requests to the built application through the bundle's
// command-line tool, answered in the approval alert with the keyboard.
// Labelled x11.
#include "tests/App/X11/AppSession.h"

#include <unistd.h>

#include "Core/Base/Json.h"

namespace pictrove::x11test {
namespace {

std::string slurpText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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

  // A tool call as an agent makes it through the bundle's MCP server.
  std::unique_ptr<QProcess> callTool(const std::string& name, const Json& arguments) {
    auto server = std::make_unique<QProcess>();
    server->setProcessEnvironment(environment());
    server->start(QString::fromStdString((fs::path(PICTROVE_BUNDLE) / "Helpers" / "pictrove-mcp").string()), {});
    EXPECT_TRUE(server->waitForStarted());
    Json call = {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"},
                 {"params", {{"name", name}, {"arguments", arguments}}}};
    server->write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                  R"("capabilities":{},"clientInfo":{"name":"test-agent","version":"1"}}})"
                  "\n"
                  R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                  "\n");
    server->write(QByteArray::fromStdString(call.dump() + "\n"));
    // Nothing turns the event loop here to write it later.
    while (server->bytesToWrite() > 0 && server->waitForBytesWritten(5000)) {
    }
    return server;
  }

  // The call's result, once the server has answered it.
  static Json toolResult(QProcess& server) {
    Json result;
    QByteArray pending;
    waitFor([&] {
      server.waitForReadyRead(200);
      pending += server.readAllStandardOutput();
      for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
        auto message = json::parse(pending.left(end).toStdString());
        if (message && (*message)["id"] == 2) result = (*message)["result"];
      }
      return !result.is_null();
    }, 60000ms);
    server.closeWriteChannel();
    if (!server.waitForFinished(5000)) server.kill();
    return result;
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
  // brought forward is one that stays long enough to take the focus.
  void answerAlert(const QStringList& keys) {
    ASSERT_TRUE(waitFor([] {
      QString id = QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove Agent Request$"})
                                         .output.trimmed()
                                         .split('\n')
                                         .front());
      return !id.isEmpty() && run("xdotool", {"windowactivate", "--sync", id}).exitCode == 0;
    }, 10000ms)) << "no alert";
    std::this_thread::sleep_for(200ms);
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

// What tesseract reads in a picture, three times enlarged as OCR wants
// small type; spaces and case dropped, so that a split word still shows.
std::string readBy(const QImage& picture, const fs::path& scratch) {
  QImage big = picture.convertToFormat(QImage::Format_RGB32)
                   .scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QString file = QString::fromStdString((scratch / "read.png").string());
  big.save(file);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OMP_THREAD_LIMIT", "1");
  QProcess ocr;
  ocr.setProcessEnvironment(env);
  ocr.start("tesseract", {file, "stdout", "--psm", "6"});
  ocr.waitForFinished(60000);
  std::string text = QString::fromUtf8(ocr.readAllStandardOutput()).toLower().remove(' ').toStdString();
  return text;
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

// Every shape of secret in a terminal, in two fonts and sizes, and what an
// agent gets of it through each road: shots, copies, text, the MCP tools and
// a search. The secrets are made up, shaped as their issuers write them.
struct SecretFont {
  const char* name;
  QStringList arguments;  // xterm's
};

const char* const secretLines[] = {
    "git config user.email maria.keller@example.com",
    "gh ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k",
    "gho_N4rT8wQ2zX6cV1bM5kL9jH3gF7dS0aP4eR2t",
    "ghu_P3mW7qZ1xC5vB9nL2kJ6hG0fD4sA8eR3tY7u",
    "ghs_K9pL2mN6bV0cX4zQ8wE1rT5yU3iO7aS2dF6g",
    "ghr_T5yU1iO9pA3sD7fG2hJ6kL0zX4cV8bN1mQ5w",
    "github_pat_11AB7CDE0F3gHi9JkLm2No_Pq4Rs8Tu1Vw5Xy9Za3Bc7De1Fg5Hi",
    "aws_access_key_id=AKIAIOSFODNN7EXAMPLE",
    "session ASIAY34FZKBOKMUTVV7A",
    "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
    "export OPENAI_API_KEY=sk-proj-4f9Kx2LmQ8vTwZr3NbY6pHs1dJc",
    "slack xoxb-2847561093-7461928374-Zq8LmW3xRv5NtK2pYc7B",
    "stripe sk_live_51H8xYzAbCdEf9GhIjKl0MnOp",
    "stripe rk_live_62J9zAbXcDeF0gHiJkLm1NoPq",
    "google AIzaSyB3kLmQ8vTwZr3NbY6pHs1dJcXw9fT2a",
    "jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.Xq7Lm2Vw9Rt4Kp8Nz3Bc6Yd1",
    "-----BEGIN RSA PRIVATE KEY-----",
    "MIIEpQIBAAKCAQEA3Tz2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8kR8xK2m",
    "-----END RSA PRIVATE KEY-----",
    "Authorization: Bearer tK7mQ2vL9xZ4nB8cW1yH5jF3dS6a",
    "password: Hunter2Secret9",
    "api_key=Qz8Wm3Lx7Rv2Nt5K",
    "DEPLOY_TOKEN=Yc4Bp9Ld2Fk7Hs1M",
    "card 4111 1111 1111 1111",
    "Build finished in 12 seconds",
};

// Pieces of the secrets above, lowercase and without spaces, as `readBy`
// and `flattened` give text: none may show in anything redacted.
const char* const secretPieces[] = {
    "keller",  "example.com", "r8xk2m",  "h3jf6d", "n4rt8w",  "p3mw7q", "k9pl2m",  "t5yu1i",  "11ab7cde",
    "pq4rs8",  "akiaio",      "fodnn7",  "asiay3", "okmutv",  "wjalrx", "bpxrfi",  "4f9kx2",  "nby6ph",
    "zq8lmw",  "51h8xy",      "62j9za",  "aizasy", "b3klmq",  "xq7lm2", "eyjhbg",  "miiepq",  "3tz2mq",
    "tk7mq2",  "hunter2",     "qz8wm3",  "yc4bp9", "4111",
};

std::string flattened(const std::string& text) { return QString::fromStdString(text).toLower().remove(' ').toStdString(); }

// The pieces that show in `text` (flattened).
std::vector<std::string> piecesIn(const std::string& text) {
  std::vector<std::string> shown;
  for (const char* piece : secretPieces)
    if (text.find(piece) != std::string::npos) shown.emplace_back(piece);
  return shown;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p + " ";
  return out;
}

class SecretsOnX11 : public AgentOnX11, public ::testing::WithParamInterface<SecretFont> {
 protected:
  void SetUp() override {
    AgentOnX11::SetUp();
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "ai": {"search": true, "copyText": true}}, "agents.v1": {"enabled": true, "commandLine": true, )"
               R"("mcp": true, "requestsPerMinute": 30}})");
    if (!waitFor([this] { return fs::exists(connectionFile()); }, 5000ms))
      GTEST_SKIP() << "this build starts no agent link";
    terminal = std::make_unique<QProcess>();
    terminal->setProcessEnvironment(environment());
    QStringList words{"-hold", "-T", "Secrets terminal", "-geometry", "70x26+40+40"};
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

  // The answer of a request the person approves.
  Json approved(const QStringList& words) {
    auto tool = ask(words);
    answerAlert({"Tab", "space"});
    Answer answer = finish(*tool);
    alertGone();
    EXPECT_EQ(answer.exitCode, 0) << answer.out << answer.err;
    auto result = json::parse(answer.out);
    if (!result || !result->is_object()) {
      ADD_FAILURE() << answer.out << answer.err;
      return Json::object();
    }
    return *result;
  }

  Json approvedTool(const std::string& name, const Json& arguments) {
    auto server = callTool(name, arguments);
    answerAlert({"Tab", "space"});
    Json result = toolResult(*server);
    alertGone();
    return result;
  }

  // What tesseract reads in a picture; a small one enlarged first.
  std::string readFile(const fs::path& file) {
    QImage picture(QString::fromStdString(file.string()));
    EXPECT_FALSE(picture.isNull()) << file;
    if (picture.isNull()) return {};
    if (picture.width() < 600) picture = picture.scaled(picture.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return readBy(picture, home);
  }

  // A picture an agent was handed: nothing of the secrets reads in it, and
  // (at the capture's own size) the line with nothing to hide still does.
  void expectHidden(const fs::path& file, const std::string& what, bool fullSize = true) {
    const std::string read = readFile(file);
    EXPECT_EQ(joined(piecesIn(read)), "") << what << " shows secrets: " << read;
    if (fullSize) EXPECT_NE(read.find("seconds"), std::string::npos) << what << " hides too much: " << read;
  }

  // Whether the index holds the capture's text.
  bool indexed(const fs::path& file) const {
    auto index = json::parse(slurpText(home / "data" / "Pictrove" / "SearchIndex.json"));
    if (!index) return false;
    bool found = false;
    std::function<void(const Json&)> look = [&](const Json& v) {
      if (v.is_object() && v.contains("path") && v["path"] == file.string() && v.contains("text"))
        found = v["text"].get<std::string>().find("finished") != std::string::npos;
      else if (v.is_object() || v.is_array())
        for (const auto& item : v) look(item);
    };
    look(*index);
    return found;
  }

  // Text an agent was handed: none of the secrets, and "[hidden]" in their place.
  static void expectHiddenText(const std::string& text, const std::string& what) {
    EXPECT_EQ(joined(piecesIn(flattened(text))), "") << what << " shows secrets: " << text;
    EXPECT_EQ(text.find("ghp_"), std::string::npos) << what << ": " << text;
    EXPECT_EQ(text.find("nothing sensitive found"), std::string::npos) << what << ": " << text;
  }

  std::unique_ptr<QProcess> terminal;
};

TEST_P(SecretsOnX11, NoRoadHandsAnAgentASecret) {
  // The window shot, redacted: each secret hidden and counted.
  Json shot = approved({"shot", "--window", "Secrets terminal", "--json"});
  ASSERT_TRUE(shot.contains("file")) << shot.dump();
  EXPECT_EQ(shot["redacted"], true);
  EXPECT_GE(shot.value("hiddenAreas", 0), 15) << shot.dump();
  expectHidden(shot["file"].get<std::string>(), "the window shot");

  // The picture as it is, which the person let out whole: the secrets read
  // in it, so the checks below can fail.
  Json plain = approved({"shot", "--window", "Secrets terminal", "--no-redact", "--json"});
  ASSERT_TRUE(plain.contains("file")) << plain.dump();
  EXPECT_FALSE(plain.contains("hiddenAreas"));
  const fs::path shown = plain["file"].get<std::string>();
  const std::string read = readFile(shown);
  EXPECT_GE(piecesIn(read).size(), std::size(secretPieces) * 4 / 10) << read;

  // The last capture is the plain one: its text and its copy hide the same.
  Json last = approved({"last", "--ocr", "--json"});
  ASSERT_TRUE(last.contains("file") && last.contains("text")) << last.dump();
  EXPECT_GE(last.value("hiddenAreas", 0), 15) << last.dump();
  const std::string text = last["text"].get<std::string>();
  expectHiddenText(text, "last --ocr");
  EXPECT_NE(text.find("[hidden]"), std::string::npos) << text;
  EXPECT_NE(text.find("finished"), std::string::npos) << text;
  expectHidden(last["file"].get<std::string>(), "the last capture's copy");
  auto asked = ask({"last", "--ocr"});
  answerAlert({"Tab", "space"});
  Answer spoken = finish(*asked);
  alertGone();
  EXPECT_NE(spoken.out.find("areas hidden"), std::string::npos) << spoken.out;
  EXPECT_EQ(spoken.out.find("nothing sensitive found"), std::string::npos) << spoken.out;

  // The same over MCP.
  Json ocr = approvedTool("ocr_last", Json::object());
  ASSERT_TRUE(ocr.is_object()) << "no answer";
  expectHiddenText(ocr["content"][0]["text"].get<std::string>(), "ocr_last");

  // A scaled JPEG copy of the plain shot, redacted as it is made.
  Json small = approved({"edit", "resize", QString::fromStdString(shown.string()), "--scale", "0.6", "--out",
                         QString::fromStdString((saveFolder / "Small.jpg").string()), "--json"});
  ASSERT_TRUE(small.contains("file")) << small.dump();
  expectHidden(small["file"].get<std::string>(), "the scaled JPEG copy", false);

  // A scaled JPEG made without redaction, then handed out as the last capture.
  Json plainSmall = approved({"edit", "resize", QString::fromStdString(shown.string()), "--scale", "0.6", "--no-redact",
                              "--out", QString::fromStdString((saveFolder / "Plain small.jpg").string()), "--json"});
  ASSERT_TRUE(plainSmall.contains("file")) << plainSmall.dump();
  ASSERT_TRUE(waitFor([&] { return !history().empty() && history().front().path == plainSmall["file"]; }));
  Json lastSmall = approved({"last", "--json"});
  ASSERT_TRUE(lastSmall.contains("file")) << lastSmall.dump();
  EXPECT_NE(lastSmall["file"], plainSmall["file"]);
  expectHidden(lastSmall["file"].get<std::string>(), "the copy of the scaled JPEG", false);

  // The MCP tool hands out a redacted copy of it too.
  Json got = approvedTool("get_last_capture", Json::object());
  ASSERT_TRUE(got.is_object()) << "no answer";
  const auto gotAnswer = json::parse(got["content"][0]["text"].get<std::string>());
  const fs::path gotFile = gotAnswer && gotAnswer->contains("file") ? (*gotAnswer)["file"].get<std::string>() : "";
  ASSERT_FALSE(gotFile.empty()) << got.dump();
  expectHidden(gotFile, "get_last_capture", false);

  // A search finds the plain shot by its text once it is indexed; its
  // snippets show none of it.
  EXPECT_TRUE(waitFor([&] { return indexed(shown); }, 60000ms)) << "the plain shot wasn't indexed with its text";
  for (const char* query : {"finished", "Authorization", "password"}) {
    Json search = approved({"history", "search", "--json", "--", query});
    expectHiddenText(search.dump(), std::string("history search ") + query);
    EXPECT_FALSE(search.value("matches", Json::array()).empty()) << query << ": " << search.dump();
    EXPECT_NE(search.dump().find("[hidden]"), std::string::npos) << query << ": " << search.dump();
    Json found = approvedTool("search_captures", {{"query", query}});
    ASSERT_TRUE(found.is_object()) << "no answer";
    expectHiddenText(found["content"][0]["text"].get<std::string>(), std::string("search_captures ") + query);
  }
  // A search for a secret finds nothing: the hit itself would tell of it.
  Json byName = approved({"history", "search", "--json", "--", "R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k"});
  EXPECT_EQ(byName.value("matches", Json::array()).size(), 0u) << byName.dump();
}

INSTANTIATE_TEST_SUITE_P(Fonts, SecretsOnX11,
                         ::testing::Values(SecretFont{"FixedBitmap", {}},
                                           SecretFont{"DejaVuMono13", {"-fa", "DejaVu Sans Mono", "-fs", "13"}}),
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
