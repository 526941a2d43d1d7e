// Ask AI and Explain This Error against a stand-in provider server reached
// through the provider's real host name (certificate checks stay on): what
// the request carries, and that stopping or closing cancels, leaves no pack
// and no problem, and never touches the request that follows.
#include <gtest/gtest.h>

#include <fstream>

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "App/Shell/DesktopService.h"
#include "App/AI/AIController.h"
#include "App/AI/AIWindows.h"
#include "App/AI/AnswerPanel.h"
#include "App/Editor/EditorWindows.h"
#include "App/Palette/ActionRunner.h"
#include "App/Palette/CommandPalette.h"
#include "App/Palette/PaletteTarget.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "Core/AI/PageRedaction.h"
#include "Core/Base/Base64.h"
#include "Imaging/ImageExporter.h"
#include "SibraKit/SibraAI/AIImageCoding.h"
#include "tests/App/AIControllerFixture.h"
#include "tests/App/EditorSupport.h"
#include "tests/App/StandInProvider.h"

namespace pictrove {
namespace {

using sibra::test::StandInServer;

Json answer(const std::string& text) { return anthropicAnswer(text); }
const Json hang = {{"mode", "hang"}};

// The AI controller alone; the case that asks from the editor keeps the
// whole model, whose editor windows and action runner it goes through.
class AIAnswerWindows : public ::testing::Test {
 protected:
  // The server answers each request with the next entry of `script`.
  void serve(const Json& script) {
    ASSERT_NO_FATAL_FAILURE(
        useStandInAnthropic(f.makeAIBackends, [this]() -> AIController& { return f.ai(); }, server, script));
    f.change(askAndExplain);
    readText(f.sendToAgent());
  }
  // The same for the whole model.
  void serve(ModelFixture& whole, const Json& script) {
    ASSERT_NO_FATAL_FAILURE(useStandInAnthropic(whole, server, script));
    whole.change(askAndExplain);
    readText(whole.model().sendToAgent());
  }
  static void askAndExplain(CapturePreferences& p) {
    p.ai.askAI = true;
    p.ai.explainErrors = true;
  }
  // The pack's text as Send to Agent reads it, without waiting for a reader.
  static void readText(SendToAgentService& agents) {
    agents.readers.text = [](const QImage&) { return std::optional<std::string>("TypeError: x is undefined"); };
  }

  std::filesystem::path packs() const {
    return f.fakes.folder.path() / "run" / "pictrove" / AskAISession::packsFolderName;
  }
  std::vector<std::filesystem::path> packsLeft() const { return ModelFixture::files(packs()); }

  // Requests logged whole so far; the server may be writing the next one.
  std::size_t requests() const {
    std::ifstream in(server->log(), std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::size_t(std::count(log.begin(), log.end(), '\n'));
  }

  // The Anthropic bodies the server received, in order.
  std::vector<Json> bodies() const {
    std::vector<Json> out;
    for (const Json& r : server->received())
      if (r.contains("body") && r["body"].is_string()) out.push_back(Json::parse(r["body"].get<std::string>()));
    return out;
  }

  std::unique_ptr<AskAISession> session(QImage image) {
    CaptureContext context;
    context.appName = "Terminal";
    context.windowTitle = "npm run build";
    context.date = f.fakes.now;
    return std::make_unique<AskAISession>(f.ai(), std::move(image), 1.0, context, std::nullopt, "Shot.png");
  }

  static bool waitIdle(const AnswerSession& s) {
    return QTest::qWaitFor([&] { return !s.isBusy(); }, 15000);
  }

  AIControllerFixture f;
  std::unique_ptr<StandInServer> server;
};

TEST_F(AIAnswerWindows, AskSendsTheQuestionThePacksContextAndTheImageWithin1568Pixels) {
  ASSERT_NO_FATAL_FAILURE(serve(Json::array({answer("It is a type error.")})));
  struct Case {
    const char* name;
    QSize size;
    int longest;
  } cases[] = {
      {"wide and large is made small", {3136, 1000}, 1568},
      {"tall and large is made small", {800, 4704}, 1568},
      {"small stays as it is", {640, 400}, 640},
  };
  std::size_t requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskAIWindow& window = AskAIWindows::show(session(patternImage(c.size.width(), c.size.height())));
    window.questionField()->setPlainText(QStringLiteral("  Why does the build fail?\n"));
    QTest::keyClick(window.questionField(), Qt::Key_Return);
    EXPECT_TRUE(window.session().isAsking());
    ASSERT_TRUE(waitIdle(window.session()));
    EXPECT_EQ(window.session().answer(), std::optional<std::string>("It is a type error."));
    EXPECT_EQ(window.session().problem(), std::nullopt);
    EXPECT_TRUE(window.panel().copyButton()->isEnabled());

    const std::vector<Json> sent = bodies();
    ASSERT_EQ(sent.size(), ++requests);
    const Json& body = sent.back();
    EXPECT_EQ(body["max_tokens"], 2048);
    EXPECT_FALSE(body.contains("system")) << "no instructions";
    const Json& blocks = body["messages"][0]["content"];
    ASSERT_EQ(blocks.size(), 2u);
    const std::string prompt = blocks[1]["text"].get<std::string>();
    for (const char* part : {"Question: Why does the build fail?\n", "Context about the screenshot:", "Terminal",
                             "npm run build", "TypeError: x is undefined", "the attached image"})
      EXPECT_NE(prompt.find(part), std::string::npos) << part << " in\n" << prompt;
    auto bytes = Base64::decode(blocks[0]["source"]["data"].get<std::string>());
    ASSERT_TRUE(bytes);
    QImage image = sibra::AIImageCoding::decode({*bytes, "image/jpeg"});
    EXPECT_EQ(std::max(image.width(), image.height()), c.longest);
    const double ratio = double(c.size.width()) / c.size.height();
    EXPECT_NEAR(double(image.width()) / image.height(), ratio, ratio * 0.01) << "kept its shape";
    EXPECT_TRUE(packsLeft().empty());
    window.close();
  }
}

// With Hide sensitive info on, the question goes with the picture and text
// as redaction leaves them, as Explain This Error and smart names send theirs.
TEST_F(AIAnswerWindows, AskHidesSensitiveTextWhenHidingIsOn) {
  ASSERT_NO_FATAL_FAILURE(serve(Json::array({answer("One."), answer("Two.")})));
  const std::string read = "API token: ghp_R8xK2mQ9vL4tZ7nB1cW5y@cEShI for ada@example.com";
  f.sendToAgent().readers.text = [read](const QImage&) { return std::optional<std::string>(read); };
  int redactions = 0;
  // The redaction's text as the real one makes it of that line: what the picture hides, hidden.
  f.sendToAgent().readers.redact = [&redactions, read](const QImage& image, double) {
    ++redactions;
    QImage hidden = image;
    hidden.fill(Qt::black);
    RecognizedText text;
    text.lines = {{read, Rect(0, 0.4, 1, 0.2), {}}};
    return std::variant<SendToAgentService::Redaction, std::string>(
        SendToAgentService::Redaction{hidden, PageRedaction::of(text, {320, 200}, 1).text});
  };
  for (bool hiding : {false, true}) {
    SCOPED_TRACE(hiding ? "hiding" : "not hiding");
    f.change([hiding](CapturePreferences& p) { p.ai.autoRedact = hiding; });
    AskAIWindow& window = AskAIWindows::show(session(patternImage(320, 200)));
    window.session().setQuestion("What is this?");
    window.session().ask();
    ASSERT_TRUE(waitIdle(window.session()));
    EXPECT_EQ(window.session().problem(), std::nullopt);
    ASSERT_FALSE(bodies().empty());
    const Json body = bodies().back();
    const Json& blocks = body["messages"][0]["content"];
    ASSERT_EQ(blocks.size(), 2u) << body.dump();
    const std::string prompt = blocks[1]["text"].get<std::string>();
    EXPECT_EQ(prompt.find("ghp_") == std::string::npos, hiding) << prompt;
    EXPECT_EQ(prompt.find("cEShI") == std::string::npos, hiding) << prompt;
    EXPECT_EQ(prompt.find("ada@example.com") == std::string::npos, hiding) << prompt;
    EXPECT_EQ(prompt.find("API token: [hidden] for [hidden]") != std::string::npos, hiding) << prompt;
    EXPECT_EQ(redactions, hiding ? 1 : 0) << "the picture too";
    window.close();
  }
}

// A scrolling capture as tall as they come opens, and what Ask AI sends of
// it hides the secret at its very bottom: the text is the redaction's own.
TEST_F(AIAnswerWindows, AskAboutATallCaptureHidesWhatItsBottomShows) {
  ASSERT_NO_FATAL_FAILURE(serve(Json::array({answer("A log.")})));
  f.change([](CapturePreferences& p) { p.ai.autoRedact = true; });
  const QImage tall = tallCapture(QStringLiteral("DATABASE_URL=postgres://app:Pg7mQv2LxW9rTk@db.internal/main"));
  const std::filesystem::path file = f.fakes.folder.path() / "Tall.png";
  ASSERT_FALSE(ImageExporter::write(tall, file, ImageFormat::png, 0.9, 1));
  f.ai().askAI(file);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.ai().windows().askAI.size() == 1u; }, 10000)) << "the capture opens";
  AskAISession& asking = f.ai().windows().askAI.back()->session();
  asking.setQuestion("What failed?");
  asking.ask();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !asking.isBusy(); }, 60000));
  EXPECT_EQ(asking.problem(), std::nullopt);
  ASSERT_FALSE(bodies().empty());
  const std::string prompt = bodies().back()["messages"][0]["content"][1]["text"].get<std::string>();
  EXPECT_EQ(prompt.find("Pg7mQv2"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("postgres://[hidden]@db"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("finished in 12 seconds"), std::string::npos) << prompt;
  f.ai().windows().askAI.back()->close();
}

TEST_F(AIAnswerWindows, StoppingOrClosingCancelsLeavesNoPackNoProblemAndNeverTouchesTheNextRequest) {
  // The first request of each case never gets an answer; the next one does.
  // Answers in the order the requests arrive: a stop before the pack is
  // written sends nothing.
  ASSERT_NO_FATAL_FAILURE(serve(Json::array({hang, answer("Second"), answer("Second"), hang})));
  enum class How { stopWhileSending, stopWhileMakingThePack, closeWhileSending };
  struct Case {
    const char* name;
    How how;
  } cases[] = {{"Stop while the request is out", How::stopWhileSending},
               {"Stop before the pack is written", How::stopWhileMakingThePack},
               {"closing the window", How::closeWhileSending}};
  std::size_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskAIWindow& window = AskAIWindows::show(session(patternImage(800, 500)));
    AskAISession& s = window.session();
    s.setQuestion("What is this?");
    s.ask();
    if (c.how != How::stopWhileMakingThePack) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return requests() > expected; }, 15000));
      ++expected;
    }
    if (c.how == How::closeWhileSending) window.close();
    else window.panel().stopButton()->click();
    EXPECT_FALSE(s.isAsking());
    EXPECT_EQ(s.problem(), std::nullopt);
    EXPECT_EQ(s.answer(), std::nullopt);
    EXPECT_FALSE(window.panel().copyButton()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return packsLeft().empty(); }, 5000));
    if (c.how == How::closeWhileSending) continue;

    // The next question goes out at once and the stopped one's end changes nothing of it.
    s.ask();
    ASSERT_TRUE(waitIdle(s));
    ++expected;
    EXPECT_EQ(s.answer(), std::optional<std::string>("Second"));
    EXPECT_EQ(s.problem(), std::nullopt);
    QTest::qWait(100);
    EXPECT_EQ(s.answer(), std::optional<std::string>("Second"));
    EXPECT_FALSE(s.isAsking());
    EXPECT_TRUE(packsLeft().empty());
    window.close();
  }
  EXPECT_EQ(requests(), expected) << "a request stopped before its pack was written is never sent";
}

TEST_F(AIAnswerWindows, AProviderFailureBecomesTheProblemAndTheAnswerAreaSaysSo) {
  ASSERT_NO_FATAL_FAILURE(serve(Json::array({{{"status", 401}, {"body", R"({"error":{"message":"bad key"}})"}}})));
  AskAIWindow& window = AskAIWindows::show(session(patternImage(200, 100)));
  window.session().setQuestion("What?");
  window.session().ask();
  ASSERT_TRUE(waitIdle(window.session()));
  ASSERT_TRUE(window.session().problem());
  EXPECT_EQ(window.panel().problemLine()->text().toStdString(), *window.session().problem());
  EXPECT_EQ(window.panel().answerArea()->toPlainText(), QStringLiteral("The answer appears here."));
  EXPECT_TRUE(packsLeft().empty());
}

TEST_F(AIAnswerWindows, AskIsOnlyOfferedForAQuestionAndAnEngineThatCanRun) {
  AskAIWindow& window = AskAIWindows::show(session(patternImage(200, 100)));
  QPushButton* ask = window.panel().startButton();
  // No engine chosen in the fixture.
  window.questionField()->setPlainText(QStringLiteral("What?"));
  EXPECT_FALSE(ask->isEnabled());
  EXPECT_EQ(window.panel().problemLine()->text(), QStringLiteral("Pick an AI engine in Settings, AI."));
  QTest::keyClick(window.questionField(), Qt::Key_Return);
  EXPECT_FALSE(window.session().isAsking());

  f.ai().sibraAI().setEngine(sibra::AIEngine::cloud(sibra::CloudProvider::openAI));
  EXPECT_FALSE(ask->isEnabled()) << "no key";
  EXPECT_NE(window.panel().problemLine()->text(), QString());
  EXPECT_TRUE(window.disclosureLine()->text().contains(QStringLiteral("OpenAI")));

  f.ai().sibraAI().setEngine(sibra::AIEngine::local());
  EXPECT_EQ(window.disclosureLine()->text(), QStringLiteral("The local model answers on this computer. Nothing leaves it."));
  window.questionField()->setPlainText(QStringLiteral(" \n\t"));
  EXPECT_FALSE(ask->isEnabled()) << "white space only";
}

TEST_F(AIAnswerWindows, AskingAboutAFileOpensAWindowOnlyForAnImageWithAskAIOnAndAnEngine) {
  const std::filesystem::path image = f.fakes.folder.path() / "Shot.png";
  ASSERT_TRUE(patternImage(300, 200).save(QString::fromStdString(image.string())));
  const std::filesystem::path notImage = f.fakes.folder.path() / "notes.png";
  std::ofstream(notImage) << "not an image";
  struct Case {
    const char* name;
    std::filesystem::path file;
    bool askAI, engine;
    std::size_t windows;
    int beeps;
    bool settings;
  } cases[] = {
      {"not an image beeps", notImage, true, true, 0, 1, false},
      {"Ask AI off opens Settings", image, false, true, 0, 0, true},
      {"no engine opens Settings", image, true, false, 0, 0, true},
      {"an image opens a window", image, true, true, 1, 0, false},
      {"every call a further window", image, true, true, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.beeps = 0;
    f.settingsShown.clear();
    f.change([&](CapturePreferences& p) { p.ai.askAI = c.askAI; });
    f.ai().sibraAI().setEngine(c.engine ? sibra::AIEngine::local() : sibra::AIEngine::off());
    f.ai().askAI(c.file);
    // The file is read away from the main thread.
    QTest::qWaitFor([&] { return f.ai().windows().askAI.size() == c.windows && f.beeps == c.beeps; }, 5000);
    EXPECT_EQ(f.ai().windows().askAI.size(), c.windows);
    EXPECT_EQ(f.beeps, c.beeps);
    // Settings asked for, which the root opens at the AI tab.
    EXPECT_EQ(f.settingsShown, c.settings ? std::vector<SettingsTab>{SettingsTab::ai} : std::vector<SettingsTab>{});
  }
  EXPECT_EQ(f.ai().windows().askAI.back()->windowTitle(), QStringLiteral("Ask AI about Shot.png"));
  // Closed windows go at the next opening.
  for (auto& w : f.ai().windows().askAI) w->close();
  f.ai().askAI(image);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.ai().windows().askAI.size() == 1u; }, 5000));
}

TEST_F(AIAnswerWindows, AskAIFromTheEditorAsksAboutTheAnnotatedImageWithItsSteps) {
  // The editor's windows and the action runner are the root's.
  ModelFixture whole;
  ASSERT_NO_FATAL_FAILURE(serve(whole, Json::array({answer("A sign-in form.")})));
  int beeps = 0;
  whole.model().desktopService().beepSound = [&] { ++beeps; };
  EditorWindows editors(editorUses(whole.model()));
  editors.open(patternImage(300, 200), 2, std::nullopt, "Sign in", std::nullopt);
  EditorWindowController& editor = *editors.controllers().front();
  drawMark(editor.session(), AnnotationTool::counter, {40, 30}, {40, 30});
  drawMark(editor.session(), AnnotationTool::crop, {20, 10}, {220, 150});
  editor.session().edit([](AnnotationEditor& e) { e.applyCrop(); });
  const QImage shown = rendered(editor.session());
  ASSERT_EQ(shown.size(), QSize(200, 140)) << "cropped";

  // Switched off, or without an engine: Settings at the AI tab instead.
  whole.change([](CapturePreferences& p) { p.ai.askAI = false; });
  whole.model().actions().run(ActionID::askAI, std::nullopt, PaletteTarget::inEditor(editor));
  EXPECT_TRUE(whole.model().ai().windows().askAI.empty());
  ASSERT_NE(whole.model().windows().settingsWindow(), nullptr);
  EXPECT_TRUE(whole.model().windows().settingsWindow()->isVisible());
  EXPECT_EQ(whole.model().windows().settingsTab(), SettingsTab::ai);
  whole.model().windows().settingsWindow()->hide();

  whole.change([](CapturePreferences& p) { p.ai.askAI = true; });
  whole.model().actions().run(ActionID::askAI, std::nullopt, PaletteTarget::inEditor(editor));
  EXPECT_EQ(beeps, 0);
  EXPECT_FALSE(whole.model().windows().settingsWindow()->isVisible());
  ASSERT_EQ(whole.model().ai().windows().askAI.size(), 1u);
  AskAIWindow& window = *whole.model().ai().windows().askAI.back();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Ask AI about Sign in"));
  EXPECT_TRUE(samePixels(window.session().image(), shown)) << "the annotated image, cropped";
  EXPECT_EQ(window.session().scale(), 2);

  // The steps of its markers go with the question.
  window.session().setQuestion("What is this?");
  window.session().ask();
  ASSERT_TRUE(waitIdle(window.session()));
  EXPECT_EQ(window.session().answer(), std::optional<std::string>("A sign-in form."));
  const Json body = bodies().back();
  const Json& blocks = body["messages"][0]["content"];
  ASSERT_EQ(blocks.size(), 2u) << "the image and the text";
  const std::string prompt = blocks[1]["text"].get<std::string>();
  EXPECT_NE(prompt.find("1. Marker 1 (marker at"), std::string::npos) << prompt;
  window.close();
}

TEST_F(AIAnswerWindows, ExplainStartsAtOnceSendsTheHiddenPromptAndTryAgainSendsItAgain) {
  ASSERT_NO_FATAL_FAILURE(serve(Json::array({answer("Likely cause: a typo."), hang, answer("Fix: rename it.")})));
  const std::string text = "Error: login failed for ada@example.com\n\n   at main.py line 3  ";
  f.ai().explainError(text);
  ASSERT_EQ(f.ai().windows().explainError.size(), 1u);
  ExplainErrorWindow& window = *f.ai().windows().explainError.back();
  ExplainErrorSession& s = window.session();
  EXPECT_TRUE(s.isExplaining()) << "no press needed";
  EXPECT_FALSE(window.panel().startButton()->isVisible());
  EXPECT_TRUE(window.panel().stopButton()->isVisible());
  ASSERT_TRUE(waitIdle(s));
  EXPECT_EQ(s.answer(), std::optional<std::string>("Likely cause: a typo."));
  EXPECT_TRUE(window.panel().startButton()->isVisible());
  EXPECT_EQ(window.readText()->toPlainText().toStdString(), text) << "as read, before hiding";

  const Json body = bodies().back();
  EXPECT_EQ(body["max_tokens"], 700);
  EXPECT_EQ(body["system"].get<std::string>().rfind("You explain software errors", 0), 0u);
  const Json& blocks = body["messages"][0]["content"];
  ASSERT_EQ(blocks.size(), 1u) << "no image";
  const std::string prompt = blocks[0]["text"].get<std::string>();
  EXPECT_EQ(prompt, "Error text:\nError: login failed for [hidden]\nat main.py line 3");

  // Try Again clears at once; a stop keeps no problem; the next one is the stopped one's no matter what.
  window.panel().startButton()->click();
  EXPECT_EQ(s.answer(), std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return requests() == 2; }, 15000));
  window.panel().stopButton()->click();
  EXPECT_FALSE(s.isExplaining());
  EXPECT_EQ(s.problem(), std::nullopt);
  window.panel().startButton()->click();
  ASSERT_TRUE(waitIdle(s));
  EXPECT_EQ(s.answer(), std::optional<std::string>("Fix: rename it."));
  EXPECT_EQ(bodies().back()["messages"][0]["content"][0]["text"].get<std::string>(), prompt) << "the same prompt";
  window.panel().copyButton()->click();
  EXPECT_EQ(f.fakes.clipboard.text, "Fix: rename it.");

  // Two errors, two windows.
  f.ai().explainError("Segmentation fault (core dumped)");
  EXPECT_EQ(f.ai().windows().explainError.size(), 2u);
  f.ai().windows().explainError.back()->close();
  EXPECT_EQ(f.ai().windows().explainError.back()->session().problem(), std::nullopt) << "closing cancels";
}

TEST_F(AIAnswerWindows, ExplainWithoutLettersOnlySaysSo) {
  f.ai().explainError(" -- \n\n --- \n 1 2");
  EXPECT_TRUE(f.ai().windows().explainError.empty());
  EXPECT_EQ(f.toast.currentMessage(), QStringLiteral("No error text found in that area."));
  if (QWidget* toast = f.toast.current()) toast->close();
}

}  // namespace
}  // namespace pictrove
