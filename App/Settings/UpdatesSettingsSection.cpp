/*
 * Builds the Updates rows of a settings form over the app's updater. The texts come from two plain
 * functions that take all they need, the time included, as arguments. The rows act on the updater
 * directly, and one refresh closure, run once at the end and again on each change the updater
 * signals, brings the switch, the button and the footer up to date.
 */
#include "App/Settings/UpdatesSettingsSection.h"

#include <utility>

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "AgentShared/AgentBundle.h"
#include "App/Settings/SettingsForm.h"
#include "App/Shell/WhatsNewWindow.h"
#include "App/Shell/AppUpdater.h"
#include "Core/Sync/SyncStatus.h"

namespace pictrove {

namespace UpdatesSettings {

// Each part falls back separately: "1.2.0" without a build gives "1.2.0 (?)".
std::string version(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
  return shortVersion.value_or("?") + " (" + build.value_or("?") + ")";
}

// A start-up error replaces the whole footer, including the sentence on what a check sends.
std::string footer(const std::optional<std::string>& startupError, const std::optional<Date>& lastCheck,
                   const std::string& feedHost, Date now) {
  if (startupError) return *startupError;
  std::string asks = "Checking asks " + feedHost + " for the newest version; nothing about you or your captures is sent.";
  if (!lastCheck) return "Not checked yet. " + asks;
  return "Last checked " + SyncStatus::relativePhrase(*lastCheck, now) + ". " + asks;
}

}  // namespace UpdatesSettings

namespace {

// A missing bundle description, a missing key and a value that is not a string all give none, so a
// build written as the number 34 shows as "?".
std::optional<std::string> entry(const std::optional<Json>& information, const char* key) {
  if (!information || !information->contains(key) || !information->at(key).is_string()) return std::nullopt;
  return information->at(key).get<std::string>();
}

}  // namespace

// The connections hold references to `updates` and `whatsNew`, so both must outlive the form.
void addUpdatesSection(SettingsForm& form, AppUpdater& updates, WhatsNewWindow& whatsNew,
                       std::function<Date()> now) {
  SibraUpdater& updater = updates.updater();
  QFormLayout* section = form.section(QObject::tr("Updates"));

  auto* automatic = new QCheckBox(QObject::tr("Check for updates automatically"));
  automatic->setObjectName(QStringLiteral("checkAutomatically"));
  section->addRow(automatic);
  QObject::connect(automatic, &QCheckBox::toggled, &updater, [&updater](bool on) { updater.setAutomaticallyChecks(on); });

  auto information = AgentBundle::information(updater.host());
  QString version = QString::fromStdString(UpdatesSettings::version(entry(information, "CFBundleShortVersionString"),
                                                                    entry(information, "CFBundleVersion")));
  auto* checkNow = new QPushButton(QObject::tr("Check Now"));
  checkNow->setObjectName(QStringLiteral("checkNow"));
  section->addRow(QObject::tr("Version %1").arg(version), checkNow);
  QObject::connect(checkNow, &QPushButton::clicked, &form, [&updates] { updates.checkForUpdates(); });
  auto* notes = new QPushButton(QObject::tr("What's New\u2026"));
  notes->setObjectName(QStringLiteral("whatsNew"));
  section->addRow(QString(), notes);
  QObject::connect(notes, &QPushButton::clicked, &form, [&whatsNew] { whatsNew.show(); });

  QLabel* footer = form.caption(section, QString());
  footer->setObjectName(QStringLiteral("updatesFooter"));
  footer->setWordWrap(true);

  auto refresh = [now = std::move(now), &updater, automatic, checkNow, footer] {
    // Setting the tick below would otherwise call setAutomaticallyChecks through the toggled
    // connection.
    QSignalBlocker block(automatic);
    automatic->setChecked(updater.automaticallyChecksForUpdates());
    automatic->setEnabled(!updater.startupError());
    checkNow->setEnabled(updater.canCheckForUpdates());
    footer->setText(QObject::tr(UpdatesSettings::footer(updater.startupError(), updater.lastUpdateCheckDate(),
                                                        updater.feedHost(), now())
                                    .c_str()));
  };
  // The footer is the connection's context: once it is destroyed, refresh no longer runs on the
  // widgets it points to.
  QObject::connect(&updater, &SibraUpdater::changed, footer, refresh);
  refresh();
}

}  // namespace pictrove
