/*
 * Shows a plan of setting changes as a list of ticked boxes and applies the ones left ticked. The
 * constructor builds the widgets from the plan once; after that each box goes through setTicked,
 * which edits selected_ and lets update() bring the import button in line. importSelected hands
 * the plan and selected_ to the importer and closes the window. showFound is the other way in: it
 * reads the settings in the background, plans the changes and opens the window itself.
 */
#include "App/Import/CleanShotImportWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "App/Import/CleanShotImporter.h"
#include "Background/Background.h"
#include "App/Shell/AppState.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

// Shown as plain text, so markup characters in a note appear as typed. `scale` multiplies the
// default point size: 1.3 turns 10 points into 13.
QLabel* coloured(const QString& text, const AdaptiveColor& colour, double scale = 1, QFont::Weight weight = QFont::Normal) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour.current());
  label->setPalette(palette);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * scale);
  font.setWeight(weight);
  label->setFont(font);
  return label;
}

// For values placed in a rich-text label, where an unescaped angle bracket or ampersand would be
// read as markup.
QString html(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

CleanShotImportWindow::CleanShotImportWindow(CleanShotImporter::Target target,
                                             std::optional<CleanShotImport::Plan> plan, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), target_(std::move(target)),
      plan_(std::move(plan)) {
  setObjectName(QStringLiteral("cleanShotImport"));
  setWindowTitle(tr("Import from CleanShot X"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedWidth(560);
  // Each change starts selected, matching the boxes below, which are created ticked. Without a
  // plan the set stays empty and nothing can be imported.
  if (plan_)
    for (const CleanShotImport::Change& change : plan_->changes) selected_.insert(change.id);

  auto* column = new QVBoxLayout(this);
  column->setSizeConstraint(QLayout::SetFixedSize);
  auto* header = new QHBoxLayout;
  auto* symbol = new QLabel;
  symbol->setPixmap(Symbols::icon("square.and.arrow.down.on.square", MakerPalette::accent.current()).pixmap(30, 30));
  header->addWidget(symbol, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->addWidget(coloured(tr("Import from CleanShot X"), MakerPalette::ink, 1.3, QFont::DemiBold));
  QLabel* subtitleLabel = coloured(subtitle(), MakerPalette::muted);
  subtitleLabel->setObjectName(QStringLiteral("importSubtitle"));
  titles->addWidget(subtitleLabel);
  header->addLayout(titles, 1);
  column->addLayout(header);

  if (plan_ && !plan_->changes.empty()) {
    auto* card = new QWidget;
    auto* rows = new QVBoxLayout(card);
    for (const CleanShotImport::Change& change : plan_->changes) {
      auto* row = new QHBoxLayout;
      auto* box = new QCheckBox;
      box->setObjectName(QString::fromStdString("change-" + change.id));
      // Ticked before the signal is connected: setTicked calls update(), which needs import_, and
      // that button is created further down.
      box->setChecked(true);
      box->setAccessibleName(QString::fromStdString(change.title));
      connect(box, &QCheckBox::toggled, this, [this, id = change.id](bool on) { setTicked(id, on); });
      row->addWidget(box);
      // The three-argument arg() fills the places in one pass, so a value that itself contains %2
      // is left as it is.
      auto* label = new QLabel(QStringLiteral("%1 &nbsp; <s>%2</s> \u2192 <b>%3</b>")
                                   .arg(html(change.title), html(change.from), html(change.to)));
      label->setTextFormat(Qt::RichText);
      label->setToolTip(QString::fromStdString(change.title + ": " + change.from + " \u2192 " + change.to));
      row->addWidget(label, 1);
      rows->addLayout(row);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(card);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(300);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(scroll);
  }
  if (plan_ && !plan_->notes.empty()) {
    auto* heading = coloured(tr("Not imported"), MakerPalette::body, 1, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("notImported"));
    column->addWidget(heading);
    for (const std::string& note : plan_->notes)
      column->addWidget(coloured(QString::fromStdString(note), MakerPalette::muted, 0.85));
  }
  column->addWidget(coloured(tr("Nothing changes in CleanShot X. You can change any of these later in Settings."),
                             MakerPalette::muted, 0.85));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName(QStringLiteral("cancelImport"));
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  buttons->addWidget(cancel);
  import_ = new QPushButton;
  import_->setObjectName(QStringLiteral("import"));
  import_->setDefault(true);
  connect(import_, &QPushButton::clicked, this, &CleanShotImportWindow::importSelected);
  buttons->addWidget(import_);
  column->addLayout(buttons);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
  // The shortcut calls the method directly, so it checks the button itself; with nothing ticked,
  // importSelected would just close the window.
  connect(enter, &QShortcut::activated, this, [this] {
    if (import_->isEnabled()) importSelected();
  });
  update();
}

// A missing plan and a plan without changes are told apart: the first means no settings were
// found, the second that they were read but leave nothing to tick.
QString CleanShotImportWindow::subtitle() const {
  if (!plan_) return tr("CleanShot X's settings aren't on this computer.");
  if (plan_->changes.empty()) return tr("Your settings already match, or nothing could be brought over.");
  return tr("Here is exactly what will change. Uncheck anything you want to keep.");
}

// Zero takes the plural too: 0 gives "Import 0 Settings" on a disabled button, 1 gives "Import 1
// Setting".
QString CleanShotImportWindow::importTitle() const {
  return selected_.size() == 1 ? tr("Import 1 Setting") : tr("Import %1 Settings").arg(selected_.size());
}

void CleanShotImportWindow::setTicked(const std::string& id, bool ticked) {
  if (ticked) selected_.insert(id);
  else selected_.erase(id);
  update();
}

void CleanShotImportWindow::update() {
  import_->setText(importTitle());
  import_->setEnabled(!selected_.empty());
}

// Closes whether or not anything was applied, and closing deletes the window, so callers must not
// keep a bare pointer to it.
void CleanShotImportWindow::importSelected() {
  if (plan_ && !selected_.empty()) CleanShotImporter::apply(*plan_, selected_, target_);
  close();
}

void CleanShotImportWindow::showFound(CleanShotImporter::Target target,
                                      std::function<void(CleanShotImportWindow*)> shown) {
  // Context and home are taken out here because target is moved into the callback within the call
  // below, and the order in which arguments are evaluated isn't fixed.
  QObject* context = &target.state;
  std::filesystem::path home = target.paths.home;
  Background::run(
      Background::pool(), context, [home] { return CleanShotImporter::values(home); },
      [target = std::move(target), shown = std::move(shown)](std::optional<PropertyList::Dictionary> values) {
        // The plan is made against the settings of this moment.
        auto* window = new CleanShotImportWindow(
            target, values ? std::optional(CleanShotImporter::plan(*values, target)) : std::nullopt);
        window->show();
        window->raise();
        window->activateWindow();
        // Called last, with the window already up, so the caller can close an earlier review and
        // keep this one.
        if (shown) shown(window);
      });
}

}  // namespace pictrove
