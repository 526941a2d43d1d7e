#pragma once
// Where the application keeps its files, from the XDG base directories.
#include <filesystem>
#include <system_error>

#include "Platform/PrivateFolder.h"

namespace pictrove {

struct AppPaths {
  std::filesystem::path home;
  std::filesystem::path settingsFile;   // $XDG_CONFIG_HOME/pictrove/defaults.json
  std::filesystem::path dataFolder;     // $XDG_DATA_HOME/Pictrove
  std::filesystem::path cacheFolder;    // $XDG_CACHE_HOME/pictrove
  PrivateFolder::Environment environment;

  static AppPaths fromEnvironment(PrivateFolder::Environment environment);

  std::filesystem::path historyFile() const { return dataFolder / "History.json"; }
  std::filesystem::path historyFolder() const { return dataFolder / "History"; }
  std::filesystem::path searchIndexFile() const { return dataFolder / "SearchIndex.json"; }
  std::filesystem::path unsavedRecordingsFolder() const { return dataFolder / "Unsaved Recordings"; }
  // A folder per recording while it is made: private, and on disk rather
  // than in the memory-backed runtime folder, since recordings are large.
  std::filesystem::path recordingScratchFolder() const { return cacheFolder / "Pictrove Recordings"; }

  // "Pictrove Held" in the private temporary folder, made and checked on
  // every call; empty with `error` set when it cannot be used.
  std::filesystem::path holdingFolder(std::error_code& error) const;
};

}  // namespace pictrove
