/*
 * Builds a window of fixed width once, then refills it from the controller at each changed()
 * signal. It keeps no permission state of its own: rebuild() asks the controller for the guide,
 * the access, the first run and the waiting flag, and button presses go back to the controller.
 * What a press changes returns through the same signal. Step rows and buttons are thrown away and
 * remade each time, while the other widgets stay and are updated or hidden.
 */
#include "App/Permission/PermissionWindow.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Import/CleanShotImporter.h"
#include "App/Permission/PermissionController.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

const char* symbolName(ScreenRecordingAccess access) {
  switch (access) {
    case ScreenRecordingAccess::granted: return "checkmark.circle";
    case ScreenRecordingAccess::notAsked: return "camera.viewfinder";
    case ScreenRecordingAccess::denied: return "exclamationmark.triangle";
    case ScreenRecordingAccess::grantedNeedsRelaunch: return "arrow.clockwise.circle";
  }
  // An empty string rather than null, as the callers hand the result on as a C string.
  return "";
}

// A button may be clearing the row it sits in: widgets go later.
void clear(QLayout* layout) {
  // takeAt(0) shifts the rest down, so the front is taken until nothing is left. It also hands
  // over the item, which must be deleted here; that doesn't delete the widget the item holds. A
  // stretch has no widget and goes with its item.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Hidden at once, because deleteLater() waits for the event loop and the old row would stay
      // visible among the new ones until then.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

}  // namespace

// The controller is held by reference and must outlive the window, which it owns. Every widget
// that rebuild() touches has to exist before the call at the end.
PermissionWindow::PermissionWindow(PermissionController& controller) : controller_(controller) {
  setWindowTitle(QStringLiteral("Pictrove"));
  CloseKeys::install(*this);
  // Naming the title and close hints leaves out the minimize and maximize buttons. Changing flags
  // hides a widget that is already shown, so this belongs here, before the first show.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedWidth(500);

  QPalette palette = this->palette();
  bool dark = MakerPalette::isDarkAppearance();
  palette.setColor(QPalette::Window, MakerPalette::paper.resolved(dark));
  palette.setColor(QPalette::WindowText, MakerPalette::ink.resolved(dark));
  setPalette(palette);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  symbol_ = new QLabel;
  symbol_->setFixedWidth(44);
  title_ = new QLabel;
  title_->setTextFormat(Qt::PlainText);
  QFont titleFont = title_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  header->addWidget(symbol_);
  header->addWidget(title_, 1);
  column->addLayout(header);

  message_ = new QLabel;
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  column->addWidget(message_);

  steps_ = new QVBoxLayout;
  steps_->setSpacing(6);
  column->addLayout(steps_);

  importOffer_ = makeImportOffer();
  column->addWidget(importOffer_);

  // Said at once: the desktop may take seconds to put its question up.
  waiting_ = new QLabel(tr("Waiting for the desktop to ask whether Pictrove may see the screen\u2026"));
  waiting_->setObjectName(QStringLiteral("waitingForTheDesktop"));
  waiting_->setWordWrap(true);
  column->addWidget(waiting_);

  buttons_ = new QHBoxLayout;
  column->addLayout(buttons_);

  // With the window as context, Qt drops the connection when the window is destroyed. The direct
  // call after it fills the window the first time, without waiting for a signal.
  connect(&controller_, &PermissionController::changed, this, [this] { rebuild(); });
  rebuild();
}

QWidget* PermissionWindow::makeImportOffer() {
  bool dark = MakerPalette::isDarkAppearance();
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("importOffer"));
  QColor glass = MakerPalette::canvas.resolved(dark);
  glass.setAlphaF(0.3);
  // The selector names this one object, so the label and button inside the card don't inherit its
  // background. HexArgb keeps the 0.3 alpha, which a plain colour name would lose.
  card->setStyleSheet(QStringLiteral("#importOffer { background: %1; border-radius: 10px; }").arg(glass.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  auto* symbol = new QLabel;
  symbol->setPixmap(
      Symbols::icon("square.and.arrow.down.on.square", MakerPalette::accent.resolved(dark)).pixmap(20, 20));
  row->addWidget(symbol);
  auto* text = new QLabel(tr("Coming from CleanShot X? Bring your shortcuts and settings along."));
  text->setWordWrap(true);
  QPalette body = text->palette();
  body.setColor(QPalette::WindowText, MakerPalette::body.resolved(dark));
  text->setPalette(body);
  row->addWidget(text, 1);
  auto* import = new QPushButton(tr("Import\u2026"));
  import->setObjectName(QStringLiteral("importOfferButton"));
  connect(import, &QPushButton::clicked, this, [this] { controller_.showImport(); });
  row->addWidget(import);
  // Starts hidden; rebuild() decides at each redraw whether the offer shows.
  card->hide();
  return card;
}

// The guide is taken once as a value, so title, steps and buttons of one redraw belong together.
// The order matters at the end: the rows are filled, then shown, and only then is the height
// measured.
void PermissionWindow::rebuild() {
  PermissionGuide guide = controller_.guide();
  bool dark = MakerPalette::isDarkAppearance();
  ScreenRecordingAccess access = controller_.access();
  // Asked again at each redraw: the offer goes once the other tool is gone.
  importOffer_->setVisible(controller_.firstRun() &&
                           CleanShotImporter::isInstalled(controller_.paths().home));

  symbol_->setPixmap(Symbols::icon(symbolName(access), MakerPalette::accent.resolved(dark)).pixmap(34, 34));
  // The pixmap can't tell which symbol it was made from, so the name is kept beside it as a
  // property.
  symbol_->setProperty("symbol", QString::fromLatin1(symbolName(access)));
  title_->setText(QString::fromStdString(guide.title));
  message_->setText(QString::fromStdString(guide.message));
  QPalette body = message_->palette();
  body.setColor(QPalette::WindowText, MakerPalette::body.resolved(dark));
  message_->setPalette(body);

  clear(steps_);
  int number = 0;
  for (const std::string& step : guide.steps) {
    // The step's text goes in last, so a "%1" inside it is left as it is and not taken for a
    // placeholder.
    auto* label = new QLabel(tr("%1. %2").arg(++number).arg(QString::fromStdString(step)));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette muted = label->palette();
    muted.setColor(QPalette::WindowText, MakerPalette::muted.resolved(dark));
    label->setPalette(muted);
    steps_->addWidget(label);
  }

  clear(buttons_);
  // "Later" calls finish(), which marks the onboarding as completed and closes the window even
  // though access is still missing.
  if (access != ScreenRecordingAccess::granted) {
    auto* later = new QPushButton(tr("Later"));
    connect(later, &QPushButton::clicked, this, [this] { controller_.finish(); });
    buttons_->addWidget(later);
  }
  // Keeps "Later" at the left edge and pushes the action buttons to the right.
  buttons_->addStretch();
  bool first = true;
  for (PermissionGuide::Action action : guide.actions) {
    auto* button = new QPushButton(tr(PermissionGuide::buttonTitle(action, controller_.desktop()).c_str()));
    // The guide's first action is the one that Enter presses and the only one tinted, so the order
    // of guide.actions decides which button stands out.
    if (first) {
      button->setDefault(true);
      QPalette tint = button->palette();
      tint.setColor(QPalette::Button, MakerPalette::action.resolved(dark));
      tint.setColor(QPalette::ButtonText, MakerPalette::actionInk.resolved(dark));
      button->setPalette(tint);
    }
    first = false;
    // The action is captured by value, since the guide it comes from is gone once rebuild()
    // returns.
    connect(button, &QPushButton::clicked, this, [this, action] { controller_.perform(action); });
    // Pressed again while the desktop is asked, it would only ask again.
    button->setEnabled(!controller_.waitsForTheDesktop());
    buttons_->addWidget(button);
  }
  QPalette muted = waiting_->palette();
  muted.setColor(QPalette::WindowText, MakerPalette::muted.resolved(dark));
  waiting_->setPalette(muted);
  // askDesktop() signals a change both when it sets the flag and when the answer clears it, so the
  // line comes and goes with the question.
  waiting_->setVisible(controller_.waitsForTheDesktop());
  // Wrapped text needs the height that goes with the fixed width; a new
  // state's longer text must never be squeezed into the old height. New
  // rows count only once they are shown.
  for (QLayout* rows : {static_cast<QLayout*>(steps_), static_cast<QLayout*>(buttons_)})
    for (int i = 0; i < rows->count(); ++i)
      if (QWidget* widget = rows->itemAt(i)->widget()) widget->show();
  // A fixed size also tells the window manager there is nothing to resize,
  // so it draws no resize handle along the bottom.
  layout()->activate();
  // The width is fixed, so wrapped text can only grow downwards. With a minimum height of 240 and
  // 310 needed for the text at this width, the window becomes 310 high.
  setFixedHeight(std::max(layout()->totalMinimumSize().height(), layout()->totalHeightForWidth(width())));
}

// show() alone doesn't lift a window that is already visible, so it is raised and activated too.
// Closing only hides this window, so the same object can be presented again.
void PermissionWindow::present() {
  show();
  raise();
  activateWindow();
}

// Read from the layout, so the order is the one on screen. The stretch has no widget and the cast
// skips it; buttons already cleared have left the layout and aren't listed, even if not yet
// deleted.
QStringList PermissionWindow::buttonTitles() const {
  QStringList titles;
  for (int i = 0; i < buttons_->count(); ++i)
    if (auto* button = qobject_cast<QPushButton*>(buttons_->itemAt(i)->widget())) titles << button->text();
  return titles;
}

QString PermissionWindow::titleText() const { return title_->text(); }

}  // namespace pictrove
