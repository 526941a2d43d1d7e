/*
 * Input events become timed rings and a key label, and the window's mask is kept in step with
 * them. A click adds a ring at once, while a key press first waits for the focus reader's answer
 * before its text joins stream_. Both end in reshape, which sets the mask and shows or hides the
 * window; paintEvent then draws the same state by the same clock. While rings live, tick drops
 * expired ones and reshapes about every 16 ms, whereas the label ends by its own one-shot timer.
 */
#include "App/Recording/InputOverlay.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "App/Shell/MakerPalette.h"
#include "Core/Recording/KeystrokeLabel.h"
#include "Core/Recording/KeystrokeLabelPlacement.h"

namespace pictrove {

namespace {

constexpr double ringStartScale = 0.5;
constexpr double ringEndScale = 1.3;
constexpr int ringLine = 3;
constexpr int labelRadius = 14;

QFont labelFont() {
  QFont font;
  font.setPixelSize(30);
  font.setWeight(QFont::DemiBold);
  return font;
}

// How far a ring is through its half second: scale and opacity.
struct RingState {
  double scale;
  double opacity;
};
// Size and fade share one eased value. At progress 0.5 it is 1 - 0.25 = 0.75, which gives scale
// 0.5 + 0.8 * 0.75 = 1.1 and opacity 0.25. Progress must be within 0 and 1, so callers clamp it.
RingState ringState(double progress) {
  // Ease out: quick at first, slow at the end.
  const double eased = 1 - (1 - progress) * (1 - progress);
  return {ringStartScale + (ringEndScale - ringStartScale) * eased, 1 - eased};
}

}  // namespace

// The recorded area is shifted by the frame's origin because drawing uses window coordinates: with
// a frame at (1920, 0), an area at (2000, 100) is kept as (80, 100). The source is held by
// reference and must outlive the overlay, since the destructor may still stop it.
InputOverlay::InputOverlay(const QRect& frame, const QRect& recorded, Options options, InputSource& source,
                           FocusReader focus)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput),
      frame_(frame),
      recorded_(recorded.translated(-frame.topLeft())),
      options_(options),
      source_(source),
      focus_(std::move(focus)) {
  setWindowTitle(QStringLiteral("Pictrove Clicks and Keys"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setProperty("pictroveShowsWhileRecording", true);
  setGeometry(frame);
  clock_.start();
  animation_.setInterval(16);
  connect(&animation_, &QTimer::timeout, this, [this] { tick(); });
  hideLabel_.setSingleShot(true);
  hideLabel_.setInterval(labelShown);
  connect(&hideLabel_, &QTimer::timeout, this, [this] {
    labelShowing_ = false;
    reshape();
  });
}

InputOverlay::~InputOverlay() { stop(); }

void InputOverlay::start() {
  if (started_) return;
  started_ = true;
  std::function<void(const InputClick&)> onClick;
  std::function<void(const InputKey&)> onKey;
  // An option that is off leaves its callback empty, and with both off the source isn't started.
  if (options_.clicks) onClick = [this](const InputClick& c) { click(c); };
  if (options_.keys) onKey = [this](const InputKey& k) { key(k); };
  if (onClick || onKey) source_.start(std::move(onClick), std::move(onKey));
  reshape();
}

void InputOverlay::stop() {
  if (!started_) return;
  // A focus answer that arrives while this is false adds no label.
  started_ = false;
  source_.stop();
  animation_.stop();
  hideLabel_.stop();
  rings_.clear();
  labelShowing_ = false;
  hide();
}

void InputOverlay::click(const InputClick& c) {
  const QPoint point(static_cast<int>(std::lround(c.point.x)), static_cast<int>(std::lround(c.point.y)));
  // Clicks on other displays are not drawn.
  if (!frame_.contains(point)) return;
  ring(point - frame_.topLeft(), c.secondary);
}

void InputOverlay::key(const InputKey& k) {
  if (!keysAllowed_) return;
  // The time of the press, not of the answer, decides whether typing joins.
  const double at = seconds();
  focus_(k.focusPid, this, [this, k, at](SecureInput::FocusedField field) {
    // Checked again because the answer may come after stop, or after keys were disallowed.
    if (!started_ || !keysAllowed_) return;
    const bool secure = SecureInput::isSecure(field, k.modifiers);
    std::optional<std::string> typed = options_.allKeys ? k.typed : std::nullopt;
    std::optional<KeystrokePiece> piece =
        KeystrokeLabel::piece(k.keyCode, k.modifiers, k.characters, typed, options_.allKeys, secure);
    if (!piece) return;
    showKeys(QString::fromStdString(stream_.add(*piece, at)));
  });
}

void InputOverlay::ring(QPoint at, bool secondary) {
  rings_.push_back({at, secondary, seconds()});
  // Restarting a running timer would begin its interval anew, so rapid clicks could hold back the
  // ticks.
  if (!animation_.isActive()) animation_.start();
  reshape();
}

void InputOverlay::showKeys(const QString& text) {
  QFontMetrics metrics(labelFont());
  // The text is drawn centred, so the extra 40 and 18 pixels leave 20 at each side and 9 above and
  // below.
  const int w = metrics.horizontalAdvance(text) + 40;
  const int h = metrics.height() + 18;
  labelText_ = text;
  Rect placed = KeystrokeLabelPlacement::frame(
      {double(w), double(h)}, {double(recorded_.x()), double(recorded_.y()), double(recorded_.width()), double(recorded_.height())});
  labelRect_ = QRect(int(std::lround(placed.minX())), int(std::lround(placed.minY())), w, h);
  labelShowing_ = true;
  hideLabel_.start();
  reshape();
}

void InputOverlay::tick() {
  const double now = seconds();
  std::erase_if(rings_, [now](const Ring& r) { return now - r.startedAt >= ringSeconds; });
  if (rings_.empty()) animation_.stop();
  // Needed even after the last ring has gone, as this takes it out of the mask or hides the
  // window.
  reshape();
}

void InputOverlay::reshape() {
  QRegion region;
  const double now = seconds();
  for (const Ring& r : rings_) {
    // A ring can be past its time before the next tick removes it; unclamped, the easing would
    // turn back and shrink it.
    const double side = ringSide * ringState(std::clamp((now - r.startedAt) / ringSeconds, 0.0, 1.0)).scale;
    // The band reaches a full ringLine to either side of the circle. At the end of a ring, side is
    // 44 * 1.3 = 57.2, so outer is ceil(31.6) = 32 and inner is floor(25.6) = 25.
    const int outer = static_cast<int>(std::ceil(side / 2 + ringLine));
    const int inner = std::max(0, static_cast<int>(std::floor(side / 2 - ringLine)));
    region += QRegion(r.centre.x() - outer, r.centre.y() - outer, 2 * outer, 2 * outer, QRegion::Ellipse)
                  .subtracted(QRegion(r.centre.x() - inner, r.centre.y() - inner, 2 * inner, 2 * inner,
                                      QRegion::Ellipse));
  }
  if (labelShowing_) {
    QPainterPath path;
    path.addRoundedRect(QRectF(labelRect_), labelRadius, labelRadius);
    region += QRegion(path.toFillPolygon().toPolygon());
  }
  // An empty region would clear the mask and uncover the whole window, so it must not reach
  // setMask.
  if (!started_ || region.isEmpty()) {
    hide();
    return;
  }
  setMask(region);
  if (!isVisible()) show();
  raise();
  update();
}

void InputOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Source mode replaces old pixels with transparent ones; blending a transparent fill over them
  // would change nothing.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QColor accent = MakerPalette::accent.current();
  const QColor ink = MakerPalette::ink.current();
  const double now = seconds();
  // Without a compositor the server shows what is drawn as it is, so a
  // see-through pixel comes out dark: the window is cut to the rings and the
  // label (reshape), and everything inside is drawn opaque, without the fade.
  const bool seeThrough = options_.seeThrough;
  for (const Ring& r : rings_) {
    RingState state = ringState(std::clamp((now - r.startedAt) / ringSeconds, 0.0, 1.0));
    const double side = ringSide * state.scale;
    const QColor stroke = r.secondary ? ink : accent;
    if (seeThrough) {
      painter.setOpacity(state.opacity);
      QColor fill = accent;
      fill.setAlphaF(0.18f);
      painter.setBrush(fill);
      painter.setPen(QPen(stroke, ringLine));
    } else {
      // As wide as the cut band, which the mask trims.
      painter.setBrush(Qt::NoBrush);
      // With ringLine 3 the pen is 8 wide: around a radius of 28.6 it covers 24.6 to 32.6, past
      // both edges of the 25 to 32 band.
      painter.setPen(QPen(stroke, 2 * ringLine + 2));
    }
    painter.drawEllipse(QPointF(r.centre), side / 2, side / 2);
  }
  // The last ring's opacity is still set on the painter and would fade the label.
  painter.setOpacity(1);
  if (labelShowing_) {
    QColor background = MakerPalette::canvas.current();
    if (seeThrough) background.setAlphaF(0.88f);
    painter.setBrush(background);
    painter.setPen(QPen(accent, 1.5));
    // Half the 1.5 pen width comes off each side, so the stroke stays inside labelRect_ and isn't
    // cut by the mask.
    painter.drawRoundedRect(QRectF(labelRect_).adjusted(0.75, 0.75, -0.75, -0.75), labelRadius, labelRadius);
    painter.setFont(labelFont());
    painter.setPen(ink);
    painter.drawText(labelRect_, Qt::AlignCenter, labelText_);
  }
}

}  // namespace pictrove
