/*
 * Puts together the General tab from sections made here, for saving, opening at login and
 * permission, and from sections other classes and functions add to the same form. Saving rows
 * follow the preferences: an edit goes through change(), and the callbacks given to follow() and
 * caption() write the outcome back into the widgets. Login and permission states belong to the
 * system, so those rows ask their own objects instead. usesFrom() and hooksFrom() pick this tab's
 * share out of what the whole Settings window has.
 */
#include "App/Settings/GeneralSettingsView.h"
#include "App/Settings/SettingsUses.h"

#include <utility>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "App/Import/CleanShotImportSection.h"
#include "App/Permission/PermissionController.h"
#include "App/Settings/AfterCaptureSettingsSection.h"
#include "App/Settings/FolderQuestion.h"
#include "App/Settings/HistorySettingsSection.h"
#include "App/Settings/OpenImagesSettingsSection.h"
#include "App/Settings/UpdatesSettingsSection.h"
#include "App/Settings/SyncSettingsSection.h"
#include "Core/Base/FilePath.h"
#include "Core/Settings/FilenamePattern.h"
#include "Core/Settings/ImageFormat.h"
#include "Platform/LoginItem.h"

namespace pictrove {

GeneralSettingsView::Uses GeneralSettingsView::usesFrom(const SettingsUses& uses) {
  // Filled by position, so the order must match the members of Uses. Most entries are references
  // to shared objects, while the paths and the tray flag are copies taken now.
  Uses made{uses.state,
            uses.paths,
            uses.defaults,
            uses.history,
            uses.alerts,
            uses.toast,
            uses.windows.trayTakesDrops,
            uses.whatsNew,
            uses.loginItem,
            uses.folders,
            uses.sync,
            uses.updates,
            uses.permission,
            uses.desktop};
  return made;
}

GeneralSettingsView::Hooks GeneralSettingsView::hooksFrom(const SettingsUses& uses) {
  Hooks hooks;
  hooks.now = uses.now;
  hooks.timeZone = uses.timeZone;
  hooks.showHistory = uses.showHistory;
  return hooks;
}

// The base is initialised before the arguments are moved into the members. From there on the body
// has to use uses_ and hooks_, as the parameters have been moved from.
GeneralSettingsView::GeneralSettingsView(Uses uses, Hooks hooks)
    : SettingsForm(uses.state, uses.desktop), uses_(std::move(uses)), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("generalSettings"));
  addSaving();
  addAfterCaptureSections(*this, uses_.paths.saveFolders);
  new HistorySettingsSection(*this, uses_.history, hooks_.showHistory);
  new SyncSettingsSection(*this, uses_.sync, hooks_.now);
  addBeforeAfterSection(*this);
  addOpenImagesSection(*this, uses_.trayTakesDrops);
  addApp();
  addUpdatesSection(*this, uses_.updates, uses_.whatsNew, hooks_.now);
  addPermission();
  new CleanShotImportSection(*this, {uses_.state, uses_.defaults, uses_.paths, uses_.toast}, uses_.alerts);
}

// Abbreviates both folders first and compares the results. With home /home/me, one folder for both
// gives \"~/Pictures\"; separate ones give \"~/Pictures, recordings in ~/Videos\".
QString GeneralSettingsView::folderText() const {
  const std::string home = uses_.paths.home.string();
  auto shown = [&](CaptureKind kind) {
    return QString::fromStdString(
        FilePath::abbreviatingHome(preferences().saveFolder(uses_.paths.saveFolders, kind).string(), home));
  };
  QString screenshots = shown(CaptureKind::screenshot), recordings = shown(CaptureKind::recording);
  if (screenshots == recordings) return screenshots;
  return tr("%1, recordings in %2").arg(screenshots, recordings);
}

QString GeneralSettingsView::exampleText() const {
  const CapturePreferences& p = preferences();
  FilenamePattern::Context context;
  // The example is for an area screenshot taken now, so it goes through the same pattern code with
  // a real date and time zone.
  context.kind = CaptureKind::screenshot;
  context.mode = CaptureMode::area;
  context.date = hooks_.now();
  context.timeZone = hooks_.timeZone();
  std::string name = FilenamePattern(p.filenamePattern).baseName(context);
  QStringList tokens;
  // The length is passed along because a string_view need not end in a zero.
  for (std::string_view token : FilenamePattern::tokens) tokens << QString::fromUtf8(token.data(), int(token.size()));
  return tr("Example: %1.%2  Tokens: %3")
      .arg(QString::fromStdString(name), QString::fromUtf8(info(p.imageFormat).fileExtension.data()),
           tokens.join(QLatin1Char(' ')));
}

void GeneralSettingsView::addSaving() {
  QFormLayout* saving = section(tr("Saving"));
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* folder = new QLabel;
  folder->setObjectName(QStringLiteral("saveFolder"));
  folder->setTextFormat(Qt::PlainText);
  // Lets the label shrink below the width of its text, so a long path can't force the window
  // wider.
  folder->setMinimumWidth(1);
  line->addWidget(folder, 1);
  auto* choose = new QPushButton(tr("Choose\u2026"));
  line->addWidget(choose);
  saving->addRow(tr("Save to"), row);
  follow([this, folder](const CapturePreferences&) {
    QString text = folderText();
    folder->setToolTip(text);
    // Cuts the middle out of a path wider than 380 pixels, which keeps its start and its last
    // folder in view; the tooltip has it in full.
    folder->setText(folder->fontMetrics().elidedText(text, Qt::ElideMiddle, 380));
  });
  connect(choose, &QPushButton::clicked, this, &GeneralSettingsView::chooseFolder);

  auto* pattern = new QLineEdit;
  pattern->setObjectName(QStringLiteral("fileName"));
  saving->addRow(tr("File name"), pattern);
  follow([pattern](const CapturePreferences& p) {
    QString text = QString::fromStdString(p.filenamePattern);
    // setText() moves the cursor to the end. While someone types in the middle of the name, the
    // preference already equals the field, so skipping the call leaves the cursor where it is.
    if (pattern->text() != text) {
      QSignalBlocker block(pattern);
      pattern->setText(text);
    }
  });
  // textEdited comes from the user's typing and not from setText(), so filling the field from the
  // preferences doesn't write them again.
  connect(pattern, &QLineEdit::textEdited, this,
          [this](const QString& text) { change([&](CapturePreferences& p) { p.filenamePattern = text.toStdString(); }); });

  QLabel* example = caption(saving, [this](const CapturePreferences&) { return exampleText(); });
  example->setObjectName(QStringLiteral("fileNameExample"));
  example->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void GeneralSettingsView::chooseFolder() {
  // The callback may use `this` because the view is also the question's parent, and askForFolder()
  // drops the answer once the parent is gone.
  askForFolder(uses_.folders, *this,
               {tr("Save to"), tr("Save Here"), preferences().saveFolder(uses_.paths.saveFolders)},
               [this](const std::filesystem::path& folder) { useFolder(folder); });
}

void GeneralSettingsView::useFolder(const std::filesystem::path& folder) {
  change([&](CapturePreferences& p) { p.saveFolderPath = folder.string(); });
}

void GeneralSettingsView::addApp() {
  QFormLayout* app = section(tr("App"));
  launchAtLogin_ = new QCheckBox(tr("Open Pictrove at login"));
  launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
  // Set before the signal is connected, so showing the present state doesn't switch the login item
  // on or off.
  launchAtLogin_->setChecked(uses_.loginItem.isEnabled());
  app->addRow(launchAtLogin_);
  launchError_ = captionLabel(QString(), MakerPalette::warning);
  launchError_->setObjectName(QStringLiteral("launchError"));
  app->addRow(launchError_);
  app->setRowVisible(launchError_, false);
  connect(launchAtLogin_, &QCheckBox::toggled, this, &GeneralSettingsView::setLaunchAtLogin);
}

// Asks the system first and lets the box follow. No error text means success, and an earlier error
// is cleared away. After a failure the error row appears and the box goes back to what the login
// item really reports.
void GeneralSettingsView::setLaunchAtLogin(bool on) {
  LoginItem& item = uses_.loginItem;
  std::optional<std::string> failure = item.setEnabled(on);
  // The row's visibility belongs to the form layout holding the label, which is looked up here
  // because addApp() doesn't keep it.
  auto* section = qobject_cast<QFormLayout*>(launchError_->parentWidget()->layout());
  if (!failure) {
    launchError_->clear();
    if (section) section->setRowVisible(launchError_, false);
    return;
  }
  launchError_->setText(QString::fromStdString(*failure));
  if (section) section->setRowVisible(launchError_, true);
  // Setting the box back would otherwise emit toggled() and try the failed change the other way
  // round.
  QSignalBlocker block(launchAtLogin_);
  launchAtLogin_->setChecked(item.isEnabled());
}

void GeneralSettingsView::addPermission() {
  QFormLayout* permission = section(tr("Screen sharing permission"));
  permissionText_ = new QLabel;
  permissionText_->setObjectName(QStringLiteral("permissionStatus"));
  permission->addRow(tr("Status"), permissionText_);
  auto* help = new QPushButton(tr("Show Permission Help\u2026"));
  permission->addRow(help);
  connect(help, &QPushButton::clicked, this, [this] { uses_.permission.showGuide(false); });
  // A null event asks for new text without a real show.
  connect(&uses_.permission, &PermissionController::changed, this, [this] { showEvent(nullptr); });
}

// Runs for real show events and, with null, when the permission changes. A real one refreshes the
// state before reading it. The null call skips that, so a change signalled during the refresh
// can't start another refresh.
void GeneralSettingsView::showEvent(QShowEvent* event) {
  if (event) {
    uses_.permission.refresh();
    SettingsForm::showEvent(event);
  }
  switch (uses_.permission.access()) {
    case ScreenRecordingAccess::granted: permissionText_->setText(tr("Allowed")); break;
    case ScreenRecordingAccess::notAsked: permissionText_->setText(tr("Not asked yet")); break;
    case ScreenRecordingAccess::denied:
      permissionText_->setText(tr("Off", "Screen sharing permission status"));
      break;
    case ScreenRecordingAccess::grantedNeedsRelaunch: permissionText_->setText(tr("Allowed after reopening")); break;
  }
}

}  // namespace pictrove
