/*
 * Measures the button for a given style, with its title or as the icon alone, and shows the title
 * only where the width allows it. Resizes, font and style changes and the compact switch all end
 * in the same fitting step. That step compares the width with a measurement that doesn't depend on
 * the style in force, so a button showing only its icon can find its way back to the title.
 */
#include "App/Shell/SymbolButton.h"

#include <QEvent>
#include <QStyleOptionToolButton>

#include "App/Shell/Symbols.h"

namespace pictrove {

SymbolButton::SymbolButton(std::string_view symbol, const QString& title, QWidget* parent, std::optional<QColor> color)
    : QToolButton(parent) {
  setText(title);
  Symbols::apply(*this, symbol, title, {}, {}, color);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The width may shrink below the size hint, down to the icon alone; the height stays at the
  // hint.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// As QToolButton measures itself, for the given style.
QSize SymbolButton::hint(Qt::ToolButtonStyle buttonStyle) const {
  QStyleOptionToolButton option;
  initStyleOption(&option);
  option.toolButtonStyle = buttonStyle;
  QFontMetrics metrics = fontMetrics();
  int w = option.iconSize.width(), h = option.iconSize.height();
  if (buttonStyle != Qt::ToolButtonIconOnly) {
    QSize textSize = metrics.size(Qt::TextShowMnemonic, text());
    textSize.setWidth(textSize.width() + metrics.horizontalAdvance(u' ') * 2);
    // With an icon 16 wide, a title of 40 and spaces of 4, the width is 16 + 4 + (40 + 2 * 4) = 68
    // before the style adds its frame.
    w += 4 + textSize.width();
    h = std::max(h, textSize.height());
  }
  if (popupMode() == QToolButton::MenuButtonPopup)
    w += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
  option.rect.setSize(QSize(w, h));
  return style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(w, h), this);
}

QSize SymbolButton::sizeHint() const { return compact_ ? minimumSizeHint() : fullSizeHint(); }

QSize SymbolButton::minimumSizeHint() const { return hint(Qt::ToolButtonIconOnly); }

void SymbolButton::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  updateGeometry();
  // The layout may leave the width as it is, and then no resize event would bring the new style.
  fit();
}

void SymbolButton::fit() {
  bool room = !compact_ && width() >= fullSizeHint().width();
  Qt::ToolButtonStyle style = room ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
  if (style != toolButtonStyle()) setToolButtonStyle(style);
}

void SymbolButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  fit();
}

void SymbolButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fit();
}

}  // namespace pictrove
