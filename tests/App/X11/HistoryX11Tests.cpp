// The History window of the built application: a JPEG that lies on its side
// with an orientation tag shows upright, and deleting a capture that lives
// only in History puts it in the Trash the desktop lists.
#include <QFile>
#include <QStringList>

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

std::optional<QRect> windowNamed(const QString& name) {
  ToolRun found = run("xdotool", {"search", "--onlyvisible", "--name", name});
  if (found.exitCode != 0) return std::nullopt;
  QString id = QString::fromUtf8(found.output.trimmed().split('\n').front());
  ToolRun geometry = run("xdotool", {"getwindowgeometry", "--shell", id});
  int x = 0, y = 0, w = 0, h = 0;
  for (const QByteArray& line : geometry.output.split('\n')) {
    QList<QByteArray> pair = line.split('=');
    if (pair.size() != 2) continue;
    int v = pair[1].toInt();
    if (pair[0] == "X") x = v;
    if (pair[0] == "Y") y = v;
    if (pair[0] == "WIDTH") w = v;
    if (pair[0] == "HEIGHT") h = v;
  }
  return QRect(x, y, w, h);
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
  ASSERT_TRUE(waitFor([&] { return bool(frame = windowNamed("^History$")); })) << "no History window";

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
        return red.count > 400 && blue.count > 400;
      },
      10s))
      << "no thumbnail";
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
