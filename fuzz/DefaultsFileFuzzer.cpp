// "defaults.json": the settings record and the other records kept in it,
// read and written back.
#include "Core/Actions/ActionRecents.h"
#include "Core/Agents/AgentSettings.h"
#include "Core/Base/FileDefaultsStore.h"
#include "Core/Capture/RememberedArea.h"
#include "Core/Settings/CapturePreferences.h"
#include "Core/Sync/SyncPreferences.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto& scratch = fuzz::Scratch::shared();
  FileDefaultsStore store(scratch.file("defaults.json", fuzz::text(data, size)));
  auto preferences = CapturePreferences::load(store);
  AgentSettings::load(store);
  SyncPreferences::load(store);
  ActionRecents::load(store);
  RememberedArea::load(store);
  preferences.save(store);
  // The record written reads back as itself.
  FileDefaultsStore again(store.path());
  if (CapturePreferences::load(again).toJson() != preferences.toJson()) std::abort();
  scratch.clear();
  return 0;
}
