#pragma once
// One sync run against the server, with no Qt and no shared state: it takes
// copies of what it needs and returns what changed, so it can run on a worker
// thread while the person goes on working.
//
// On the server, under the address: "Pictrove/settings.json" (the settings
// document), "Pictrove/captures/<ID>.json" (one record per capture) and
// "Pictrove/files/<ID>/<name>" (a capture's file, written before its record).
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Core/History/HistoryEntry.h"
#include "Core/Settings/CapturePreferences.h"
#include "Core/Sync/SyncLocalState.h"
#include "Core/Sync/SyncPreferences.h"
#include "Platform/SyncServer.h"

namespace pictrove::SyncCycle {

inline constexpr std::size_t settingsLimit = 16u << 20;
inline constexpr std::size_t recordLimit = 1u << 20;

struct Input {
  SyncLocalState state;
  SyncPreferences preferences;
  CapturePreferences settings;
  std::vector<HistoryEntry> history;
  std::string device;
  std::string deviceName;
  std::filesystem::path filesFolder;
  std::function<Date()> now;
  // Only withdraws the records listed in the state's "unpublished".
  bool withdrawOnly = false;
  // Other computers' records whose file this computer's disk refused
  // before: not downloaded again.
  std::set<Uuid> unwritable{};
  // The files downloaded in one run stop at this many bytes; the rest come
  // with the runs that follow.
  std::int64_t downloadBudget = 2'000'000'000;
  // Downloads stop where less would stay free on the disk; absent: 1 GB,
  // or a twentieth of a smaller disk.
  std::optional<std::int64_t> keepFree{};
};

struct Output {
  SyncLocalState state;
  // The settings with the merged document applied, when they differ.
  std::optional<CapturePreferences> adopt;
  std::optional<bool> accountAvailable;
  std::optional<SyncServerError> error;
  // Another computer wrote the settings meanwhile, or a record of ours met
  // a changed tag: run again soon.
  bool runAgain = false;
  // Other computers' records whose file this computer's disk refused, and why.
  std::vector<std::pair<Uuid, SyncFileError>> unwritable;
  // Downloads stopped to leave the disk room.
  bool stoppedForSpace = false;
};

Output run(SyncServer& server, Input input);

// Where the file of another computer's capture lies, or nullopt when its
// name is no usable file name.
std::optional<std::filesystem::path> localFile(const std::filesystem::path& filesFolder, const SyncedCapture& capture);

}  // namespace pictrove::SyncCycle
