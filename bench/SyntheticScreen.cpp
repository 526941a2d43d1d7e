#include "bench/SyntheticScreen.h"

#include "bench/SyntheticPhoto.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pictrove::bench {

namespace {

const QStringList prose{
    "The release build failed after the dependency update on Tuesday morning.",
    "Every test passed locally, but the continuous integration runner timed out.",
    "We traced the problem to a cache that was never cleared between jobs.",
    "Please review the attached logs and confirm the fix before Friday.",
    "Contact jane.doe@example.com with questions about the billing account.",
    "Card on file: 4111 1111 1111 1111, expires next year in March.",
    "Deployment key AKIAIOSFODNN7EXAMPLE must be rotated this week.",
    "Quarterly revenue grew by twelve percent compared with last year.",
    "The new onboarding flow reduced support tickets by a third.",
    "Meeting notes: agree on the roadmap, assign owners, set deadlines.",
};

const QStringList code{
    "func handleRequest(_ request: Request) async throws -> Response {",
    "    let token = \"ghp_R8mK2vQ9xLt4NbW7cZ1pYs3Hd6GfJ0aEuTq5\"",
    "    guard let user = try await store.user(id: request.userID) else {",
    "        throw ServiceError.notFound(request.userID)",
    "    }",
    "    return Response(status: .ok, body: user.encoded())",
    "}",
};

void drawWindow(QPainter& p, QRectF frame, const QString& title, const QColor& accent, QStringList& drawn) {
  // Soft shadow in a few translucent steps.
  for (int i = 12; i > 0; --i) {
    QPainterPath shadow;
    shadow.addRoundedRect(frame.adjusted(-i * 2, -i * 2 + 12, i * 2, i * 2 + 12), 24 + i, 24 + i);
    p.fillPath(shadow, QColor(0, 0, 0, 6));
  }
  QPainterPath body;
  body.addRoundedRect(frame, 24, 24);
  p.fillPath(body, QColor(252, 252, 250));
  p.save();
  p.setClipPath(body);
  QLinearGradient bar(frame.topLeft(), frame.topLeft() + QPointF(0, 72));
  bar.setColorAt(0, QColor(236, 236, 234));
  bar.setColorAt(1, QColor(222, 222, 220));
  p.fillRect(QRectF(frame.left(), frame.top(), frame.width(), 72), bar);
  p.restore();
  const QColor lights[] = {QColor(255, 95, 86), QColor(255, 189, 46), QColor(39, 201, 63)};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(lights[i]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(frame.left() + 36 + i * 40, frame.top() + 36), 12, 12);
  }
  QFont titleFont("DejaVu Sans", 13);
  titleFont.setPixelSize(26);
  titleFont.setBold(true);
  p.setFont(titleFont);
  p.setPen(QColor(60, 60, 60));
  p.drawText(QRectF(frame.left(), frame.top(), frame.width(), 72), Qt::AlignCenter, title);
  drawn << title;
  p.setPen(QPen(accent, 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(body);
}

void drawProse(QPainter& p, QPointF at, int count, int start, QStringList& drawn) {
  QFont font("DejaVu Sans");
  font.setPixelSize(28);
  p.setFont(font);
  p.setPen(QColor(30, 30, 30));
  for (int i = 0; i < count; ++i) {
    p.drawText(at + QPointF(0, i * 46), prose[(start + i) % prose.size()]);
    drawn << prose[(start + i) % prose.size()];
  }
}

void drawCode(QPainter& p, QPointF at, QStringList& drawn) {
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(26);
  p.setFont(font);
  const QColor colours[] = {QColor(173, 61, 164), QColor(28, 70, 173), QColor(196, 26, 22), QColor(40, 40, 40)};
  for (int i = 0; i < code.size(); ++i) {
    p.setPen(colours[i % 4]);
    p.drawText(at + QPointF(0, i * 40), code[i]);
    drawn << code[i];
  }
}

void drawChart(QPainter& p, QRectF area) {
  QLinearGradient fill(area.topLeft(), area.bottomLeft());
  fill.setColorAt(0, QColor(90, 160, 255, 200));
  fill.setColorAt(1, QColor(90, 160, 255, 20));
  QPainterPath curve(QPointF(area.left(), area.bottom()));
  for (int x = 0; x <= 40; ++x) {
    double t = x / 40.0;
    double y = 0.5 + 0.3 * std::sin(t * 9) * (1 - t * 0.5) + 0.1 * std::cos(t * 31);
    curve.lineTo(area.left() + t * area.width(), area.top() + y * area.height());
  }
  curve.lineTo(area.bottomRight());
  curve.closeSubpath();
  p.fillPath(curve, fill);
  p.setPen(QPen(QColor(220, 220, 220), 2));
  for (int i = 1; i < 5; ++i) p.drawLine(QPointF(area.left(), area.top() + i * area.height() / 5),
                                          QPointF(area.right(), area.top() + i * area.height() / 5));
}

void drawTable(QPainter& p, QPointF at, QStringList& drawn) {
  QFont font("DejaVu Sans");
  font.setPixelSize(24);
  p.setFont(font);
  const char* rows[][3] = {{"Region", "Orders", "Revenue"}, {"North", "1,204", "84,310"},
                           {"South", "987", "66,020"},       {"East", "1,532", "102,775"},
                           {"West", "1,118", "79,460"}};
  for (int r = 0; r < 5; ++r) {
    if (r % 2 == 1) p.fillRect(QRectF(at.x() - 12, at.y() + r * 44 - 32, 640, 44), QColor(243, 246, 250));
    p.setPen(r == 0 ? QColor(90, 90, 90) : QColor(30, 30, 30));
    for (int c = 0; c < 3; ++c) {
      p.drawText(at + QPointF(c * 220, r * 44), rows[r][c]);
      drawn << rows[r][c];
    }
  }
}

// The bars and windows of a 3840 × 2160 screen, over whatever desktop p
// already shows.
void drawWindows(QPainter& p, QStringList& drawn) {
  // Menu bar.
  p.fillRect(QRect(0, 0, 3840, 56), QColor(246, 246, 246, 230));
  QFont menu("DejaVu Sans");
  menu.setPixelSize(26);
  p.setFont(menu);
  p.setPen(QColor(20, 20, 20));
  const char* items[] = {"Finder", "File", "Edit", "View", "Go", "Window", "Help"};
  for (int i = 0; i < 7; ++i) {
    p.drawText(QPointF(60 + i * 150, 38), items[i]);
    drawn << items[i];
  }
  p.drawText(QPointF(3500, 38), "Tue 9:41");
  drawn << "Tue 9:41";

  drawWindow(p, QRectF(160, 160, 1700, 1000), "Release notes", QColor(200, 200, 200), drawn);
  drawProse(p, QPointF(220, 300), 10, 0, drawn);
  drawTable(p, QPointF(240, 840), drawn);

  drawWindow(p, QRectF(1980, 240, 1700, 760), "Service.swift", QColor(200, 200, 200), drawn);
  drawCode(p, QPointF(2040, 380), drawn);
  drawProse(p, QPointF(2040, 760), 4, 6, drawn);

  drawWindow(p, QRectF(600, 1280, 1500, 640), "Dashboard", QColor(200, 200, 200), drawn);
  drawChart(p, QRectF(660, 1400, 1380, 460));

  drawWindow(p, QRectF(2240, 1120, 1400, 760), "Messages", QColor(200, 200, 200), drawn);
  drawProse(p, QPointF(2300, 1260), 8, 3, drawn);

  // Dock.
  QPainterPath dock;
  dock.addRoundedRect(QRectF(1240, 1990, 1360, 150), 40, 40);
  p.fillPath(dock, QColor(255, 255, 255, 120));
  for (int i = 0; i < 9; ++i) {
    QLinearGradient icon(0, 2010, 0, 2120);
    icon.setColorAt(0, QColor::fromHsv(i * 40, 160, 250));
    icon.setColorAt(1, QColor::fromHsv(i * 40, 220, 170));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(1280 + i * 146, 2010, 110, 110), 26, 26);
    p.fillPath(shape, icon);
  }
}

}  // namespace

QStringList proseWords() {
  QStringList words;
  for (const auto& line : prose)
    for (const auto& w : line.split(' ', Qt::SkipEmptyParts)) words << w;
  return words;
}

QImage syntheticScreen() {
  QStringList drawn;
  QImage image(3840, 2160, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient desktop(0, 0, 3840, 2160);
  desktop.setColorAt(0, QColor(38, 70, 120));
  desktop.setColorAt(0.55, QColor(120, 90, 160));
  desktop.setColorAt(1, QColor(240, 150, 110));
  p.fillRect(image.rect(), desktop);
  QRadialGradient glow(QPointF(2900, 500), 1200);
  glow.setColorAt(0, QColor(255, 255, 255, 90));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(image.rect(), glow);
  drawWindows(p, drawn);
  return image;
}

QImage syntheticDesktop(int width, int height, QStringList* text) {
  QStringList drawn;
  QImage image = syntheticPhoto(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(width / 3840.0, height / 2160.0);
  drawWindows(p, drawn);
  if (text) *text = drawn;
  return image;
}

}  // namespace pictrove::bench
