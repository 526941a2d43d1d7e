#pragma once
// What the system itself says about a program, by its file's identity
// (device and inode), never by its name: whether it is one of the system's
// shells and launchers the caller's name is looked for above, whether it was
// installed for the system, whether the desktop starts it as an application,
// and whether a file a process runs code from is one of the system's
// libraries.
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "AgentShared/ProcessInfo.h"

namespace pictrove {

class SystemPrograms {
 public:
  struct Folders {
    // Where the system's commands are, in the order they are looked up.
    std::vector<std::filesystem::path> commands;
    // The system's own folders: a program root installed there is the system's.
    std::vector<std::filesystem::path> system;
    // The dynamic loader's folders, and everything below them.
    std::vector<std::filesystem::path> libraries;
    // Data folders whose "applications" and "dbus-1/services" entries name
    // the desktop's applications.
    std::vector<std::filesystem::path> applications;
  };
  // This computer's: the loader's folders from /etc/ld.so.conf, the data
  // folders from XDG_DATA_DIRS, each only when root's and no one else may
  // write to it.
  static Folders ofThisSystem();

  SystemPrograms() : SystemPrograms(ofThisSystem()) {}
  explicit SystemPrograms(Folders folders) : folders_(std::move(folders)) {}

  // One of the system's own shells and launchers (sh, bash, env, timeout…):
  // the very file the system runs under one of their names, where that file
  // is itself named so (a program behind many names, like busybox, isn't).
  bool isPassThrough(const ProcessInfo::Program& program) const;
  bool isInstalledForSystem(const ProcessInfo::Program& program) const;
  // An entry of the desktop starts this very file, in no terminal and with
  // nothing but options and the files it opens.
  bool isApplication(const ProcessInfo::Program& program) const;
  // The system's command whose bytes the open program file holds, when it is
  // a copy of one put somewhere else: judged as what it is a copy of.
  std::optional<ProcessInfo::Program> copiedCommand(int fd) const;
  // Root's file, no one else may write to, in the loader's folders, and
  // still the file the mapping came from.
  bool isSystemLibrary(const ProcessInfo::Mapping& mapping) const;

  const Folders& folders() const { return folders_; }

 private:
  using Identity = std::pair<std::uint64_t, std::uint64_t>;
  std::set<Identity> applications() const;

  Folders folders_;
};

}  // namespace pictrove
