// Which terminal program the launcher finds on PATH.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Platform/Linux/Commands/PosixCommandLauncher.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// A terminal left in the working folder is never found through an empty or
// relative PATH entry; one in an absolute entry is.
TEST(PosixCommandLauncher, FindsProgramsOnlyInAbsolutePathFolders) {
  TemporaryFolder folder;
  const fs::path bin = folder.path() / "bin";
  fs::create_directories(bin);
  for (const fs::path& p : {folder.path() / "xterm-here", bin / "xterm-there"}) {
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), 0755);
  }
  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  const char* saved = ::getenv("PATH");
  const std::string keep = saved != nullptr ? saved : "";
  struct Case {
    std::string path, program;
    std::optional<std::string> found;
  } cases[] = {
      {":" + bin.string(), "xterm-here", std::nullopt},
      {bin.string() + ":", "xterm-here", std::nullopt},
      {".:bin", "xterm-here", std::nullopt},
      {"bin", "xterm-there", std::nullopt},
      {"/nonexistent::" + bin.string(), "xterm-there", (bin / "xterm-there").string()},
  };
  PosixCommandLauncher launcher;
  for (const Case& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(launcher.find(c.program), c.found) << c.path << " " << c.program;
  }
  ::setenv("PATH", keep.c_str(), 1);
  fs::current_path(previous);
}

// No thread waits for a program: its end is noticed on the event loop, which
// reaps it and hands on its status.
TEST(PosixCommandLauncher, AProgramsEndIsReapedAndToldOnTheEventLoop) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  // No child of ours is left, ended or running (WNOWAIT leaves one to us).
  auto noChildren = [] {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
  };
  ASSERT_TRUE(noChildren());
  PosixCommandLauncher launcher;
  std::optional<int> status;
  ASSERT_EQ(launcher.run({"/bin/sh", "-c", "exit 3"}, [&](int s) { status = s; }), std::nullopt);
  EXPECT_TRUE(serveEventsUntil([&] { return status.has_value(); }));
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(noChildren());

  ASSERT_EQ(launcher.start({"/bin/sh", "-c", "sleep 0.2"}), std::nullopt);
  EXPECT_FALSE(noChildren());
  EXPECT_TRUE(serveEventsUntil(noChildren)) << "left as a zombie";
}

}  // namespace
}  // namespace pictrove
