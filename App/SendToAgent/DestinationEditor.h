#pragma once
// The rows that edit one Send to Agent destination in place, inside a section
// of the Send to Agent tab. Every edit writes the whole destination back at
// once; fields the current kind doesn't show keep their values.
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "App/Shell/AppPaths.h"
#include "Core/SendToAgent/AgentDestination.h"
#include "Core/Settings/SaveFolders.h"

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QWidget;

namespace pictrove {

class FolderChooser;
class SettingsForm;
struct CapturePreferences;

class DestinationEditor final : public QObject {
  Q_OBJECT

 public:
  // Reads the edited destination as stored now, and writes one back.
  struct Binding {
    std::function<std::optional<AgentDestination>()> read;
    std::function<void(const AgentDestination&)> write;
  };

  // `paths` give the home folder and the capture folder the Folder row shows;
  // `folders` asks for the destination's folder.
  DestinationEditor(SettingsForm& form, QFormLayout* section, Binding binding, AppPaths paths,
                    FolderChooser& folders);

  // The Folder row's text: the destination's folder, else the capture folder
  // followed by " (capture folder)"; the home folder written "~".
  static QString folderText(const std::optional<std::string>& folderPath, const CapturePreferences& preferences,
                            const std::string& home, const SaveFolders& saveFolders);
  // "Unknown: {a}, {b}", or empty when every name is a placeholder.
  static QString unknownText(const std::string& command);
  // The sentence that says why the command won't be run, or empty.
  static QString refusalText(const std::string& command);
  static QString placeholderHelp();

  // Asks for a folder without waiting; the destination keeps its folder
  // when none is chosen.
  void chooseFolder();

 private:
  void refresh(const CapturePreferences& preferences);
  void edit(const std::function<void(AgentDestination&)>& change);

  SettingsForm& form_;
  QFormLayout* section_;
  Binding binding_;
  AppPaths paths_;
  FolderChooser& folders_;
  QGroupBox* box_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* kind_ = nullptr;
  QPlainTextEdit* prompt_ = nullptr;
  QLabel* clipboardNote_ = nullptr;
  QWidget* folderRow_ = nullptr;
  QLabel* folder_ = nullptr;
  QPushButton* useCaptureFolder_ = nullptr;
  QLabel* markdownNote_ = nullptr;
  QComboBox* terminal_ = nullptr;
  QLabel* terminalNote_ = nullptr;
  QPlainTextEdit* command_ = nullptr;
  QLabel* unknown_ = nullptr;
  QLabel* refusal_ = nullptr;
  QLabel* help_ = nullptr;
  QCheckBox* background_ = nullptr;
};

}  // namespace pictrove
