#pragma once
// The review of a settings import: every change with a tick box (all ticked
// at first), what is not imported and why, and a button that applies
// exactly the ticked changes. Nothing changes before that button.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <QWidget>

#include "App/Import/CleanShotImporter.h"
#include "Core/Import/CleanShotImport.h"

class QLabel;
class QPushButton;

namespace pictrove {

class CleanShotImportWindow final : public QWidget {
  Q_OBJECT

 public:
  // Without a plan the window says CleanShot X's settings aren't here.
  CleanShotImportWindow(CleanShotImporter::Target target, std::optional<CleanShotImport::Plan> plan,
                        QWidget* parent = nullptr);
  // A new review of the preferences found in the home folder, shown once
  // they were read off the GUI thread; `shown` hears of it.
  static void showFound(CleanShotImporter::Target target, std::function<void(CleanShotImportWindow*)> shown = {});

  const std::set<std::string>& selected() const { return selected_; }
  void setTicked(const std::string& id, bool ticked);
  QString subtitle() const;
  QString importTitle() const;
  QPushButton* importButton() const { return import_; }
  void importSelected();

 private:
  void update();

  CleanShotImporter::Target target_;
  std::optional<CleanShotImport::Plan> plan_;
  std::set<std::string> selected_;
  QPushButton* import_ = nullptr;
};

}  // namespace pictrove
