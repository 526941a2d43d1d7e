#pragma once
#include <functional>
// The engine library's own section of a settings form: the engine picker,
// whether the engine is ready and why not, allowing it once, the chosen cloud
// provider's key (save, test, remove) and model, and the engines allowed
// earlier. It keeps no settings: every choice goes to the facade at once.
#include <optional>
#include <string>

#include <QWidget>

#include "SibraKit/SibraAI/AIKeyCheck.h"
#include "SibraKit/SibraAI/SibraAI.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace sibra {

class SibraAISettingsSection final : public QWidget {
  Q_OBJECT

 public:
  // Ready, warning and footer texts are drawn in the style library's
  // leaf, warning and muted colours, light or dark as the window is.
  // How Paste reads the clipboard's text: answered on the GUI thread while
  // `owner` lives, none when there is none. Another program's copy is read
  // from a program that may be slow or stopped, so the host's way reads it
  // off the GUI thread; without one, Qt's clipboard is asked.
  using PasteText = std::function<void(QObject* owner, std::function<void(QString)> then)>;

  explicit SibraAISettingsSection(SibraAI& ai, PasteText paste = {}, QWidget* parent = nullptr);

  static std::string readyText(const AIEngine& engine, bool allowed);
  static std::string storageText(AIKeyStorage storage);
  static std::string checkText(const AIKeyCheck& check);
  static std::string footer(const SibraAI& ai);

  // View state, for the host's tests.
  const QString& keyDraft() const { return keyDraft_; }
  bool showsKey() const { return showsKey_; }
  const std::optional<AIKeyCheck>& check() const { return check_; }
  bool isChecking() const { return isChecking_; }
  const QString& modelDraft() const { return modelDraft_; }
  // The failed save's storage, shown until the next save or engine change.
  const std::optional<AIKeyStorage>& saveProblem() const { return saveProblem_; }

  QComboBox* enginePicker() const { return picker_; }
  QLabel* statusLabel() const { return status_; }
  QPushButton* allowButton() const { return allow_; }
  QLineEdit* keyField() const { return keyField_; }
  QToolButton* showKeyButton() const { return showKey_; }
  QPushButton* pasteButton() const { return pasteButton_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* testButton() const { return test_; }
  QPushButton* removeButton() const { return remove_; }
  QLabel* savedKeyLabel() const { return savedValue_; }
  QLabel* checkLabel() const { return checkLine_; }
  QLineEdit* modelField() const { return model_; }
  QLabel* modelLabel() const { return modelName_; }
  QWidget* allowedRows() const { return allowedRows_; }
  QLabel* footerLabel() const { return footer_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redraw();
  void engineChanged();
  void rebuildAllowed();
  void loadModel();
  void setRowVisible(QWidget* field, bool visible);

  SibraAI& ai_;
  QString keyDraft_, modelDraft_;
  bool showsKey_ = false;
  std::optional<AIKeyCheck> check_;
  bool isChecking_ = false;
  std::optional<AIKeyStorage> saveProblem_;

  QFormLayout* form_ = nullptr;
  QComboBox* picker_ = nullptr;
  QWidget* statusRow_ = nullptr;
  QLabel* statusIcon_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* allow_ = nullptr;
  QLabel* savedName_ = nullptr;
  QLabel* savedValue_ = nullptr;
  QWidget* savedButtons_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* remove_ = nullptr;
  QLabel* checkLine_ = nullptr;
  QWidget* entryRow_ = nullptr;
  QLineEdit* keyField_ = nullptr;
  QToolButton* showKey_ = nullptr;
  QWidget* entryButtons_ = nullptr;
  PasteText paste_;
  QPushButton* pasteButton_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* problem_ = nullptr;
  QLabel* keyLink_ = nullptr;
  QLabel* modelName_ = nullptr;
  QLineEdit* model_ = nullptr;
  QWidget* allowedRows_ = nullptr;
  QLabel* footer_ = nullptr;
};

}  // namespace sibra
