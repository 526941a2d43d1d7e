/*
 * Adds an import row to a settings form and leads from its button to a review window. A click uses
 * preferences already found under the home folder, or else asks for a file, reads it in the
 * background and plans the changes from it. Both ways end with the new review in window_,
 * replacing the one before.
 */
#include "App/Import/CleanShotImportSection.h"

#include <utility>

#include <QFormLayout>
#include <QPushButton>

#include "App/Import/CleanShotImporter.h"
#include "App/Settings/FileQuestion.h"
#include "App/Settings/SettingsForm.h"
#include "App/Shell/Alerts.h"
#include "Background/Background.h"

namespace pictrove {

CleanShotImportSection::CleanShotImportSection(SettingsForm& form, CleanShotImporter::Target target, Alerts& alerts)
    : QObject(&form), form_(form), target_(std::move(target)), alerts_(alerts) {
  QFormLayout* section = form.section(tr("CleanShot X"));
  auto* button = new QPushButton(tr("Import from CleanShot X\u2026"));
  button->setObjectName(QStringLiteral("importCleanShot"));
  QLabel* label = SettingsForm::captionLabel(
      tr("Bring over your save folder, format, shortcuts and after-capture choices. You see every change first."),
      MakerPalette::body);
  label->setWordWrap(true);
  section->addRow(label, button);
  connect(button, &QPushButton::clicked, this, &CleanShotImportSection::start);
}

void CleanShotImportSection::start() {
  const std::filesystem::path& home = target_.paths.home;
  if (CleanShotImporter::isInstalled(home)) {
    // The lookup finishes later, when the section may be gone along with its form; the guarded
    // pointer then leaves the new review open on its own.
    QPointer<CleanShotImportSection> self(this);
    CleanShotImportWindow::showFound(target_, [self](CleanShotImportWindow* window) {
      if (!self) return;
      if (self->window_) self->window_->close();
      self->window_ = window;
    });
    return;
  }
  askForFile(*form_.window(), *this,
             {FileQuestion::Kind::open, tr("Choose CleanShot X's Preferences"), home,
              tr("Preferences (*.plist);;All Files (*)")},
             [this](const std::filesystem::path& chosen) { openFile(chosen); });
}

void CleanShotImportSection::openFile(const std::filesystem::path& file) {
  // The worker gets its own copies of the reader and the path, so it touches no member of the
  // section while it runs.
  Background::run(Background::pool(), this, [file, read = read] { return read(file); },
                  [this](std::variant<PropertyList::Dictionary, ImportFileProblem> read) {
                    if (auto* problem = std::get_if<ImportFileProblem>(&read)) {
                      alerts_.show(tr("Couldn't import the settings").toStdString(), message(*problem));
                      return;
                    }
                    review(CleanShotImporter::plan(std::get<PropertyList::Dictionary>(read), target_));
                  });
}

void CleanShotImportSection::review(std::optional<CleanShotImport::Plan> plan) {
  // One review at a time, always of the settings as they are now.
  if (window_) window_->close();
  // Has no parent and deletes itself on close, so window_ must be a guarded pointer that turns
  // null by itself.
  window_ = new CleanShotImportWindow(target_, std::move(plan));
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace pictrove
