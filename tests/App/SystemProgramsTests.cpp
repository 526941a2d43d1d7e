// What the system says of a program, read from this computer's own files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "App/Agents/ProgramImage.h"
#include "App/Agents/SystemPrograms.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

ProcessInfo::Program programAt(const fs::path& path) {
  const fs::path real = fs::canonical(path);
  struct stat status {};
  EXPECT_EQ(::stat(real.c_str(), &status), 0) << path;
  return {real.string(), static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          status.st_uid};
}

// The system's shells and launchers are known by their files: a program
// behind many names, or a copy given a shell's name, is not one of them.
TEST(SystemPrograms, PassThroughIsTheSystemsOwnFile) {
  const SystemPrograms system;
  for (const char* program : {"/bin/sh", "/usr/bin/bash", "/usr/bin/env", "/usr/bin/timeout", "/usr/bin/nice"})
    EXPECT_TRUE(system.isPassThrough(programAt(program))) << program;
  TemporaryFolder folder;
  fs::copy_file("/usr/bin/dash", folder.path() / "sh");
  for (const fs::path& program : {fs::path("/usr/bin/busybox"), folder.path() / "sh", fs::path("/usr/bin/gawk")})
    EXPECT_FALSE(system.isPassThrough(programAt(program))) << program;

  // A name of the set that leads to a file named otherwise is a program
  // behind many names: busybox as the system's "sh".
  TemporaryFolder commands;
  fs::create_symlink("/usr/bin/busybox", commands.path() / "sh");
  SystemPrograms::Folders folders = system.folders();
  folders.commands = {commands.path()};
  EXPECT_FALSE(SystemPrograms(folders).isPassThrough(programAt("/usr/bin/busybox")));
}

// An application is what an entry of the system's starts by itself, outside
// a terminal; the system's other programs, wherever a copy of them lies, are
// tools any script may run.
TEST(SystemPrograms, ApplicationsAreWhatTheDesktopStartsByThemselves) {
  const SystemPrograms system;
  EXPECT_TRUE(system.isInstalledForSystem(programAt("/usr/bin/xterm")));
  EXPECT_TRUE(system.isApplication(programAt("/usr/bin/xterm")));
  // An entry that runs it in a terminal, and no entry at all.
  for (const char* tool : {"/usr/bin/python3.11", "/usr/bin/gawk", "/usr/bin/busybox", "/usr/bin/tclsh8.6"})
    EXPECT_FALSE(system.isApplication(programAt(tool))) << tool;

  // Entries others may write to count for nothing.
  TemporaryFolder data;
  fs::create_directories(data.path() / "applications");
  std::ofstream(data.path() / "applications" / "awk.desktop")
      << "[Desktop Entry]\nType=Application\nExec=/usr/bin/gawk\n";
  SystemPrograms::Folders folders = system.folders();
  folders.applications = {data.path()};
  EXPECT_FALSE(SystemPrograms(folders).isApplication(programAt("/usr/bin/gawk")));

  // A copy is what it copies.
  TemporaryFolder folder;
  fs::copy_file("/usr/bin/busybox", folder.path() / "agent");
  const int fd = ::open((folder.path() / "agent").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto original = system.copiedCommand(fd);
  ::close(fd);
  ASSERT_TRUE(original);
  EXPECT_EQ(original->inode, programAt("/usr/bin/busybox").inode);
  EXPECT_FALSE(system.isInstalledForSystem(programAt(folder.path() / "agent")));
}

// The loader is known by its file's structure, not its name; interpreters
// by the functions they export to their modules.
TEST(ProgramImage, TellsTheLoaderAndProgramsThatOfferFunctions) {
  struct Case {
    fs::path file;
    bool loader, offersFunctions;
  };
  TemporaryFolder folder;
  fs::path loader;
  for (const char* candidate : {"/lib64/ld-linux-x86-64.so.2", "/lib/ld-linux-aarch64.so.1", "/lib/ld-linux.so.2"})
    if (loader.empty() && fs::exists(candidate)) loader = candidate;
  ASSERT_FALSE(loader.empty());
  fs::copy_file(loader, folder.path() / "agent");
  const Case cases[] = {
      {loader, true, true},
      {folder.path() / "agent", true, true},
      {"/usr/bin/python3.11", false, true},
      {"/usr/bin/bash", false, true},
      {"/usr/bin/xterm", false, false},
      {"/usr/bin/busybox", false, false},
      {"/usr/bin/timeout", false, false},
  };
  for (const Case& c : cases) {
    const int fd = ::open(c.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << c.file;
    const auto image = ProgramImage::read(fd);
    ::close(fd);
    ASSERT_TRUE(image) << c.file;
    EXPECT_EQ(image->loader, c.loader) << c.file;
    EXPECT_EQ(image->offersFunctions, c.offersFunctions) << c.file;
  }
  // A script, a cut ELF file and an empty one are no programs.
  std::ofstream(folder.path() / "script") << "#!/bin/sh\necho\n";
  {
    std::ifstream in("/usr/bin/timeout", std::ios::binary);
    std::string head(200, '\0');
    in.read(head.data(), 200);
    std::ofstream(folder.path() / "cut", std::ios::binary) << head;
  }
  std::ofstream(folder.path() / "empty");
  for (const char* name : {"script", "cut", "empty"}) {
    const int fd = ::open((folder.path() / name).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(ProgramImage::read(fd)) << name;
    ::close(fd);
  }
}

}  // namespace
}  // namespace pictrove
