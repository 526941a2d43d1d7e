/*
 * Carries another screenshot tool's preferences through the whole import: property list files are
 * written to the fixture's folders, read by the settings section, shown in a review window and,
 * once confirmed, applied to the model. Reading ends after the call that starts it returns, so
 * tests wait until a review or an alert appears. Model, alerts and stored defaults hang off one
 * fixture object, which lets a test compare what was said with what was changed. The last tests
 * leave the section aside: one starts from the first-run guide, the other hands plans straight to
 * the review window.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include "App/Import/CleanShotImportSection.h"
#include "App/Import/CleanShotImporter.h"
#include "App/Import/CleanShotImportWindow.h"
#include "App/Permission/PermissionController.h"
#include "App/Permission/PermissionWindow.h"
#include "App/Settings/GeneralSettingsView.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/SettingsPageUses.h"
#include "tests/Support/GuiTicks.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// The other tool's preferences as it writes them: binary, made from XML by
// libplist's own converter.
constexpr const char* preferencesXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>playSound</key><true/>
  <key>screenshotFormat</key><string>jpg</string>
</dict>
</plist>
)";

// Writes the XML beside the target, converts it and removes it, so the folder ends up with the
// binary file alone. A failed conversion is recorded but doesn't end the test, as ASSERT can't be
// used in a function that returns a value.
fs::path binaryPlist(const fs::path& folder, const std::string& name, const std::string& xml) {
  fs::create_directories(folder);
  fs::path source = folder / (name + ".xml"), target = folder / name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before plistutil opens it.
  std::ofstream(source) << xml;
  ProgramRun run = runProgram("/usr/bin/plistutil", {"-i", source.string(), "-o", target.string(), "-f", "bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  fs::remove(source);
  return target;
}

class CleanShotImportTest : public ::testing::Test {
 protected:
  CleanShotImportSection& section() {
    // Built on the first call and then kept, so later calls in a test reach the same section and
    // see the window it has open.
    if (!view_) view_ = std::make_unique<GeneralSettingsView>(generalUses(f.model()), generalHooks(f.model()));
    return *view_->findChild<CleanShotImportSection*>();
  }
  // The file is read off the GUI thread: its review, or the alert that it
  // can't be used, comes after.
  CleanShotImportWindow* opened(const fs::path& file) {
    // An alert left by an earlier file would end the wait at once, before this file had been read.
    f.alerts.shown.clear();
    section().openFile(file);
    EXPECT_TRUE(QTest::qWaitFor([&] { return section().window() != nullptr || !f.alerts.shown.empty(); }, 10000));
    return section().window();
  }

  // Declared before the view, so it is destroyed after it: the view is built from this fixture's
  // model.
  ModelFixture f;
  std::unique_ptr<GeneralSettingsView> view_;
};

// With no preferences brought along, the file is asked for in a panel over
// the settings that answers after the click returns.
TEST_F(CleanShotImportTest, WithoutPreferencesFoundAPanelAsksForTheFileAndItsAnswerOpensTheReview) {
  fs::path file = binaryPlist(f.folder.path() / "chosen", "prefs.plist", preferencesXml);
  section().start();
  auto* panel = view_->window()->findChild<QFileDialog*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Choose CleanShot X's Preferences"));
  EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(section().window(), nullptr);
  // The signal is emitted directly instead of working the panel, so the test closes the panel
  // itself at the end.
  Q_EMIT panel->fileSelected(QString::fromStdString(file.string()));
  // An alert ends the wait too, so a refused file fails at the next check instead of using up the
  // ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return section().window() != nullptr || !f.alerts.shown.empty(); }, 10000));
  ASSERT_NE(section().window(), nullptr);
  EXPECT_EQ(section().window()->selected(), (std::set<std::string>{"imageFormat", "playSound"}));
  section().window()->close();
  panel->close();
}

TEST_F(CleanShotImportTest, OnlyTheTickedChangesOfABinaryFileAreApplied) {
  fs::path file = binaryPlist(f.folder.path() / "chosen", "prefs.plist", preferencesXml);
  // Searching backwards from position 0 can match at the very start only, which makes this a
  // prefix test.
  ASSERT_NE(slurp(file).rfind("bplist", 0), std::string::npos) << "binary, as the other tool writes it";
  const CapturePreferences before = f.model().preferences();
  // Both settings must differ from the file's before the import, or the plan would hold fewer than
  // the two changes expected below.
  ASSERT_FALSE(before.playSound);
  ASSERT_EQ(before.imageFormat, ImageFormat::png);

  CleanShotImportWindow* window = opened(file);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->selected(), (std::set<std::string>{"imageFormat", "playSound"}));
  EXPECT_EQ(window->importTitle(), "Import 2 Settings");
  // The boxes start ticked, so one click takes this change out: the count goes from 2 to 1 and the
  // title to the singular.
  window->findChild<QCheckBox*>("change-playSound")->click();
  EXPECT_EQ(window->importTitle(), "Import 1 Setting");
  // Settings changed since the plan was made keep their newest value.
  f.change([](CapturePreferences& p) { p.windowShadow = !p.windowShadow; });
  window->importButton()->click();

  const CapturePreferences& after = f.model().preferences();
  // The file's "jpg" arrives as jpeg, while playSound stays false although the file says true,
  // because its box was cleared.
  EXPECT_EQ(after.imageFormat, ImageFormat::jpeg);
  EXPECT_FALSE(after.playSound);
  EXPECT_NE(after.windowShadow, before.windowShadow);
  EXPECT_EQ(f.defaults.value("cleanShot.imported"), Json(true));
}

// A slow disk holds up only the reading: the windows keep answering.
TEST_F(CleanShotImportTest, TheWindowsKeepAnsweringWhileTheChosenFileIsRead) {
  fs::path file = binaryPlist(f.folder.path() / "chosen", "prefs.plist", preferencesXml);
  GuiTicks ticks;
  // Shared with the reader, so the flag still exists if a read outlasts the test body, and atomic
  // because another thread sets it.
  auto sawTicks = std::make_shared<std::atomic<bool>>(false);
  section().read = [sawTicks, waiter = ticks.waiter(10)](const fs::path& chosen) {
    *sawTicks = waiter();
    return CleanShotImporter::read(chosen);
  };
  CleanShotImportWindow* window = opened(file);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(*sawTicks);
  EXPECT_EQ(window->selected(), (std::set<std::string>{"imageFormat", "playSound"}));
}

TEST_F(CleanShotImportTest, UntickingEverythingDisablesImportAndCancelChangesNothing) {
  CleanShotImportWindow* window = opened(binaryPlist(f.folder.path() / "chosen", "prefs.plist", preferencesXml));
  ASSERT_NE(window, nullptr);
  for (QCheckBox* box : window->findChildren<QCheckBox*>()) box->click();
  EXPECT_EQ(window->importTitle(), "Import 0 Settings");
  EXPECT_FALSE(window->importButton()->isEnabled());
  window->findChild<QPushButton*>("cancelImport")->click();
  // The fixture starts from default preferences, so equality with a fresh object means nothing was
  // applied.
  EXPECT_EQ(f.model().preferences(), CapturePreferences());
  EXPECT_FALSE(f.defaults.value("cleanShot.imported"));
}

TEST_F(CleanShotImportTest, AFileThatCantBeUsedIsSaidSoAndAppliesNothing) {
  fs::path folder = f.folder.path() / "chosen";
  fs::path good = binaryPlist(folder, "good.plist", preferencesXml);
  std::string bytes = slurp(good);
  std::ofstream(folder / "text.plist") << "defaults write, not a plist";
  std::ofstream(folder / "truncated.plist", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  {
    std::ofstream big(folder / "big.plist", std::ios::binary);
    big << bytes;
    // Seeking past the end before writing one byte gives a file of sizeLimit + 2 bytes that still
    // begins with a valid property list, so size is what rules it out.
    big.seekp(CleanShotImporter::sizeLimit + 1);
    big << '\0';
  }
  // Opening a FIFO for reading normally blocks until a writer comes, so the kind of file has to be
  // found out without waiting on it.
  ASSERT_EQ(::mkfifo((folder / "fifo.plist").c_str(), 0600), 0);
  // The link leads to a file that would import well, so the refusal can come only from its being a
  // link.
  fs::create_symlink(good, folder / "link.plist");
  // A well-formed property list whose root is an array, not a dictionary: it parses, yet holds no
  // named settings.
  std::ofstream(folder / "array.plist") << R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)";
  struct Case {
    const char* name;
    ImportFileProblem problem;
  };
  const Case cases[] = {
      {"text.plist", ImportFileProblem::notPropertyList}, {"truncated.plist", ImportFileProblem::notPropertyList},
      {"big.plist", ImportFileProblem::tooLarge},         {"fifo.plist", ImportFileProblem::notRegularFile},
      {"link.plist", ImportFileProblem::link},            {"array.plist", ImportFileProblem::noSettings},
      {"missing.plist", ImportFileProblem::missing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opened(folder / c.name), nullptr) << c.name;
    ASSERT_EQ(f.alerts.shown.size(), 1u) << c.name;
    EXPECT_EQ(f.alerts.shown.front().first, "Couldn't import the settings");
    EXPECT_EQ(f.alerts.shown.front().second, message(c.problem)) << c.name;
  }
  EXPECT_EQ(f.model().preferences(), CapturePreferences());
  EXPECT_FALSE(f.defaults.value("cleanShot.imported"));
}

TEST_F(CleanShotImportTest, PreferencesBroughtAlongAreFoundTheNewestEditionWinning) {
  fs::path folder = CleanShotImporter::preferencesFolder(f.paths.home);
  EXPECT_FALSE(CleanShotImporter::isInstalled(f.paths.home));
  EXPECT_FALSE(CleanShotImporter::values(f.paths.home));
  std::string first(CleanShotImport::bundleIDs[0]), second(CleanShotImport::bundleIDs[1]);
  fs::path older = binaryPlist(folder, first + ".plist", preferencesXml);
  std::string png = preferencesXml;
  png.replace(png.find("jpg"), 3, "png");
  fs::path newer = binaryPlist(folder, second + ".plist", png);
  // An hour's difference makes the second edition clearly the newer, so its "png" is expected over
  // the first one's "jpg".
  fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_TRUE(CleanShotImporter::isInstalled(f.paths.home));
  auto values = CleanShotImporter::values(f.paths.home);
  ASSERT_TRUE(values);
  // Values keep the other tool's key names here; the review window's names, such as imageFormat,
  // come later with the plan.
  EXPECT_EQ(values->at("screenshotFormat"), PropertyList("png"));
  // Equal dates: the first edition.
  fs::last_write_time(newer, fs::last_write_time(older));
  EXPECT_EQ(CleanShotImporter::values(f.paths.home)->at("screenshotFormat"), PropertyList("jpg"));

  // With preferences in the home folder, start goes straight to the review, without the panel that
  // asks for a file.
  section().start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return section().window() != nullptr; }, 10000));
  EXPECT_EQ(section().window()->subtitle(), "Here is exactly what will change. Uncheck anything you want to keep.");
}

// The first-run guide offers the import while the other tool's settings are
// here; the guide opened later from the menu never does.
TEST_F(CleanShotImportTest, TheFirstRunGuideOffersTheImportWhileTheOtherToolsSettingsAreHere) {
  // The guide's review isn't the fixture section's window, so reviews are counted among the
  // application's visible top-level windows.
  auto reviews = [] {
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<CleanShotImportWindow*>(w) && w->isVisible()) ++open;
    return open;
  };
  PermissionController& permission = f.model().permission();
  permission.showGuide(true);
  ASSERT_NE(permission.window(), nullptr);
  // This one widget is checked after each later showGuide call, which relies on the guide keeping
  // its window and updating the offer in place.
  QWidget* offer = permission.window()->importOffer();
  EXPECT_TRUE(offer->isHidden()) << "nothing to import";

  fs::path folder = CleanShotImporter::preferencesFolder(f.paths.home);
  binaryPlist(folder, std::string(CleanShotImport::bundleIDs[0]) + ".plist", preferencesXml);
  permission.showGuide(false);
  EXPECT_TRUE(offer->isHidden()) << "only the first-run guide offers it";
  permission.showGuide(true);
  EXPECT_FALSE(offer->isHidden());
  auto* import = offer->findChild<QPushButton*>("importOfferButton");
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->text(), "Import\u2026");
  int before = reviews();
  import->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return reviews() == before + 1; }, 10000));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* review = qobject_cast<CleanShotImportWindow*>(w); review && review->isVisible()) {
      EXPECT_EQ(review->subtitle(), "Here is exactly what will change. Uncheck anything you want to keep.");
      review->close();
    }
  permission.window()->close();
}

TEST_F(CleanShotImportTest, TheReviewSaysWhenThereIsNothingToBringOver) {
  // No plan at all means the settings weren't found; a plan with notes but no changes, as below,
  // means they were read and nothing is to be changed. The two differ in their subtitle, and
  // import stays disabled in both.
  CleanShotImportWindow none(importTarget(f.model()), std::nullopt);
  EXPECT_EQ(none.subtitle(), "CleanShot X's settings aren't on this computer.");
  EXPECT_EQ(none.importTitle(), "Import 0 Settings");
  EXPECT_FALSE(none.importButton()->isEnabled());
  CleanShotImport::Plan empty;
  empty.notes = {"Something stays."};
  CleanShotImportWindow nothing(importTarget(f.model()), empty);
  EXPECT_EQ(nothing.subtitle(), "Your settings already match, or nothing could be brought over.");
  EXPECT_NE(nothing.findChild<QWidget*>("notImported"), nullptr);
  EXPECT_FALSE(nothing.importButton()->isEnabled());
}

}  // namespace
}  // namespace pictrove
