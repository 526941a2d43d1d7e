#pragma once
// Screenshots the save folder couldn't take (its disk full, the folder
// missing or refusing) wait in a holding folder. They are tried again every
// few seconds, and each moves into the save folder of the settings as soon
// as that folder can take it: its history entry and its card follow, and
// the person is told where it went. The list outlives the run, so the next
// start goes on with it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "App/Shell/AppPaths.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

class AgentToast;
class AppState;
class HistoryService;
struct ShellWindows;

class HeldForSaveFolder final : public QObject {
  Q_OBJECT

 public:
  struct Uses {
    AppState& state;
    AppPaths paths;
    HistoryService& history;
    AgentToast& toast;
    // The cards, whose capture moves with its file.
    const ShellWindows& windows;
    // Show in Folder, for the notice that says where they went; unset, none.
    std::function<void(const std::filesystem::path&)> reveal;
  };

  // The lane the moves into the save folder run on, one after another.
  HeldForSaveFolder(Uses uses, const char* lane);

  static constexpr std::chrono::milliseconds retryInterval{3000};
  // The list, in the state folder.
  std::filesystem::path listFile() const { return uses_.paths.stateFolder / "Waiting for the save folder.json"; }

  // `file` was held for the save folder; `id` is its capture's.
  void add(const Uuid& id, const std::filesystem::path& file);
  // Whether `file` waits for the save folder.
  bool waits(const std::filesystem::path& file) const;
  // At the start: the list the last run left.
  void resume();
  // Tries at once rather than at the next turn of the timer.
  void tryNow();

  struct Waiting {
    Uuid id;
    std::filesystem::path file;
  };
  const std::vector<Waiting>& waiting() const { return waiting_; }

 private:
  struct Moved {
    Uuid id;
    std::filesystem::path from, to;
  };
  void moved(const std::vector<Moved>& moves, const std::vector<std::filesystem::path>& gone);
  void save();

  Uses uses_;
  const char* lane_;
  std::vector<Waiting> waiting_;
  QTimer timer_;
  bool trying_ = false;
};

}  // namespace pictrove
