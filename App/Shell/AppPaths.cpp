#include "App/Shell/AppPaths.h"

namespace pictrove {

AppPaths AppPaths::fromEnvironment(PrivateFolder::Environment environment) {
  AppPaths paths;
  paths.environment = environment;
  paths.home = environment("HOME").value_or("/");
  auto base = [&](const char* variable, const char* fallback) {
    if (auto value = environment(variable)) return std::filesystem::path(*value);
    return paths.home / fallback;
  };
  paths.settingsFile = base("XDG_CONFIG_HOME", ".config") / "pictrove" / "defaults.json";
  paths.dataFolder = base("XDG_DATA_HOME", ".local/share") / "Pictrove";
  paths.cacheFolder = base("XDG_CACHE_HOME", ".cache") / "pictrove";
  return paths;
}

std::filesystem::path AppPaths::holdingFolder(std::error_code& error) const {
  return PrivateFolder::folder(environment, "Pictrove Held", error);
}

}  // namespace pictrove
