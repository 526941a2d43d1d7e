#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <QBuffer>
#include <QPainter>
#include <QTransform>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Base/Parallel.h"
#include "Imaging/SensitiveRegionFinder.h"
#include "Imaging/TextReader.h"
#include "Imaging/TextRecognition.h"
#include "tests/Imaging/ImagingTestSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

QRectF pixels(const Rect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); }

QRectF lineInPixels(const RecognizedLine& line, QSize size) {
  return QRectF(line.box.minX() * size.width(), (1 - line.box.maxY()) * size.height(), line.box.width() * size.width(),
                line.box.height() * size.height());
}

TEST(TextReader, FindsTheWordsWithBoxesThatCoverThem) {
  auto fixture = renderedLines({"Invoices are due on Friday", "Meeting notes for the quarterly roadmap",
                                "Deploy the service after review"});
  // The same lines over a transparent page read as over white.
  QImage clear = fixture.image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < clear.height(); ++y)
    for (int x = 0; x < clear.width(); ++x)
      if (clear.pixel(x, y) == qRgb(255, 255, 255)) clear.setPixel(x, y, qRgba(0, 0, 0, 0));
  for (auto [image, correctsLanguage] : {std::pair(fixture.image, false), std::pair(fixture.image, true),
                                         std::pair(clear, false)}) {
    auto read = TextReader::read(image, correctsLanguage);
    ASSERT_TRUE(std::holds_alternative<RecognizedPage>(read));
    const auto& page = std::get<RecognizedPage>(read);
    EXPECT_EQ(page.text(),
              "Invoices are due on Friday\nMeeting notes for the quarterly roadmap\nDeploy the service after review");
    ASSERT_EQ(page.lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_GT(coverage(lineInPixels(page.lines[i], image.size()), fixture.rects[i]), 0.9) << i;
    // Normalised with the origin at the bottom left: the top line is near 1.
    EXPECT_GT(page.lines[0].box.maxY(), 0.85);
  }

  // Engines freed between calls are loaded again.
  TextRecognition::releaseIdleEngines();
  QImage blank(400, 300, QImage::Format_RGB32);
  blank.fill(Qt::white);
  auto nothing = TextReader::read(blank, false);
  ASSERT_TRUE(std::holds_alternative<RecognizedPage>(nothing));
  EXPECT_TRUE(std::get<RecognizedPage>(nothing).lines.empty());
}

// A file reads as the picture it holds, whichever decoder takes it: the
// quick one (RGB, and RGBA over a clear page, in rows that need padding) or
// Qt's (grey).
TEST(TextReader, AFileReadsAsThePictureItHolds) {
  auto fixture = renderedLines({"Invoices are due on Friday", "Deploy the service after review"}, {1099, 300});
  QImage clear = fixture.image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < clear.height(); ++y)
    for (int x = 0; x < clear.width(); ++x)
      if (clear.pixel(x, y) == qRgb(255, 255, 255)) clear.setPixel(x, y, qRgba(0, 0, 0, 0));
  TemporaryFolder folder;
  int n = 0;
  for (const QImage& picture : {fixture.image, clear, fixture.image.convertToFormat(QImage::Format_Grayscale8)}) {
    const auto path = folder.path() / ("picture" + std::to_string(n++) + ".png");
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    auto fromFile = TextReader::readFile(path, true);
    ASSERT_TRUE(fromFile && std::holds_alternative<RecognizedPage>(*fromFile)) << n;
    auto fromPicture = TextReader::read(picture, true);
    ASSERT_TRUE(std::holds_alternative<RecognizedPage>(fromPicture));
    EXPECT_EQ(std::get<RecognizedPage>(*fromFile), std::get<RecognizedPage>(fromPicture)) << n;
    EXPECT_EQ(std::get<RecognizedPage>(*fromFile).text(), "Invoices are due on Friday\nDeploy the service after review");
  }
}

// Engines prepared for a tall image are the ones the reading uses: all of
// them kept afterwards, and no more.
TEST(TextReader, ReadsWithTheEnginesPreparedForIt) {
  auto fixture = renderedLines({"Prepared before the pixels arrive"});
  TextRecognition::releaseIdleEngines();
  TextRecognition::prepare(true, QSize(1920, 1080));
  auto read = TextReader::read(fixture.image, true);
  ASSERT_TRUE(std::holds_alternative<RecognizedPage>(read));
  EXPECT_EQ(std::get<RecognizedPage>(read).text(), "Prepared before the pixels arrive");
  const std::size_t kept = TextRecognition::idleEngineCount();
  EXPECT_EQ(kept, std::min<std::size_t>(Parallel::threadCount(), 6));
  // Preparing again with as many kept loads none.
  TextRecognition::prepare(true, QSize(1920, 1080));
  ASSERT_TRUE(std::holds_alternative<RecognizedPage>(TextReader::read(fixture.image, true)));
  EXPECT_EQ(TextRecognition::idleEngineCount(), kept);
  TextRecognition::releaseIdleEngines();
}

TEST(TextReader, EnginesAreFreedAfterAWhileUnused) {
  auto fixture = renderedLines({"Engines are kept between calls"});
  const auto wait = std::chrono::milliseconds(2000);
  TextRecognition::releaseIdleEnginesAfter(wait);
  ASSERT_TRUE(std::holds_alternative<RecognizedPage>(TextReader::read(fixture.image, false)));
  EXPECT_GT(TextRecognition::idleEngineCount(), 0u);
  // A call in between starts the wait again: more than the wait after the
  // first call, but less after the second, the engine is still kept. On a
  // busy machine the sleeps can overrun; only a check inside the wait counts.
  std::this_thread::sleep_for(wait * 6 / 10);
  ASSERT_TRUE(std::holds_alternative<RecognizedPage>(TextReader::read(fixture.image, false)));
  const auto secondRead = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(wait * 6 / 10);
  std::size_t kept = TextRecognition::idleEngineCount();
  if (std::chrono::steady_clock::now() - secondRead < wait * 9 / 10) {
    EXPECT_GT(kept, 0u);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (TextRecognition::idleEngineCount() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(TextRecognition::idleEngineCount(), 0u);
  TextRecognition::releaseIdleEnginesAfter(std::chrono::minutes(1));
}

TEST(SensitiveRegionFinder, CoversEverySensitiveStringAndNothingElse) {
  auto fixture = renderedLines({"Please write to jane.doe@example.com today", "Deployment key AKIAIOSFODNN7EXAMPLE expired",
                                "Card on file 4111 1111 1111 1111 since May", "export TOKEN ghp_R8mK2vQ9xLt4NbW7cZ1pYs3Hd",
                                "session Q7mZp2Lx9VtR4kWc8NbJ3sHd6GfY1aEu end", "Nothing secret on this line"});
  auto found = SensitiveRegionFinder::regions(fixture.image, 2, false);
  ASSERT_TRUE(std::holds_alternative<std::vector<Rect>>(found));
  const auto& regions = std::get<std::vector<Rect>>(found);
  const std::pair<int, QString> secrets[] = {{0, "jane.doe@example.com"},
                                             {1, "AKIAIOSFODNN7EXAMPLE"},
                                             {2, "4111 1111 1111 1111"},
                                             {3, "ghp_R8mK2vQ9xLt4NbW7cZ1pYs3Hd"},
                                             {4, "Q7mZp2Lx9VtR4kWc8NbJ3sHd6GfY1aEu"}};
  ASSERT_EQ(regions.size(), std::size(secrets));
  for (std::size_t i = 0; i < regions.size(); ++i) {
    // In recognition order, one per match, each on its own string only.
    QRect drawn = fixture.part(secrets[i].first, secrets[i].second);
    EXPECT_GT(coverage(pixels(regions[i]), drawn), 0.9) << secrets[i].second.toStdString();
    EXPECT_LT(regions[i].width(), drawn.width() * 1.2) << secrets[i].second.toStdString();
  }
  for (const auto& plain : {fixture.part(0, "Please"), fixture.part(1, "expired"), fixture.part(5, "Nothing")})
    for (const auto& r : regions) EXPECT_FALSE(pixels(r).intersects(plain));
}

// The redacted copy reads back with nothing sensitive left, and text away
// from the matches is untouched.
TEST(SensitiveRegionFinder, RedactedCopyHidesEveryMatch) {
  auto fixture = renderedLines({"Invoices are due on Friday", "Write to jane.doe@example.com or ops@example.org",
                                "Card 4111 1111 1111 1111 and key AKIAIOSFODNN7EXAMPLE"});
  auto result = SensitiveRegionFinder::redacted(fixture.image, 2, false);
  ASSERT_TRUE(std::holds_alternative<std::optional<SensitiveRegionFinder::Redacted>>(result));
  const auto& redacted = std::get<std::optional<SensitiveRegionFinder::Redacted>>(result);
  ASSERT_TRUE(redacted);
  EXPECT_EQ(redacted->regions, 4);
  EXPECT_EQ(redacted->image.size(), fixture.image.size());
  EXPECT_EQ(differingRows(redacted->image.copy(fixture.rects[0]), fixture.image.copy(fixture.rects[0])), 0);

  auto reread = TextReader::read(redacted->image, false);
  ASSERT_TRUE(std::holds_alternative<RecognizedPage>(reread));
  const std::string text = std::get<RecognizedPage>(reread).text();
  EXPECT_NE(text.find("Invoices are due on Friday"), std::string::npos) << text;
  for (const auto& line : std::get<RecognizedPage>(reread).lines)
    EXPECT_TRUE(SensitiveTextDetector::matches(line.text).empty()) << line.text;

  // Padded matches that overlap are drawn as one redaction, and still
  // counted as the two things hidden.
  auto close = renderedLines({"a@b.co c@d.io"});
  auto merged = SensitiveRegionFinder::redacted(close.image, 2, false);
  ASSERT_TRUE(std::holds_alternative<std::optional<SensitiveRegionFinder::Redacted>>(merged));
  EXPECT_EQ(std::get<std::optional<SensitiveRegionFinder::Redacted>>(merged)->regions, 2);

  auto plain = renderedLines({"Nothing to hide here"});
  auto none = SensitiveRegionFinder::redacted(plain.image, 2, false);
  ASSERT_TRUE(std::holds_alternative<std::optional<SensitiveRegionFinder::Redacted>>(none));
  EXPECT_FALSE(std::get<std::optional<SensitiveRegionFinder::Redacted>>(none));
}

TEST(SensitiveRegionFinder, FacesComeAfterTextOnlyWhenAsked) {
  auto fixture = renderedLines({"Mail jane.doe@example.com"}, {900, 520});
  drawFace(fixture.image, {650, 330}, 160);
  auto without = SensitiveRegionFinder::regions(fixture.image, 2, false);
  ASSERT_TRUE(std::holds_alternative<std::vector<Rect>>(without));
  EXPECT_EQ(std::get<std::vector<Rect>>(without).size(), 1u);

  auto with = SensitiveRegionFinder::regions(fixture.image, 2, true);
  ASSERT_TRUE(std::holds_alternative<std::vector<Rect>>(with));
  const auto& regions = std::get<std::vector<Rect>>(with);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_GT(coverage(pixels(regions[0]), fixture.part(0, "jane.doe@example.com")), 0.9);
  EXPECT_TRUE(pixels(regions[1]).contains(QPointF(650, 330)));
}

// Text recognised once serves the regions; the recogniser's character boxes
// are used where it has them, the proportional slice of the line otherwise.
TEST(SensitiveRegionFinder, UsesTextAlreadyRecognised) {
  QImage image(1000, 500, QImage::Format_RGB32);
  image.fill(Qt::white);
  RecognizedText text;
  RecognizedText::Line boxed{"mail a@b.co now", Rect(0.1, 0.8, 0.3, 0.1), {}};
  for (int i = 0; i < 15; ++i) boxed.characterBoxes.push_back(Rect(0.1 + i * 0.02, 0.8, 0.015, 0.1));
  boxed.characterBoxes[4] = std::nullopt;  // the space
  RecognizedText::Line sliced{"id AKIAIOSFODNN7EXAMPLE", Rect(0.0, 0.1, 0.46, 0.1), {}};
  text.lines = {boxed, sliced};
  auto found = SensitiveRegionFinder::regions(text, image, 2, false);
  ASSERT_TRUE(std::holds_alternative<std::vector<Rect>>(found));
  const auto& regions = std::get<std::vector<Rect>>(found);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_NEAR(regions[0].minX(), (0.1 + 5 * 0.02) * 1000, 1e-6);
  EXPECT_NEAR(regions[0].maxX(), (0.1 + 10 * 0.02 + 0.015) * 1000, 1e-6);
  EXPECT_NEAR(regions[0].minY(), 0.1 * 500, 1e-6);
  EXPECT_NEAR(regions[1].minX(), 3 * 0.02 * 1000, 1e-6);
  EXPECT_NEAR(regions[1].width(), 20 * 0.02 * 1000, 1e-6);
}

// Small screen type as the recogniser reads it (these lines are tesseract's
// readings of xterm's type): periods as commas, a name split where two narrow
// letters stand apart, a key broken by a misread letter. Each is hidden
// whole, and no more than it.
TEST(SensitiveRegionFinder, FindsAddressesAndKeysAsSmallTypeIsRead) {
  QImage image(1000, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  struct Case {
    std::string line;
    std::vector<std::string> hidden;
  } cases[] = {
      {"git config user,email maria,keller@example,com", {"maria,keller@example,com"}},
      {"Contact: maria,kel ler@example,com", {"maria,kel ler@example,com"}},
      {"Contact: maria.kel ler@example.com", {"maria.kel ler@example.com"}},
      {"write to bob@example,com today", {"bob@example,com"}},
      {"see e.g. bob@example.com", {"bob@example.com"}},
      {"one,two and three,four", {}},
      {"a,b@c,d", {}},
      {"export API_KEV=sk-proj-4FSK<2LnlavTuZrSNbVepHstdJc", {"sk-proj-4FSK<2LnlavTuZrSNbVepHstdJc"}},
      {"export API_KEY=sk-proj-4f9Kx2 LmQ8vTwZr3NbY6pHs1dJc", {"sk-proj-4f9Kx2 LmQ8vTwZr3NbY6pHs1dJc"}},
      {"token: ghp_16C7e42F292c 6912E7710c838347Ae178B4a done", {"ghp_16C7e42F292c 6912E7710c838347Ae178B4a"}},
      {"pip install sk-learn Foo2 Bar3", {}},
      {"Build finished in 12 seconds", {}},
  };
  for (const Case& c : cases) {
    RecognizedText text;
    text.lines = {{c.line, Rect(0, 0.2, 1, 0.6), {}}};
    auto found = SensitiveRegionFinder::regions(text, image, 2, false);
    ASSERT_TRUE(std::holds_alternative<std::vector<Rect>>(found)) << c.line;
    const auto& regions = std::get<std::vector<Rect>>(found);
    // Every expected part is covered by some region, and the regions cover
    // nothing beyond the expected parts.
    const double column = 1000.0 / static_cast<double>(c.line.size());
    std::vector<std::pair<double, double>> wanted;
    for (const auto& part : c.hidden) {
      std::size_t at = c.line.find(part);
      ASSERT_NE(at, std::string::npos);
      wanted.push_back({at * column, (at + part.size()) * column});
    }
    for (const auto& [from, to] : wanted)
      EXPECT_TRUE(std::any_of(regions.begin(), regions.end(), [&](const Rect& r) {
        return r.minX() <= from + 1e-6 && r.maxX() >= to - 1e-6;
      })) << c.line << ": " << from << "-" << to << " left showing";
    for (const Rect& r : regions)
      EXPECT_TRUE(std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) {
        return r.minX() >= w.first - 1e-6 && r.maxX() <= w.second + 1e-6;
      })) << c.line << ": " << r.minX() << "-" << r.maxX() << " hidden too";
  }
}

// Found once in the capture, the findings land on a copy's own pixels: a
// JPEG copy scaled to 60 % and a crop of it hide the same strings, over the
// full height of their lines, and keep the rest.
TEST(SensitiveRegionFinder, FindingsLandOnScaledAndCroppedCopies) {
  auto fixture = renderedLines({"Nothing to hide on this line", "API token: ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k",
                                "aws AKIAIOSFODNN7EXAMPLE and jpqg@example.com"});
  auto found = SensitiveRegionFinder::find(fixture.image, 2, false);
  ASSERT_TRUE(std::holds_alternative<SensitiveRegionFinder::Findings>(found));
  const auto& findings = std::get<SensitiveRegionFinder::Findings>(found);
  EXPECT_EQ(findings.count(), 3u);
  EXPECT_EQ(findings.text(), "Nothing to hide on this line\nAPI token: [hidden]\naws [hidden] and [hidden]");
  // Each region spans its line's ink from top to bottom, descenders included.
  for (const auto& region : findings.regions) {
    const auto line = std::find_if(fixture.rects.begin(), fixture.rects.end(), [&](const QRect& r) {
      return r.top() <= region.rect.midY() && region.rect.midY() <= r.bottom();
    });
    ASSERT_NE(line, fixture.rects.end());
    EXPECT_LE(region.rect.minY(), line->top() + 1);
    EXPECT_GE(region.rect.maxY(), line->bottom() - 1);
  }

  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  fixture.image.scaled(fixture.image.size() * 0.6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .save(&buffer, "JPEG", 40);
  const QImage scaled = QImage::fromData(jpeg, "JPEG");
  ASSERT_FALSE(scaled.isNull());
  auto drawn = SensitiveRegionFinder::redacted(scaled, findings, 1);
  ASSERT_TRUE(std::holds_alternative<std::optional<SensitiveRegionFinder::Redacted>>(drawn));
  const auto& copy = std::get<std::optional<SensitiveRegionFinder::Redacted>>(drawn);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->regions, 3);
  EXPECT_EQ(copy->image.size(), scaled.size());
  auto onCopy = [&](const QRect& r) {
    return QRect(int(r.x() * 0.6), int(r.y() * 0.6), int(r.width() * 0.6) + 1, int(r.height() * 0.6) + 1);
  };
  EXPECT_EQ(differingRows(copy->image.copy(onCopy(fixture.rects[0])), scaled.copy(onCopy(fixture.rects[0]))), 0);
  const QRect token = onCopy(fixture.part(1, "ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k"));
  EXPECT_EQ(differingRows(copy->image.copy(token), scaled.copy(token)), token.height());
  const std::string reread = std::get<RecognizedPage>(TextReader::read(copy->image.scaled(scaled.size() * 2), false)).text();
  EXPECT_NE(reread.find("Nothing"), std::string::npos) << reread;
  for (const char* secret : {"ghp_", "R8xK2", "AKIA", "EXAMPLE", "jpqg", "example.com"})
    EXPECT_EQ(reread.find(secret), std::string::npos) << secret << " in " << reread;

  // A crop of the second line alone shows one of the three.
  const QRect area = fixture.rects[1].adjusted(-20, -10, 20, 10);
  auto cropped = SensitiveRegionFinder::redacted(fixture.image.copy(area), findings, 1,
                                                 Rect(area.x(), area.y(), area.width(), area.height()));
  ASSERT_TRUE(std::holds_alternative<std::optional<SensitiveRegionFinder::Redacted>>(cropped));
  const auto& part = std::get<std::optional<SensitiveRegionFinder::Redacted>>(cropped);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->regions, 1);
  const QRect inCrop = fixture.part(1, "ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k").translated(-area.topLeft());
  EXPECT_EQ(differingRows(part->image.copy(inCrop), fixture.image.copy(area).copy(inCrop)), inCrop.height());
  const QRect label = fixture.part(1, "API").translated(-area.topLeft());
  EXPECT_EQ(differingRows(part->image.copy(label), fixture.image.copy(area).copy(label)), 0);
}

// A photo with noise and a colour gradient, and on it a paper label turned
// by `angle` degrees that holds a key, a token and an address.
QImage labelOnPhoto(double angle) {
  QImage photo(1500, 900, QImage::Format_RGB32);
  std::uint32_t seed = 99;
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = static_cast<int>(seed >> 27);
      photo.setPixel(x, y, qRgb(std::clamp(90 + x / 20 + n, 0, 255), std::clamp(110 + y / 15 + n, 0, 255),
                                std::clamp(70 + (x + y) / 30 + n, 0, 255)));
    }
  QPainter painter(&photo);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(300, 250);
  painter.rotate(angle);
  painter.fillRect(QRect(0, 0, 1040, 260), QColor(245, 243, 236));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(30);
  painter.setFont(font);
  painter.setPen(QColor(30, 30, 30));
  painter.drawText(30, 60, QStringLiteral("ANTHROPIC_API_KEY: sk-ant-api03-Xq7Lm2Vw9Rt4Kp8Nz3Bc"));
  painter.drawText(30, 130, QStringLiteral("glpat-R8xK2mQ9vL4tZ7nB1cW5y"));
  painter.drawText(30, 200, QStringLiteral("owner: maria.keller@example.com"));
  return photo;
}

// What tesseract reads of the label once the picture is turned level again,
// spaces and case dropped.
std::string levelReading(const QImage& picture, double angle, const TemporaryFolder& folder) {
  const QImage level = picture.transformed(QTransform().rotate(-angle), Qt::SmoothTransformation);
  const std::filesystem::path file = folder.path() / "level.png";
  level.save(qpath(file));
  return QString::fromStdString(run("tesseract", {qpath(file), "stdout", "--psm", "11"}).output)
      .toLower()
      .remove(' ')
      .toStdString();
}

// Text at an angle is read turned level: what it holds is hidden, in the
// picture and in the text, and the photo around it stays as it was.
TEST(SensitiveRegionFinder, TextAtAnAngleOnAPhotoIsReadAndHidden) {
  TemporaryFolder folder;
  for (double angle : {-8.0, -12.0, 5.0}) {
    SCOPED_TRACE("turned by " + std::to_string(angle));
    const QImage photo = labelOnPhoto(angle);
    const std::string before = levelReading(photo, angle, folder);
    for (const char* secret : {"xq7lm2vw9", "r8xk2mq9", "keller@"}) ASSERT_NE(before.find(secret), std::string::npos) << before;

    auto found = SensitiveRegionFinder::find(photo, 1, false);
    ASSERT_TRUE(std::holds_alternative<SensitiveRegionFinder::Findings>(found));
    const auto& findings = std::get<SensitiveRegionFinder::Findings>(found);
    EXPECT_GE(findings.count(), 3u) << findings.page.findings.text;
    const std::string text = findings.text();
    for (const char* secret : {"Xq7Lm2Vw9", "R8xK2mQ9", "keller@"}) EXPECT_EQ(text.find(secret), std::string::npos) << text;

    auto drawn = SensitiveRegionFinder::redacted(photo, findings, 1);
    ASSERT_TRUE(std::holds_alternative<std::optional<SensitiveRegionFinder::Redacted>>(drawn));
    const auto& redacted = std::get<std::optional<SensitiveRegionFinder::Redacted>>(drawn);
    ASSERT_TRUE(redacted);
    const std::string after = levelReading(redacted->image, angle, folder);
    for (const char* secret : {"xq7lm2vw9", "r8xk2mq9", "keller@", "example.com"})
      EXPECT_EQ(after.find(secret), std::string::npos) << after;
    // The photo away from the label is untouched.
    const QRect corner(0, 620, 250, 280);
    EXPECT_EQ(differingRows(redacted->image.copy(corner), photo.copy(corner)), 0);
  }
}

TEST(SensitiveRegionFinder, MissingTextDataIsAnError) {
  auto fixture = renderedLines({"Mail jane.doe@example.com"});
  QByteArray saved = qgetenv("TESSDATA_PREFIX");
  qputenv("TESSDATA_PREFIX", "/nonexistent/tessdata");
  auto found = SensitiveRegionFinder::regions(fixture.image, 2, false);
  if (saved.isNull())
    qunsetenv("TESSDATA_PREFIX");
  else
    qputenv("TESSDATA_PREFIX", saved);
  ASSERT_TRUE(std::holds_alternative<RecognitionError>(found));
  EXPECT_EQ(std::get<RecognitionError>(found), RecognitionError::textUnavailable);
  EXPECT_EQ(message(RecognitionError::textUnavailable),
            "Text recognition isn't available. Install the English text data.");
}

}  // namespace
}  // namespace pictrove
