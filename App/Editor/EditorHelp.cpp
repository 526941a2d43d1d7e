/*
 * Builds the panel that lists the editor's keyboard shortcuts and the toolbar button that opens
 * it. The panel is filled once, in its constructor, from the shortcut table, so each opening
 * creates a new one with the current palette colours. The button holds its popup through a guarded
 * pointer, because the popup deletes itself when closed, be it by the button or by a click
 * elsewhere.
 */
#include "App/Editor/EditorHelp.h"

#include <algorithm>

#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"
#include "Core/Annotation/EditorShortcut.h"

namespace pictrove {

namespace {
// Plain text keeps characters such as < in a shortcut from being read as markup. The colour is
// resolved once, at creation.
QLabel* label(const QString& text, const AdaptiveColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  QPalette palette = l->palette();
  palette.setColor(QPalette::WindowText, color.current());
  l->setPalette(palette);
  return l;
}
}  // namespace

EditorHelpView::EditorHelpView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("EditorHelpView"));
  // Without this the Window colour set below would not be painted.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, MakerPalette::paper.current());
  setPalette(palette);
  setFixedWidth(fixedWidth);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(16, 16, 16, 16);
  stack->setSpacing(12);
  QLabel* heading = label(tr("Keyboard shortcuts"), MakerPalette::ink, this);
  QFont headline = heading->font();
  headline.setBold(true);
  heading->setFont(headline);
  stack->addWidget(heading);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(6);
  int row = 0;
  for (EditorShortcut shortcut : allCases<EditorShortcut>()) {
    QLabel* keysLabel = label(QString::fromStdString(keys(shortcut)), MakerPalette::accent, this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setWeight(QFont::DemiBold);
    keysLabel->setFont(mono);
    grid->addWidget(keysLabel, row, 0, Qt::AlignLeft);
    // A long title wraps inside the fixed width rather than being cut.
    QLabel* titleLabel = label(tr(std::string(title(shortcut)).c_str()), MakerPalette::body, this);
    titleLabel->setWordWrap(true);
    grid->addWidget(titleLabel, row, 1);
    ++row;
  }
  // The title column takes all spare width, so the key column stays as narrow as its widest entry.
  grid->setColumnStretch(1, 1);
  stack->addLayout(grid);

  // Passing both keys to one arg() call replaces the two markers in a single pass, so a percent
  // sign in the first is not taken for a marker.
  QLabel* note = label(tr("%1 saves a new file in your capture folder, or back into the capture you opened, then "
                          "closes the editor (change it in Settings, General). %2 copies the image and closes; "
                          "with an annotation selected it only copies.")
                           .arg(QString::fromStdString(keys(EditorShortcut::save)),
                                QString::fromStdString(keys(EditorShortcut::copy))),
                       MakerPalette::muted, this);
  note->setObjectName(QStringLiteral("EditorHelpNote"));
  note->setWordWrap(true);
  QFont caption = note->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  note->setFont(caption);
  stack->addWidget(note);
}

EditorHelpButton::EditorHelpButton(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("EditorHelpButton"));
  setText(tr("Keyboard Shortcuts"));
  Symbols::apply(*this, "questionmark.circle", tr("Keyboard Shortcuts"), tr("Keyboard shortcuts"));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  // A click leaves the keyboard focus where it was, in the canvas or its text field.
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QToolButton::clicked, this, [this] { toggle(); });
}

// Closes an open panel or builds a new one; showing() tests visibility too, as a closed popup can
// exist briefly before its deletion.
void EditorHelpButton::toggle() {
  if (showing()) {
    popover_->close();
    return;
  }
  // A popup closes itself on any click outside it, which ends `showing`.
  auto* popup = new QWidget(this, Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new EditorHelpView(popup));
  popup->adjustSize();
  popover_ = popup;
  // Placed once shown, at the size the style gives it then: centred under
  // the button, but whole on its screen, as the button sits near the
  // window's right end and the window may reach the screen's.
  popup->show();
  QPoint below = mapToGlobal(QPoint(width() / 2, height()));
  QPoint place(below.x() - popup->width() / 2, below.y() + 4);
  QScreen* screen = QGuiApplication::screenAt(below);
  // The point under the button may lie on no screen, for example past the bottom edge; the
  // button's own screen then serves.
  if (!screen) screen = this->screen();
  if (screen) {
    QRect area = screen->availableGeometry();
    // On an area from 0 to 1920, a 400 wide popup wanted at 1700 moves to 1520. The outer max wins
    // if the popup is wider than the area, keeping its left edge visible.
    place.setX(std::max(area.left(), std::min(place.x(), area.left() + area.width() - popup->width())));
  }
  popup->move(place);
}

}  // namespace pictrove
