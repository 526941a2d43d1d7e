/*
 * Shows a small frameless note with a message and an Undo button near the bottom of the screen
 * under the pointer. One guarded pointer, held in shown(), is shared by show, hide and current, so
 * at most one note is tracked at a time. A note deletes itself once closed, whether by its timer,
 * by hide or by the next show.
 */
#include "App/DeleteLast/UndoNote.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove::UndoNote {

namespace {

QPointer<QWidget>& shown() {
  static QPointer<QWidget> note;
  return note;
}

// A pointer position that no screen contains falls back to the primary screen, which is null when
// there are no screens.
QScreen* screenUnderPointer() {
  QPoint pointer = QCursor::pos();
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().contains(pointer)) return screen;
  return QGuiApplication::primaryScreen();
}

}  // namespace

void show(const QString& message, double seconds, std::function<void()> undo) {
  hide();
  auto* note = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                        Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
  note->setAttribute(Qt::WA_DeleteOnClose);
  note->setAttribute(Qt::WA_ShowWithoutActivating);
  // The note never becomes the active window, and without this Qt would not show the tooltip that
  // holds the full message.
  note->setAttribute(Qt::WA_AlwaysShowToolTips);
  note->setWindowTitle(QStringLiteral("Pictrove Undo"));
  note->setObjectName(QStringLiteral("UndoNote"));
  note->setStyleSheet(QStringLiteral("#UndoNote { background: %1; border: 1px solid %2; border-radius: 18px; }"
                                     "QLabel { color: %3; font-weight: 500; }"
                                     "QPushButton { background: %4; color: %5; border-radius: 10px; padding: 3px 12px; }")
                          .arg(MakerPalette::canvas.current().name(), MakerPalette::rule.current().name(),
                               MakerPalette::ink.current().name(), MakerPalette::action.current().name(),
                               MakerPalette::actionInk.current().name()));
  auto* row = new QHBoxLayout(note);
  row->setContentsMargins(16, 8, 8, 8);
  row->setSpacing(12);
  auto* icon = new QLabel(note);
  icon->setPixmap(Symbols::icon("trash", MakerPalette::ink.current()).pixmap(16, 16));
  auto* label = new QLabel(note);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("UndoNoteText"));
  label->setMaximumWidth(360);
  label->setText(label->fontMetrics().elidedText(message, Qt::ElideMiddle, 360));
  label->setToolTip(message);
  auto* button = new QPushButton(QObject::tr("Undo"), note);
  button->setObjectName(QStringLiteral("UndoButton"));
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QPushButton::clicked, note, [undo = std::move(undo)] { undo(); });
  row->addWidget(icon);
  row->addWidget(label);
  row->addWidget(button);
  note->adjustSize();
  // Its own size, which a desktop that tiles other windows floats.
  note->setFixedSize(note->size());
  if (QScreen* screen = screenUnderPointer()) {
    QRect area = screen->availableGeometry();
    // Leaves a 48 pixel gap: with a bottom of 1079 and a note 40 high, the top lands at 991.
    note->move(area.center().x() - note->width() / 2, area.bottom() - 48 - note->height());
  }
  note->show();
  shown() = note;
  // The note is also the timer's context object, so a note destroyed earlier cancels the call. 2.5
  // seconds become 2500 ms.
  QTimer::singleShot(int(seconds * 1000), note, [note] { note->close(); });
}

void hide() {
  if (shown()) shown()->close();
  // Closing deletes the note only later, so the pointer is cleared here for current() to report
  // none at once.
  shown() = nullptr;
}

QWidget* current() { return shown(); }

}  // namespace pictrove::UndoNote
