/*
 * Joins a row of tab buttons to a stack of pages and keeps both in step with the tab the
 * coordinator holds. A click in the row or a change signalled by the coordinator switches the
 * stack, and the stack's currentChanged then marks the tab button and reports the tab to the
 * coordinator. page() makes the pages and keeps them in pages_, where a null entry stands for a
 * tab whose page hasn't been made yet. reveal() searches the same pages for a control by the words
 * shown on it.
 */
#include "App/Settings/SettingsView.h"

#include <algorithm>
#include <utility>

#include <QScrollArea>
#include <QLabel>
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QFrame>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Agents/AgentSettingsView.h"
#include "App/SendToAgent/SendToAgentSettingsView.h"
#include "App/Settings/AISettingsView.h"
#include "App/Settings/ActionSettingsView.h"
#include "App/Settings/CaptureSettingsView.h"
#include "App/Settings/GeneralSettingsView.h"
#include "App/Settings/NotchSettingsView.h"
#include "App/Settings/RecordingSettingsView.h"
#include "App/Settings/ShortcutSettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/PageWheel.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

struct TabFace {
  const char* title;
  const char* symbol;
};

// The titles are source text only, marked for translation; whoever shows one passes it through
// tr(). A tab without a case gets an empty title and symbol.
TabFace face(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::general: return {QT_TR_NOOP("General"), "gearshape"};
    case SettingsTab::capture: return {QT_TR_NOOP("Capture"), "camera.viewfinder"};
    case SettingsTab::shortcuts: return {QT_TR_NOOP("Shortcuts"), "command"};
    case SettingsTab::actions: return {QT_TR_NOOP("Actions"), "switch.2"};
    case SettingsTab::quickAccess: return {QT_TR_NOOP("Quick Access"), "rectangle.bottomhalf.inset.filled"};
    case SettingsTab::recording: return {QT_TR_NOOP("Recording"), "record.circle"};
    case SettingsTab::ai: return {QT_TR_NOOP("AI"), "sparkles"};
    case SettingsTab::agents: return {QT_TR_NOOP("Agents"), "terminal"};
    case SettingsTab::sendToAgent: return {QT_TR_NOOP("Send to Agent"), "paperplane"};
  }
  return {"", ""};
}

GeneralSettingsView* makeGeneral(const SettingsUses& uses) {
  return new GeneralSettingsView(GeneralSettingsView::usesFrom(uses), GeneralSettingsView::hooksFrom(uses));
}

// The hooks are copied, not moved, out of `uses`: the window keeps that struct for the pages it
// makes later.
ShortcutSettingsView* makeShortcuts(const SettingsUses& uses) {
  ShortcutSettingsView::Uses made{uses.state,         uses.desktop,          uses.hotkeys,
                                  uses.hotkeyBackend, uses.desktopShortcuts, uses.defaults,
                                  uses.shortcutSheet};
  ShortcutSettingsView::Hooks hooks;
  hooks.registerHotkeys = uses.registerHotkeys;
  hooks.desktopScreenshotKeys = uses.desktopScreenshotKeys;
  return new ShortcutSettingsView(made, std::move(hooks));
}

// The page comes back without a parent; page() adds it to the stack, which then owns it. Null
// means the tab has no page.
QWidget* makePage(SettingsTab tab, const SettingsUses& uses, WindowCoordinator& coordinator) {
  switch (tab) {
    case SettingsTab::general: return makeGeneral(uses);
    case SettingsTab::capture: return new CaptureSettingsView(uses.state, uses.desktop, uses.accessibility);
    case SettingsTab::shortcuts: return makeShortcuts(uses);
    case SettingsTab::quickAccess: return new QuickAccessSettingsView(uses.state, uses.desktop);
    case SettingsTab::recording:
      return new RecordingSettingsView(uses.state, uses.desktop, uses.recording, uses.accessibility);
    case SettingsTab::agents: return new AgentSettingsView(uses.agents);
    case SettingsTab::ai: return new AISettingsView(uses.state, uses.desktop, uses.ai, uses.clipboard);
    case SettingsTab::actions:
      // The page asks the coordinator for another tab rather than touching the stack, so such a
      // jump takes the same path as any other change of tab. The coordinator is held by reference
      // and must outlive the page.
      return new ActionSettingsView(uses.state, uses.desktop, uses.hotkeys, uses.hotkeyBackend,
                                    [&coordinator](SettingsTab to) { coordinator.showSettings(to); });
    case SettingsTab::sendToAgent: return new SendToAgentSettingsView(uses.state, uses.desktop, uses.paths, uses.folders);
  }
  return nullptr;
}

}  // namespace

SettingsView::SettingsView(const SettingsUses& uses, WindowCoordinator& coordinator)
    : uses_(uses), coordinator_(coordinator) {
  setWindowTitle(tr("Pictrove Settings"));
  CloseKeys::install(*this);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setMinimumSize(minimumWidth, minimumHeight);
  PageWheel::guard(*this);
  // Set on the window itself, so that pages added to it later inherit the accent colour too.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Highlight, MakerPalette::accent.current());
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  tabBar_ = new SettingsTabBar;
  layout->addWidget(tabBar_);
  auto* rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  layout->addWidget(rule);
  tabs_ = new QStackedWidget;
  layout->addWidget(tabs_, 1);
  for (SettingsTab tab : SettingsTabs::shownOrder) {
    TabFace f = face(tab);
    // The entry must exist, though null: page() refuses a tab it can't find in the map.
    pages_[tab] = nullptr;
    tabBar_->addTab(tab, Symbols::icon(f.symbol), tr(f.title));
  }
  // One row of tabs when it first opens, wider than usual for a large font.
  resize(std::max(width, tabBar_->sizeHint().width() + layout->contentsMargins().left() +
                             layout->contentsMargins().right()),
         height);
  // Called after pages_ is filled, which page() relies on, and before the connections below, so
  // that the first page isn't reported back to the coordinator it came from.
  showSelectedTab();
  connect(&coordinator_, &WindowCoordinator::settingsTabChanged, this, &SettingsView::showSelectedTab);
  // Switches the stack and no more; currentChanged does the rest, so a page chosen directly
  // through tabs() is handled the same way.
  connect(tabBar_, &SettingsTabBar::chosen, this, [this](SettingsTab tab) {
    if (QWidget* p = page(tab)) tabs_->setCurrentWidget(p);
  });
  // Stack positions follow the order in which pages were made, not the order of the tabs: opening
  // on General and then choosing AI puts AI at index 1. The tab is therefore looked up by its
  // widget.
  connect(tabs_, &QStackedWidget::currentChanged, this, [this](int index) {
    for (const auto& [tab, page] : pages_)
      if (page != nullptr && tabs_->indexOf(page) == index) {
        tabBar_->setCurrent(tab);
        // If this brings settingsTabChanged back, showSelectedTab() finds the page already current
        // and the stack signals nothing more, which ends the round trip.
        coordinator_.setSettingsTab(tab);
      }
  });
}

// Makes the page on the first call and returns the same one afterwards. When makePage() has none,
// the entry stays null and the next call tries again.
QWidget* SettingsView::page(SettingsTab tab) {
  auto it = pages_.find(tab);
  if (it == pages_.end()) return nullptr;
  if (it->second == nullptr) {
    QWidget* made = makePage(tab, uses_, coordinator_);
    if (made == nullptr) return nullptr;
    // Named as its tab, so a screen reader says which page a tab showed.
    made->setAccessibleName(tr(face(tab).title));
    it->second = made;
    // Added without showing it: the tab shown stays the coordinator's.
    const QSignalBlocker quiet(tabs_);
    QWidget* shown = tabs_->currentWidget();
    tabs_->addWidget(made);
    // With an empty stack there is nothing to put back: the first page added becomes the current
    // one by itself.
    if (shown != nullptr) tabs_->setCurrentWidget(shown);
  }
  return it->second;
}

// Makes the page if need be but doesn't select its tab. A page that isn't a scroll area with a
// widget in it gives null.
QWidget* SettingsView::reveal(SettingsTab tab, const QString& name) {
  auto* form = qobject_cast<QScrollArea*>(page(tab));
  if (form == nullptr || form->widget() == nullptr) return nullptr;
  // Drops the ampersands that mark keyboard mnemonics, so "&Beautify" is compared as "Beautify".
  auto words = [](QString text) { return text.remove(QLatin1Char('&')).trimmed(); };
  // Its own words first, then words that begin with them ("Beautify
  // screenshots" for Beautify): a switch, a row's label, a section's title.
  QWidget* found = nullptr;
  // The exact pass covers buttons, labels and sections before the looser one starts, so a section
  // titled exactly `name` beats a switch that merely begins with it. The added space keeps to
  // whole words: "Beautify" finds "Beautify screenshots" but not "Beautifying".
  for (bool exactly : {true, false}) {
    auto named = [&](const QString& text) {
      const QString shown = words(text);
      return exactly ? shown == name : shown.startsWith(name + QLatin1Char(' '));
    };
    for (QAbstractButton* button : form->widget()->findChildren<QAbstractButton*>())
      if (!found && named(button->text())) found = button;
    // A label tied to a field stands for that field; one without a buddy is itself the result.
    for (QLabel* label : form->widget()->findChildren<QLabel*>())
      if (!found && named(label->text())) found = label->buddy() != nullptr ? label->buddy() : label;
    // A section named after it: its first switch.
    for (QGroupBox* box : form->widget()->findChildren<QGroupBox*>())
      if (!found && named(box->title())) {
        QList<QCheckBox*> switches = box->findChildren<QCheckBox*>();
        found = switches.isEmpty() ? static_cast<QWidget*>(box) : switches.front();
      }
    if (found) break;
  }
  if (found == nullptr) return nullptr;
  // Laid out first, so that its place is known.
  form->widget()->adjustSize();
  // The margin keeps the control off the edge: in a viewport 480 high, 160 pixels are asked for
  // above and below it.
  form->ensureWidgetVisible(found, 0, form->viewport()->height() / 3);
  // A plain label takes no focus; it is still scrolled to and returned.
  if (found->focusPolicy() != Qt::NoFocus) found->setFocus(Qt::OtherFocusReason);
  return found;
}

// The button is marked here as well as in the currentChanged handler, because that handler isn't
// connected yet on the first call and doesn't run when the page is missing or already current.
void SettingsView::showSelectedTab() {
  SettingsTab tab = coordinator_.settingsTab();
  if (QWidget* p = page(tab)) tabs_->setCurrentWidget(p);
  tabBar_->setCurrent(tab);
}

}  // namespace pictrove
