// The folders the application keeps its files in and saves captures to, from
// the environment and the desktop's user-dirs.dirs.
#include <gtest/gtest.h>

#include <fstream>

#include "App/Shell/AppPaths.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

TEST(AppPaths, CapturesGoWhereTheDesktopKeepsPicturesAndVideos) {
  TemporaryFolder folder;
  const std::filesystem::path home = folder.path() / "home", config = folder.path() / "config";
  std::filesystem::create_directories(config);
  const Environment environment = environmentOf({"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string()});

  // No user-dirs.dirs: home itself, as xdg-user-dir answers.
  EXPECT_EQ(AppPaths::fromEnvironment(environment).saveFolders, (SaveFolders{home / "Screenshots", home / "Screencasts"}));

  std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"/srv/videos\"\n";
  const AppPaths paths = AppPaths::fromEnvironment(environment);
  EXPECT_EQ(paths.saveFolders, (SaveFolders{home / "Bilder" / "Screenshots", "/srv/videos/Screencasts"}));
  EXPECT_EQ(paths.settingsFile, config / "pictrove" / "defaults.json");
}

}  // namespace
}  // namespace pictrove
