#pragma once
// The Agents tab: whether agents may use Pictrove and through which
// connection, the set-up snippets, the limits, the allowed-until-quit rules
// and the latest requests. A thin view over the agent controller.
#include <optional>

#include <QScrollArea>
#include <QString>

class QFormLayout;
class QLabel;
class QVBoxLayout;

namespace pictrove {

class AgentController;

class AgentSettingsView final : public QScrollArea {
  Q_OBJECT

 public:
  // Rows of the request list; older entries stay in the log only.
  static constexpr std::size_t shownEntries = 50;

  struct Setup {
    QString title;
    QString snippet;
    QString note;
  };

  explicit AgentSettingsView(AgentController& agents);

  const std::optional<Setup>& setup() const { return setup_; }
  void install(int target);
  void setUpCommandLine();

 private:
  QFormLayout* section(const QString& header);
  void showSettings();
  void showSetup();
  void showRules();
  void showLog();

  AgentController& agents_;
  QVBoxLayout* column_ = nullptr;
  std::optional<Setup> setup_;
  QWidget* setupPanel_ = nullptr;
  QLabel* setupTitle_ = nullptr;
  QLabel* setupSnippet_ = nullptr;
  QLabel* setupNote_ = nullptr;
  QWidget* rules_ = nullptr;
  QWidget* log_ = nullptr;
  std::function<void()> refreshSettings_;
};

}  // namespace pictrove
