/*
 * Builds and paints the capture bar and passes its input on. Clicks and key presses go to
 * CaptureBarState; its changed signal comes back to refresh, which rewrites every caption and
 * highlight. The panel never hides or deletes itself: close only calls onClose, and the owner does
 * the rest. The state is held by reference and must outlive the panel.
 */
#include "App/Capture/CaptureBarPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "App/Capture/CaptureBarState.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"
#include "Core/Capture/SelfTimer.h"

namespace pictrove {

// The symbol's length is passed along with its data, so the text needn't end in a null. The button
// takes no focus, which leaves the keys with the panel.
CaptureBarButtonView::CaptureBarButtonView(const CaptureBarButton& button, QWidget* parent)
    : QAbstractButton(parent), digit_(button.digit), symbol_(QString::fromUtf8(symbol(button.item).data(),
                                                                                qsizetype(symbol(button.item).size()))) {
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

// refresh calls this for every button on each change; the early return keeps those whose highlight
// stays from repainting.
void CaptureBarButtonView::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void CaptureBarButtonView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half the 1.5-wide outline, which is drawn centred on its path; without this its outer
  // half would be cut off at the widget's edge.
  QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  if (selected_) {
    QColor fill = MakerPalette::selection.current();
    fill.setAlphaF(0.7f);
    painter.setBrush(fill);
    painter.setPen(QPen(MakerPalette::accent.current(), 1.5));
    painter.drawRoundedRect(frame, 10, 10);
  }
  QColor ink = MakerPalette::ink.current();
  QPixmap icon = Symbols::icon(symbol_.toStdString(), ink).pixmap(20, 20);
  // At the fixed width of 70 the icon starts at x 25. It takes y 4 to 24 and the caption 26 to 42,
  // within the height of 44.
  painter.drawPixmap(QPoint((width() - 20) / 2, 4), icon);
  QFont caption = font();
  caption.setPointSizeF(caption.pointSizeF() * 0.8);
  caption.setWeight(QFont::Medium);
  painter.setFont(caption);
  painter.setPen(ink);
  painter.drawText(QRect(0, 26, width(), 16), Qt::AlignHCenter | Qt::AlignTop, text());
  QFont small = font();
  small.setPixelSize(9);
  small.setWeight(QFont::DemiBold);
  painter.setFont(small);
  painter.setPen(MakerPalette::muted.current());
  // Inside the selection's rounded corner, clear of its outline.
  painter.drawText(QRect(6, 4, 12, 12), Qt::AlignLeft | Qt::AlignTop, QString::number(digit_));
}

CaptureBarPanel::CaptureBarPanel(CaptureBarState& state) : KeyPanel(18), state_(state) {
  setObjectName(QStringLiteral("CaptureBar"));
  setWindowTitle(tr("Capture bar"));
  setAccessibleName(tr("Capture bar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(4);
  const std::vector<CaptureBarButton>& buttons = state_.buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    auto* view = new CaptureBarButtonView(buttons[i], this);
    // The free function needs its namespace here, as the member title hides it. The std::string
    // supplies the terminating null that tr needs.
    QString name = tr(std::string(pictrove::title(buttons[i].item)).c_str());
    view->setToolTip(QStringLiteral("%1 (%2)").arg(name).arg(buttons[i].digit));
    connect(view, &QAbstractButton::clicked, this, [this, i] { state_.run(int(i)); });
    row->addWidget(view);
    // Kept in the order of the state's buttons, since refresh pairs the two lists by index. The
    // panel, as Qt parent, owns the views.
    views_.push_back(view);
  }
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedHeight(36);
  row->addSpacing(4);
  row->addWidget(divider);
  row->addSpacing(4);
  auto* close = new QToolButton(this);
  close->setText(tr("Esc"));
  close->setIcon(Symbols::icon("xmark", MakerPalette::muted.current()));
  close->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  close->setAutoRaise(true);
  close->setFixedSize(40, 44);
  close->setToolTip(tr("Close (Esc)"));
  close->setFocusPolicy(Qt::NoFocus);
  // `this->` is needed because the local button named close hides the method.
  connect(close, &QToolButton::clicked, this, [this] { this->close(); });
  row->addWidget(close);

  setFocusPolicy(Qt::StrongFocus);
  onResignKey = [this] { this->close(); };
  connect(&state_, &CaptureBarState::changed, this, [this] { refresh(); });
  refresh();
  adjustSize();
  // The buttons have fixed sizes, so a timer caption that changes later can't alter the width set
  // here.
  setFixedSize(sizeHint());
}

QString CaptureBarPanel::title(const CaptureBarButton& button) const {
  if (button.item == CaptureBarItem::selfTimer)
    return tr("Timer %1").arg(QString::fromStdString(SelfTimer::title(state_.timer())));
  return tr(std::string(pictrove::title(button.item)).c_str());
}

void CaptureBarPanel::refresh() {
  for (std::size_t i = 0; i < views_.size(); ++i) {
    views_[i]->setText(title(state_.buttons()[i]));
    views_[i]->setAccessibleName(views_[i]->text());
    views_[i]->setSelected(int(i) == state_.selected());
  }
}

void CaptureBarPanel::close() {
  if (onClose) onClose();
}

std::optional<std::uint16_t> CaptureBarPanel::keyCodeOf(const QKeyEvent& event) {
  // The place on the keyboard is tried first: on a layout whose top row types "&" without Shift,
  // that key still counts as its digit.
  if (auto digit = CaptureBar::digitKeyCodeAt(event.nativeScanCode())) return digit;
  return CaptureBar::keyCode(event.nativeVirtualKey());
}

void CaptureBarPanel::keyPressEvent(QKeyEvent* event) {
  event->accept();
  std::optional<std::uint16_t> code = keyCodeOf(*event);
  // Keys the bar has no use for do nothing, and reach no other window.
  if (!code) return;
  // True also covers a press that ran a button and thereby closed the bar, so nothing of the panel
  // is touched after it.
  if (!state_.handle(*code, event->modifiers() & Qt::ShiftModifier)) close();
}

}  // namespace pictrove
