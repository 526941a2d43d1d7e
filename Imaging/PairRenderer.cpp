/*
 * Draws two captures as labelled, rounded panels, using the geometry of a PairLayout. Each panel
 * goes through place, so the still image and the animation frames look alike: render puts both
 * panels on one canvas, while frames gives each its own canvas of the same size. The frames can
 * then go to writeGIF, which encodes them in memory before creating the file. Within place the
 * order of painting counts, as later shapes cover earlier ones.
 */
#include "Imaging/PairRenderer.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include <QColorSpace>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "Core/Base/NewFile.h"
#include "Core/Base/Rounding.h"
#include "Core/Pairs/PairStyle.h"
#include "Imaging/AnnotationFont.h"
#include "Imaging/GifEncoder.h"
#include "Imaging/ImageCompositing.h"

namespace pictrove {

// The views point at string literals, so they stay valid for the whole run.
std::string_view message(PairRenderError error) {
  switch (error) {
    case PairRenderError::destinationExists: return "A file with that name already exists.";
    case PairRenderError::drawFailed: return "Couldn't draw the before and after image.";
  }
  return {};
}

namespace PairRenderer {

namespace {

QColor colour(const PairStyle::Color& c) { return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2])); }

const QColor canvasColour = colour(PairStyle::canvas);
const QColor backing = colour(PairStyle::paper);
const QColor outline = colour(PairStyle::rule);
const QColor beforeFill = colour(PairStyle::paper);
const QColor beforeText = colour(PairStyle::ink);
const QColor afterFill = colour(PairStyle::accent);
const QColor afterText = colour(PairStyle::accentInk);

enum class Side { before, after };

std::optional<QImage> canvasFor(const PairLayout& layout) {
  const auto width = Rounding::roundedInt(layout.canvas.width), height = Rounding::roundedInt(layout.canvas.height);
  // Tested after rounding, so a canvas that rounds down to no pixels is refused too.
  if (width < 1 || height < 1) return std::nullopt;
  QImage canvas(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888_Premultiplied);
  if (canvas.isNull()) return std::nullopt;
  canvas.setColorSpace(QColorSpace::SRgb);
  canvas.fill(canvasColour);
  AnnotationFont::useAsDevice(canvas);
  return canvas;
}

QPainterPath rounded(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

void place(QPainter& painter, const QImage& capture, const Rect& panelRect, Side side, const PairLayout& layout) {
  const QRectF panel(panelRect.minX(), panelRect.minY(), panelRect.width(), panelRect.height());
  // Capped at half the shorter side: a panel of 300 by 40 gets at most 20.
  const double radius = std::min(std::min(panel.width(), panel.height()) / 2, layout.cornerRadius);
  const QPainterPath path = rounded(panel, radius);
  // A font size of 34 gives a line of 2; sizes up to 17 give 1.
  const double lineWidth = std::max(1.0, layout.fontSize / 17);

  painter.fillPath(path, backing);
  painter.drawImage(panel.topLeft(), ImageCompositing::roundedCut(capture, panel.size().toSize(), radius, backing));
  // Stroked after the capture is drawn, or the picture would cover the inner half of the line.
  painter.strokePath(path, QPen(outline, lineWidth));

  const QFont font = AnnotationFont::font(layout.fontSize);
  // data() can be read as a C string here only because both titles are views of whole literals,
  // which end in a zero.
  const QString title = QString::fromUtf8(side == Side::before ? beforeTitle.data() : afterTitle.data());
  QFontMetricsF metrics(font, painter.device());
  // drawText places text by its baseline. In a pill 30 high, an ascent of 16 and a descent of 4
  // put it at (30 + 16 - 4) / 2 = 21, leaving 5 free above and below.
  const double textWidth = metrics.horizontalAdvance(title), ascent = metrics.ascent(), descent = metrics.descent();
  const Point origin = layout.labelOrigin(panelRect);
  // The extra 1.4 font sizes are split between the two ends: at size 20, text 60 wide gets a pill
  // of 88, with 14 on each side.
  const QRectF label(origin.x, origin.y,
                     static_cast<double>(Rounding::roundedInt(textWidth + 1.4 * layout.fontSize)), layout.labelHeight);
  const QPainterPath pill = rounded(label, label.height() / 2);
  painter.fillPath(pill, side == Side::before ? beforeFill : afterFill);
  if (side == Side::before) painter.strokePath(pill, QPen(outline, lineWidth));
  painter.setFont(font);
  painter.setPen(side == Side::before ? beforeText : afterText);
  // Centred in the pill by the text's width, ascent and descent.
  painter.drawText(QPointF(label.left() + (label.width() - textWidth) / 2,
                           label.top() + (label.height() + ascent - descent) / 2),
                   title);
}

// Hints belong to a painter, so each new one needs this once before its first place.
QPainter& prepared(QPainter& painter) {
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  return painter;
}

}  // namespace

std::optional<QImage> render(const QImage& before, const QImage& after, const PairLayout& layout) {
  auto canvas = canvasFor(layout);
  if (!canvas) return std::nullopt;
  {
    // The block ends the painter before the canvas is handed back.
    QPainter painter(&*canvas);
    place(prepared(painter), before, layout.before, Side::before, layout);
    place(painter, after, layout.after, Side::after, layout);
  }
  return canvas;
}

std::vector<QImage> frames(const QImage& before, const QImage& after, const PairLayout& layout) {
  std::vector<QImage> out;
  for (Side side : {Side::before, Side::after}) {
    auto canvas = canvasFor(layout);
    if (!canvas) continue;
    {
      QPainter painter(&*canvas);
      if (side == Side::before)
        place(prepared(painter), before, layout.before, side, layout);
      else
        place(prepared(painter), after, layout.after, side, layout);
    }
    // Copied once the painter is gone; QImage makes a deep copy of a bitmap still being painted.
    out.push_back(*canvas);
  }
  return out;
}

std::variant<int, PairRenderError> writeGIF(const std::vector<QImage>& frames, const std::filesystem::path& path,
                                            double delay) {
  struct stat existing;
  // Checked first to spare the encoding; lstat also counts a dangling link as taken.
  if (::lstat(path.c_str(), &existing) == 0) return PairRenderError::destinationExists;
  if (frames.empty()) return PairRenderError::drawFailed;
  // GIF delays are hundredths of a second in 16 bits: 0.5 becomes 50, and 655.35 becomes the
  // largest, 65535.
  auto bytes = GifEncoder::encode(frames, static_cast<int>(std::lround(std::clamp(delay, 0.0, 655.35) * 100)));
  if (!bytes) return PairRenderError::drawFailed;
  // A name taken since the first check is still reported as destinationExists.
  if (auto error = NewFile::write(path, std::string_view(bytes->constData(), std::size_t(bytes->size()))))
    return error == std::errc::file_exists ? PairRenderError::destinationExists : PairRenderError::drawFailed;
  return static_cast<int>(frames.size());
}

}  // namespace PairRenderer
}  // namespace pictrove
