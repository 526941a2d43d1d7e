/*
 * Runs the AI features through their services and widgets: translation, copying text, redaction
 * before sharing, availability refreshes, the AI menu and the editor's AI row. Much of the work
 * ends in a callback or signal, so a test starts a request, lets waitFor turn the event loop until
 * a flag or state changes, and then checks the result. Captures are real image files written to
 * the fixture's folder or entries remembered in its history. Feature switches are set through
 * change(), and redaction and region finding are replaced by functions with known results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPainter>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QToolButton>

#include "App/AI/AIController.h"
#include "App/History/HistoryService.h"
#include "App/AI/AIMenu.h"
#include "App/AI/EditorAIControls.h"
#include "App/AI/QuickAccessAI.h"
#include "App/AI/TranslationWindow.h"
#include "App/Editor/EditorSession.h"
#include "App/Palette/ActionRunner.h"
#include "Imaging/ImageExporter.h"
#include "tests/App/AIControllerFixture.h"
#include "tests/App/AgentTestSupport.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// The action runner on the model, as the tray and the cards run actions.
std::function<void(const ActionID&, const PaletteTarget&)> runner(AppModel& model) {
  // Holds the model by reference, so the model must outlive the returned function.
  return [&model](const ActionID& id, const PaletteTarget& target) {
    model.actions().run(id, std::nullopt, target);
  };
}

// Turns the event loop until the condition holds or the time is up. Callbacks delivered to this
// thread can't arrive without it, so a plain sleep would wait in vain. The condition is called
// repeatedly, and once more at the end so that a change in the last round still counts; it must
// therefore bear being asked again.
template <class Done>
bool waitFor(Done done, int ms = 20'000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

QImage filled(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so it is filled before use.
  image.fill(colour);
  return image;
}

// Translation with the modes installed on this computer.
TEST(Translation, EnglishBecomesSpanishWithTheInstalledMode) {
  Translator translator;
  auto pair = TranslationPairs::pair(translator.installedPairs(), "en", "es");
  ASSERT_TRUE(pair) << "the English to Spanish mode is installed";
  auto result = translator.translate("The dog is in the house.", *pair);
  // The message is built only when the assertion fails, which is when the result holds a Failure;
  // taking that alternative from a success would throw. The same goes for the dereferenced
  // problems streamed further down.
  ASSERT_TRUE(std::holds_alternative<std::string>(result)) << std::get<Translator::Failure>(result).description;
  EXPECT_EQ(std::get<std::string>(result), "El perro es en la casa.");
}

TEST(Translation, TheWindowTranslatesSkipsOrNamesTheMissingPair) {
  const std::string english =
      "The weather was lovely this morning, so we walked to the market and bought fresh bread and cheese.";
  // Debian has no French to English mode: the window goes through Spanish.
  const std::string french = "Le temps \u00e9tait magnifique ce matin, alors nous avons march\u00e9 jusqu'au march\u00e9 "
                             "et achet\u00e9 du pain frais et du fromage.";
  // A row expects one of three outcomes: the text is already in the target language, a translation
  // begins as given, or a problem ends as given. The French row has no direct pair and must still
  // come out in English.
  struct Case {
    std::string text;
    std::string target;
    bool already;
    std::optional<std::string> translated;  // its start
    std::optional<std::string> problemEnd;
  } cases[] = {
      {english, "en-GB", true, std::nullopt, std::nullopt},
      {english, "es", false, "El tiempo", std::nullopt},
      {english, "ja", false, std::nullopt, "isn't supported yet."},
      {french, "en", false, "The time was glorious this morning", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string copied;
    TranslationWindow window(c.text, c.target, "Shot.png", Translator{}, [&](const std::string& t) { copied = t; });
    bool settled = false;
    // Connected once the constructor has returned, so a window that settled inside it would go
    // unheard and the wait would time out. Settling has to come later, from the event loop.
    QObject::connect(&window, &TranslationWindow::settled, [&] { settled = true; });
    ASSERT_TRUE(waitFor([&] { return settled; })) << c.target;
    EXPECT_EQ(window.detected(), std::optional<std::string>(c.text == french ? "fr" : "en"));
    // Whatever the outcome, the area no longer says it is translating.
    EXPECT_NE(window.areaText(), "Translating\u2026") << c.target;
    if (c.translated) {
      EXPECT_EQ(window.areaText().toStdString(), window.translated().value_or(""));
    }
    EXPECT_EQ(window.alreadyInTarget(), c.already) << c.target;
    EXPECT_EQ(window.translated().has_value(), c.translated.has_value()) << c.target;
    if (c.translated && window.translated()) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The rest of the sentence is left to the installed mode.
      EXPECT_EQ(window.translated()->rfind(*c.translated, 0), 0u) << *window.translated();
    }
    if (c.problemEnd) {
      ASSERT_TRUE(window.problem());
      EXPECT_TRUE(window.problem()->ends_with(*c.problemEnd)) << *window.problem();
    } else {
      EXPECT_FALSE(window.problem()) << *window.problem();
    }
    EXPECT_EQ(window.copyButton()->isEnabled(), c.already || c.translated.has_value());
    // A disabled button ignores click(), so in the Japanese row nothing is copied and the string
    // stays empty. Text already in the target language is copied as it was given.
    window.copyButton()->click();
    EXPECT_EQ(copied, c.already ? c.text : window.translated().value_or("")) << c.target;
  }
}

// A capture's text, read and translated as the menu's Translate Last Capture
// does. Screenshot text is short: the detector ranks Catalan above this
// Spanish and Scots above this English, and the window still goes from
// Spanish, and knows English needs no translating.
TEST(Translation, TheLastCapturesLanguageIsOneThatCanBeTranslated) {
  const QStringList spanish{"Archivo  Editar  Ver  Historial  Ayuda", "Guardar los cambios antes de cerrar",
                            "Se perderan los cambios si no los guardas.", "Cancelar    No guardar    Guardar"};
  const QStringList english{"Settings", "General  Appearance  Privacy", "Show hidden files", "Open at login",
                            "Check for updates automatically"};
  struct Case {
    QStringList lines;
    std::string target;
    std::string detected;
    bool already;
  } cases[] = {{spanish, "en", "es", false}, {english, "en", "en", true}, {english, "es", "en", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " from " + c.detected);
    // The menu's item runs through the root's action runner: the whole model.
    ModelFixture fixture;
    fixture.change([&](CapturePreferences& p) {
      // The menu offers no translate item while this switch is off, and the test picks its item
      // from the menu.
      p.ai.translate = true;
      p.ai.translationLanguage = c.target;
    });
    // Leaves room below the last line whatever their number. Four lines give a height of 236 with
    // the last baseline at 50 + 44 * 3 = 182; five give 280 and 226, so 54 pixels remain in both.
    QImage image(900, 60 + 44 * c.lines.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      // The painter lives in a block of its own so that it has finished with the image before the
      // file is written.
      QPainter painter(&image);
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(26);
      painter.setFont(font);
      painter.setPen(QColor(20, 20, 20));
      for (int i = 0; i < c.lines.size(); ++i) painter.drawText(QPoint(30, 50 + 44 * i), c.lines[i]);
    }
    fs::create_directories(fixture.saveFolder());
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = (fixture.saveFolder() / "Menu.png").string();
    // The writer returns its error, so an empty result is the success.
    ASSERT_FALSE(ImageExporter::write(image, entry.path, ImageFormat::png, 0.9, 1));
    fixture.model().historyService().remember(entry);
    // The list of windows is shared by the whole process and may still hold one from an earlier
    // row. The last is noted so that the wait below accepts only another. A QPointer turns null if
    // its window is deleted, where a plain pointer would dangle.
    const QPointer<TranslationWindow> before =
        TranslationWindow::windows().empty() ? nullptr : TranslationWindow::windows().back();
    std::optional<AIMenu::Item> translate;
    for (const AIMenu::Item& item : AIMenu::items(fixture.model().preferences(), fixture.model().history()))
      if (item.action == ActionID::translate) translate = item;
    ASSERT_TRUE(translate);
    AIMenu::choose(*translate, runner(fixture.model()));
    // A minute rather than the usual twenty seconds, as the text has to be read from the picture
    // before a window can open.
    ASSERT_TRUE(waitFor([&] { return !TranslationWindow::windows().empty() && TranslationWindow::windows().back() != before; },
                        60'000))
        << "no window";
    QPointer<TranslationWindow> window = TranslationWindow::windows().back();
    ASSERT_TRUE(waitFor([&] { return window->detected() || window->problem(); }, 60'000));
    EXPECT_EQ(window->detected(), c.detected);
    EXPECT_EQ(window->alreadyInTarget(), c.already);
    EXPECT_FALSE(window->problem()) << *window->problem();
    EXPECT_EQ(window->translated().has_value(), !c.already);
    window->close();
  }
}

// Copy Text is never silent: the text read from the capture goes on the
// clipboard and the notice quotes what went there; a capture without text
// beeps and copies nothing.
TEST(CopyText, SaysWhatItCopied) {
  AIControllerFixture f;
  f.change([](CapturePreferences& p) { p.ai.copyText = true; });
  fs::create_directories(f.fakes.saveFolder());
  const fs::path shot = f.fakes.saveFolder() / "Invoice.png";
  const QImage image = textImage(900, 140, QStringLiteral("Invoice 2041 due Friday"));
  ASSERT_FALSE(ImageExporter::write(image, shot, ImageFormat::png, 0.9, 1));
  f.ai().copyText(shot);
  ASSERT_TRUE(waitFor([&] { return !f.fakes.clipboard.text.empty(); }, 60'000)) << "nothing copied";
  // Looks for a part of the text, so a slip in reading the rest of the line doesn't fail the test.
  EXPECT_NE(f.fakes.clipboard.text.find("Invoice 2041"), std::string::npos) << f.fakes.clipboard.text;
  ASSERT_NE(f.toast.current(), nullptr) << "the copy said nothing";
  EXPECT_TRUE(f.toast.currentMessage().startsWith(QString::fromUtf8("Copied \u201CInvoice 2041")))
      << f.toast.currentMessage().toStdString();
  EXPECT_EQ(f.beeps, 0);

  f.toast.close();
  const fs::path blank = f.fakes.saveFolder() / "Blank.png";
  QImage white(400, 200, QImage::Format_RGB32);
  white.fill(Qt::white);
  ASSERT_FALSE(ImageExporter::write(white, blank, ImageFormat::png, 0.9, 1));
  // Emptied first, so that any text found at the end must come from the second copy.
  f.fakes.clipboard.text.clear();
  f.ai().copyText(blank);
  // The beep is the sign that the reading is over. Checking the clipboard earlier would pass
  // merely because nothing had happened yet.
  ASSERT_TRUE(waitFor([&] { return f.beeps == 1; }, 60'000)) << "no beep for a capture without text";
  EXPECT_TRUE(f.fakes.clipboard.text.empty());
}

// Redaction before a capture leaves.
class Redaction : public ::testing::Test {
 protected:
  Redaction() {
    // The initialiser of quickAccess has already made the controller when this body runs, so the
    // switch reaches a live one.
    fixture.change([](CapturePreferences& p) { p.ai.autoRedact = true; });
    fs::create_directories(fixture.fakes.saveFolder());
    file = fixture.fakes.saveFolder() / "Shot.png";
    // An ASSERT returns from its function, which a constructor doesn't allow, so a failed write is
    // reported with EXPECT.
    EXPECT_FALSE(ImageExporter::write(filled(60, 40, Qt::white), file, ImageFormat::png, 0.9, 1));
    item.id = Uuid::random();
    item.url = file;
    item.kind = CaptureKind::screenshot;
    // Unsaved, because saving redacts just such a capture and leaves a saved one alone.
    item.isSaved = false;
    // The image is "redacted" by painting it black.
    redactor = [this](const QImage& image, double) -> SensitiveRegionFinder::RedactedResult {
      ++redactions;
      // Read on every call, so a test can make redaction fail and work again without setting
      // another redactor.
      if (failing) return RecognitionError::textFailed;
      SensitiveRegionFinder::Redacted done{image, 1};
      // Filling detaches the copy from the shared pixels, so the image passed in stays as it was.
      done.image.fill(Qt::black);
      return std::optional(done);
    };
    ai().shares().setRedactor(redactor);
  }

  AIController& ai() { return fixture.ai(); }
  // Reads the whole file unconverted, so two calls show whether a single byte changed. A file that
  // can't be opened reads as empty.
  std::string bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Declared before quickAccess, whose initialiser uses it: members are made in this order and go
  // in the reverse, so quickAccess never outlives the controller it refers to.
  AIControllerFixture fixture;
  // These cases run no action through the cards.
  QuickAccessAI quickAccess{fixture.state(), fixture.ai(), {[](const ActionID&, const PaletteTarget&) {}}};
  fs::path file;
  CaptureItem item;
  ShareCopies::Redactor redactor;
  // Atomic, like the flag below, so that the redactor may run on another thread while the test
  // reads and sets them.
  std::atomic<int> redactions = 0;
  std::atomic<bool> failing = false;
};

TEST_F(Redaction, AFailedCopyLetsNothingUnredactedOut) {
  failing = true;
  const std::string before = bytes(file);

  // An empty reply looks the same as no reply, so a second flag records that the callback ran.
  std::optional<fs::path> shared;
  bool asked = false;
  ai().fileToShare(item, [&](std::optional<fs::path> f) { shared = f, asked = true; });
  ASSERT_TRUE(waitFor([&] { return asked; }));
  EXPECT_FALSE(shared) << "copy and send get no file";
  int sent = 0;
  // Unlike the controller's call, which replies with no file, the card's callback must not run at
  // all after a failure.
  quickAccess.fileToShare(item, [&](const fs::path&) { ++sent; });
  std::unique_ptr<QMimeData> drag(quickAccess.dragData(item));
  ASSERT_NE(drag, nullptr);
  EXPECT_TRUE(drag->urls().isEmpty()) << "the drop gets nothing";
  bool saved = false;
  quickAccess.redactBeforeSaving(item, [&] { saved = true; });
  // Four requests are out by now: share, send, drag and save. As many beeps are awaited before the
  // callbacks are checked, since one that hasn't run proves nothing while its request is still
  // under way.
  ASSERT_TRUE(waitFor([&] { return fixture.beeps >= 4; }));
  EXPECT_EQ(sent, 0);
  EXPECT_FALSE(saved) << "the card stays unsaved";
  EXPECT_EQ(bytes(file), before);
  ASSERT_TRUE(ai().lastProblem());
  EXPECT_TRUE(ai().lastProblem()->starts_with("Couldn't hide sensitive info: ")) << *ai().lastProblem();
  // A failure kept as the file's answer would leave the count at 1.
  EXPECT_GE(redactions, 2) << "every request tried again";

  // The next request that works clears the sentence.
  failing = false;
  ai().fileToShare(item, [&](std::optional<fs::path> f) { shared = f; });
  ASSERT_TRUE(waitFor([&] { return shared.has_value(); }));
  // The file handed out must be a copy, never the capture itself.
  EXPECT_NE(*shared, file);
  EXPECT_FALSE(ai().lastProblem());
}

// A screenshot that can't be opened can't be looked at: it is refused as a
// copy that failed is, never handed out as it is.
TEST_F(Redaction, ACaptureThatCantBeOpenedGoesNowhere) {
  fs::remove(file);
  // The signature of a PNG followed by plain text: it starts like a picture but can't be decoded.
  // Binary mode keeps the line-end bytes intact, and the temporary stream closes at the end of the
  // statement, so the file is complete before it is read.
  std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\nnot a picture";
  const ShareOutcome outcome = ai().shares().wait(file, 1, 0.9);
  EXPECT_EQ(outcome.kind, ShareOutcome::Kind::failed);
  EXPECT_EQ(outcome.problem, "Couldn't hide sensitive info: The screenshot couldn't be opened.");
  // The refusal comes before the redactor is reached, so its count stays at zero.
  EXPECT_EQ(redactions, 0);
  std::optional<fs::path> shared;
  bool asked = false;
  ai().fileToShare(item, [&](std::optional<fs::path> f) { shared = f, asked = true; });
  ASSERT_TRUE(waitFor([&] { return asked; }));
  EXPECT_FALSE(shared);
}

TEST_F(Redaction, OneCopyPerVersionOfTheFile) {
  ShareOutcome first = ai().shares().wait(file, 1, 0.9);
  ShareOutcome again = ai().shares().wait(file, 1, 0.9);
  ASSERT_EQ(first.kind, ShareOutcome::Kind::copy);
  EXPECT_EQ(again.file, first.file);
  // The second request was served from the first copy; redacting again would make this 2.
  EXPECT_EQ(redactions, 1);
  EXPECT_EQ(first.file.filename(), "Shot.png");
  // A copy lies in a folder of its own inside the shared one, which lets it keep the capture's
  // file name without clashing with another copy.
  EXPECT_EQ(first.file.parent_path().parent_path().filename(), "Pictrove Shared");
  EXPECT_EQ(ImageExporter::load(first.file)->pixelColor(5, 5), QColor(Qt::black));

  // Rewritten at the same path: a new copy.
  fs::remove(file);
  // Another size as well as new content: a width of 80 proves that the copy comes from this file,
  // where the first one was 60 wide.
  ASSERT_FALSE(ImageExporter::write(filled(80, 50, Qt::white), file, ImageFormat::png, 0.9, 1));
  ShareOutcome rewritten = ai().shares().wait(file, 1, 0.9);
  // The new copy has a path of its own, so a receiver still holding the first path doesn't find
  // other content there.
  EXPECT_NE(rewritten.file, first.file);
  EXPECT_EQ(ImageExporter::load(rewritten.file)->width(), 80);
}

TEST_F(Redaction, SavingWritesTheRedactedImageOverTheCapture) {
  bool saved = false;
  quickAccess.redactBeforeSaving(item, [&] { saved = true; });
  ASSERT_TRUE(waitFor([&] { return saved; }));
  // The capture was written white, so black at its own path shows that saving replaced the file
  // rather than making a copy elsewhere.
  EXPECT_EQ(ImageExporter::load(file)->pixelColor(5, 5), QColor(Qt::black));
  // Already saved: untouched.
  CaptureItem done = item;
  done.isSaved = true;
  fs::remove(file);
  // White again, since the first half left it black. Otherwise the last check couldn't tell an
  // untouched file from a redacted one.
  ASSERT_FALSE(ImageExporter::write(filled(60, 40, Qt::white), file, ImageFormat::png, 0.9, 1));
  saved = false;
  // The callback still runs for a saved capture, so the caller's saving goes on; only the
  // redaction is skipped.
  quickAccess.redactBeforeSaving(done, [&] { saved = true; });
  ASSERT_TRUE(waitFor([&] { return saved; }));
  EXPECT_EQ(ImageExporter::load(file)->pixelColor(5, 5), QColor(Qt::white));
}

// A refresh that a newer one overtook is done once the newer answers are
// published, never with its own dropped answers or the older ones in place.
TEST(ProviderRefresh, OneOvertakenIsDoneWithTheNewestAnswers) {
  AIControllerFixture f;
  AIController& ai = f.ai();
  // No speech to begin with, the first refresh's too.
  const auto none = [] { return ProviderAvailability::unavailable(ProviderUnavailableReason::notSupportedOnThisMac()); };
  ai.speechAvailability = none;
  bool settled = false;
  ai.refreshAvailability([&] { settled = true; });
  // The first refresh is brought to its end, so that just the two below can overlap.
  ASSERT_TRUE(waitFor([&] { return settled; }));

  // Reads what the controller has published at the moment of the call. The done callbacks use it
  // to record what a listener would see then, not what is true once the test ends.
  const auto speech = [&ai]() -> std::optional<ProviderAvailability> {
    auto found = ai.availability().find(AIProviderID::speech);
    if (found == ai.availability().end()) return std::nullopt;
    return found->second;
  };
  std::vector<std::optional<ProviderAvailability>> heardWhenDone;
  std::atomic<bool> olderAsked = false;
  // The older refresh must ask this function although another replaces it right after the call. If
  // it took the newer one instead, the flag would stay false and the wait below would fail.
  ai.speechAvailability = [&olderAsked, none] {
    olderAsked = true;
    return none();
  };
  ai.refreshAvailability([&] { heardWhenDone.push_back(speech()); });
  // If an assertion ends the test early, destroying the promise also makes its future ready, so a
  // held check isn't left waiting.
  std::promise<void> letGo;
  // A std::function must be copyable and a plain future isn't, hence the shared one. The wait
  // blocks whichever thread asks, so this relies on the check running off the test's thread, which
  // goes on to release it.
  ai.speechAvailability = [held = letGo.get_future().share()] {
    held.wait();
    return ProviderAvailability::available();
  };
  ai.refreshAvailability([&] { heardWhenDone.push_back(speech()); });
  // The older answers come back while the newer ones are held.
  ASSERT_TRUE(waitFor([&] { return olderAsked.load(); }));
  // The result is ignored, as this is expected to time out. It gives the older refresh 300 ms to
  // report too early; it would then record unavailable as its first entry, and the final
  // comparison would fail.
  waitFor([&] { return !heardWhenDone.empty(); }, 300);
  letGo.set_value();
  ASSERT_TRUE(waitFor([&] { return heardWhenDone.size() == 2; }));
  // Both entries must be available, the older refresh's too, though its own check answered
  // unavailable.
  EXPECT_EQ(heardWhenDone, (std::vector<std::optional<ProviderAvailability>>(2, ProviderAvailability::available())));
}

// The AI menu.
TEST(AIMenuItems, FollowTheLatestCaptureAndBothSwitches) {
  struct Case {
    const char* name;
    std::optional<CaptureKind> latest;
    bool copyText, translate, captions, search;
    std::vector<ActionID> off;
    std::vector<QString> titles;
  } cases[] = {
      {"empty history", std::nullopt, true, true, true, true, {}, {"Search Captures\u2026"}},
      {"screenshot, all on", CaptureKind::screenshot, true, true, true, true, {},
       {"Copy Text from Last Capture", "Translate Last Capture", "Search Captures\u2026"}},
      {"recording", CaptureKind::recording, true, true, true, false, {}, {"Copy Transcript of Last Recording"}},
      {"action off", CaptureKind::screenshot, true, true, false, false, {ActionID::copyText},
       {"Translate Last Capture"}},
      {"switch off", CaptureKind::screenshot, false, true, false, false, {}, {"Translate Last Capture"}},
      {"all off", CaptureKind::screenshot, false, false, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    AIControllerFixture fixture;
    fixture.change([&](CapturePreferences& p) {
      p.ai.copyText = c.copyText, p.ai.translate = c.translate, p.ai.captions = c.captions, p.ai.search = c.search;
      // The action can be off while the feature's switch is on. Either one is enough to remove the
      // item, as the row with copyText off here expects.
      for (const ActionID& id : c.off) p.actions.set(id, false);
    });
    if (c.latest) {
      // An older recording lies under the latest capture. A menu that followed any entry but the
      // newest would offer its transcript in the screenshot rows.
      HistoryEntry older;
      older.id = Uuid::random();
      older.path = "/nowhere/older.mp4";
      older.kind = CaptureKind::recording;
      older.date = Date{1};
      fixture.historyService().remember(older);
      HistoryEntry entry = older;
      entry.id = Uuid::random();
      // Neither path exists and this one has no extension, so the items must follow from the
      // entry's kind and not from the file.
      entry.path = "/nowhere/latest";
      entry.kind = *c.latest;
      entry.date = Date{2};
      fixture.historyService().remember(entry);
    }
    std::vector<QString> titles;
    for (const AIMenu::Item& item : AIMenu::items(fixture.state().preferences(), fixture.history()))
      titles.push_back(item.title);
    // Compares the order of the items as well as their presence.
    EXPECT_EQ(titles, c.titles) << c.name;
  }
}

// The editor's AI row.
TEST(EditorAIRow, ButtonsFollowTheSwitchesAndHideReportsWhatItFound) {
  AIControllerFixture fixture;
  EditorSession session(filled(80, 60, Qt::white), 1, std::nullopt, fixture.editorUses(), std::nullopt, std::nullopt);
  EditorAIControls row(session);
  struct Case {
    bool copyText, autoRedact, translate;
    bool copyShown, hideShown, translateShown;
  } cases[] = {
      {false, false, false, false, false, false},
      {true, false, false, true, true, false},
      {false, true, false, false, true, false},
      {false, false, true, false, false, true},
  };
  // One row of buttons serves all the cases, so it has to follow settings that change after it was
  // made, hiding again what an earlier case showed.
  for (const Case& c : cases) {
    fixture.change([&](CapturePreferences& p) {
      p.ai.copyText = c.copyText, p.ai.autoRedact = c.autoRedact, p.ai.translate = c.translate;
    });
    // Asks whether the button itself is hidden. Its visibility would also depend on its parents
    // being on screen.
    EXPECT_EQ(!row.copyTextButton()->isHidden(), c.copyShown);
    // Shown for either of two switches: with copyText alone, both the copy and the hide button are
    // expected, while translate alone brings neither.
    EXPECT_EQ(!row.hideButton()->isHidden(), c.hideShown);
    EXPECT_EQ(!row.translateButton()->isHidden(), c.translateShown);
    EXPECT_EQ(!row.isHidden(), c.copyShown || c.hideShown || c.translateShown);
  }
  EXPECT_EQ(EditorAIControls::noteText(0), "Nothing sensitive found");
  EXPECT_EQ(EditorAIControls::noteText(1), "Hid 1 area");
  EXPECT_EQ(EditorAIControls::noteText(2), "Hid 2 areas");

  // Two areas found: one undoable edit, the row disabled until the note goes.
  fixture.ai().findRegions = [](const QImage&, double) {
    std::vector<AnnotationItem> items(2);
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i].id = Uuid::random();
      // The areas start at x = 0 and x = 20 and are 10 wide, so they don't overlap and both fit in
      // the 80 by 60 image.
      items[i].shape = RedactionShape{Rect(double(i) * 20, 0, 10, 10)};
    }
    return std::variant<std::vector<AnnotationItem>, RecognitionError>(items);
  };
  // Short, so that the test needn't wait long for the note to go, yet the note must still last
  // until waitFor has seen it.
  row.noteTime = 50;
  row.hideButton()->click();
  // Checked before the event loop turns: the row must count as working from the click itself, not
  // from the arrival of the result.
  EXPECT_TRUE(row.isWorking());
  ASSERT_TRUE(waitFor([&] { return row.note()->text() == "Hid 2 areas"; }));
  // The edit is done, but the row stays disabled while its note is showing.
  EXPECT_FALSE(row.isEnabled());
  EXPECT_EQ(session.editor().document().items.size(), 2u);
  ASSERT_TRUE(waitFor([&] { return !row.isWorking(); }));
  EXPECT_TRUE(row.note()->text().isEmpty());
}

}  // namespace
}  // namespace pictrove
