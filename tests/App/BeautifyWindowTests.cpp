// The Beautify window on the Beautify service: how it opens, its controls
// and what they do to the style, and its Copy, Save and Save Preset.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>

#include "App/Beautify/BeautifyPanel.h"
#include "App/Beautify/BeautifyWindows.h"
#include "Core/Beautify/BeautifyGradient.h"
#include "Core/Beautify/BeautifyLayout.h"
#include "tests/App/BeautifyServiceFixture.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// The two presets differ in every value, so a check against one can't pass by accident with the
// other. On the default 200 × 100 test image at scale 1, tight gives a 220 × 120 canvas, while
// roomy fixes the canvas at 800 × 600.
const BeautifyStyle tight(10, BeautifyBackground::solid(BeautifyColor::rgb(0x336699)), 4, 0, BeautifySize::original());
const BeautifyStyle roomy(30, BeautifyBackground::transparent(), 20, 8, BeautifySize::canvas(800, 600));

// Every test starts with two stored presets, tight first and roomy as the default. Tests open
// panels through the real window code, work the controls by object name, and read the results from
// the panel's style, the fake clipboard, the save folder and the stored preferences.
class BeautifyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    f.change([&](CapturePreferences& p) {
      p.beautify.presets = {{tightID, "Tight", tight}, {roomyID, "Roomy", roomy}};
      p.beautify.defaultPresetID = roomyID;
    });
  }
  // The windows hold the service: they go before it does.
  void TearDown() override {
    // A QPointer becomes null when its panel is deleted elsewhere, and deleting null does nothing,
    // so a panel that is already gone isn't deleted twice.
    for (const QPointer<BeautifyPanel>& panel : opened) delete panel.data();
  }

  // Records each panel so that TearDown can delete it; the caller gets a reference and must not
  // delete it. The service is created on the first call and shared by the windows after that.
  BeautifyPanel& open(const QImage& image = patternImage(200, 100), double scale = 1) {
    BeautifyPanel* panel = BeautifyWindows::show(image, scale, "Shot", f.beautify());
    opened.push_back(panel);
    return *panel;
  }

  // findChild searches the whole widget tree and matches both the class and the object name, so
  // renaming a control or changing its type in the panel breaks the tests that look it up.
  template <class T>
  static T& control(BeautifyPanel& panel, const char* name) {
    T* found = panel.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) ADD_FAILURE() << "no " << name;
    return *found;
  }
  // Acts as a user's choice. Qt emits activated only for user interaction, not for
  // setCurrentIndex, so the signal is sent by hand. The assertion on a missing entry returns from
  // this helper only; the calling test goes on.
  static void choose(QComboBox& box, const QString& text) {
    int index = box.findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box.setCurrentIndex(index);
    Q_EMIT box.activated(index);
  }
  static QString note(BeautifyPanel& panel) { return control<QLabel>(panel, "beautifyNote").text(); }

  BeautifyServiceFixture f;
  Uuid tightID = Uuid::random(), roomyID = Uuid::random();
  std::vector<QPointer<BeautifyPanel>> opened;
};

TEST_F(BeautifyWindow, EachOpeningIsANewCentredWindowOnTheDefaultPreset) {
  BeautifyPanel& first = open();
  BeautifyPanel& second = open();
  EXPECT_NE(&first, &second);
  for (BeautifyPanel* panel : {&first, &second}) {
    EXPECT_EQ(panel->windowTitle(), "Beautify Shot");
    EXPECT_EQ(panel->size(), QSize(860, 600));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->style(), roomy);
    EXPECT_EQ(panel->presetID(), roomyID);
    EXPECT_EQ(control<QComboBox>(*panel, "beautifyPreset").currentText(), "Roomy");
    EXPECT_EQ(control<QSlider>(*panel, "beautifyPadding").value(), 30);
  }
  // Centred to the pixel that rounding a half leaves.
  const QPoint off = first.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
  // manhattanLength adds the horizontal and vertical offsets, so a limit of 2 leaves room for one
  // pixel on each axis.
  EXPECT_LE(off.manhattanLength(), 2) << off.x() << ", " << off.y();

  // A default that was deleted: the first preset; no presets: the panel's own style.
  f.change([&](CapturePreferences& p) { p.beautify.defaultPresetID = Uuid::random(); });
  // The random ID matches no stored preset, and tight is the first in the list that SetUp stores.
  EXPECT_EQ(open().style(), tight);
  f.change([&](CapturePreferences& p) { p.beautify.presets.clear(); });
  BeautifyPanel& bare = open();
  const BeautifyGradient& meadow = BeautifyGradient::presets().front();
  // These numbers are the panel's built-in starting style, repeated here as literals: changing it
  // in the panel means changing them too.
  EXPECT_EQ(bare.style(), BeautifyStyle(64, BeautifyBackground::gradient(meadow.start, meadow.end), 12, 24,
                                        BeautifySize::original()));
  EXPECT_EQ(bare.presetID(), std::nullopt);
  EXPECT_EQ(control<QComboBox>(bare, "beautifyPreset").currentText(), "Custom");
}

TEST_F(BeautifyWindow, TheSizeTextNamesWhatCopyAndSaveMake) {
  struct Case {
    QSize image;
    double scale;
    BeautifyStyle style;
    const char* text;
  } cases[] = {
      {{1000, 500}, 2, BeautifyStyle(64, BeautifyBackground::transparent(), 0, 0, BeautifySize::original()),
       "1256 \u00D7 756 pixels"},
      {{300, 200}, 1, BeautifyStyle(20, BeautifyBackground::transparent(), 0, 0, BeautifySize::canvas(1600, 900)),
       "1600 \u00D7 900 pixels"},
  };
  // In the first case 64 points at scale 2 are 128 pixels a side, so 1000 × 500 becomes 1256 ×
  // 756. In the second the fixed canvas decides: neither the 20 padding nor the 300 × 200 picture
  // alters 1600 × 900.
  for (const Case& c : cases) {
    BeautifyPanel& panel = open(patternImage(c.image.width(), c.image.height()), c.scale);
    panel.setStyle(c.style);
    EXPECT_EQ(control<QLabel>(panel, "beautifySizeText").text(), c.text);
    control<QPushButton>(panel, "beautifyCopy").click();
    // Decodes the PNG that was really copied, so the label is compared with the output's own
    // pixels and not just with a second calculation.
    QImage copied = QImage::fromData(f.fakes.clipboard.png);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(QString("%1 \u00D7 %2 pixels").arg(copied.width()).arg(copied.height()), c.text);
  }
}

// Copy and Save take the style as it is now, even while its preview is still
// to come; each Save is a new file and a history entry.
TEST_F(BeautifyWindow, CopyAndSaveUseTheStyleAsItIsAndSayWhatTheyDid) {
  BeautifyPanel& panel = open();
  // setValue emits the slider's change signal at once, so the style can be read on the next line
  // without running the event loop.
  control<QSlider>(panel, "beautifyPadding").setValue(50);
  EXPECT_EQ(panel.style().padding, 50);
  control<QPushButton>(panel, "beautifyCopy").click();
  EXPECT_EQ(f.fakes.clipboard.copies, 1);
  EXPECT_EQ(note(panel), "Copied");

  panel.setStyle(tight);
  control<QPushButton>(panel, "beautifySave").click();
  // The second click uses the same title and style, so it has to find a new name and leave the
  // first file in place.
  control<QPushButton>(panel, "beautifySave").click();
  const fs::path first = f.fakes.saveFolder() / "Shot beautified.png", second = f.fakes.saveFolder() / "Shot beautified 2.png";
  ASSERT_TRUE(fs::exists(first));
  ASSERT_TRUE(fs::exists(second));
  EXPECT_EQ(note(panel), "Saved Shot beautified 2.png in Desktop");
  QImage saved(QString::fromStdString(first.string()));
  BeautifyLayout layout({200, 100}, 1, tight);
  EXPECT_EQ(saved.size(), QSize(int(layout.canvas.width), int(layout.canvas.height)));
  // Pixel (1, 1) lies within the 10 pixels of padding, so it shows the background and not the
  // picture.
  EXPECT_EQ(saved.pixelColor(1, 1), QColor(0x33, 0x66, 0x99)) << "the tight preset's background";
  // Two entries for two saves: the earlier Copy added none. The newest entry stands at the front.
  ASSERT_EQ(f.history().entries.size(), 2u);
  EXPECT_EQ(f.history().entries.front().path, second.string());
}

TEST_F(BeautifyWindow, TheControlsEditTheStyle) {
  BeautifyPanel& panel = open();
  // The sliders stop at the panel's own ends.
  auto& corners = control<QSlider>(panel, "beautifyCorners");
  corners.setValue(corners.maximum());
  EXPECT_EQ(panel.style().cornerRadius, 60);
  // QSlider clamps a value to its range, so asking for 200 leaves the slider, and with it the
  // style, at 80.
  control<QSlider>(panel, "beautifyShadow").setValue(200);
  EXPECT_EQ(panel.style().shadow, 80);

  // A background kind starts from its first choice, every time.
  auto& background = control<QComboBox>(panel, "beautifyBackground");
  const auto& solids = BeautifyBackground::solidPresets();
  choose(background, "Color");
  EXPECT_EQ(panel.style().background, BeautifyBackground::solid(solids[0].color));
  QList<QPushButton*> swatches;
  // The swatches are found by tooltip, which holds the colour's name. The name is passed with its
  // length, so the conversion doesn't depend on a terminating null.
  for (QPushButton* button : panel.findChildren<QPushButton*>())
    if (button->toolTip() == QString::fromUtf8(solids[1].name.data(), int(solids[1].name.size()))) swatches << button;
  // Exactly one match also guarantees that front() below has an element to return.
  ASSERT_EQ(swatches.size(), 1);
  swatches.front()->click();
  EXPECT_EQ(panel.style().background, BeautifyBackground::solid(solids[1].color));
  choose(background, "Gradient");
  const BeautifyGradient& meadow = BeautifyGradient::presets().front();
  EXPECT_EQ(panel.style().background, BeautifyBackground::gradient(meadow.start, meadow.end));
  choose(background, "Color");
  EXPECT_EQ(panel.style().background, BeautifyBackground::solid(solids[0].color)) << "the chosen colour is not kept";
  choose(background, "None");
  EXPECT_EQ(panel.style().background, BeautifyBackground::transparent());

  // Custom: the fields' 1600 × 900 is a preset's canvas, and the picker says so.
  auto& size = control<QComboBox>(panel, "beautifySize");
  // The panel opened on roomy's 800 × 600 canvas, so 1600 × 900 can only come from this choice and
  // not from the style it started with.
  choose(size, "Custom");
  EXPECT_EQ(panel.style().size, BeautifySize::canvas(1600, 900));
  EXPECT_NE(size.currentText(), "Custom");
  // Leaves the fixed canvas and comes back, so the width and height edits below start again from
  // 1600 × 900.
  choose(size, "Original size");
  EXPECT_EQ(panel.style().size, BeautifySize::original());
  choose(size, "Custom");
  auto& width = control<QSpinBox>(panel, "beautifyWidth");
  auto& height = control<QSpinBox>(panel, "beautifyHeight");
  width.setValue(10);  // below what a canvas may be: nothing changes
  EXPECT_EQ(panel.style().size, BeautifySize::canvas(1600, 900));
  width.setValue(1200);
  height.setValue(700);
  EXPECT_EQ(panel.style().size, BeautifySize::canvas(1200, 700));
  EXPECT_EQ(size.currentText(), "Custom");

  // A preset gives its whole style; Custom keeps the style as it is.
  auto& preset = control<QComboBox>(panel, "beautifyPreset");
  // Works in the other direction from the steps above: the style now drives the controls, so the
  // padding slider and the size picker must both move to tight's values.
  choose(preset, "Tight");
  EXPECT_EQ(panel.style(), tight);
  EXPECT_EQ(control<QSlider>(panel, "beautifyPadding").value(), 10);
  EXPECT_EQ(size.currentText(), "Original size");
  choose(preset, "Custom");
  EXPECT_EQ(panel.style(), tight);
}

TEST_F(BeautifyWindow, SavePresetStoresTheStyleUnderATrimmedNameEveryWindowOffers) {
  BeautifyPanel& panel = open();
  BeautifyPanel& other = open();
  auto& name = control<QLineEdit>(panel, "beautifyPresetName");
  auto& save = control<QPushButton>(panel, "beautifySavePreset");
  EXPECT_FALSE(save.isEnabled());
  // Spaces alone count as no name, because the name is trimmed before it is judged.
  name.setText("   ");
  EXPECT_FALSE(save.isEnabled());
  // 77 is neither preset's padding, so finding it in the stored preset proves that the edited
  // style was saved and not the one the window opened with.
  control<QSlider>(panel, "beautifyPadding").setValue(77);
  name.setText("  Mine ");
  ASSERT_TRUE(save.isEnabled());
  save.click();
  const BeautifyPreferences& stored = f.state().preferences().beautify;
  // SetUp stored two presets, so the new one is the third, and it is added at the end.
  ASSERT_EQ(stored.presets.size(), 3u);
  EXPECT_EQ(stored.presets.back().name, "Mine");
  EXPECT_EQ(stored.presets.back().style.padding, 77);
  EXPECT_EQ(stored.defaultPresetID, roomyID) << "the default is chosen in Settings only";
  EXPECT_EQ(panel.presetID(), stored.presets.back().id);
  EXPECT_EQ(control<QComboBox>(panel, "beautifyPreset").currentText(), "Mine");
  EXPECT_TRUE(name.text().isEmpty());
  EXPECT_EQ(note(panel), "Saved the preset Mine");
  // This window was opened before the preset existed, so its list must have been refreshed while
  // it was open.
  EXPECT_GE(control<QComboBox>(other, "beautifyPreset").findText("Mine"), 0) << "the other window offers it";

  // The same name in other letters updates that preset and keeps its spelling.
  const Uuid mine = stored.presets.back().id;
  control<QSlider>(panel, "beautifyPadding").setValue(5);
  name.setText("MINE");
  // Saving emptied the name field, so the name had to be typed again before this click. The count
  // stays at three and the ID is the same, which shows an update in place and not a delete and
  // add.
  save.click();
  ASSERT_EQ(f.state().preferences().beautify.presets.size(), 3u);
  EXPECT_EQ(f.state().preferences().beautify.presets.back().id, mine);
  EXPECT_EQ(f.state().preferences().beautify.presets.back().name, "Mine");
  EXPECT_EQ(f.state().preferences().beautify.presets.back().style.padding, 5);

  // A refused name says why and changes nothing.
  const CapturePreferences before = f.state().preferences();
  name.setText(QString(61, 'x'));
  save.click();
  EXPECT_EQ(note(panel), "Keep the name under 60 characters.");
  // Compares the whole preferences with the copy taken before the click, so a stray change outside
  // the presets would fail here too.
  EXPECT_TRUE(f.state().preferences() == before);
}

}  // namespace
}  // namespace pictrove
