#pragma once
// What /proc tells about a process of this user: its program, parent,
// environment and whether it still runs.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictrove::ProcessInfo {

// The resolved path of the process's program; one replaced or removed since
// it started is named by the path it came from.
std::optional<std::string> executable(pid_t pid);
// Its program's path (as executable() gives it) and file, from one opening of
// it: the file is the one the process runs, even where another was put at
// its path since.
struct Program {
  std::string path;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t owner = 0;
};
std::optional<Program> program(pid_t pid);
// When the process started, in clock ticks after boot: with the pid, it tells
// one process from a later one given the same id.
std::optional<std::uint64_t> startTime(pid_t pid);
// Its parent and start, from one reading of /proc.
struct Status {
  pid_t parent = 0;
  std::uint64_t startTime = 0;
};
std::optional<Status> status(pid_t pid);
// Exists and has not ended (a zombie has ended).
bool isRunning(pid_t pid);
// The environment it started with, "NAME=value" entries; nothing when it
// can't be read.
std::optional<std::vector<std::string>> environment(pid_t pid);
// Its memory that may run code, as /proc/<pid>/maps lists it: the file each
// stretch comes from (its path, device and inode) or, for memory no file
// backs, an empty path or the kernel's name for it ("[vdso]"). Nothing when
// the list can't be read.
struct Mapping {
  std::string path;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
std::optional<std::vector<Mapping>> executableMappings(pid_t pid);
// The process tracing it (a debugger can put any code in it), 0 for none;
// nothing when its status can't be read.
std::optional<pid_t> tracer(pid_t pid);
// Every process id listed in /proc.
std::vector<pid_t> all();

}  // namespace pictrove::ProcessInfo
