#include "App/QuickAccess/QuickAccessPanel.h"

#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>

#include "App/QuickAccess/QuickAccessCardView.h"

namespace pictrove {

QuickAccessPanel::QuickAccessPanel(bool keptAbove)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           (keptAbove ? Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint : Qt::WindowFlags())),
      keptAbove_(keptAbove) {
  setWindowTitle(QStringLiteral("Pictrove Quick Access"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Never the active window, so Qt would show its buttons' tooltips only when asked to.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(QuickAccessCardView::width, QuickAccessCardView::height);
  // Without a compositor nothing shows through: the window is cut to the card.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 16, 16);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void QuickAccessPanel::setContent(QWidget* content) {
  if (content_ != nullptr) content_->deleteLater();
  content_ = content;
  if (content_ == nullptr) return;
  content_->setParent(this);
  content_->move(0, 0);
  content_->show();
}

void QuickAccessPanel::setSpare(bool spare) {
  spare_ = spare;
  if (!spare) return;
  // A fade or a slide of its last card ends here, so none moves it later.
  for (auto* animation : findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) animation->stop();
  hide();
  setWindowOpacity(1);
  setContent(nullptr);
}

void QuickAccessPanel::setVisible(bool visible) {
  if (visible && spare_) return;
  QWidget::setVisible(visible);
}

}  // namespace pictrove
