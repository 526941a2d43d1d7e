/*
 * Shows an image in a frameless window that stays on top and can be moved, resized, faded, copied
 * and closed. The image's size divided by its scale is the natural size, from which the minimum
 * size, the zoom, the resize ratio and the painting are derived. A left press in the bottom right
 * corner stores where the drag began, moves compute the new size from that, and a release ends it.
 * A left press elsewhere leaves moving the window to the window system.
 */
#include "App/Pin/PinPanel.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

constexpr int cornerRadius = 6;
constexpr int resizeCorner = 16;

// The button belongs to its parent, which deletes it. It takes no focus, so a click leaves the
// keyboard with the panel, and it stays hidden until the pointer enters. A radius of 11 on a 22
// pixel square makes a circle.
QToolButton* overlayButton(QWidget* parent, const char* symbol, const QString& label) {
  auto* button = new QToolButton(parent);
  button->setIcon(Symbols::icon(symbol, QColor(255, 255, 255)));
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(22, 22);
  button->setAutoRaise(true);
  button->setToolTip(label);
  button->setAccessibleName(label);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,140); border-radius: 11px; border: none; }"));
  button->hide();
  return button;
}

// Tries the screen under the point, then the panel's own, then the primary one. The fixed
// rectangle at the end gives callers an area to divide and clamp by even with no screen.
QRect visibleArea(QPoint centre, const QWidget& panel) {
  if (QScreen* screen = QGuiApplication::screenAt(centre)) return screen->availableGeometry();
  if (QScreen* screen = panel.screen()) return screen->availableGeometry();
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
  return {0, 0, 1440, 900};
}

}  // namespace

// Brings the shorter side down to 60 and the longer one along in proportion: 800x400 gives 120x60.
// A smaller image keeps its size but no side goes below 24, so 50x10 gives 50x24, which no longer
// has the image's shape. An empty size gives 60x60.
QSize PinPanel::minimum(QSize natural) {
  int shorter = std::min(natural.width(), natural.height());
  if (shorter <= 0) return {60, 60};
  if (shorter > 60) {
    double k = 60.0 / shorter;
    return {std::max(24, int(std::lround(natural.width() * k))), std::max(24, int(std::lround(natural.height() * k)))};
  }
  return {std::max(24, natural.width()), std::max(24, natural.height())};
}

PinPanel::PinPanel(const QImage& image, double scale, const QString& title)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), image_(image) {
  // Guards the division below. An image of 400x300 pixels at scale 2 has a natural size of
  // 200x150.
  if (scale <= 0) scale = 1;
  naturalSize_ = QSize(int(std::lround(image.width() / scale)), int(std::lround(image.height() / scale)));
  setAttribute(Qt::WA_TranslucentBackground);
  // Closing only hides the panel; deleting it is left to whoever holds it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Without tracking, moves arrive only while a button is held, and the cursor couldn't change
  // over the resize corner beforehand.
  setMouseTracking(true);
  setWindowTitle(title);
  setAccessibleName(tr("Pinned screenshot %1").arg(title));
  // Set before resize(), which is bound by it: an image of 50x10 opens as 50x24.
  setMinimumSize(minimum(naturalSize_));
  resize(naturalSize_);
  closeButton_ = overlayButton(this, "xmark.circle.fill", tr("Close"));
  menuButton_ = overlayButton(this, "ellipsis.circle.fill", tr("Pin options"));
  connect(closeButton_, &QToolButton::clicked, this, &QWidget::close);
  connect(menuButton_, &QToolButton::clicked, this, [this] {
    QMenu* menu = optionsMenu();
    // popup() returns at once, and the menu deletes itself when it closes.
    menu->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height() + 4)));
  });
}

// Runs at every show, not just the first, so the callback must bear being called again.
void PinPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (onShown) onShown();
}

void PinPanel::zoomToFit(std::optional<QPoint> centre) {
  QPoint middle = centre.value_or(frameGeometry().center());
  QRect area = visibleArea(middle, *this);
  // The image may take 90 percent of the area but is never enlarged. A natural size of 3000x1000
  // in an area of 1920x1080 allows 0.972 by height and 0.576 by width; the smaller wins and gives
  // 1728x576.
  double zoom = std::min({area.height() * 0.9 / std::max(1, naturalSize_.height()),
                          area.width() * 0.9 / std::max(1, naturalSize_.width()), 1.0});
  QSize least = minimumSize();
  QSize size(std::max(least.width(), int(std::lround(naturalSize_.width() * zoom))),
             std::max(least.height(), int(std::lround(naturalSize_.height() * zoom))));
  // Keeps the window inside the area: a middle at 100 and a width of 600 would start at -200 and
  // is moved to the left edge. If the window is wider than the area, the outer min decides and the
  // right edges line up.
  int x = std::min(std::max(middle.x() - size.width() / 2, area.left()), area.left() + area.width() - size.width());
  int y = std::min(std::max(middle.y() - size.height() / 2, area.top()), area.top() + area.height() - size.height());
  setGeometry(QRect(QPoint(x, y), size));
}

void PinPanel::copyImage() {
  auto* data = new QMimeData;
  // The whole image is copied, whatever size or opacity the panel has. The clipboard takes
  // ownership of the data object.
  data->setImageData(image_);
  QGuiApplication::clipboard()->setMimeData(data);
}

// Made anew for each use, so the ticked opacity is the current one. Deleting on close matters
// because the panel, as parent, would otherwise keep every menu until its own end.
QMenu* PinPanel::optionsMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QMenu* opacity = menu->addMenu(tr("Opacity"));
  for (double choice : opacityChoices) {
    QAction* item = opacity->addAction(QStringLiteral("%1%").arg(int(std::lround(choice * 100))));
    item->setCheckable(true);
    // Compared with a tolerance, since Qt stores the opacity in coarse steps and 0.5 may read back
    // as about 0.498.
    item->setChecked(std::abs(windowOpacity() - choice) < 0.01);
    connect(item, &QAction::triggered, this, [this, choice] { setWindowOpacity(std::clamp(choice, 0.2, 1.0)); });
  }
  connect(menu->addAction(tr("Zoom to Fit")), &QAction::triggered, this, [this] { zoomToFit(); });
  connect(menu->addAction(tr("Copy")), &QAction::triggered, this, [this] { copyImage(); });
  menu->addSeparator();
  connect(menu->addAction(tr("Close Pin")), &QAction::triggered, this, &QWidget::close);
  return menu;
}

void PinPanel::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // The callback is taken out before it runs, so a second close finds none. Nothing in the panel
  // is touched after the call.
  if (auto done = std::exchange(onClose, nullptr)) done();
}

void PinPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  // Inside our windows Command is Ctrl, and only Ctrl alone counts.
  if (event->modifiers() == Qt::ControlModifier) {
    switch (event->key()) {
      case Qt::Key_W: close(); return;
      case Qt::Key_C: copyImage(); return;
      case Qt::Key_0: zoomToFit(); return;
      default: break;
    }
  }
  QWidget::keyPressEvent(event);
}

bool PinPanel::inResizeCorner(QPoint at) const {
  // The corner is a square of 16 pixels: in a 200x100 panel it begins at x 184 and y 84.
  return at.x() >= width() - resizeCorner && at.y() >= height() - resizeCorner;
}

void PinPanel::mousePressEvent(QMouseEvent* event) {
  activateWindow();
  if (event->button() != Qt::LeftButton) return;
  if (inResizeCorner(event->position().toPoint())) {
    // Global positions, so the distance dragged doesn't depend on where the window is.
    resizeFrom_ = event->globalPosition().toPoint();
    resizeStart_ = size();
    return;
  }
  if (windowHandle()) windowHandle()->startSystemMove();
}

void PinPanel::mouseMoveEvent(QMouseEvent* event) {
  // The resize cursor stays during a drag even when the pointer leaves the corner.
  setCursor(resizeFrom_ || inResizeCorner(event->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
  if (!resizeFrom_) return;
  // The shape is kept: the larger of the two drags decides.
  QPoint moved = event->globalPosition().toPoint() - *resizeFrom_;
  double aspect = double(naturalSize_.width()) / std::max(1, naturalSize_.height());
  // Measured from the size at the press, so rounding doesn't add up over many moves. From 400x200
  // with a ratio of 2, a drag by 10 and 40 gives 410 by width and 480 by height, so the panel
  // becomes 480x240.
  double byWidth = resizeStart_.width() + moved.x();
  double byHeight = (resizeStart_.height() + moved.y()) * aspect;
  double w = std::max({byWidth, byHeight, double(minimumWidth())});
  resize(int(std::lround(w)), std::max(minimumHeight(), int(std::lround(w / aspect))));
}

void PinPanel::mouseReleaseEvent(QMouseEvent*) { resizeFrom_.reset(); }

void PinPanel::mouseDoubleClickEvent(QMouseEvent*) { zoomToFit(); }

void PinPanel::contextMenuEvent(QContextMenuEvent* event) { optionsMenu()->popup(event->globalPos()); }

void PinPanel::enterEvent(QEnterEvent*) {
  closeButton_->show();
  menuButton_->show();
}

void PinPanel::leaveEvent(QEvent*) {
  closeButton_->hide();
  menuButton_->hide();
}

void PinPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  closeButton_->move(6, 6);
  menuButton_->move(width() - 6 - menuButton_->width(), 6);
}

void PinPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Inset by half a pixel so that the border, one pixel wide and centred on the path, fits inside
  // the window.
  QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
  painter.setClipPath(shape);
  // Scaled proportionally into the bounds.
  QSizeF fitted = QSizeF(naturalSize_).scaled(bounds.size(), Qt::KeepAspectRatio);
  // Where the minimum size has changed the panel's shape, the image sits in the middle with
  // see-through bands beside it.
  QRectF target(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
  painter.drawImage(target, image_);
  // The clip follows the same path as the border and would cut off the outer half of its line.
  painter.setClipping(false);
  painter.setPen(QPen(MakerPalette::rule.current(), 1));
  painter.drawPath(shape);
}

}  // namespace pictrove
