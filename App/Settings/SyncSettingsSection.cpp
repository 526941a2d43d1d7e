/*
 * Builds the sync rows of a settings form and ties them to the sync service. The constructor makes
 * the rows, connects them and fills them with a first refresh. From then on a switch or the size
 * picker writes into the service's preferences, and the service's changed signal calls refresh,
 * which sets the switches, the picker and the status from them. Saving the server takes its own
 * path: the fields go to the service, and its answer enables the button again and sets the
 * message.
 */
#include "App/Settings/SyncSettingsSection.h"

#include <utility>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "App/Settings/SettingsForm.h"
#include "App/Sync/SyncService.h"
#include "Core/Base/ByteCountText.h"

namespace pictrove {

namespace {

// The row is left unconnected, so the constructor can wire all switches in one place; the layout
// takes over the box.
QCheckBox* switchRow(QFormLayout* section, const QString& label, const char* name) {
  auto* box = new QCheckBox(label);
  box->setObjectName(QString::fromLatin1(name));
  section->addRow(box);
  return box;
}

// Changes a copy of the label's own palette, so its other colours stay as they were.
void setColor(QLabel* label, const AdaptiveColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color.current());
  label->setPalette(palette);
}

}  // namespace

SyncSettingsSection::SyncSettingsSection(SettingsForm& form, SyncService& sync, std::function<Date()> now)
    : QObject(&form), sync_(sync), now_(std::move(now)) {
  section_ = form.section(tr("Sync"));
  enabled_ = switchRow(section_, tr("Sync through my server"), "syncEnabled");
  addServer();
  settings_ = switchRow(section_, tr("Settings and presets"), "syncSettings");
  historyList_ = switchRow(section_, tr("History list"), "syncHistoryList");
  historyFiles_ = switchRow(section_, tr("History files"), "syncHistoryFiles");
  cap_ = new QComboBox;
  cap_->setObjectName(QStringLiteral("syncFilesCap"));
  // A megabyte is 1,000,000 bytes here: a choice of 500 is labelled as 500,000,000 bytes. The
  // item's data keeps the plain 500 as a qlonglong, the type refresh searches with.
  for (std::int64_t mb : SyncPreferences::capChoicesMB)
    cap_->addItem(QString::fromStdString(ByteCountText::file(mb * 1'000'000)), QVariant::fromValue<qlonglong>(mb));
  section_->addRow(tr("Up to"), cap_);

  auto* statusRow = new QWidget;
  auto* line = new QHBoxLayout(statusRow);
  line->setContentsMargins(0, 0, 0, 0);
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("syncStatus"));
  // The text comes from the service, so markup characters in it are shown as they are, not
  // rendered.
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  line->addWidget(status_, 1);
  syncNow_ = new QPushButton(tr("Sync Now"));
  syncNow_->setObjectName(QStringLiteral("syncNow"));
  line->addWidget(syncNow_);
  section_->addRow(tr("Status"), statusRow);
  otherComputers_ = new QPushButton(tr("Captures on Other Computers\u2026"));
  otherComputers_->setObjectName(QStringLiteral("otherComputers"));
  section_->addRow(otherComputers_);
  form.caption(section_,
               tr("Settings and Send to Agent destinations sync setting by setting: when two computers change the same "
                  "one, the newest change wins. The save folder and this computer's welcome and system shortcut "
                  "choices stay on this computer. History list shares each computer's captures with your other "
                  "computers; History files also uploads the newest files from this computer up to the size you pick "
                  "(files over 100 MB stay here). Everything goes to the WebDAV server you set here; the password "
                  "is kept in your keyring."));

  // Makes a slot that changes one field: it reads the current preferences at the moment of the
  // click, lets `apply` set its field and writes the whole set back. Reading them earlier would
  // undo changes made since.
  auto edit = [this](auto apply) {
    return [this, apply](bool on) {
      SyncPreferences p = sync_.preferences();
      apply(p, on);
      sync_.setPreferences(p);
    };
  };
  connect(enabled_, &QCheckBox::toggled, this, edit([](SyncPreferences& p, bool on) { p.enabled = on; }));
  connect(settings_, &QCheckBox::toggled, this, edit([](SyncPreferences& p, bool on) { p.settings = on; }));
  connect(historyList_, &QCheckBox::toggled, this, edit([](SyncPreferences& p, bool on) { p.historyList = on; }));
  connect(historyFiles_, &QCheckBox::toggled, this, edit([](SyncPreferences& p, bool on) { p.historyFiles = on; }));
  // activated comes only from a person's choice, not from the index refresh sets.
  connect(cap_, &QComboBox::activated, this, [this](int index) {
    SyncPreferences p = sync_.preferences();
    p.historyFilesCapMB = cap_->itemData(index).toLongLong();
    sync_.setPreferences(p);
  });
  connect(syncNow_, &QPushButton::clicked, &sync_, &SyncService::syncNow);
  connect(otherComputers_, &QPushButton::clicked, this, &SyncSettingsSection::otherComputersRequested);
  connect(this, &SyncSettingsSection::otherComputersRequested, &sync_, &SyncService::showWindow);
  // Connected before the first refresh, which gives the controls their initial values.
  connect(&sync_, &SyncService::changed, this, &SyncSettingsSection::refresh);
  refresh();
}

// Needs section_, and must run before the first refresh, which reads serverMessage_.
void SyncSettingsSection::addServer() {
  address_ = new QLineEdit;
  address_->setObjectName(QStringLiteral("syncAddress"));
  address_->setPlaceholderText(QStringLiteral("https://"));
  user_ = new QLineEdit;
  user_->setObjectName(QStringLiteral("syncUser"));
  password_ = new QLineEdit;
  password_->setObjectName(QStringLiteral("syncPassword"));
  password_->setEchoMode(QLineEdit::Password);
  saveServer_ = new QPushButton(tr("Save Server"));
  saveServer_->setObjectName(QStringLiteral("syncSaveServer"));
  section_->addRow(tr("Server address"), address_);
  section_->addRow(tr("User name"), user_);
  section_->addRow(tr("Password"), password_);
  section_->addRow(saveServer_);
  serverMessage_ = SettingsForm::captionLabel(QString(), MakerPalette::warning);
  serverMessage_->setObjectName(QStringLiteral("syncServerMessage"));
  serverMessage_->setWordWrap(true);
  section_->addRow(serverMessage_);
  // Only the address and the user name are filled in; the password field starts empty even when a
  // server is stored.
  if (auto server = sync_.server()) {
    address_->setText(QString::fromStdString(server->address));
    user_->setText(QString::fromStdString(server->user));
  }
  connect(saveServer_, &QPushButton::clicked, this, &SyncSettingsSection::saveServer);
  // Without a secret service sync can't keep a password: say so as soon as
  // the service is asked.
  sync_.askSecretsUnavailable(this, [this](std::optional<std::string> noKeyring) {
    // A message already there, such as a failed save's, is kept rather than replaced by the
    // keyring's.
    if (!noKeyring || !serverMessage_->text().isEmpty()) return;
    serverMessage_->setText(QString::fromStdString(*noKeyring));
    refresh();
  });
}

// The password leaves its field as soon as it is read, so after a failed save it has to be typed
// again. The address loses surrounding spaces, while the user name and password are passed as
// typed.
void SyncSettingsSection::saveServer() {
  const std::string password = password_->text().toStdString();
  password_->clear();
  saveServer_->setEnabled(false);
  // The answer may come after the section is gone; the guarded pointer is then null and the answer
  // is dropped.
  QPointer<SyncSettingsSection> self(this);
  sync_.setServer({address_->text().trimmed().toStdString(), user_->text().toStdString()}, password,
                  [self](std::optional<std::string> failure) {
                    if (!self) return;
                    self->saveServer_->setEnabled(true);
                    // Success empties the message, and the refresh that follows hides its row.
                    self->serverMessage_->setText(failure ? QString::fromStdString(*failure) : QString());
                    self->refresh();
                  });
}

void SyncSettingsSection::refresh() {
  const SyncPreferences& p = sync_.preferences();
  for (auto [box, value] : {std::pair{enabled_, p.enabled}, std::pair{settings_, p.settings},
                            std::pair{historyList_, p.historyList}, std::pair{historyFiles_, p.historyFiles}}) {
    // setChecked emits toggled when the value changes, which would write the preferences back from
    // inside a refresh.
    QSignalBlocker block(box);
    box->setChecked(value);
  }
  {
    QSignalBlocker block(cap_);
    // A stored size that is not among the choices gives index -1, and the picker then shows no
    // selection.
    cap_->setCurrentIndex(cap_->findData(QVariant::fromValue<qlonglong>(p.historyFilesCapMB)));
  }
  // With sync off, only the main switch, the server rows and the status remain of the settings
  // above.
  for (QWidget* row : {static_cast<QWidget*>(settings_), static_cast<QWidget*>(historyList_),
                       static_cast<QWidget*>(historyFiles_), static_cast<QWidget*>(cap_)})
    section_->setRowVisible(row, p.enabled);
  // History files depend on the history list: without it the switch is greyed out but keeps its
  // tick.
  historyFiles_->setEnabled(p.historyList);
  cap_->setEnabled(p.syncsHistoryFiles());

  section_->setRowVisible(serverMessage_, !serverMessage_->text().isEmpty());

  SyncStatus status = sync_.status();
  status_->setText(QString::fromStdString(status.text(now_())));
  bool warn = status.kind == SyncStatus::Case::noAccount || status.kind == SyncStatus::Case::problem;
  setColor(status_, warn ? MakerPalette::warning : MakerPalette::body);
  // Sync Now and the other computers' captures need both the main switch and a stored server.
  // While a sync runs, the button stays visible but disabled.
  bool live = p.enabled && sync_.hasServer();
  syncNow_->setVisible(live);
  syncNow_->setEnabled(!sync_.syncing());
  section_->setRowVisible(otherComputers_, live);
}

}  // namespace pictrove
