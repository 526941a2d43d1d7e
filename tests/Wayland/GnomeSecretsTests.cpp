// Every shape of secret in a window on a headless GNOME Shell (with its
// screenshot portal, which allows us beforehand), in two monospace fonts and
// sizes, light and dark, and what an agent gets of it through each road. GNOME lets no
// program pick a window, so the agent's shots are of the display and of an
// area of it. Driven through Mutter's own input; labelled wayland.
#include "tests/Wayland/WaylandSession.h"

#include "Core/Base/Json.h"
#include "tests/Support/McpToolCall.h"
#include "tests/Support/SecretShapes.h"

namespace pictrove::waylandtest {
namespace {

struct SecretFont {
  const char* name;
  const char* family;
  int pixels;
  bool dark = false;
  double copyScale = 0.6;
};

class SecretsOnGnome : public AppOnWayland,
                       public apptest::AgentRoads,
                       public ::testing::WithParamInterface<SecretFont> {
 protected:
  void SetUp() override {
    AppOnWayland::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_EQ(desktop(), "GNOME");
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "ai": {"search": true, "copyText": true}}, "agents.v1": {"enabled": true, "commandLine": true, )"
               R"("mcp": true, "requestsPerMinute": 30}})");
    auto window = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    window->setProcessEnvironment(env);
    QStringList words;
    if (GetParam().dark) words << "--dark";
    words << GetParam().family << QString::number(GetParam().pixels) << "600000";
    for (const char* line : apptest::secretLines) words << line;
    window->start(PICTROVE_TEXT_WINDOW, words);
    ASSERT_TRUE(window->waitForStarted());
    textWindow = window.get();
    helpers.push_back(std::move(window));
    ASSERT_TRUE(waitFor([&] { return heard().contains("shown\n"); }, 15000ms)) << "the window of secrets didn't show";
  }

  // What the window of secrets has said so far.
  const QByteArray& heard() {
    textWindow->waitForReadyRead(20);
    said += textWindow->readAllStandardOutput();
    return said;
  }
  bool windowHasKeyboard() {
    const QByteArray& all = heard();
    return all.lastIndexOf("\nkeyboard\n") > all.lastIndexOf("no keyboard\n") ||
           (all.startsWith("keyboard\n") && !all.contains("no keyboard\n"));
  }

  // The alert is up once it took the keyboard from the window of secrets
  // (the only other window here). Where the window hadn't the keyboard
  // back, the wait of the other desktops.
  void untilAlertIsUp(QProcess& tool) override {
    if (!windowHasKeyboard()) return AppOnWayland::untilAlertIsUp(tool);
    EXPECT_TRUE(waitFor([&] { return !windowHasKeyboard() || tool.state() == QProcess::NotRunning; }, 10000ms))
        << "no alert took the keyboard";
    tool.waitForFinished(200);
    EXPECT_EQ(tool.state(), QProcess::Running) << "answered unasked";
  }

  std::string approvedOutput(const QStringList& words) override {
    AgentAnswer answer = askAllowed(words);
    EXPECT_TRUE(answer.answered) << "no answer after the alert: " << errors();
    EXPECT_EQ(answer.exitCode, 0) << answer.out << answer.err;
    return answer.out;
  }

  Json approvedTool(const std::string& name, const Json& arguments) override {
    auto server = apptest::startToolCall(environment(), name, arguments);
    untilAlertIsUp(*server);
    input.keys({"Tab", "space"});
    return apptest::toolResult(*server);
  }

  std::string newestCapture() override {
    const auto entries = HistoryStore(home / "data" / "Pictrove" / "History.json").load().entries;
    return entries.empty() ? std::string() : entries.front().path;
  }

  QProcess* textWindow = nullptr;
  QByteArray said;
};

TEST_P(SecretsOnGnome, NoRoadHandsAnAgentASecret) {
  apptest::expectNoRoadHandsASecret(*this, {"shot", "--screen", "1"}, home, saveFolder, GetParam().copyScale);

  // An area around the lines, cut out of the display before it is read.
  Json area = approved({"shot", "--area", "0,0,900,800", "--json"});
  ASSERT_TRUE(area.contains("file")) << area.dump();
  EXPECT_EQ(area["redacted"], true);
  EXPECT_EQ(area["width"], 900);
  apptest::expectCounted(area.value("hiddenAreas", 0), area.dump());
  apptest::expectHidden(area["file"].get<std::string>(), home, "the area shot");
}

INSTANTIATE_TEST_SUITE_P(Fonts, SecretsOnGnome,
                         ::testing::Values(SecretFont{"DejaVuMono15Light", "DejaVu Sans Mono", 15, false, 0.8},
                                           SecretFont{"NimbusMono18Light", "Nimbus Mono PS", 18},
                                           SecretFont{"DejaVuMono15Dark", "DejaVu Sans Mono", 15, true, 1.0},
                                           SecretFont{"NimbusMono18Dark", "Nimbus Mono PS", 18, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pictrove::waylandtest
