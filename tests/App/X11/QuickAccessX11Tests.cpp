// Quick Access cards of the built application on a real X server. Labelled x11.
#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

struct Placed {
  QString id;
  QPoint position;
};

// Every card on screen, by window id and position.
std::vector<Placed> cards() {
  std::vector<Placed> out;
  ToolRun found = run("xdotool", {"search", "--onlyvisible", "--name", "^Pictrove Quick Access$"});
  if (found.exitCode != 0) return out;
  for (const QByteArray& id : found.output.trimmed().split('\n')) {
    std::string geometry = run("xdotool", {"getwindowgeometry", QString::fromUtf8(id)}).output.toStdString();
    std::smatch m;
    if (std::regex_search(geometry, m, std::regex(R"(Position: (-?\d+),(-?\d+))")))
      out.push_back({QString::fromUtf8(id), QPoint(std::stoi(m[1]), std::stoi(m[2]))});
  }
  std::sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) { return a.position.y() < b.position.y(); });
  return out;
}

std::string settings(const fs::path& saveFolder, int autoDismiss) {
  return R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
         R"(", "afterScreenshot": "quickAccess", "saveAutomatically": false, "quickAccessCorner": "topRight", "quickAccessAutoDismiss": )" +
         std::to_string(autoDismiss) + "}}";
}

// Where the Save button lies on a hovered card, from its top-left corner,
// with or without a second row of buttons below it.
const QPoint saveButton(138, 71);

const std::regex patternName(R"(Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d( \d+)?\.png)");

TEST_F(AppOnX11, CardsStackInTheCornerAndSaveUnderThePatternName) {
  launchWith(settings(saveFolder, 0));
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return cards().size() == 1; })) << "no card";
  EXPECT_EQ(cards()[0].position, QPoint(1920 - 16 - 220, 16));
  EXPECT_EQ(pngs(heldFolder()).size(), 1u) << "held for its card";
  EXPECT_TRUE(pngs(saveFolder).empty());

  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return cards().size() == 2; })) << "no second card";
  std::vector<Placed> stack = cards();
  EXPECT_EQ(stack[0].position, QPoint(1684, 16));
  EXPECT_EQ(stack[1].position, QPoint(1684, 16 + 148 + 12));

  // The newest card's Save, shown while the pointer is on the card.
  xdotool({"mousemove", "1794", "90"});
  std::this_thread::sleep_for(300ms);
  xdotool({"mousemove", QString::number(1684 + saveButton.x()), QString::number(16 + saveButton.y()), "click", "1"});
  ASSERT_TRUE(waitFor([this] { return pngs(saveFolder).size() == 1; })) << "Save wrote nothing";
  EXPECT_TRUE(std::regex_match(pngs(saveFolder).front().filename().string(), patternName));
  EXPECT_EQ(cards().size(), 2u) << "a saved card stays";
  EXPECT_EQ(pngs(heldFolder()).size(), 1u);
}

TEST_F(AppOnX11, ACardWaitsWhileThePointerRestsOnIt) {
  launchWith(settings(saveFolder, 2));
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return cards().size() == 1; }));
  xdotool({"mousemove", "1794", "90"});
  std::this_thread::sleep_for(3500ms);
  EXPECT_EQ(cards().size(), 1u) << "it went while the pointer was on it";
  EXPECT_TRUE(pngs(saveFolder).empty());

  auto left = std::chrono::steady_clock::now();
  xdotool({"mousemove", "900", "700"});
  ASSERT_TRUE(waitFor([] { return cards().empty(); }, 6000ms));
  // A full interval after the pointer left, not what remained of it.
  EXPECT_GE(std::chrono::steady_clock::now() - left, 1800ms);
  // Timing out saves the capture rather than losing it.
  ASSERT_TRUE(waitFor([this] { return pngs(saveFolder).size() == 1; }));
  EXPECT_TRUE(std::regex_match(pngs(saveFolder).front().filename().string(), patternName));
  EXPECT_TRUE(pngs(heldFolder()).empty());
}

// The usual run of screenshots: the next is taken while the last one's card
// is up, over a window of another program, and holds that window where the
// card was, not the card.
TEST_F(AppOnX11, ACaptureTakenWhileACardShowsHoldsWhatLiesUnderTheCard) {
  launchWith(settings(saveFolder, 0));
  QString pictureFile = QString::fromStdString((home / "under-the-card.png").string());
  screen().copy(300, 200, 600, 400).mirrored(true, false).save(pictureFile);
  QProcess viewer;
  viewer.start("display", {"-geometry", "+1300+0", "-title", "Under the card", pictureFile});
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Under the card$"); }));
  std::this_thread::sleep_for(500ms);
  xdotool({"mousemove", "900", "700"});
  QImage withoutCard = screen();

  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return cards().size() == 1; })) << "no card";
  std::optional<QRect> card = visibleWindowFrame("^Pictrove Quick Access$");
  ASSERT_TRUE(card);
  ASSERT_TRUE(visibleWindowFrame("^Under the card$")->intersects(*card)) << "the card lies beside the window";
  press("ctrl+shift+3");
  expectNewCapture(heldFolder(), 1, withoutCard);
  viewer.terminate();
  viewer.waitForFinished();
}

// A card closed without saving while its capture is still on the clipboard
// keeps the held file for the clipboard's pastes; once another program
// (xclip) takes the clipboard the file goes, as a private screenshot the
// person meant to drop should.
TEST_F(AppOnX11, AHeldCaptureGoesOnceItsCardIsClosedAndTheClipboardMovesOn) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "afterScreenshot": "quickAccess", "copyToClipboard": true, "saveAutomatically": false,
                 "quickAccessCorner": "topRight", "quickAccessAutoDismiss": 0}})");
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return cards().size() == 1; })) << "no card";
  ASSERT_EQ(pngs(heldFolder()).size(), 1u);
  ASSERT_TRUE(waitFor([] {
    return run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"}).output.contains("image/png");
  })) << "the capture isn't on the clipboard";

  // Its Dismiss, in the card's top-left corner while the pointer is on it.
  const QPoint corner = cards()[0].position;
  xdotool({"mousemove", QString::number(corner.x() + 110), QString::number(corner.y() + 74)});
  std::this_thread::sleep_for(300ms);
  xdotool({"mousemove", QString::number(corner.x() + 22), QString::number(corner.y() + 22), "click", "1"});
  ASSERT_TRUE(waitFor([] { return cards().empty(); })) << "the card didn't close";
  // The clipboard still pastes it.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(pngs(heldFolder()).size(), 1u);
  EXPECT_FALSE(run("xclip", {"-selection", "clipboard", "-o", "-t", "image/png"}).output.isEmpty());

  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-i"});
  xclip.write("someone else's text");
  xclip.closeWriteChannel();
  ASSERT_TRUE(xclip.waitForFinished(5000));
  // A machine of two busy cores may take a while to hear of the change.
  EXPECT_TRUE(waitFor([this] { return pngs(heldFolder()).empty(); }, 15000ms))
      << "the held capture stayed after the clipboard moved on";
  EXPECT_TRUE(pngs(saveFolder).empty());
}

}  // namespace
}  // namespace pictrove::x11test
