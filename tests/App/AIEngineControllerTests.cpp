// The AI controller's engine library: made once, the settings of earlier
// versions moved to an engine, and its own consent alert asked first.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>

#include "App/AI/AIController.h"
#include "tests/App/AIControllerFixture.h"

namespace pictrove {
namespace {

using sibra::AIEngine;
using sibra::CommandLineAITool;

// Holds one AIControllerFixture, whose controller is made once, on first use. A test therefore
// stores its engine, changes its settings and calls install() before it asks for ai(), so that
// they are in place when the library picks its engine.
class AIEngineController : public ::testing::Test {
 protected:
  // Only the tools in `installed` are found.
  void install(std::set<CommandLineAITool> installed) {
    // The function keeps its own copy of the set, as it is called after install() has returned. It
    // starts from back-ends that reach nothing, so the result doesn't depend on the tools of the
    // computer that runs the tests.
    fixture.makeAIBackends = [installed] {
      AIBackends backends = offlineAIBackends();
      backends.environment.commandLineAvailability = [installed](CommandLineAITool tool) {
        return installed.count(tool) ? sibra::AIAvailability::available()
                                     : sibra::AIAvailability::unavailable(sibra::AIUnavailableReason::notInstalled(tool));
      };
      return backends;
    };
  }
  sibra::SibraAI& ai() { return fixture.ai().sibraAI(); }

  AIControllerFixture fixture;
};

TEST_F(AIEngineController, EarlierSettingsMoveToAnEngineAndOnlyANamedToolCountsAsAllowed) {
  struct Case {
    const char* name;
    bool askAI, legacyNames, smartNames;
    std::optional<std::string> legacyTool;
    std::set<CommandLineAITool> installed;
    std::string engine;
    bool allowed;
  } cases[] = {
      {"nothing on", false, false, false, std::nullopt, {}, "off", false},
      {"smart names only", false, false, true, std::nullopt, {}, "apple", false},
      {"ask AI with codex installed", true, false, false, std::nullopt, {CommandLineAITool::codex}, "cli.codex", false},
      {"names with gemini named", false, true, false, "gemini", {}, "cli.geminiCLI", true},
      {"ask AI with nothing installed", true, false, false, std::nullopt, {}, "cli.claudeCode", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fixture for each row: the engine a row moves to is written to the defaults, and a later
    // row sharing them would find it stored and not move.
    AIControllerFixture fresh;
    fresh.change([&](CapturePreferences& p) {
      p.ai.askAI = c.askAI;
      p.ai.legacyCommandLineNames = c.legacyNames;
      p.ai.smartNames = c.smartNames;
      p.ai.legacyCommandLineTool = c.legacyTool;
    });
    fresh.makeAIBackends = [installed = c.installed] {
      AIBackends backends = offlineAIBackends();
      backends.environment.commandLineAvailability = [installed](CommandLineAITool tool) {
        return installed.count(tool) ? sibra::AIAvailability::available()
                                     : sibra::AIAvailability::unavailable(sibra::AIUnavailableReason::notInstalled(tool));
      };
      return backends;
    };
    auto& library = fresh.ai().sibraAI();
    // With no tool named, an installed one is taken: codex alone gives cli.codex, and with none
    // installed the choice falls to cli.claudeCode. A named tool is kept even if it isn't
    // installed, as in the gemini row.
    EXPECT_EQ(library.engine().rawValue(), c.engine);
    // Off is not written: an absent choice reads as off.
    EXPECT_EQ(fresh.fakes.defaults.stringValue("sibraAI.engine"),
              c.engine == "off" ? std::nullopt : std::optional(c.engine));
    // The gemini row alone expects consent. An engine the move chose by itself still has to be
    // asked about.
    EXPECT_EQ(library.consented().count(library.engine()) > 0, c.allowed);
  }
}

TEST_F(AIEngineController, AStoredEngineIsNeverChangedByTheMigration) {
  fixture.fakes.defaults.setValue("sibraAI.engine", "cloud.anthropic");
  // With no engine stored, these settings would be grounds for moving to codex and counting it as
  // allowed. The stored choice must prevent both.
  fixture.change([](CapturePreferences& p) {
    p.ai.askAI = true;
    p.ai.legacyCommandLineTool = "codex";
  });
  install({CommandLineAITool::codex});
  EXPECT_EQ(ai().engine(), AIEngine::cloud(sibra::CloudProvider::anthropic));
  EXPECT_TRUE(ai().consented().empty());
}

TEST_F(AIEngineController, TheFirstRequestToAnEngineAsksThroughTheControllersAlert) {
  fixture.fakes.defaults.setValue("sibraAI.engine", "cli.codex");
  install({CommandLineAITool::codex});
  auto& controller = fixture.ai();
  std::vector<AIEngine> asked;
  bool answer = false;
  // Replies before it returns, so the checks can follow their calls without an event loop. The
  // answer is captured by reference: setting it to true further down changes what this same alert
  // replies.
  controller.consentAlert = [&](const AIEngine& e, std::function<void(bool)> reply) {
    asked.push_back(e);
    reply(answer);
  };
  auto declined = ai().stream(sibra::AIRequest{"", "hi", std::nullopt, sibra::AIFormat::text(), 10});
  EXPECT_EQ(asked, std::vector<AIEngine>{AIEngine::commandLine(CommandLineAITool::codex)});
  // A refusal settles the question too: nothing stays waiting.
  EXPECT_FALSE(ai().pendingConsent());
  answer = true;
  bool allowed = false;
  ai().askForConsent([&](bool a) { allowed = a; });
  EXPECT_TRUE(allowed);
  EXPECT_EQ(fixture.fakes.defaults.value("sibraAI.consent"), Json::array({"cli.codex"}));
}

TEST_F(AIEngineController, TheDefaultAlertNamesTheRecipientAndAllowsOnlyThroughAllow) {
  install({CommandLineAITool::geminiCLI});
  auto& controller = fixture.ai();
  for (bool allow : {false, true}) {
    // Empty until the alert replies, which tells a refusal from no reply. An empty value equals
    // neither true nor false, so the last check fails in both rounds if nothing came.
    std::optional<bool> reply;
    controller.consentAlert(AIEngine::commandLine(CommandLineAITool::geminiCLI), [&](bool a) { reply = a; });
    QMessageBox* alert = nullptr;
    // One clock for the whole round: the alert's appearance and its reply share the three seconds.
    QElapsedTimer timer;
    timer.start();
    while (!alert && timer.elapsed() < 3000) {
      QApplication::processEvents();
      // The alert hands back no box, so it is looked for among the top-level widgets. The
      // visibility test passes over a hidden box that the first round may have left.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) alert = box;
    }
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Send to Google?");
    EXPECT_TRUE(alert->informativeText().startsWith("Pictrove runs Gemini CLI on this computer, read-only"));
    ASSERT_EQ(alert->buttons().size(), 2);
    // Found by its label, as the order of a message box's buttons differs between platforms.
    QAbstractButton* allowButton = nullptr;
    for (QAbstractButton* b : alert->buttons())
      if (b->text() == "Allow") allowButton = b;
    ASSERT_TRUE(allowButton);
    if (allow)
      allowButton->click();
    else
      alert->reject();  // Escape
    while (!reply && timer.elapsed() < 3000) QApplication::processEvents();
    EXPECT_EQ(reply, allow);
  }
}

}  // namespace
}  // namespace pictrove
