#pragma once
// The "CleanShot X" section of the General settings: brings CleanShot X's
// settings over after a review. Its preferences are read from
// ~/Library/Preferences when they were brought along, else from a file the
// person chooses.
#include <filesystem>
#include <functional>
#include <variant>

#include <QObject>
#include <QPointer>

#include "App/Import/CleanShotImportWindow.h"
#include "App/Import/CleanShotImporter.h"

namespace pictrove {

class Alerts;
class SettingsForm;

class CleanShotImportSection final : public QObject {
  Q_OBJECT

 public:
  // `alerts` says why a chosen file can't be used.
  CleanShotImportSection(SettingsForm& form, CleanShotImporter::Target target, Alerts& alerts);

  // The review of the preferences found, or the file dialog without them.
  void start();
  // The review of a chosen file, once read off the GUI thread; a file that
  // can't be used is said so in an alert and nothing opens.
  void openFile(const std::filesystem::path& file);
  // The review open now, if any.
  CleanShotImportWindow* window() const { return window_; }

  // Reads the chosen file, off the GUI thread (a slow disk in tests).
  std::function<std::variant<PropertyList::Dictionary, ImportFileProblem>(const std::filesystem::path&)> read =
      CleanShotImporter::read;

 private:
  void review(std::optional<CleanShotImport::Plan> plan);

  SettingsForm& form_;
  CleanShotImporter::Target target_;
  Alerts& alerts_;
  QPointer<CleanShotImportWindow> window_;
};

}  // namespace pictrove
