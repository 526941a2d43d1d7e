#pragma once
// The "History" section: whether and how many captures are remembered, the
// space History's own copies take, and clearing it. Anything that would
// delete copies is asked about first.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QMessageBox>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace pictrove {

class HistoryService;
class SettingsForm;

class HistorySettingsSection final : public QObject {
  Q_OBJECT

 public:
  // `showHistory` opens the History window.
  HistorySettingsSection(SettingsForm& form, HistoryService& service, std::function<void()> showHistory);

  std::int64_t draft() const { return draft_; }
  std::optional<std::int64_t> pendingLimit() const { return pendingLimit_; }
  // The open question, or null.
  QMessageBox* question() const { return question_; }

 private:
  void request(std::int64_t value, bool leavingUnlimited);
  void limitEdited();
  void askToClear();
  QMessageBox* ask(const QString& title, const QString& message);
  void keep();
  void cancelLimit();
  void showDraft();
  void measureUsage();

  SettingsForm& form_;
  HistoryService& history_;
  std::int64_t draft_ = 50;
  std::optional<std::int64_t> pendingLimit_;
  QLineEdit* limitField_ = nullptr;
  QLabel* usage_ = nullptr;
  QPointer<QMessageBox> question_;
  std::vector<std::string> measuredIDs_;
  bool measured_ = false;
};

}  // namespace pictrove
