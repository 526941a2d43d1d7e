#pragma once
// One computer's side of sync for the tests: its settings, history, state and
// downloaded files, synced by running one cycle at a time.
#include <chrono>
#include <fstream>
#include <thread>

#include "App/Sync/SyncCycle.h"
#include "Core/Sync/SettingsSync.h"
#include "Platform/Linux/Sync/WebDavServer.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {

struct SyncHome {
  TemporaryFolder folder;
  std::string device = Uuid::random().string();
  std::string name;
  SyncLocalState state;
  SyncPreferences preferences{.enabled = true, .settings = true, .historyList = true, .historyFiles = true};
  CapturePreferences settings;
  std::vector<HistoryEntry> history;
  double clock = 1'000'000;

  // The settings as they stand are taken in as this home's starting point,
  // as the application does at its first start; later edits are changes.
  explicit SyncHome(std::string computer, double startTime = 1'000'000) : name(std::move(computer)), clock(startTime) {
    SettingsSync::LocalState local{state.document, state.lastFields};
    SettingsSync::noteChange(local, settings, Date::fromSecondsSince1970(clock), device);
    state.document = local.document;
    state.lastFields = local.snapshot;
  }

  std::filesystem::path filesFolder() const { return folder.path() / "From Other Computers"; }

  // A capture with a file of its own in the home.
  HistoryEntry& capture(const std::string& fileName, const std::string& bytes) {
    auto path = folder.path() / "captures" / fileName;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = path.string();
    entry.date = Date::fromSecondsSince1970(clock += 10);
    entry.pixelWidth = 640;
    entry.pixelHeight = 480;
    entry.bytes = std::int64_t(bytes.size());
    history.insert(history.begin(), entry);
    return history.front();
  }

  SyncCycle::Input input() {
    return {state, preferences, settings, history, device, name, filesFolder(),
            [this] { return Date::fromSecondsSince1970(clock += 1); }};
  }

  SyncCycle::Output sync(SyncServer& server) {
    SyncCycle::Output out = SyncCycle::run(server, input());
    state = out.state;
    if (out.adopt) settings = *out.adopt;
    return out;
  }

  // Runs again, as the application does a second later, while a write met
  // a changed file (Apache's tags of files changed within the last second
  // never match).
  SyncCycle::Output sync(const std::string& address, const std::string& user, const std::string& password) {
    WebDavServer server({address, user, password});
    SyncCycle::Output out = sync(server);
    for (int again = 0; again < 3 && out.runAgain && !out.error; ++again) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
      out = sync(server);
    }
    return out;
  }
};

}  // namespace pictrove
