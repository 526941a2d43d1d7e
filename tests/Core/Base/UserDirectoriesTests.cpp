// The desktop's pictures and videos folders read as xdg-user-dir reads them,
// and the save folders made of them.
#include <gtest/gtest.h>

#include <fstream>

#include "Core/Base/UserDirectories.h"
#include "Core/Settings/SaveFolders.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

// One user-dirs.dirs content to compare on. An empty optional stands for a missing file, which is
// kept apart from a file that names none of the folders asked for.
struct Case {
  const char* name;
  std::optional<std::string> file;  // none: no user-dirs.dirs at all
};

// xdg-user-dir's answer for `name` with `file` as the private home's
// user-dirs.dirs, and nothing of the caller's XDG_*_DIR variables.
std::string xdgUserDir(const TemporaryFolder& root, const std::optional<std::string>& file, const char* name) {
  std::vector<std::string> environment = privateEnvironment(root.path());
  // An inherited XDG_PICTURES_DIR could otherwise answer for a folder the file doesn't set, and
  // the result would depend on who runs the test. The pattern would match XDG_RUNTIME_DIR as well,
  // while a name ending in _HOME stays.
  std::erase_if(environment, [](const std::string& entry) {
    return entry.starts_with("XDG_") && entry.find("_DIR=") != std::string::npos;
  });
  const std::filesystem::path dirs = root.path() / "config" / "user-dirs.dirs";
  // The cases share one root, so the file of the case before must go first, or a case without a
  // file would read it.
  std::filesystem::remove(dirs);
  // The stream is a temporary, closed and flushed at the end of this statement, so the program
  // started next sees the whole text.
  if (file) std::ofstream(dirs) << *file;
  ProgramRun run = runProgram("/usr/bin/xdg-user-dir", {name}, {.environment = environment});
  // An ASSERT can't be used in a function that returns a value, so a failed run is reported here
  // and the comparison still goes on.
  EXPECT_EQ(run.status, 0) << run.err;
  while (!run.out.empty() && (run.out.back() == '\n' || run.out.back() == '/')) run.out.pop_back();
  // Without its line end and trailing slashes, "/srv/media/pictures/" is compared as
  // "/srv/media/pictures".
  return run.out;
}

TEST(UserDirectories, ReadTheFoldersAsXdgUserDirDoes) {
  const Case cases[] = {
      {"no file", std::nullopt},
      {"the usual file",
       "# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n"},
      {"localised names with spaces", "XDG_PICTURES_DIR=\"$HOME/Meine Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Mes vidéos\"\n"},
      {"absolute folders", "XDG_PICTURES_DIR=\"/srv/media/pictures/\"\nXDG_VIDEOS_DIR=\"/srv/media/videos\"\n"},
      {"the last line counts", "\n  XDG_PICTURES_DIR=\"$HOME/Old\"\n#XDG_PICTURES_DIR=\"$HOME/Commented\"\n"
                                "XDG_PICTURES_DIR=\"$HOME/New\"\n"},
      {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\nXDG_VIDEOS_DIR=\"$HOME/\"\n"},
      {"unquoted", "XDG_PICTURES_DIR=$HOME/Pics\n"},
      {"escapes", "XDG_PICTURES_DIR=\"$HOME/Ann\\\"s \\$pics\"\n"},
      {"other folders only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n"},
  };
  TemporaryFolder root;
  // The expansion of $HOME agrees only if this is also the home folder that the private
  // environment gives the program.
  const std::filesystem::path home = root.path() / "home";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"PICTURES", "VIDEOS", "DESKTOP"})
      EXPECT_EQ(UserDirectories::folder(c.file.value_or(""), name, home).string(), xdgUserDir(root, c.file, name))
          << name;
  }
}

TEST(UserDirectories, RelativeFoldersAreLeftOutAndSaveFoldersGoBelowTheNamedOnes) {
  const std::filesystem::path home = "/home/ann";
  // A folder must be absolute or start with $HOME as a whole word, and the key must match to its
  // end, so $HOMEWORK and PICTURESQUE give nothing.
  EXPECT_EQ(UserDirectories::named("XDG_PICTURES_DIR=\"Pictures\"\n", "PICTURES", home), std::nullopt);
  EXPECT_EQ(UserDirectories::named("XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", "PICTURES", home), std::nullopt);
  EXPECT_EQ(UserDirectories::named("XDG_PICTURESQUE_DIR=\"/x\"\n", "PICTURES", home), std::nullopt);

  EXPECT_EQ(SaveFolders::fromUserDirectories("XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"/srv/v\"\n", home),
            (SaveFolders{"/home/ann/Bilder/Screenshots", "/srv/v/Screencasts"}));
  // With no file at all, both folders go directly below home.
  EXPECT_EQ(SaveFolders::fromUserDirectories(std::nullopt, home),
            (SaveFolders{"/home/ann/Screenshots", "/home/ann/Screencasts"}));
}

}  // namespace
}  // namespace pictrove
