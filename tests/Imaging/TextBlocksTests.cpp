#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Imaging/TextBlocks.h"
#include "Imaging/TextReader.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

const QStringList terminal{
    "drwxr-xr-x 2 jo staff 4096 configs for the release build",
    "Compiling src/scheduler/queue.cpp before linking it",
    "error: expected unqualified-id before numeric constant",
    "warning: unused variable retries in connect-to-server",
    "commit 4f2a9c1 Fix the race between flush and upload",
    "GET /api/v2/orders?page=3 HTTP/1.1 200 OK in 184 ms",
    "test invoice totals ok, test refund partial FAILED",
    "Deploying service payments to cluster eu-west-1",
    "The quick brown fox jumps over the lazy dog again",
    "kubectl rollout status deployment/payments succeeded",
    "Compiling src/scheduler/queue.cpp with warnings enabled",
    "The committee agreed to postpone the vote until Monday",
    "drwxr-xr-x 2 root root 4096 Dec 19 12:53 configs",
    "Shipping costs rose sharply in the second quarter",
};

// Lines set as tightly as a terminal sets them, so that their edges touch
// and the page splits into one tall piece; `columns` blocks side by side,
// `gutter` pixels apart. `rects` holds each line's ink, column by column.
struct Block {
  QImage image;
  QImage grey;
  std::vector<QRect> rects;
};

Block tightBlock(const QStringList& lines, int columns = 1, int gutter = 0) {
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(14);
  QFontMetrics metrics(font);
  // A terminal's: lines 17 pixels apart, a pixel or two of white between.
  const int spacing = 17;
  int width = 0;
  for (const auto& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  Block b{QImage(40 + columns * width + (columns - 1) * gutter + 40, 40 + spacing * int(lines.size()) + 40,
                 QImage::Format_RGB32),
          {}, {}};
  b.image.fill(Qt::white);
  QPainter p(&b.image);
  p.setFont(font);
  p.setPen(QColor(20, 20, 20));
  for (int column = 0; column < columns; ++column)
    for (int i = 0; i < lines.size(); ++i) {
      QPoint baseline(40 + column * (width + gutter), 40 + metrics.ascent() + i * spacing);
      p.drawText(baseline, lines[i]);
      b.rects.push_back(metrics.tightBoundingRect(lines[i]).translated(baseline));
    }
  p.end();
  b.grey = b.image.convertToFormat(QImage::Format_Grayscale8);
  return b;
}

TEST(TextBlocks, ATallPieceIsCutBetweenItsLines) {
  // The second line's dots stand apart from it: they go with it.
  QStringList lines = terminal;
  lines[1] = "mini union in a minimum";
  Block block = tightBlock(lines);
  auto pieces = TextBlocks::split(block.grey);
  ASSERT_EQ(pieces.size(), 1u);
  ASSERT_GT(pieces[0].height(), 200);

  auto bands = TextBlocks::bands(block.grey, pieces[0]);
  ASSERT_EQ(bands.size(), block.rects.size());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    // Its own line whole, nothing of another's ink.
    QRect own = block.rects[i].intersected(pieces[0]);
    EXPECT_TRUE(bands[i].contains(own.adjusted(0, 1, 0, -1))) << i;
    EXPECT_EQ(bands[i].left(), pieces[0].left());
    EXPECT_EQ(bands[i].width(), pieces[0].width());
    for (std::size_t j = 0; j < block.rects.size(); ++j) {
      if (j == i) continue;
      EXPECT_FALSE(bands[i].intersects(block.rects[j].adjusted(0, 1, 0, -1))) << i << " holds " << j;
    }
    if (i > 0) {
      EXPECT_GT(bands[i].top(), bands[i - 1].top()) << i;
    }
  }
  EXPECT_EQ(bands.front().top(), pieces[0].top());
  EXPECT_EQ(bands.back().bottom(), pieces[0].bottom());
}

// A window's border inks every row: the lines inside are cut apart all the
// same, and each band stops short of the border, which read with a line
// comes out as letters glued to its words ("lgithub_pat_").
TEST(TextBlocks, AWindowBorderNeitherKeepsLinesTogetherNorGoesWithThem) {
  Block block = tightBlock(terminal);
  {
    QPainter p(&block.image);
    p.setPen(QColor(20, 20, 20));
    p.drawRect(QRect(QPoint(0, 0), block.image.size()).adjusted(10, 10, -11, -11));
  }
  block.grey = block.image.convertToFormat(QImage::Format_Grayscale8);
  const QRect whole(QPoint(0, 0), block.image.size());
  auto bands = TextBlocks::bands(block.grey, whole);
  ASSERT_EQ(bands.size(), block.rects.size());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_TRUE(bands[i].contains(block.rects[i].adjusted(0, 1, 0, -1))) << i;
    EXPECT_GT(bands[i].left(), 10) << i;
    EXPECT_LT(bands[i].right(), block.image.width() - 11) << i;
  }
}

TEST(TextBlocks, PiecesThatCannotBeCutComeBackWhole) {
  struct Case {
    const char* what;
    Block block;
  };
  QImage photo = noise(600, 400);
  Case cases[] = {
      {"columns with a gutter down them", tightBlock(terminal.mid(0, 8), 2, 90)},
      {"a photo with no empty row", {photo, photo.convertToFormat(QImage::Format_Grayscale8), {}}},
  };
  for (const auto& c : cases) {
    const QRect whole(QPoint(0, 0), c.block.image.size());
    auto bands = TextBlocks::bands(c.block.grey, whole);
    ASSERT_EQ(bands.size(), 1u) << c.what;
    EXPECT_EQ(bands[0], whole) << c.what;
  }
}

// The words of `text` with how often each comes.
std::map<std::string, int> wordCounts(const std::string& text) {
  std::map<std::string, int> counts;
  for (const QString& word : QString::fromStdString(text).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
    ++counts[word.toStdString()];
  return counts;
}

int wordsRight(const std::string& read, const std::string& drawn) {
  auto got = wordCounts(read);
  int right = 0;
  for (const auto& [word, count] : wordCounts(drawn)) right += std::min(count, got[word]);
  return right;
}

TEST(TextReader, ATallBlockReadInBandsSideBySideReadsAsOnePiece) {
  Block block = tightBlock(terminal);
  ASSERT_EQ(TextBlocks::split(block.grey).size(), 1u);
  auto read = TextReader::read(block.image, true);
  ASSERT_TRUE(std::holds_alternative<RecognizedPage>(read));
  const std::string ours = std::get<RecognizedPage>(read).text();
  // Line by line in the order drawn, as one piece reads.
  const std::string drawn = terminal.join('\n').toStdString();
  EXPECT_EQ(ours, drawn);

  // And no word fewer than the block read whole, as one piece, by the
  // tesseract command.
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString file = scratch.filePath("block.png");
  ASSERT_TRUE(block.image.save(file));
  QProcess tesseract;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    environment.insert(name, scratch.path());
  // One thread: OpenMP's teams busy-wait, which on a loaded machine takes minutes.
  environment.insert("OMP_THREAD_LIMIT", "1");
  tesseract.setProcessEnvironment(environment);
  tesseract.start("tesseract", {file, "stdout", "--psm", "6", "--dpi", "144"});
  ASSERT_TRUE(tesseract.waitForFinished(60000));
  ASSERT_EQ(tesseract.exitCode(), 0) << tesseract.readAllStandardError().toStdString();
  const std::string whole = tesseract.readAllStandardOutput().toStdString();
  EXPECT_GE(wordsRight(ours, drawn), wordsRight(whole, drawn)) << whole;
}

}  // namespace
}  // namespace pictrove
