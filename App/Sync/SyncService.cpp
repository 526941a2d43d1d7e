#include "App/Sync/SyncService.h"
#include "App/History/HistoryService.h"
#include "App/Sync/OtherComputersWindow.h"

#include <utility>

#include <QApplication>
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QUrl>

#include "App/Shell/Alerts.h"
#include "App/Shell/AppState.h"
#include "App/Shell/FileManager.h"
#include "Background/Background.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/StoredFile.h"
#include "Core/Base/StoredJsonText.h"
#include "Core/Sync/HistorySync.h"
#include "Core/Sync/PreferenceSync.h"
#include "Platform/Linux/Secrets/LibsecretStore.h"
#include "Platform/Linux/System/ComputerName.h"

namespace pictrove {

namespace fs = std::filesystem;

namespace {

constexpr int periodSeconds = 900;

std::string secretAccount(const SyncService::Server& server) { return server.user + "@" + server.address; }

// Whether the file is a picture or a movie by its bytes and by its name
// alike: the desktop picks the program that opens it from the name, so a
// picture named "page.html" or "tool.sh" must never reach it.
bool isPictureOrMovie(const fs::path& file) {
  const QString path = QString::fromStdString(file.string());
  QMimeDatabase types;
  const QMimeType byContent = types.mimeTypeForFile(path, QMimeDatabase::MatchContent);
  const QMimeType byName = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  const bool pictureOrMovie = byContent.name().startsWith(QLatin1String("image/")) ||
                              byContent.name().startsWith(QLatin1String("video/"));
  return pictureOrMovie && byName.isValid() && byName == byContent;
}

}  // namespace

SyncService::SyncService(DefaultsStore& defaults, AppPaths paths, AppState& state, HistoryService& history,
                         Alerts& alerts, ClipboardWriter& clipboard, FileOpener& opener, Hooks hooks,
                         Services services)
    : defaults_(defaults),
      paths_(std::move(paths)),
      appState_(state),
      history_(history),
      alerts_(alerts),
      clipboard_(clipboard),
      hooks_(std::move(hooks)),
      services_(std::move(services)),
      preferences_(SyncPreferences::load(defaults)),
      stateWrites_(stateFile(), {0600, 0700}, [](std::function<void()> write) {
        Background::run(Background::lane(stateLane), std::move(write));
      }) {
  secrets_ = services_.secrets ? services_.secrets : std::make_shared<LibsecretStore>();
  if (!services_.makeServer)
    services_.makeServer = [](const WebDavAccount& account) { return std::make_unique<WebDavServer>(account); };
  if (!services_.computerName) services_.computerName = [] { return computerName(); };
  // The History window's section shows while sync is on with a server.
  connect(this, &SyncService::changed, this, [this] { notifyChanged(); });
  if (!services_.open)
    services_.open = [](const fs::path& file) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    };
  if (!services_.reveal)
    services_.reveal = [&opener, &alerts, alive = std::weak_ptr<int>(alive_)](const fs::path& file) {
      FileManager::reveal(opener, alerts, alive, file);
    };
  if (!services_.beep) services_.beep = [] { QApplication::beep(); };
  pending_.setSingleShot(true);
  connect(&pending_, &QTimer::timeout, this, [this] { run(); });
  timer_.setInterval(periodSeconds * 1000);
  connect(&timer_, &QTimer::timeout, this, [this] { schedule(0); });
}

// Quitting never waits for the server: the end of this object asks the run
// under way to stop, which cancels its transfer.
SyncService::~SyncService() = default;

fs::path SyncService::folder() const { return paths_.dataFolder / "Sync"; }

// What the state's lane found in the file.
struct SyncService::StateRead {
  std::optional<SyncLocalState> state;
  std::optional<StoredFileProblem> problem;
  bool moveAsideBeforeSave = false;
};

void SyncService::start() {
  if (started_) return;
  started_ = true;
  // A slow disk or something other than a file in its place never holds
  // the start: read on the lane its writes take, before any of them.
  Background::run(
      Background::lane(stateLane), this, [file = stateFile()] { return readState(file); },
      [this](StateRead read) { stateRead(std::move(read)); });
}

void SyncService::stateRead(StateRead read) {
  // Only a missing file is no state: one that is there but can't be read
  // (no access, an I/O error, no regular file) is moved aside, never written over.
  keepStateAside_ = read.moveAsideBeforeSave;
  if (read.problem) alerts_.show(std::string(storedFileProblemTitle), message(*read.problem, stateFile()));
  if (read.state) state_ = std::move(*read.state);
  stateRead_ = true;
  lastSync_ = state_.lastSync;
  setOtherComputers(HistorySync::sorted(state_.remote));
  noteLocalChange();
  noteHistoryChange();
  auto changedHere = [this] {
    bool settings = noteLocalChange();
    bool history = noteHistoryChange();
    if (preferences_.enabled && hasServer() && (settings || history)) schedule(5);
  };
  connect(&appState_, &AppState::preferencesChanged, this, changedHere);
  connect(&history_, &HistoryService::historyChanged, this, changedHere);
  if (preferences_.enabled && hasServer()) begin();
  else removeUnpublished();
  Q_EMIT changed();
  for (auto& waiting : std::exchange(afterStateRead_, {})) waiting();
}

bool SyncService::waitsForState(std::function<void()> change) {
  if (!started_ || stateRead_) return false;
  afterStateRead_.push_back(std::move(change));
  return true;
}

void SyncService::setPreferences(SyncPreferences preferences) {
  if (preferences == preferences_) return;
  SyncPreferences old = preferences_;
  preferences_ = preferences;
  preferences_.save(defaults_);
  // Before the state is read the start takes the new settings as they are;
  // the switch itself follows it.
  if (waitsForState([this, old] {
        switched(old);
        Q_EMIT changed();
      }))
    return;
  switched(old);
  Q_EMIT changed();
}

SyncStatus SyncService::status() const {
  // A failure before the server answered at all (it can't be reached) shows
  // as that failure, not as a check that never ends.
  std::optional<bool> account = accountAvailable_;
  if (!account && problem_) account = true;
  return SyncStatus::resolve(preferences_.enabled, hasServer(), account, syncing_, lastSync_, problem_);
}

std::optional<SyncService::Server> SyncService::server() const {
  auto record = defaults_.record(serverKey);
  if (!record || !record->is_object()) return std::nullopt;
  Server server;
  if (!json::field(*record, "address", server.address) || !json::field(*record, "user", server.user) ||
      server.address.empty())
    return std::nullopt;
  return server;
}

void SyncService::setServer(const Server& server, const std::string& password,
                               std::function<void(std::optional<std::string>)> done) {
  if (!WebDavServer::acceptsAddress(server.address)) return done(std::string(message(SyncServerError::notSet)));
  // The old server's password goes once the new one is kept.
  std::optional<std::string> stale;
  if (auto old = this->server(); old && !(*old == server)) stale = secretAccount(*old);
  // The secret store may wait on a locked keyring: never on the GUI thread.
  Background::run(
      Background::lane(secretsLane), this,
      [secrets = secrets_, account = secretAccount(server), label = "Pictrove sync server " + server.address,
       password, stale]() -> std::optional<std::string> {
        if (!password.empty())
          if (auto failure = secrets->save(std::string(secretService), account, label, password)) return failure;
        if (stale) secrets->remove(std::string(secretService), *stale);
        return std::nullopt;
      },
      [this, server, done = std::move(done)](std::optional<std::string> failure) {
        if (!failure) keepServer(server);
        done(std::move(failure));
      });
}

void SyncService::keepServer(const Server& server) {
  if (waitsForState([this, server] { keepServer(server); })) return;
  auto old = this->server();
  Json record = Json::object();
  record["address"] = server.address;
  record["user"] = server.user;
  defaults_.setRecord(serverKey, record);
  if (!(old && *old == server)) {
    // Another server: what the old one held says nothing about it, and a run
    // still under way against the old one leaves nothing of it behind.
    ++generation_;
    unwritable_.clear();
    state_.zoneReady = false;
    state_.changeToken.reset();
    state_.published.clear();
    state_.remote.clear();
    accountAvailable_.reset();
    problem_.reset();
    setOtherComputers({});
    removeDownloadedFiles();
    saveState();
  }
  if (preferences_.enabled) {
    if (!old) begin();
    else schedule(1);
  }
  Q_EMIT changed();
}

void SyncService::askSecretsUnavailable(QObject* owner, std::function<void(std::optional<std::string>)> answer) {
  Background::run(
      Background::lane(secretsLane), owner, [secrets = secrets_] { return secrets->unavailable(); },
      [answer = std::move(answer)](std::optional<std::string> unavailable) { answer(std::move(unavailable)); });
}

void SyncService::syncNow() {
  if (preferences_.enabled && hasServer()) schedule(0);
  else services_.beep();
}

void SyncService::schedule(double seconds) {
  // A run under way is never cut short: it runs once more when it ends.
  if (running_) {
    runAgain_ = true;
    return;
  }
  pending_.start(int(seconds * 1000));
}

std::optional<fs::path> SyncService::localFile(const SyncedCapture& capture) const {
  auto file = SyncCycle::localFile(filesFolder(), capture);
  std::error_code error;
  if (!file || !fs::is_regular_file(fs::symlink_status(*file, error))) return std::nullopt;
  return file;
}

std::optional<fs::path> SyncService::fileOf(const Uuid& id) const {
  for (const auto& capture : otherComputers_)
    if (capture.id == id) return localFile(capture);
  return std::nullopt;
}

bool SyncService::open(const Uuid& id) {
  auto file = fileOf(id);
  if (!file) return false;
  if (isPictureOrMovie(*file)) services_.open(*file);
  else services_.reveal(*file);
  return true;
}

bool SyncService::reveal(const Uuid& id) {
  auto file = fileOf(id);
  if (file) services_.reveal(*file);
  return file.has_value();
}

std::string SyncService::deviceID() {
  if (auto id = defaults_.stringValue(deviceKey); id && !id->empty()) return *id;
  std::string id = Uuid::random().string();
  defaults_.setValue(deviceKey, id);
  return id;
}

bool SyncService::noteLocalChange() {
  SyncValues fields = PreferenceSync::fields(appState_.preferences());
  if (state_.lastFields && *state_.lastFields == fields) return false;
  state_.document.stamp(fields, state_.lastFields, hooks_.now(), deviceID());
  state_.lastFields = std::move(fields);
  saveState();
  return true;
}

bool SyncService::noteHistoryChange() {
  std::string identity;
  for (const auto& entry : history_.history().entries) {
    identity += entry.id.string();
    identity += '\0' + entry.path + '\0';
    identity += entry.name ? "1" + *entry.name : "0";
    identity += '\0';
    identity += entry.copyPath ? "1" + *entry.copyPath : "0";
    identity += '\0';
  }
  std::size_t signature = std::hash<std::string>{}(identity);
  bool changedNow = !historySignature_ || *historySignature_ != signature;
  historySignature_ = signature;
  return changedNow;
}

std::string SyncService::describe(SyncServerError error) {
  switch (error) {
    case SyncServerError::unreachable: return "Can't reach the sync server right now. Pictrove tries again later.";
    case SyncServerError::noAccount: return "The sync server didn't accept the user name or password.";
    case SyncServerError::storageFull:
      return "Your sync server's storage is full. Turn off History files or free up space on the server.";
    default: return "Sync stopped: " + std::string(message(error));
  }
}

void SyncService::begin() {
  // A withdrawal still pending stays queued: the first run deletes what it
  // doesn't publish again.
  saveState();
  timer_.start();
  schedule(2);
}

void SyncService::end() {
  ++generation_;
  timer_.stop();
  pending_.stop();
  std::vector<std::string> list = state_.unpublished.value_or(std::vector<std::string>{});
  for (const auto& [id, capture] : state_.published)
    if (std::find(list.begin(), list.end(), id.string()) == list.end()) list.push_back(id.string());
  state_.unpublished = std::move(list);
  state_.published.clear();
  state_.remote.clear();
  state_.changeToken.reset();
  saveState();
  setOtherComputers({});
  removeDownloadedFiles();
  removeUnpublished();
}

void SyncService::switched(const SyncPreferences& old) {
  if (!hasServer()) return;
  if (!old.enabled && preferences_.enabled) return begin();
  if (old.enabled && !preferences_.enabled) return end();
  if (old.historyFiles != preferences_.historyFiles) {
    state_.changeToken.reset();
    tokenDropped_ = true;
    if (!preferences_.historyFiles) removeDownloadedFiles();
  }
  if (preferences_.enabled) schedule(1);
}

void SyncService::removeUnpublished() {
  if (!hasServer() || !state_.unpublished || state_.unpublished->empty()) return;
  run(true);
}

void SyncService::removeDownloadedFiles() {
  std::error_code ignored;
  fs::remove_all(filesFolder(), ignored);
}

void SyncService::run(bool withdrawOnly) {
  if (waitsForState([this, withdrawOnly] { run(withdrawOnly); })) return;
  if (!withdrawOnly && (!preferences_.enabled || !hasServer())) return;
  if (running_) {
    runAgain_ = true;
    return;
  }
  Server where = *server();
  running_ = true;
  // The secret store may wait on a locked keyring: never on the GUI thread.
  Background::run(
      Background::lane(secretsLane), this,
      [secrets = secrets_, account = secretAccount(where)] {
        std::pair<std::optional<std::string>, std::optional<std::string>> found;
        found.first = secrets->password(std::string(secretService), account);
        if (!found.first) found.second = secrets->unavailable();
        return found;
      },
      [this, withdrawOnly, where](std::pair<std::optional<std::string>, std::optional<std::string>> found) {
        cycle(withdrawOnly, where, std::move(found.first), std::move(found.second));
      });
}

void SyncService::cycle(bool withdrawOnly, const Server& where, std::optional<std::string> password,
                           std::optional<std::string> unavailable) {
  running_ = false;
  if (server() != where) {
    // Another server was set while its password was looked up.
    if (hasServer()) run(withdrawOnly);
    return;
  }
  if (!password) {
    runAgain_ = false;
    if (withdrawOnly) return;
    problem_ = unavailable.value_or(
        "The sync server's password isn't in the secret service. Enter it again in Settings, General.");
    Q_EMIT changed();
    return;
  }
  running_ = true;
  syncing_ = !withdrawOnly;
  tokenDropped_ = false;
  Q_EMIT changed();

  SyncCycle::Input input{state_,
                         preferences_,
                         appState_.preferences(),
                         history_.history().entries,
                         deviceID(),
                         services_.computerName(),
                         filesFolder(),
                         hooks_.now,
                         withdrawOnly};
  // A worker may read the clock only when it is thread-safe, so the time
  // is taken here once.
  Date startedAt = hooks_.now();
  input.now = [startedAt] { return startedAt; };
  for (const auto& [id, error] : unwritable_) input.unwritable.insert(id);
  std::shared_ptr<SyncServer> server = services_.makeServer(WebDavAccount{where.address, where.user, *password});
  int generation = generation_;
  Background::run(
      Background::lane(syncLane), this,
      [server, input = std::move(input)](const Background::Token& token) mutable {
        std::stop_callback cancel(token.stopToken(), [server] { server->cancel(); });
        return SyncCycle::run(*server, std::move(input));
      },
      [this, withdrawOnly, generation, where](SyncCycle::Output output) {
        finish(std::move(output), withdrawOnly, generation, where);
      });
}

void SyncService::finish(SyncCycle::Output output, bool withdrawOnly, int generation, const Server& where) {
  running_ = false;
  syncing_ = false;
  if (server() != where) {
    // The server changed during the run: all it did concerns the old one.
    state_.document = SyncDocument::merge(state_.document, output.state.document);
  } else if (withdrawOnly) {
    // Names confirmed gone leave the list, unless sync came back on meanwhile.
    if (!preferences_.enabled) state_.unpublished = output.state.unpublished;
  } else if (generation != generation_) {
    // Sync was switched off during the run: keep only what can't be redone,
    // and queue what the run published for withdrawal.
    state_.document = SyncDocument::merge(state_.document, output.state.document);
    state_.zoneReady = output.state.zoneReady;
    std::vector<std::string> list = state_.unpublished.value_or(std::vector<std::string>{});
    for (const auto& [id, capture] : output.state.published)
      if (std::find(list.begin(), list.end(), id.string()) == list.end()) list.push_back(id.string());
    if (!list.empty()) state_.unpublished = std::move(list);
  } else {
    SyncDocument here = state_.document;
    state_ = std::move(output.state);
    state_.document = SyncDocument::merge(state_.document, here);
    if (tokenDropped_) state_.changeToken.reset();
    if (output.accountAvailable) accountAvailable_ = output.accountAvailable;
    if (output.error) {
      if (*output.error != SyncServerError::noAccount) problem_ = describe(*output.error);
      state_.lastSync = lastSync_;
    } else {
      problem_.reset();
      lastSync_ = state_.lastSync;
    }
    if (preferences_.syncsSettings()) {
      CapturePreferences applied = PreferenceSync::apply(state_.document, appState_.preferences());
      state_.lastFields = PreferenceSync::fields(applied);
      if (!(applied == appState_.preferences())) appState_.setPreferences(applied);
    }
    setOtherComputers(HistorySync::sorted(state_.remote));
    if (output.runAgain) runAgain_ = true;
    tellAboutDownloads(output);
  }
  saveState();
  Q_EMIT changed();
  Q_EMIT runFinished();
  if (runAgain_) {
    runAgain_ = false;
    schedule(1);
  } else if (!withdrawOnly && !preferences_.enabled) {
    removeUnpublished();
  }
}

void SyncService::tellAboutDownloads(const SyncCycle::Output& output) {
  std::vector<std::pair<Uuid, SyncFileError>> fresh;
  for (const auto& [id, error] : output.unwritable)
    if (unwritable_.emplace(id, error).second) fresh.emplace_back(id, error);
  if (!fresh.empty()) {
    std::string what;
    if (fresh.size() == 1) {
      auto capture = state_.remote.find(fresh.front().first);
      what = capture == state_.remote.end()
                 ? tr("A capture from another computer can't be saved on this computer.").toStdString()
                 : tr("\u201c%1\u201d from %2 can't be saved on this computer.")
                       .arg(QString::fromStdString(capture->second.name),
                            QString::fromStdString(capture->second.deviceName))
                       .toStdString();
    } else {
      what = tr("%1 captures from other computers can't be saved on this computer.").arg(fresh.size()).toStdString();
    }
    alerts_.show(what, std::string(message(fresh.front().second)) + " " +
                           tr("It stays on the sync server, and Pictrove tries again the next time it starts.")
                               .toStdString());
  }
  if (output.stoppedForSpace && !spaceTold_) {
    spaceTold_ = true;
    alerts_.show(tr("Pictrove stopped downloading captures from other computers.").toStdString(),
                 tr("This computer's disk is nearly full. The rest download once there's room again.").toStdString());
  } else if (!output.stoppedForSpace && !output.error) {
    spaceTold_ = false;
  }
}

void SyncService::setOtherComputers(std::vector<SyncedCapture> captures) {
  if (captures == otherComputers_) return;
  otherComputers_ = std::move(captures);
  Q_EMIT otherComputersChanged();
  notifyChanged();
}

void SyncService::showWindow() {
  if (!window_) window_ = std::make_unique<OtherComputersWindow>(*this, clipboard_, hooks_.now, hooks_.showSettings);
  window_->present();
}

OtherComputersWindow* SyncService::window() const { return window_.get(); }

SyncService::StateRead SyncService::readState(const fs::path& file) {
  // The state of a few thousand synced captures, with room to spare.
  constexpr std::size_t largestStateFile = std::size_t(64) << 20;
  StoredFile::Read stored = StoredFile::read(file, largestStateFile);
  StateRead read{std::nullopt, stored.problem, stored.moveAsideBeforeSave};
  if (!stored.bytes) return read;
  Json v = Json::parse(*stored.bytes, nullptr, false);
  read.state = v.is_discarded() ? std::nullopt : SyncLocalState::fromJson(v);
  if (!read.state) AtomicFile::moveAside(file);
  return read;
}

void SyncService::saveState() {
  // Before the file is read, what it holds is still to come: nothing is written over it.
  if (!stateRead_) return;
  // The file that couldn't be read is kept aside before the first write.
  stateWrites_.write(state_.toJson().dump(), std::exchange(keepStateAside_, false));
}

}  // namespace pictrove
