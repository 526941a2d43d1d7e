// The library's settings section and consent prompt, driven as a person
// would, over the facade with fakes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "SibraKit/SibraAI/SibraAIConsentDialog.h"
#include "SibraKit/SibraAI/SibraAISettingsSection.h"

namespace sibra {
namespace {

bool settle(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

AIEnvironment fakeEnvironment(long keyTestStatus) {
  AIEnvironment e;
  e.localAvailability = [] { return AIAvailability::available(); };
  e.local = [](const AIRequest&, Cancellation&, const std::function<void(const std::string&)>&) {
    return AIOutcome<std::monostate>(std::monostate{});
  };
  e.send = [keyTestStatus](const HttpRequest&, Cancellation&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return AIOutcome<HttpResponse>(HttpResponse{keyTestStatus, "{}"});
  };
  e.commandLineAvailability = [](CommandLineAITool) { return AIAvailability::available(); };
  e.commandLine = [](CommandLineAITool, const AIRequest&, Cancellation&) { return AIOutcome<std::string>("x"); };
  return e;
}

class SettingsSection : public ::testing::Test {
 protected:
  void SetUp() override {
    ai = std::make_unique<SibraAI>("Pictrove", "the text", defaults, keys, fakeEnvironment(401));
    section = std::make_unique<SibraAISettingsSection>(*ai);
    section->show();
    bool refreshed = false;
    ai->refresh([&] { refreshed = true; });
    settle([&] { return refreshed; });
  }
  void choose(const AIEngine& engine) {
    QComboBox* picker = section->enginePicker();
    const int index = picker->findData(QString::fromStdString(engine.rawValue()));
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
  }
  bool shown(QWidget* w) { return w->isVisibleTo(section.get()); }

  pictrove::MemoryDefaultsStore defaults;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  std::unique_ptr<SibraAI> ai;
  std::unique_ptr<SibraAISettingsSection> section;
};

TEST_F(SettingsSection, OffShowsOnlyThePickerTheAllowedEnginesAndTheFooter) {
  ai->grantConsent(AIEngine::cloud(CloudProvider::openAI));
  ai->grantConsent(AIEngine::commandLine(CommandLineAITool::codex));
  EXPECT_FALSE(shown(section->statusLabel()));
  EXPECT_FALSE(shown(section->keyField()));
  EXPECT_FALSE(shown(section->modelField()));
  EXPECT_EQ(section->enginePicker()->count(), 8);
  // By id: the command-line tool before the cloud provider, alike by company.
  auto labels = section->allowedRows()->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->text(), "Allowed to send to OpenAI");
  EXPECT_EQ(labels[1]->text(), "Allowed to send to OpenAI");
  EXPECT_TRUE(section->footerLabel()->text().endsWith("Command line tools run read-only with your own sign-in."));
  section->allowedRows()->findChildren<QPushButton*>()[0]->click();
  EXPECT_EQ(ai->consented(), std::set<AIEngine>{AIEngine::cloud(CloudProvider::openAI)});
}

TEST_F(SettingsSection, AKeyIsPastedTrimmedSavedTestedAndRemovedAndAFailedSaveSaysSo) {
  choose(AIEngine::cloud(CloudProvider::anthropic));
  EXPECT_EQ(section->statusLabel()->text(), "Add your Anthropic key in Settings, AI engine.");
  EXPECT_TRUE(shown(section->keyField()));
  EXPECT_EQ(section->keyField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(section->keyField()->placeholderText(), "Paste your Anthropic API key");
  section->keyField()->setText(" \n ");
  Q_EMIT section->keyField()->textEdited(" \n ");
  EXPECT_FALSE(section->saveButton()->isEnabled());
  QApplication::clipboard()->setText("  sk-ant-1 \n");
  section->pasteButton()->click();
  EXPECT_EQ(section->keyDraft(), "sk-ant-1");
  section->showKeyButton()->click();
  EXPECT_EQ(section->keyField()->echoMode(), QLineEdit::Normal);

  // A keyring that refuses: the draft stays and the failure shows.
  keys->setFailsSaves(true);
  section->saveButton()->click();
  ASSERT_TRUE(settle([&] { return section->saveProblem().has_value(); }));
  EXPECT_EQ(section->keyDraft(), "sk-ant-1");
  EXPECT_TRUE(shown(section->keyField()));

  keys->setFailsSaves(false);
  section->saveButton()->click();
  ASSERT_TRUE(settle([&] { return shown(section->savedKeyLabel()); }));
  EXPECT_EQ(section->keyDraft(), "");
  EXPECT_FALSE(section->showsKey());
  EXPECT_EQ(section->savedKeyLabel()->text(), "Saved, shared with your Lumvik apps and synced");
  EXPECT_EQ(keys->key(CloudProvider::anthropic), "sk-ant-1");

  section->testButton()->click();
  EXPECT_EQ(section->testButton()->text(), "Testing…");
  EXPECT_FALSE(section->testButton()->isEnabled());
  ASSERT_TRUE(settle([&] { return section->check().has_value(); }));
  EXPECT_EQ(section->checkLabel()->text(), "The provider rejected this key. Remove it and paste a new one.");
  EXPECT_TRUE(section->testButton()->isEnabled());

  // The verdict belonged to the removed key.
  section->removeButton()->click();
  ASSERT_TRUE(settle([&] { return shown(section->keyField()); }));
  EXPECT_FALSE(section->check().has_value());
  EXPECT_EQ(keys->key(CloudProvider::anthropic), std::nullopt);
}

TEST_F(SettingsSection, AllowingOnceTurnsTheRowReadyAndListsTheEngine) {
  keys->save("k", CloudProvider::gemini, false);
  ai->refresh();
  choose(AIEngine::cloud(CloudProvider::gemini));
  ASSERT_TRUE(settle([&] { return shown(section->allowButton()); }));
  EXPECT_EQ(section->statusLabel()->text(), "Ready. Sends to Google with your key after you allow it once.");
  EXPECT_EQ(section->allowButton()->text(), "Allow sending to Google…");
  SibraAIConsentDialog prompt(*ai, section.get());
  section->allowButton()->click();
  ASSERT_TRUE(settle([&] { return prompt.alert() != nullptr; }));
  EXPECT_EQ(prompt.alert()->text(), "Send to Google?");
  EXPECT_EQ(prompt.alert()->informativeText().toStdString(), ai->consentMessage(AIEngine::cloud(CloudProvider::gemini)));
  prompt.alert()->buttons()[0]->click();  // "Allow"
  ASSERT_TRUE(settle([&] { return !shown(section->allowButton()); }));
  EXPECT_EQ(section->statusLabel()->text(), "Ready. Sends to Google with your key.");
  EXPECT_EQ(section->allowedRows()->findChildren<QLabel*>().size(), 1);
}

TEST_F(SettingsSection, EscapeOrAReplacingQuestionAnswersNo) {
  keys->save("k", CloudProvider::openAI, false);
  ai->refresh();
  choose(AIEngine::cloud(CloudProvider::openAI));
  ASSERT_TRUE(settle([&] { return ai->route().kind == AIRoute::Kind::needsConsent; }));
  SibraAIConsentDialog prompt(*ai, section.get());
  std::vector<bool> answers;
  ai->askForConsent([&](bool a) { answers.push_back(a); });
  ai->askForConsent([&](bool a) { answers.push_back(a); });
  EXPECT_EQ(answers, std::vector<bool>{false});
  ASSERT_TRUE(prompt.alert());
  prompt.alert()->reject();  // Escape
  ASSERT_TRUE(settle([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_FALSE(ai->pendingConsent());
  EXPECT_TRUE(ai->consented().empty());
}

TEST_F(SettingsSection, SwitchingProvidersClearsTheDraftAndLoadsTheirModel) {
  ai->setModel("gpt-x", CloudProvider::openAI);
  choose(AIEngine::cloud(CloudProvider::gemini));
  section->keyField()->setText("half typed");
  Q_EMIT section->keyField()->textEdited("half typed");
  section->modelField()->setText("  gemini-pro ");
  Q_EMIT section->modelField()->textEdited("  gemini-pro ");
  EXPECT_EQ(ai->model(CloudProvider::gemini), "gemini-pro");
  EXPECT_EQ(section->modelField()->text(), "  gemini-pro ");
  choose(AIEngine::cloud(CloudProvider::openAI));
  EXPECT_EQ(section->keyDraft(), "");
  EXPECT_EQ(section->modelDraft(), "gpt-x");
  EXPECT_EQ(section->modelLabel()->text(), "Model (gpt-5-mini)");
}

}  // namespace
}  // namespace sibra
