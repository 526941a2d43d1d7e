// Automatic beautify of the built application's screenshots, with the
// desktop picture set through GIO's keyfile backend. Labelled x11.
#include "tests/App/X11/AppSession.h"

#include <QUrl>

#include "Core/Beautify/BeautifyLayout.h"
#include "Core/Beautify/BeautifyStyle.h"

namespace pictrove::x11test {
namespace {

// GNOME's background schema, only the key we read, in a folder of our own.
fs::path compiledSchema(const fs::path& folder) {
  // The folder has to exist before the stream opens a file in it, because std::ofstream makes no
  // folders and would fail without a word.
  fs::create_directories(folder);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the compiler below reads the folder.
  std::ofstream(folder / "org.gnome.desktop.background.gschema.xml")
      << R"(<schemalist><schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">)"
      << R"(<key name="picture-uri" type="s"><default>''</default></key></schema></schemalist>)";
  EXPECT_EQ(run("glib-compile-schemas", {QString::fromStdString(folder.string())}).exitCode, 0);
  return folder;
}

// Compares each colour channel by itself and ignores alpha. With red 255 expected, 252 passes and
// 251 fails.
bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

TEST_F(AppOnX11, AutomaticBeautifyPutsTheScreenshotOnThePresetsCanvas) {
  struct Case {
    const char* name;
    const char* background;
    const char* wallpaper;  // what the wallpaper file holds: "picture", "text" or none
    // The colour expected near the canvas's top-left corner; in the "picture" case it also fills
    // the wallpaper.
    QRgb corner;
  };
  const Case cases[] = {
      {"gradient", "gradient:#FF0000,#0000FF", nullptr, qRgb(255, 0, 0)},
      {"wallpaper", "wallpaper", "picture", qRgb(20, 160, 60)},
      // A desktop picture that is no picture falls back to the first gradient.
      {"unreadable wallpaper", "wallpaper", "text", qRgb(0xED, 0xF2, 0xE5)},
  };
  fs::path schemas = compiledSchema(home / "schemas");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path shots = home / c.name;
    // The fixture outlives a round of the loop, so one case's wallpaper settings would otherwise
    // reach the next.
    extraEnvironment.clear();
    if (c.wallpaper) {
      fs::path wallpaper = home / (std::string(c.name) + ".png");
      if (std::string(c.wallpaper) == "picture") {
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor::fromRgb(c.corner));
        picture.save(QString::fromStdString(wallpaper.string()), "PNG");
      } else {
        // The name still ends in .png, so only the content shows that this is no picture.
        std::ofstream(wallpaper) << "not a picture";
      }
      extraEnvironment = {{"GSETTINGS_BACKEND", "keyfile"},
                          {"GSETTINGS_SCHEMA_DIR", QString::fromStdString(schemas.string())}};
      QProcess gsettings;
      gsettings.setProcessEnvironment(environment());
      gsettings.start("gsettings", {"set", "org.gnome.desktop.background", "picture-uri",
                                    QUrl::fromLocalFile(QString::fromStdString(wallpaper.string())).toString()});
      ASSERT_TRUE(gsettings.waitForFinished(10000));
      ASSERT_EQ(gsettings.exitCode(), 0);
      // gsettings can exit with 0 although its value went to another backend; the keyfile under
      // the test's home shows where it was written.
      ASSERT_TRUE(fs::exists(home / ".config" / "glib-2.0" / "settings" / "keyfile"));
    }
    // Used both as the default preset's ID and as the preset's own, which ties automatic beautify
    // to the style below.
    const std::string id = "6F1C2A10-0000-4000-8000-0000000000AA";
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + shots.string() +
               R"(", "beautify": {"enabled": true, "autoApply": true, "defaultPresetID": ")" + id +
               R"(", "presets": [{"id": ")" + id + R"(", "name": "Test", "style": {"padding": 64, "background": ")" +
               c.background + R"(", "cornerRadius": 12, "shadow": 0, "size": "original"}}]}}})");
    // Taken before the shortcut is pressed, as the reference for the canvas size and the pixel
    // inside it.
    QImage shown = screen();
    xdotool({"mousemove", "900", "700"});
    press("ctrl+shift+3");
    std::vector<fs::path> files;
    ASSERT_TRUE(waitFor([&] {
      files = pngs(shots);
      return !files.empty();
    }, 10000ms));
    // The wait above ends once the file's name exists; the pause leaves time for its content to be
    // written.
    std::this_thread::sleep_for(300ms);
    QImage saved(QString::fromStdString(files.front().string()));
    BeautifyStyle style;
    style.padding = 64;
    style.cornerRadius = 12;
    style.shadow = 0;
    // Padding, corner radius and shadow must match the preset's JSON above, or the expected canvas
    // is another one.
    BeautifyLayout layout({double(shown.width()), double(shown.height())}, 1, style);
    EXPECT_EQ(saved.size(), QSize(int(layout.canvas.width), int(layout.canvas.height)));
    EXPECT_TRUE(near(saved.pixel(2, 2), c.corner)) << std::hex << saved.pixel(2, 2);
    // The screenshot itself sits inside the padding, unchanged.
    QRgb inside = saved.pixel(64 + 500, 64 + 500) & 0xFFFFFF;
    // At scale 1 the padding shifts screen pixel (500, 500) to (564, 564). The mask drops alpha,
    // which may differ between a grab and a PNG.
    EXPECT_EQ(inside, shown.pixel(500, 500) & 0xFFFFFF);
    // The history has the beautified file.
    EXPECT_TRUE(waitFor([&] { return !history().empty() && history().front().path == files.front().string(); }));
    // Each case has its own settings and save folder, so the application has to start afresh.
    quit();
  }
}

}  // namespace
}  // namespace pictrove::x11test
