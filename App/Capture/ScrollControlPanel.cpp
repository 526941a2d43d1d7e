/*
 * Builds the floating row of a scrolling capture and keeps its texts in step with a
 * ScrollControlState. Data comes in through the state's changed signal, which runs refresh();
 * clicks and keys go out through three callbacks that the owner sets and may clear. The state is
 * held by reference, so it must outlive the panel.
 */
#include "App/Capture/ScrollControlPanel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Capture/ScrollControlState.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"
#include "Core/Capture/ScrollingCapture.h"

namespace pictrove {

namespace {

// A callback that is unset, or cleared at teardown, makes the click or key do nothing; calling an
// empty std::function would throw.
void call(const std::function<void()>& callback) {
  if (callback) callback();
}

}  // namespace

ScrollControlPanel::ScrollControlPanel(ScrollControlState& state) : KeyPanel(32), state_(state) {
  setObjectName(QStringLiteral("ScrollControlPanel"));
  setWindowTitle(tr("Pictrove Scrolling Capture"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(10);

  auto* symbol = new QLabel(this);
  symbol->setPixmap(Symbols::icon("scroll", MakerPalette::accent.current()).pixmap(22, 22));
  row->addWidget(symbol);

  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  height_ = new QLabel(this);
  QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  digits.setWeight(QFont::DemiBold);
  height_->setFont(digits);
  hint_ = new QLabel(this);
  hint_->setWordWrap(true);
  QFont caption = hint_->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  hint_->setFont(caption);
  QPalette body = hint_->palette();
  body.setColor(QPalette::WindowText, MakerPalette::body.current());
  hint_->setPalette(body);
  column->addWidget(height_);
  column->addWidget(hint_);
  auto* text = new QWidget(this);
  text->setLayout(column);
  column->setContentsMargins(0, 0, 0, 0);
  // Fixed, so a longer hint wraps onto more lines instead of pushing the buttons aside.
  text->setFixedWidth(230);
  row->addWidget(text);

  scrollForYou_ = new QPushButton(this);
  // Fixed widths: the buttons stay put while the title changes.
  scrollForYou_->setFixedWidth(scrollForYouWidth);
  scrollForYou_->setToolTip(tr("Scrolls the page under the area while the pointer is inside it"));
  // None of the buttons takes the focus, so Return, Enter and Escape reach the panel's
  // keyPressEvent even after a click.
  scrollForYou_->setFocusPolicy(Qt::NoFocus);
  connect(scrollForYou_, &QPushButton::clicked, this, [this] { call(onScrollForYou); });
  row->addWidget(scrollForYou_);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setFixedWidth(buttonWidth);
  cancel->setFocusPolicy(Qt::NoFocus);
  connect(cancel, &QPushButton::clicked, this, [this] { call(onCancel); });
  row->addWidget(cancel);
  auto* done = new QPushButton(tr("Done"), this);
  done->setFixedWidth(buttonWidth);
  done->setFocusPolicy(Qt::NoFocus);
  done->setDefault(true);
  connect(done, &QPushButton::clicked, this, [this] { call(onDone); });
  row->addWidget(done);

  setFocusPolicy(Qt::StrongFocus);
  connect(&state_, &ScrollControlState::changed, this, [this] { refresh(); });
  // Fills in the texts and the button's visibility before sizeHint() is read below.
  // canScrollForYou has to be set before the panel is made, as the width is not fitted again.
  refresh();
  // Fitted once, with or without the Scroll for Me button; the size stays.
  setFixedSize(sizeHint().width(), std::max(64, sizeHint().height()));
}

void ScrollControlPanel::refresh() {
  height_->setText(QString::fromStdString(ScrollingCapture::heightLabel(state_.height())));
  // tr() needs a terminated C string, so the hint's text goes through a std::string that lives
  // until the call ends.
  hint_->setText(tr(std::string(text(state_.hint())).c_str()));
  scrollForYou_->setVisible(state_.canScrollForYou());
  scrollForYou_->setText(state_.autoScrolling() ? tr("Stop Scrolling") : tr("Scroll for Me"));
}

void ScrollControlPanel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      call(onDone);
      event->accept();
      return;
    default: KeyPanel::keyPressEvent(event);
  }
}

}  // namespace pictrove
