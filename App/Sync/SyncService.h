#pragma once
// Keeps the settings and the capture history in step with the person's other
// computers through their WebDAV server. Runs are scheduled here; the
// password is looked up on the secret store's lane and the run performed by
// SyncCycle on the sync lane, one at a time; what a run changed comes back to
// the main thread and is folded into the state there.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "App/History/OtherComputerCaptures.h"
#include "App/Shell/AppPaths.h"
#include "App/Sync/SyncCycle.h"
#include "Core/Base/CoalescedFile.h"
#include "Core/Base/Date.h"
#include "Core/Sync/SyncPreferences.h"
#include "Core/Sync/SyncStatus.h"
#include "Platform/Linux/Sync/WebDavServer.h"
#include "Platform/SecretStore.h"

namespace pictrove {

class Alerts;
class AppState;
class ClipboardWriter;
class DefaultsStore;
class FileOpener;
class HistoryService;
class OtherComputersWindow;

class SyncService final : public QObject, public OtherComputerCaptures {
  Q_OBJECT

 public:
  struct Services {
    // Makes the server for one run; null gives the WebDAV client.
    std::function<std::unique_ptr<SyncServer>(const WebDavAccount&)> makeServer = nullptr;
    // Shared with the work that asks it; null gives the desktop's secret
    // service.
    std::shared_ptr<SecretStore> secrets;
    std::function<std::string()> computerName = nullptr;
    std::function<void(const std::filesystem::path&)> open = nullptr;
    std::function<void(const std::filesystem::path&)> reveal = nullptr;
    std::function<void()> beep = nullptr;
  };

  // What lies beyond sync; each must be set.
  struct Hooks {
    std::function<Date()> now;
    // The Settings window on its General tab, where sync is set up.
    std::function<void()> showSettings;
  };

  // Where the server is; the password is in the secret service.
  struct Server {
    std::string address;
    std::string user;
    friend bool operator==(const Server&, const Server&) = default;
  };
  static constexpr std::string_view serverKey = "sync.server";
  static constexpr std::string_view deviceKey = "sync.deviceID";
  static constexpr std::string_view secretService = "dev.lumvik.pictrove.sync";
  // A locked keyring holds up only the secret store's lane; a slow server
  // only the sync lane.
  static constexpr const char* secretsLane = "Secret store";
  static constexpr const char* syncLane = "Sync";

  // Sync follows the settings in `state` and the history in `history`;
  // `defaults` keeps its own switches, the server and this computer's id.
  // `opener` and `alerts` show files in their folders; the window of other
  // computers' captures copies through `clipboard`.
  SyncService(DefaultsStore& defaults, AppPaths paths, AppState& state, HistoryService& history, Alerts& alerts,
              ClipboardWriter& clipboard, FileOpener& opener, Hooks hooks, Services services);
  ~SyncService() override;

  void start();

  const SyncPreferences& preferences() const { return preferences_; }
  void setPreferences(SyncPreferences preferences);

  // Observed state.
  SyncStatus status() const;
  std::optional<bool> accountAvailable() const { return accountAvailable_; }
  bool syncing() const { return syncing_; }
  std::optional<Date> lastSync() const { return lastSync_; }
  const std::optional<std::string>& problem() const { return problem_; }
  // Other computers' captures, newest first.
  const std::vector<SyncedCapture>& otherComputers() const { return otherComputers_; }

  // The server, when one is set (sync can't run without one).
  std::optional<Server> server() const;
  bool hasServer() const { return server().has_value(); }
  // Keeps the password in the secret service, on its lane, and then the
  // address and user name; `done` gets nullopt when kept, else the sentence
  // to show (at once for an address refused).
  void setServer(const Server& server, const std::string& password,
                 std::function<void(std::optional<std::string>)> done);
  // Asks on the secret store's lane for the sentence to show when no secret
  // service answers; `answer` runs on the GUI thread while `owner` lives.
  void askSecretsUnavailable(QObject* owner, std::function<void(std::optional<std::string>)> answer);

  void syncNow();
  void schedule(double seconds);

  std::optional<std::filesystem::path> localFile(const SyncedCapture& capture) const override;
  // Opens the downloaded file only when its content is an image or a video;
  // anything else is only shown in the file manager. False without a file.
  bool open(const Uuid& id);
  bool reveal(const Uuid& id);

  // What the History window shows of them.
  bool available() const override { return preferences_.syncsHistoryList() && hasServer(); }
  std::vector<SyncedCapture> captures() const override { return otherComputers_; }
  void open(const SyncedCapture& capture) override { open(capture.id); }
  void reveal(const SyncedCapture& capture) override { reveal(capture.id); }
  void showWindow() override;
  // The window of other computers' captures, once shown.
  OtherComputersWindow* window() const;

  std::string deviceID();
  bool noteLocalChange();
  static std::string describe(SyncServerError error);

  std::filesystem::path folder() const;
  std::filesystem::path filesFolder() const { return folder() / "From Other Computers"; }
  std::filesystem::path stateFile() const { return folder() / "State.json"; }
  // The lane the state file is written on, the newest text only.
  static constexpr const char* stateLane = "Sync state";
  const SyncLocalState& state() const { return state_; }
  bool running() const { return running_; }

 Q_SIGNALS:
  void changed();
  void otherComputersChanged();
  // A run ended (tests wait for it).
  void runFinished();

 private:
  std::optional<std::filesystem::path> fileOf(const Uuid& id) const;
  void begin();
  void end();
  void switched(const SyncPreferences& old);
  bool noteHistoryChange();
  // Keeps the server's address and user name once its password is kept.
  void keepServer(const Server& server);
  void removeUnpublished();
  void removeDownloadedFiles();
  void run(bool withdrawOnly = false);
  // The run once the secret store answered: `password` is none when it has
  // none, with the sentence `unavailable` when no secret service answers.
  void cycle(bool withdrawOnly, const Server& where, std::optional<std::string> password,
             std::optional<std::string> unavailable);
  void finish(SyncCycle::Output output, bool withdrawOnly, int generation, const Server& where);
  // Tells the person, once, of files this disk refused and of downloads
  // stopped for room.
  void tellAboutDownloads(const SyncCycle::Output& output);
  struct StateRead;
  // Off the GUI thread: the file read as every store is, a file that isn't
  // the state moved aside.
  static StateRead readState(const std::filesystem::path& file);
  // The rest of the start, once the state file was read.
  void stateRead(StateRead read);
  // Keeps `change` for after the state file was read, when a start is
  // reading it; false when it may run now.
  bool waitsForState(std::function<void()> change);
  void saveState();
  void setOtherComputers(std::vector<SyncedCapture> captures);

  DefaultsStore& defaults_;
  AppPaths paths_;
  AppState& appState_;
  HistoryService& history_;
  Alerts& alerts_;
  ClipboardWriter& clipboard_;
  Hooks hooks_;
  Services services_;
  // Shared with the lookups under way on the secret store's lane.
  std::shared_ptr<SecretStore> secrets_;
  SyncPreferences preferences_;
  std::optional<bool> accountAvailable_;
  bool syncing_ = false;
  std::optional<Date> lastSync_;
  std::optional<std::string> problem_;
  std::vector<SyncedCapture> otherComputers_;
  std::unique_ptr<OtherComputersWindow> window_;
  SyncLocalState state_;
  QTimer pending_;
  QTimer timer_;
  bool running_ = false;
  bool runAgain_ = false;
  bool started_ = false;
  bool stateRead_ = false;
  std::vector<std::function<void()>> afterStateRead_;
  bool tokenDropped_ = false;
  int generation_ = 0;
  std::optional<std::size_t> historySignature_;
  // Records of other computers whose file this disk refused, this launch.
  std::map<Uuid, SyncFileError> unwritable_;
  bool spaceTold_ = false;
  // The state file is there but couldn't be read: moved aside before a save.
  bool keepStateAside_ = false;
  // Its writes, on a lane of their own, the newest only.
  CoalescedFile stateWrites_;
  // Answers that come back later check the service is still there.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictrove
