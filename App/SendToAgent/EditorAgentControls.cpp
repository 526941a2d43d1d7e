/*
 * Puts three tool buttons in a row and passes their clicks on to the editor session, which does
 * the work. Visibility is worked out afresh by update(), first at construction and then on each
 * change of the preferences or, once it is followed, of the AI engine. The destination menu is
 * filled anew each time it opens, so it needs no tracking of the settings in between.
 */
#include "App/SendToAgent/EditorAgentControls.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "App/AI/AIController.h"
#include "App/Editor/EditorSession.h"
#include "App/Shell/AppState.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

// Keeps the session by reference, so the session must outlive this widget.
EditorAgentControls::EditorAgentControls(EditorSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);

  send_ = new QToolButton;
  send_->setObjectName("sendToAgent");
  Symbols::apply(*send_, "paperplane", tr("Send to Agent"),
                 tr("Send to Agent with the screenshot's context (click), or pick a destination"));
  // In this mode the main part emits clicked and only the arrow opens the menu, so a plain click
  // sends without asking for a destination.
  send_->setPopupMode(QToolButton::MenuButtonPopup);
  send_->setMenu(new QMenu(send_));
  connect(send_->menu(), &QMenu::aboutToShow, this, &EditorAgentControls::fillMenu);
  connect(send_, &QToolButton::clicked, this, [this] { session_.sendToAgent(std::nullopt); });
  row->addWidget(send_);

  copy_ = new QToolButton;
  copy_->setObjectName("copyInstructions");
  Symbols::apply(*copy_, "list.number", tr("Copy as Instructions"),
                 tr("Copy the image and its numbered steps, shapes and notes as a prompt"));
  connect(copy_, &QToolButton::clicked, this, [this] { session_.copyInstructions(false); });
  row->addWidget(copy_);

  ask_ = new QToolButton;
  ask_->setObjectName("askAI");
  Symbols::apply(*ask_, "bubble.left.and.text.bubble.right", tr("Ask AI"),
                 tr("Ask a command line AI tool about this screenshot"));
  connect(ask_, &QToolButton::clicked, this, [this] { session_.askAI(); });
  row->addWidget(ask_);

  connect(&session_.uses().state, &AppState::preferencesChanged, this, &EditorAgentControls::update);
  update();
}

// Hides QWidget::update(): a call on this type sets which buttons show and doesn't ask for a
// repaint.
void EditorAgentControls::update() {
  const ActionPreferences& actions = session_.uses().state.preferences().actions;
  // Either action keeps the button, as it serves both the click and the menu of destinations.
  send_->setVisible(actions.isOn(ActionID::sendToAgent) || actions.isOn(ActionID::sendToDestination));
  copy_->setVisible(actions.isOn(ActionID::copyInstructions));
  // The engine is asked only once Ask AI could show, and followed from then on.
  bool ask = session_.uses().state.preferences().ai.askAI && actions.isOn(ActionID::askAI);
  if (ask) {
    sibra::SibraAI& library = session_.uses().ai.sibraAI();
    // This runs on every change of the settings, so the connection must be unique; otherwise each
    // pass would add one more call per engine change.
    connect(&library, &sibra::SibraAI::engineChanged, this, &EditorAgentControls::update, Qt::UniqueConnection);
    ask = library.isOn();
  }
  ask_->setVisible(ask);
}

void EditorAgentControls::fillMenu() {
  QMenu* menu = send_->menu();
  // Deletes the actions the menu owns, and their connections with them, so old entries neither
  // pile up nor fire.
  menu->clear();
  // Names as typed, in list order; the default is not marked here.
  for (const AgentDestination& destination : session_.uses().state.preferences().agent.destinations) {
    QAction* item = menu->addAction(QString::fromStdString(destination.name));
    Symbols::apply(*item, symbolName(destination.kind));
    // The id is copied for the handler, since the reference into the preferences may no longer
    // hold when the item is chosen.
    Uuid id = destination.id;
    connect(item, &QAction::triggered, this, [this, id] { session_.sendToAgent(id); });
  }
  menu->addSeparator();
  QAction* json = menu->addAction(tr("Copy Instructions as JSON"));
  Symbols::apply(*json, "curlybraces");
  connect(json, &QAction::triggered, this, [this] { session_.copyInstructions(true); });
  QAction* edit = menu->addAction(tr("Edit Destinations\u2026"));
  connect(edit, &QAction::triggered, this,
          [this] { session_.uses().showSettings(SettingsTab::sendToAgent); });
}

}  // namespace pictrove
