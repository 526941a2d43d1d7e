/*
 * Shows the note as a borderless window of its own that takes no focus. show() drops the note
 * before it, places the new one and starts the timer that closes it. One shared pointer knows the
 * note on screen.
 */
#include "App/Editor/EditorToast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove::EditorToast {

namespace {
// The pointer empties itself when the widget is destroyed, so a note that timed out reads as none.
QPointer<QWidget>& shown() {
  static QPointer<QWidget> toast;
  return toast;
}

}  // namespace

void show(const QString& text, const QString& symbol, double seconds, const QWidget* over) {
  if (shown()) shown()->deleteLater();
  auto* toast = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  toast->setAttribute(Qt::WA_DeleteOnClose);
  toast->setAttribute(Qt::WA_ShowWithoutActivating);
  toast->setObjectName(QStringLiteral("Toast"));
  toast->setStyleSheet(QStringLiteral("#Toast { background: %1; border-radius: 10px; } QLabel { color: %2; }")
                           .arg(MakerPalette::paper.current().name(), MakerPalette::ink.current().name()));
  auto* layout = new QHBoxLayout(toast);
  layout->setContentsMargins(14, 8, 14, 8);
  auto* icon = new QLabel(toast);
  icon->setPixmap(Symbols::icon(symbol.toStdString(), MakerPalette::ink.current()).pixmap(16, 16));
  auto* label = new QLabel(text, toast);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("ToastText"));
  layout->addWidget(icon);
  layout->addWidget(label);
  toast->adjustSize();
  QRect area = over ? over->frameGeometry()
                    : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 1440, 900));
  // Centred across the area and 80 below its top; the width is known only after adjustSize().
  toast->move(area.center().x() - toast->width() / 2, area.top() + 80);
  toast->show();
  shown() = toast;
  // Closing also deletes the widget. The timer is bound to it, so a note replaced early takes its
  // timer along.
  QTimer::singleShot(int(seconds * 1000), toast, [toast] { toast->close(); });
}

QWidget* current() { return shown(); }

}  // namespace pictrove::EditorToast
