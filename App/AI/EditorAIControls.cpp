/*
 * Builds the row of AI buttons and ties each to a request of the editor session. A click disables
 * the row; copying and translating free it when they finish, hiding only after its note has been
 * shown for noteTime. Each change of the preferences goes through update(), which decides what is
 * shown.
 */
#include "App/AI/EditorAIControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "App/Editor/EditorSession.h"
#include "App/Shell/AppState.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

EditorAIControls::EditorAIControls(EditorSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  note_ = new QLabel;
  note_->setStyleSheet(QStringLiteral("color: %1;").arg(MakerPalette::muted.current().name()));
  note_->setVisible(false);
  row->addWidget(note_);
  auto button = [&](const char* symbol, const QString& title, const QString& help) {
    auto* made = new QToolButton;
    Symbols::apply(*made, symbol, title, help);
    made->setToolButtonStyle(Qt::ToolButtonIconOnly);
    row->addWidget(made);
    return made;
  };
  copyText_ = button("text.viewfinder", tr("Copy Text"), tr("Copy the text in the image"));
  hide_ = button("eye.slash", tr("Hide Sensitive Info"),
                 tr("Pixelate emails, API keys and tokens, card numbers and faces"));
  translate_ = button("translate", tr("Translate"), tr("Translate the text in the image"));

  // Becomes null when the widget is destroyed, so an answer that arrives after the editor has
  // closed does nothing.
  QPointer<EditorAIControls> self(this);
  auto finished = [self] {
    if (self) self->setWorking(false);
  };
  connect(copyText_, &QToolButton::clicked, this, [this, finished] {
    // Set before the request, so that even an answer given at once would come after it and leave
    // the row enabled.
    setWorking(true);
    session_.copyText(finished);
  });
  connect(translate_, &QToolButton::clicked, this, [this, finished] {
    setWorking(true);
    session_.translate(finished);
  });
  connect(hide_, &QToolButton::clicked, this, [this, self] {
    setWorking(true);
    session_.hideSensitiveInfo([self](int found) {
      if (!self) return;
      self->note_->setText(noteText(found));
      self->note_->setVisible(true);
      // The row stays disabled while the note shows.
      QTimer::singleShot(self->noteTime, self, [self] {
        self->note_->clear();
        self->note_->setVisible(false);
        self->setWorking(false);
      });
    });
  });
  // This update() hides QWidget's overloads of the same name, so asking for a repaint here needs
  // QWidget::update().
  connect(&session_.uses().state, &AppState::preferencesChanged, this, &EditorAIControls::update);
  update();
}

QString EditorAIControls::noteText(int found) {
  if (found == 0) return tr("Nothing sensitive found");
  if (found == 1) return tr("Hid 1 area");
  return tr("Hid %1 areas").arg(qint64(found));
}

void EditorAIControls::setWorking(bool working) {
  // Kept apart from isEnabled(), which is also false when a parent widget is disabled.
  working_ = working;
  setEnabled(!working);
}

void EditorAIControls::update() {
  const CapturePreferences& preferences = session_.uses().state.preferences();
  const AIPreferences& ai = preferences.ai;
  const ActionPreferences& actions = preferences.actions;
  copyText_->setVisible(ai.copyText && actions.isOn(ActionID::copyText));
  // Either switch is enough for hiding, while the other two buttons each depend on their own.
  hide_->setVisible((ai.copyText || ai.autoRedact) && actions.isOn(ActionID::hideSensitiveInfo));
  translate_->setVisible(ai.translate && actions.isOn(ActionID::translate));
  // isHidden() tells what was set on the button itself. isVisible() is also false while the row is
  // hidden, so a row once hidden would never come back.
  const bool any = !copyText_->isHidden() || !hide_->isHidden() || !translate_->isHidden();
  setVisible(any);
}

}  // namespace pictrove
