/*
 * Checks when the release notes window opens, what it says and which colours it uses. Most tests
 * write a small bundle with a version and perhaps a notes file, then read the labels of the real
 * window by object name. The launch step depends on the last version seen and on finished
 * onboarding, while a plain `show()` opens the window even without notes. The last test turns to
 * the built bundle, so it also depends on the notes shipped with it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "App/Shell/AppState.h"
#include "App/Shell/WhatsNewWindow.h"
#include "SibraKit/SibraStyle/SibraPalette.h"
#include "SibraKit/SibraWhatsNew/ReleaseNotes.h"
#include "SibraKit/SibraWhatsNew/WhatsNew.h"
#include "SibraKit/SibraWhatsNew/WhatsNewView.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// A bundle of the given version, with notes for it or without.
class WhatsNewFixture : public ModelFixture {
 public:
  // Notes go into a file named after the version, such as `2.0.md`; without notes the folder stays
  // empty. Each stream is a temporary that closes at the end of its statement, so the files are
  // complete before the window is built on them.
  WhatsNewFixture(const std::string& version, const std::optional<std::string>& notes) {
    bundle = folder.path() / "bundle";
    fs::create_directories(bundle / "Resources" / "ReleaseNotes");
    std::ofstream(bundle / "Info.json") << R"({"CFBundleIdentifier": "dev.lumvik.pictrove", "CFBundleShortVersionString": ")"
                                        << version << R"("})";
    if (notes) std::ofstream(bundle / "Resources" / "ReleaseNotes" / (version + ".md")) << *notes;
    window = std::make_unique<WhatsNewWindow>(settings, defaults, bundle);
  }

  // The window needs only the settings, not the whole application.
  void change(const std::function<void(CapturePreferences&)>& edit) {
    CapturePreferences p = settings.preferences();
    edit(p);
    settings.setPreferences(p);
  }

  // Needs a window that has been shown, as `window()` is null before that. A name that no label
  // has gives an empty list, which is how a missing label is tested.
  QStringList texts(const char* name) const {
    QStringList out;
    for (QLabel* label : window->window()->findChildren<QLabel*>(QString::fromLatin1(name))) out << label->text();
    return out;
  }

  // Declared before `window`, which is built with it, so it is destroyed after it.
  AppState settings{defaults};
  fs::path bundle;
  std::unique_ptr<WhatsNewWindow> window;
};

// Only the first case meets every condition: an earlier version seen, onboarding done, and notes
// with something below the heading.
TEST(WhatsNewWindow, TheLaunchStepShowsTheNotesOnceAndOnlyAfterAnUpdate) {
  struct Case {
    const char* name;
    std::optional<std::string> lastSeen;
    bool onboarded;
    std::optional<std::string> notes;
    bool shows;
  };
  const Case cases[] = {
      {"update with notes", "1.9", true, "- New *thing*", true},
      {"first launch before onboarding", std::nullopt, false, "- New", false},
      {"update without notes", "1.9", true, std::nullopt, false},
      {"notes that are only a heading", "1.9", true, "# What's new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhatsNewFixture f("2.0", c.notes);
    // Left unset for the first launch; an empty value would be a different case.
    if (c.lastSeen) f.defaults.setValue(WhatsNew::defaultsKey, Json(*c.lastSeen));
    f.change([&](CapturePreferences& p) { p.hasCompletedOnboarding = c.onboarded; });
    f.window->showAfterUpdateIfNeeded();
    // The null test comes first because a launch that shows nothing may never create the window.
    EXPECT_EQ(f.window->window() != nullptr && f.window->window()->isVisible(), c.shows);
    // The version is marked as seen even when nothing was shown, so these notes don't come up at a
    // later launch.
    EXPECT_EQ(f.defaults.stringValue(WhatsNew::defaultsKey), "2.0");
  }
}

TEST(WhatsNewWindow, OneWindowKeptAcrossShowsWithTheNotesOrTheMissingSentence) {
  // One line of each kind: the heading yields no item or paragraph, the two dashes become items
  // with their marks turned into tags, and the last line is a paragraph whose own tags must come
  // out escaped as plain text.
  WhatsNewFixture f("2.0", "# Title\n- Faster **captures**\n- A `pictrove` tool\nThanks <b>all</b>.");
  f.window->show();
  QWidget* first = f.window->window();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("What's New"));
  EXPECT_EQ(f.texts("whatsNewTitle"), QStringList{"What's New in Pictrove"});
  EXPECT_EQ(f.texts("notesItem"),
            (QStringList{"Faster <b>captures</b>", "A <code>pictrove</code> tool"}));
  EXPECT_EQ(f.texts("notesParagraph"), QStringList{"Thanks &lt;b&gt;all&lt;/b&gt;."});
  EXPECT_TRUE(f.texts("notesMissing").isEmpty());

  // Done closes it; showing again brings the same window back.
  f.window->window()->findChild<QPushButton*>(QStringLiteral("whatsNewDone"))->click();
  EXPECT_FALSE(first->isVisible());
  f.window->show();
  // A second call on a visible window must not create another one.
  f.window->show();
  EXPECT_EQ(f.window->window(), first);
  EXPECT_TRUE(first->isVisible());

  // Asked for directly, the window opens without notes and says so, where the launch step would
  // stay silent.
  WhatsNewFixture none("2.1", std::nullopt);
  none.window->show();
  EXPECT_EQ(none.texts("notesMissing"), QStringList{"The notes for this version aren't in this build."});
}

// The library's view takes the style library's palette: light or dark as
// the application is, the same values as the application's own colours.
TEST(WhatsNewWindow, TheViewIsDrawnInThePalettesLightOrDarkColours) {
  // Kept to serve as the light case and to be put back at the end, since the palette belongs to
  // the whole application and later tests would inherit a dark one.
  const QPalette light = QApplication::palette();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QApplication::setPalette(dark ? darkPalette() : light);
    // The expected colours below are picked by `dark`, so the application must agree on the mode
    // first.
    ASSERT_EQ(isDarkAppearance(), dark);
    // An item and a paragraph, so that both kinds of label exist to be measured.
    WhatsNewView view(QStringLiteral("Pictrove"), QStringLiteral("2.0"), ReleaseNotes::parse("- One\nA paragraph."),
                      QIcon(), [] {});
    auto colour = [&](const char* name, QPalette::ColorRole role = QPalette::WindowText) {
      auto* label = view.findChild<QWidget*>(QString::fromLatin1(name));
      // A missing widget gives an invalid colour, which fails the comparison instead of crashing
      // the test.
      return label ? label->palette().color(role) : QColor();
    };
    EXPECT_EQ(view.palette().color(QPalette::Window), SibraPalette::paper.resolved(dark));
    EXPECT_EQ(colour("whatsNewTitle"), SibraPalette::ink.resolved(dark));
    EXPECT_EQ(colour("whatsNewVersion"), SibraPalette::muted.resolved(dark));
    EXPECT_EQ(colour("notesItem"), SibraPalette::body.resolved(dark));
    EXPECT_EQ(colour("notesParagraph"), SibraPalette::muted.resolved(dark));
    EXPECT_EQ(colour("whatsNewDone", QPalette::Button), SibraPalette::action.resolved(dark));
  }
  QApplication::setPalette(light);
  // The application's sixteen are the style library's, value for value.
  EXPECT_EQ(MakerPalette::ink.resolved(true), QColor(238, 243, 225));
  // This colour is the same in both modes, unlike those that change with `dark`.
  EXPECT_EQ(SibraPalette::actionInk.resolved(false), SibraPalette::actionInk.resolved(true));
}

// The bundle the build made carries the notes of its own version, so What's
// New has something to show after an update to it.
TEST(WhatsNewWindow, TheBuiltBundleHasTheNotesOfItsOwnVersion) {
  // The plain fixture is enough, as the bundle is the built one and only the settings and defaults
  // are the test's own.
  ModelFixture f;
  AppState settings(f.defaults);
  WhatsNewWindow window(settings, f.defaults, PICTROVE_BUNDLE);
  ASSERT_FALSE(window.version().empty());
  window.show();
  ASSERT_NE(window.window(), nullptr);
  // Release notes with fewer than three list items fail here, even if they are otherwise present
  // and readable.
  EXPECT_GE(window.window()->findChildren<QLabel*>(QStringLiteral("notesItem")).size(), 3);
  EXPECT_TRUE(window.window()->findChildren<QLabel*>(QStringLiteral("notesMissing")).isEmpty());
  window.window()->close();
}

}  // namespace
}  // namespace pictrove
