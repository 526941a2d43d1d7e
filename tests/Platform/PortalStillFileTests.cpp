/*
 * Checks how the picture file a portal leaves behind is taken over. Each test fills a temporary
 * folder, hands PortalScreenshot::readAndRemove a URI together with that folder, then looks at the
 * returned variant and at what is left on disk. The variant holds a QImage when the still was read
 * and a sentence for the person when it was refused. The pictures are made by ImageMagick, so
 * convert has to be on PATH.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QStandardPaths>
#include <QUrl>

#include "Platform/Wayland/Portals/PortalScreenshot.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// A PNG made by ImageMagick.
int writeStillPng(const std::string& size, const std::string& colour, const fs::path& file) {
  std::string convert = QStandardPaths::findExecutable(QStringLiteral("convert")).toStdString();
  return runProgram(convert, {"-size", size, "xc:" + colour, file.string()}).status;
}

QString fileUriOf(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(); }

// The still the portal wrote is read and gone; anything else it could name
// is refused, and only a file of its own is ever removed.
TEST(PortalStillFile, ReadsTheStillAndLeavesNothingBehind) {
  TemporaryFolder folder;
  fs::path still = folder.path() / "Screenshot from portal.png";
  ASSERT_EQ(writeStillPng("7x5", "#3366cc", still), 0);

  auto read = PortalScreenshot::readAndRemove(fileUriOf(still), {{folder.path()}, {}, std::chrono::system_clock::now()});
  // The streamed std::get runs only when the assertion fails, which is when the variant holds the
  // sentence; on a QImage it would throw.
  ASSERT_TRUE(std::holds_alternative<QImage>(read)) << std::get<std::string>(read);
  const QImage& image = std::get<QImage>(read);
  EXPECT_EQ(image.size(), QSize(7, 5));
  // The mask drops the alpha byte of 0xAARRGGBB, leaving 3366cc to compare.
  EXPECT_EQ(image.pixel(3, 2) & 0xffffff, 0x3366ccu);
  EXPECT_FALSE(fs::exists(still));
}

TEST(PortalStillFile, RefusesWhatIsNoStillOfItsOwn) {
  TemporaryFolder folder;
  fs::path garbage = folder.path() / "garbage.png";
  std::ofstream(garbage) << "not a picture";
  fs::path target = folder.path() / "someone else's.png";
  ASSERT_EQ(writeStillPng("2x2", "red", target), 0);
  fs::path link = folder.path() / "link.png";
  fs::create_symlink(target, link);

  struct Case {
    QString uri;
    bool removed;  // whether the named file is gone afterwards
    fs::path file;
  } cases[] = {
      {fileUriOf(garbage), true, garbage},
      {fileUriOf(link), false, link},
      {fileUriOf(folder.path() / "missing.png"), false, {}},
      {QStringLiteral("https://example.invalid/shot.png"), false, {}},
      {QString(), false, {}},
  };
  for (const Case& c : cases) {
    auto read = PortalScreenshot::readAndRemove(c.uri, {{folder.path()}, {}, std::chrono::system_clock::now()});
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.uri.toStdString();
    EXPECT_EQ(std::get<std::string>(read), "The desktop's screenshot couldn't be read.");
    if (!c.file.empty()) {
      // symlink_status doesn't follow links, so for link.png this asks about the link itself and
      // not about its target.
      EXPECT_EQ(!fs::exists(fs::symlink_status(c.file)), c.removed) << c.file;
    }
  }
  // The link's target was never touched.
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
}  // namespace pictrove
