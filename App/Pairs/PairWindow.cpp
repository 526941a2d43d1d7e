/*
 * Shows one pair session in a window and passes the person's choices to it. Controls call the
 * session, the session changes and calls onChange, and update() then copies its whole state back
 * into the widgets, so the session alone holds the truth. The static show() keeps a single window
 * by closing the one before it.
 */
#include "App/Pairs/PairWindow.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "App/Pairs/PairSession.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

// A QPointer empties itself when the window is deleted, so a deleted window is never returned.
QPointer<PairWindow>& shown() {
  static QPointer<PairWindow> window;
  return window;
}

}  // namespace

PairWindow::PairWindow(std::unique_ptr<PairSession> session) : QWidget(nullptr, Qt::Window), session_(std::move(session)) {
  // Closing this window, even as the last one open, must not end the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(tr("Before and After"));
  CloseKeys::install(*this);
  setMinimumSize(620, 440);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(10);
  format_ = new QComboBox(this);
  format_->addItems({tr("Image"), tr("GIF that switches")});
  format_->setAccessibleName(tr("Format"));
  layout_ = new QComboBox(this);
  // Each item carries its arrangement as a number, which update() looks up again, so the order of
  // the items can change freely.
  for (PairArrangement arrangement : {PairArrangement::automatic, PairArrangement::sideBySide, PairArrangement::stacked})
    layout_->addItem(tr(std::string(title(arrangement)).c_str()), int(arrangement));
  layout_->setAccessibleName(tr("Layout"));
  auto* swapButton = new QPushButton(tr("Swap Before and After"), this);
  Symbols::apply(*swapButton, "arrow.left.arrow.right", tr("Swap Before and After"));
  swapButton->setText(tr("Swap Before and After"));
  controls->addWidget(format_);
  controls->addWidget(layout_);
  controls->addStretch();
  controls->addWidget(swapButton);
  column->addLayout(controls);

  preview_ = new QLabel(this);
  preview_->setAlignment(Qt::AlignCenter);
  // With its size hint ignored the label doesn't grow to fit its pixmap; otherwise the scaled
  // preview would keep the window from being made smaller.
  preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  preview_->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 12px; padding: 8px; }")
                              .arg(MakerPalette::canvas.current().name(), MakerPalette::rule.current().name()));
  column->addWidget(preview_, 1);

  names_ = new QLabel(this);
  column->addWidget(names_);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  auto* reveal = new QPushButton(tr("Show in File Manager"), this);
  auto* markdown = new QPushButton(tr("Copy Markdown"), this);
  auto* copy = new QPushButton(tr("Copy for Pull Request"), this);
  copy->setDefault(true);
  actions->addWidget(status_, 1);
  actions->addWidget(reveal);
  actions->addWidget(markdown);
  actions->addWidget(copy);
  column->addLayout(actions);

  // activated comes only from the person's choice, not from setCurrentIndex(), so update() can set
  // both boxes without calling back into the session.
  connect(format_, &QComboBox::activated, this, [this](int index) { session_->setGIF(index == 1); });
  connect(layout_, &QComboBox::activated, this,
          [this](int index) { session_->setArrangement(PairArrangement(layout_->itemData(index).toInt())); });
  connect(swapButton, &QPushButton::clicked, this, [this] { session_->swap(); });
  connect(reveal, &QPushButton::clicked, this, [this] { session_->reveal(); });
  connect(markdown, &QPushButton::clicked, this, [this] { session_->copyMarkdown(); });
  connect(copy, &QPushButton::clicked, this, [this] { session_->copyForPullRequest(); });
  // The session was drawn before this window existed, so the first update() is called by hand.
  session_->onChange = [this] { update(); };
  update();
}

// The callback holds this window, and the session is destroyed only after this body, so it is cut
// off first.
PairWindow::~PairWindow() { session_->onChange = nullptr; }

// Hides QWidget::update(): it fills the widgets at once instead of scheduling a repaint.
void PairWindow::update() {
  format_->setCurrentIndex(session_->gif() ? 1 : 0);
  layout_->setVisible(!session_->gif());
  layout_->setCurrentIndex(layout_->findData(int(session_->arrangement())));
  if (const auto& image = session_->preview())
    preview_->setPixmap(QPixmap::fromImage(*image).scaled(preview_->contentsRect().size(), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation));
  else
    preview_->setPixmap({});
  QString names = tr("Before: %1    After: %2")
                      .arg(QString::fromStdString(session_->before().filename().string()),
                           QString::fromStdString(session_->after().filename().string()));
  // 32 is the left and right margin of 16 each: a window 760 wide leaves 728 for the names. The
  // floor of 100 keeps a very small width from turning negative.
  names_->setText(names_->fontMetrics().elidedText(names, Qt::ElideMiddle, std::max(100, width() - 32)));
  status_->setText(session_->status().value_or(QString()));
  status_->setVisible(session_->status().has_value());
}

// The preview is scaled from the session's full image each time, so repeated resizing doesn't blur
// it further.
void PairWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

PairWindow* PairWindow::show(std::unique_ptr<PairSession> session) {
  // deleteLater() waits for the event loop, so the old window outlives this call even when one of
  // its own handlers led here.
  if (PairWindow* old = shown()) {
    old->close();
    old->deleteLater();
  }
  auto* window = new PairWindow(std::move(session));
  window->resize(760, 560);
  // Half of 760 by 560 is 380 by 280, which puts the middle of the window at the middle of the
  // screen.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - QPoint(380, 280));
  shown() = window;
  // The static show() of this class hides the inherited one, which therefore has to be named.
  window->QWidget::show();
  window->raise();
  window->activateWindow();
  return window;
}

PairWindow* PairWindow::current() { return shown(); }

}  // namespace pictrove
