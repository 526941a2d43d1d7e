// The History window of the built application: a JPEG that lies on its side
// with an orientation tag shows upright, and deleting a capture that lives
// only in History puts it in the Trash the desktop lists; Ctrl-clicking two
// screenshots pairs them, and a tile's menu sends one to an agent destination.
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "Core/Base/Json.h"
#include "Core/History/HistoryStore.h"
#include "tests/App/X11/AppSession.h"
#include "tests/Support/OrientedJpeg.h"

namespace pictrove::x11test {
namespace {

class HistoryOnX11 : public AppOnX11 {};

struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
  void add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    ++count;
  }
  QPoint centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

// Where tesseract reads `word` on the screen inside `frame`, as a point on the screen.
std::optional<QPoint> wordOnScreen(const QRect& frame, const QString& word) {
  QImage shot = screen().copy(frame);
  QString file = QString::fromStdString((suite->root / "ocr.png").string());
  shot.scaled(shot.size() * 2).save(file);
  ToolRun r = run("sh", {"-c", "OMP_THREAD_LIMIT=1 tesseract \"$0\" stdout tsv 2>/dev/null", file}, 60000);
  for (const QByteArray& line : r.output.split('\n')) {
    QList<QByteArray> cells = line.split('\t');
    if (cells.size() < 12 || !QString::fromUtf8(cells[11]).contains(word)) continue;
    int left = cells[6].toInt(), top = cells[7].toInt(), width = cells[8].toInt(), height = cells[9].toInt();
    return frame.topLeft() + QPoint((left + width / 2) / 2, (top + height / 2) / 2);
  }
  return std::nullopt;
}

// The pixels of `colour` (within a few steps) inside `frame` of a fresh grab.
Box colourBox(const QRect& frame, QRgb colour) {
  QImage shot = screen().copy(frame);
  Box box;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      QRgb p = shot.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) < 12 && std::abs(qGreen(p) - qGreen(colour)) < 12 &&
          std::abs(qBlue(p) - qBlue(colour)) < 12)
        box.add(x, y);
    }
  return box;
}

class HistoryTilesOnX11 : public HistoryOnX11 {
 protected:
  // Two screenshots in the save folder and the history: an older red one and
  // a newer blue one, portrait, so a pair lies side by side.
  void SetUp() override {
    HistoryOnX11::SetUp();
    fs::create_directories(saveFolder);
    CaptureHistory stored;
    int date = 1781200000;
    for (auto [name, colour] : {std::pair{"Older", QColor(220, 30, 30)}, std::pair{"Newer", QColor(30, 30, 220)}}) {
      QImage image(160, 240, QImage::Format_RGB32);
      image.fill(colour);
      fs::path file = saveFolder / (std::string(name) + ".png");
      ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
      HistoryEntry entry;
      entry.id = Uuid::random();
      entry.path = file.string();
      entry.date = Date{double(date += 60)};
      entry.pixelWidth = 160;
      entry.pixelHeight = 240;
      stored.entries.insert(stored.entries.begin(), entry);
    }
    ASSERT_FALSE(HistoryStore(home / "data" / "Pictrove" / "History.json").save(stored));
  }

  void openHistory(const Json& preferences) {
    launchWith(Json{{"preferences.v1", preferences}}.dump());
    press("super+shift+h");
    ASSERT_TRUE(waitFor([&] { return bool(frame = visibleWindowFrame("^History$")); })) << "no History window";
    ASSERT_TRUE(waitFor([&] {
      red = colourBox(*frame, qRgb(220, 30, 30));
      blue = colourBox(*frame, qRgb(30, 30, 220));
      return red.count > 400 && blue.count > 400;
    }, 10s)) << "no thumbnails";
  }

  Json preferences() const {
    return {{"hasCompletedOnboarding", true}, {"saveFolderPath", saveFolder.string()}, {"beforeAfterPairs", true}};
  }

  QPoint onScreen(const Box& box) const { return frame->topLeft() + box.centre(); }

  void ctrlClick(QPoint at) {
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "keydown", "ctrl", "click", "1", "keyup",
             "ctrl"});
    std::this_thread::sleep_for(300ms);
  }

  std::optional<QRect> frame;
  Box red, blue;
};

TEST_F(HistoryTilesOnX11, CtrlClickingTwoScreenshotsThenPairOpensThemOlderFirst) {
  openHistory(preferences());
  // Newer first: the pair window still puts the older capture before.
  ctrlClick(onScreen(blue));
  ctrlClick(onScreen(red));
  std::optional<QPoint> pair;
  ASSERT_TRUE(waitFor([&] { return bool(pair = wordOnScreen(*frame, "Pair")); }, 20s)) << "no Pair… button";
  xdotool({"mousemove", QString::number(pair->x()), QString::number(pair->y()), "click", "1"});
  std::optional<QRect> pairFrame;
  ASSERT_TRUE(waitFor([&] { return bool(pairFrame = visibleWindowFrame("^Before and After$")); }, 10s)) << "no pair window";
  Box before, after;
  ASSERT_TRUE(waitFor([&] {
    before = colourBox(*pairFrame, qRgb(220, 30, 30));
    after = colourBox(*pairFrame, qRgb(30, 30, 220));
    return before.count > 400 && after.count > 400;
  }, 10s)) << "no preview";
  EXPECT_LT(before.right, after.left) << "the older capture is not on the left";
  // The picks are gone: the History footer offers no Pair… any more.
  xdotool({"windowactivate", "--sync",
           QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^History$"}).output.trimmed())});
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(wordOnScreen(*frame, "Pair"));
}

TEST_F(HistoryTilesOnX11, TheTileMenuSendsTheScreenshotToTheChosenDestination) {
  fs::path notes = home / "notes";
  Json settings = preferences();
  settings["agent"] = {{"destinations",
                        Json::array({{{"id", Uuid::random().string()}, {"kind", "clipboard"}, {"name", "Board"}},
                                     {{"id", Uuid::random().string()},
                                      {"kind", "markdownFile"},
                                      {"name", "Notes file"},
                                      {"folderPath", notes.string()}}})},
                       {"includeText", false},
                       {"includeRepository", false},
                       {"includeBrowserAddress", false}};
  openHistory(settings);
  QPoint tile = onScreen(red);
  xdotool({"mousemove", QString::number(tile.x()), QString::number(tile.y()), "click", "3"});
  std::this_thread::sleep_for(500ms);
  // Open, Edit, Copy, Show in Folder, Pin, Pick for Pair, Send to Agent ▸
  for (int i = 0; i < 7; ++i) press("Down");
  press("Right");
  std::this_thread::sleep_for(300ms);
  // Default Destination, then past the separator: Board, Notes file.
  press("Down");
  press("Down");
  press("Return");
  // The picture lands before its note, so wait for both.
  std::vector<fs::path> pictures;
  bool markdown = false;
  ASSERT_TRUE(waitFor([&] {
    pictures = pngs(notes);
    markdown = false;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(notes, error)) markdown |= e.path().extension() == ".md";
    return !pictures.empty() && markdown;
  }, 30s)) << "nothing reached the Markdown destination (picture: " << !pictures.empty() << ")";
  QImage sent(QString::fromStdString(pictures.front().string()));
  ASSERT_FALSE(sent.isNull());
  EXPECT_EQ(sent.size(), QSize(160, 240));
  EXPECT_EQ(sent.pixel(80, 120) & 0xFFFFFF, qRgb(220, 30, 30) & 0xFFFFFF) << "not the red capture";
}

TEST_F(HistoryOnX11, ATurnedPhotoShowsUprightAndDeletingPutsItInTheTrash) {
  fs::path folder = home / "data" / "Pictrove" / "History";
  fs::create_directories(folder);
  fs::path photo = folder / "Turned.jpg";
  {
    QFile out(QString::fromStdString(photo.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(orientedJpeg(redLeftBlueRight(400, 200), 6));
  }
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = photo.string();
  entry.copyPath = photo.string();
  entry.date = Date{1781234567};
  entry.pixelWidth = 200;
  entry.pixelHeight = 400;
  CaptureHistory stored;
  stored.entries = {entry};
  ASSERT_FALSE(HistoryStore(home / "data" / "Pictrove" / "History.json").save(stored));

  launch(saveFolder.string());
  press("super+shift+h");
  std::optional<QRect> frame;
  ASSERT_TRUE(waitFor([&] { return bool(frame = visibleWindowFrame("^History$")); })) << "no History window";

  // Upright, the stored left half (red) lies above the right half (blue).
  Box red, blue;
  ASSERT_TRUE(waitFor(
      [&] {
        QImage shot = screen().copy(*frame);
        red = blue = Box{};
        for (int y = 0; y < shot.height(); ++y)
          for (int x = 0; x < shot.width(); ++x) {
            QRgb p = shot.pixel(x, y);
            if (qRed(p) > 220 && qGreen(p) < 40 && qBlue(p) < 40) red.add(x, y);
            if (qBlue(p) > 220 && qRed(p) < 40 && qGreen(p) < 40) blue.add(x, y);
          }
        // The tile's settled picture, not the first frame that shows both colours.
        return red.count > 400 && blue.count > 400 && red.bottom <= blue.top + 2;
      },
      10s))
      << "no upright thumbnail";
  EXPECT_LT(red.centre().y(), blue.centre().y());
  EXPECT_LE(red.bottom, blue.top + 2);
  EXPECT_NEAR(red.centre().x(), blue.centre().x(), 3);
  EXPECT_GT(red.bottom - red.top + blue.bottom - blue.top, 2 * (red.right - red.left)) << "taller than wide";

  // Delete… from the tile's menu, then the alert's Delete.
  QPoint tile = frame->topLeft() + red.centre();
  xdotool({"mousemove", QString::number(tile.x()), QString::number(tile.y())});
  xdotool({"click", "3"});
  std::this_thread::sleep_for(400ms);
  press("Up");
  press("Return");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("Pictrove|History"); }));
  std::this_thread::sleep_for(400ms);
  press("Tab");
  press("space");
  ASSERT_TRUE(waitFor([&] { return !fs::exists(photo); })) << "not deleted";
  EXPECT_TRUE(waitFor([&] { return history().empty(); }));

  // The desktop's own listing of the Trash, on a bus of its own whose trash
  // backend looks in this test's data folder.
  QProcess gio;
  QProcessEnvironment env = environment();
  gio.setProcessEnvironment(env);
  gio.start("dbus-run-session", {"--", "gio", "trash", "--list"});
  ASSERT_TRUE(gio.waitForFinished(20000));
  QString listed = QString::fromUtf8(gio.readAllStandardOutput());
  EXPECT_TRUE(listed.contains(QString::fromStdString(photo.string()))) << listed.toStdString();
}

}  // namespace
}  // namespace pictrove::x11test
