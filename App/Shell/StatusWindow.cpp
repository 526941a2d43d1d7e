#include "App/Shell/StatusWindow.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Shell/AppModel.h"
#include "App/Shell/StatusMenu.h"

namespace pictrove {

namespace {

// Where nothing runs the capture shortcuts, the commands to bind to keys in
// their place: the items above show no keys then.
void addShortcutCommands(QLayout& column, AppModel& model) {
  std::vector<std::string> commands = model.shortcutCommands();
  if (commands.empty()) return;
  auto* intro = new QLabel(QObject::tr("This desktop doesn't let programs take keys. Bind these commands to keys "
                                       "in its settings to capture with shortcuts:"));
  intro->setWordWrap(true);
  column.addWidget(intro);
  QStringList lines;
  for (const std::string& line : commands) lines << QString::fromStdString(line);
  auto* text = new QLabel(lines.join(QLatin1Char('\n')));
  text->setObjectName(QStringLiteral("shortcutCommands"));
  text->setTextFormat(Qt::PlainText);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  column.addWidget(text);
}

}  // namespace

StatusWindow::StatusWindow(AppModel& model) : QWidget(nullptr, Qt::Window), model_(model) {
  setWindowTitle(QString::fromLatin1(title));
  setObjectName(QStringLiteral("statusWindow"));
  setAttribute(Qt::WA_QuitOnClose, false);
  new QVBoxLayout(this);
}

StatusWindow::~StatusWindow() = default;

void StatusWindow::present() {
  rebuild();
  show();
  raise();
  activateWindow();
}

void StatusWindow::rebuild() {
  QLayout* column = layout();
  while (QLayoutItem* item = column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  menu_.clear();
  StatusMenu::fill(menu_, model_);
  for (QAction* action : menu_.actions()) {
    if (!action->isVisible()) continue;
    if (action->isSeparator()) {
      auto* line = new QFrame;
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      column->addWidget(line);
      continue;
    }
    // An item of the menu, run once this window is out of the way.
    auto* button = new QToolButton;
    button->setText(action->text().remove(QLatin1Char('&')));
    button->setIcon(action->icon());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setEnabled(action->isEnabled());
    button->setToolTip(action->toolTip());
    if (QMenu* submenu = action->menu()) {
      button->setMenu(submenu);
      button->setPopupMode(QToolButton::InstantPopup);
    } else {
      connect(button, &QToolButton::clicked, this, [this, action] {
        hide();
        action->trigger();
      });
    }
    column->addWidget(button);
  }
  addShortcutCommands(*column, model_);
  adjustSize();
}

}  // namespace pictrove
