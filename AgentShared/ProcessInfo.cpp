/*
 * Answers questions about processes by reading Linux's /proc and parsing its text. Each call opens
 * the entries afresh and keeps nothing, so an id may have ended or been reused between two calls;
 * the start time tells such processes apart. What is missing, unreadable or malformed comes back
 * as an empty optional, as false, or as an empty list of ids. The parent, the start time and the
 * running check all rest on one parser of the stat line, and both lookups of a program share the
 * handling of deleted files.
 */
#include "AgentShared/ProcessInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace pictrove::ProcessInfo {

namespace {

std::string procPath(pid_t pid, const char* entry) { return "/proc/" + std::to_string(pid) + "/" + entry; }

std::optional<std::string> readLink(const std::string& path) {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  // readlink cuts a long target without saying so, so a full buffer counts as a failure; the
  // longest path accepted has 4095 bytes.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

// Reads to the end instead of asking for a size, which /proc files report as zero. The limit is
// checked only between chunks, so the text can pass it by up to 4095 bytes, and reaching it is no
// error: a caller that can't use a cut text must compare the size itself.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[4096];
  while (text.size() < limit) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The fields of /proc/<pid>/stat after the program name, which may itself
// hold spaces and parentheses.
std::optional<std::string> statusFields(pid_t pid) {
  auto stat = readSmallFile(procPath(pid, "stat"), 4096);
  if (!stat) return std::nullopt;
  // The last parenthesis ends the name, since only a state letter and numbers follow it: "42 (a)
  // b) S 1" gives "S 1".
  auto close = stat->rfind(')');
  // Keeps substr from throwing on a short line; a line ending right after the space gives an empty
  // text.
  if (close == std::string::npos || close + 2 > stat->size()) return std::nullopt;
  return stat->substr(close + 2);
}

// A program replaced or removed while it runs (a rebuild, an upgrade) reads
// as "<path> (deleted)"; it still came from that path. A file that really
// has that name keeps it.
std::optional<std::string> programPath(const std::string& link) {
  auto path = readLink(link);
  constexpr std::string_view deleted = " (deleted)";
  if (path && path->ends_with(deleted)) {
    struct stat status {};
    // Any failure of lstat, not only a missing file, drops the ten characters of the suffix.
    if (::lstat(path->c_str(), &status) != 0) path->resize(path->size() - deleted.size());
  }
  return path;
}

}  // namespace

std::optional<std::string> executable(pid_t pid) { return programPath(procPath(pid, "exe")); }

// O_PATH gives a handle without opening the program for reading, which is enough for fstat and for
// its link under /proc/self/fd. The user id in the result is the file's owner, not the user the
// process runs as.
std::optional<Program> program(pid_t pid) {
  // The link opened is the file itself; its path and its identity are then
  // both read from that one opening.
  int fd = ::open(procPath(pid, "exe").c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<Program> found;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    if (auto path = programPath("/proc/self/fd/" + std::to_string(fd)))
      found = Program{*path, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::uint32_t>(status.st_uid)};
  }
  ::close(fd);
  return found;
}

std::optional<Status> status(pid_t pid) {
  auto fields = statusFields(pid);
  if (!fields) return std::nullopt;
  const char* end = fields->data() + fields->size();
  // "<state> <ppid> ...": the parent is the 2nd field after the name, the
  // start (field 22 of the whole line) the 20th.
  auto number = [&](int skip, auto& value) {
    // Passes `skip` spaces and parses the number there. In "S 812 ..." a skip of 1 lands on 812; a
    // skip of 19 lands on the 20th field.
    std::size_t start = 0;
    for (int skipped = 0; skipped < skip; ++skipped) {
      start = fields->find(' ', start);
      if (start == std::string::npos) return false;
      ++start;
    }
    const char* begin = fields->data() + start;
    auto [next, error] = std::from_chars(begin, end, value);
    return error == std::errc() && next != begin;
  };
  Status status;
  // Both numbers or nothing, so a caller never gets a half-filled Status.
  if (!number(1, status.parent) || !number(19, status.startTime)) return std::nullopt;
  return status;
}

// Counted in clock ticks since boot, not as a time of day.
std::optional<std::uint64_t> startTime(pid_t pid) {
  auto found = status(pid);
  if (!found) return std::nullopt;
  return found->startTime;
}

bool isRunning(pid_t pid) {
  if (pid <= 0) return false;
  auto fields = statusFields(pid);
  if (!fields || fields->empty()) return false;
  // A zombie keeps its /proc entry until its parent collects it, so the entry alone doesn't prove
  // that the program still runs.
  return (*fields)[0] != 'Z' && (*fields)[0] != 'X' && (*fields)[0] != 'x';
}

namespace {

// The zero that ends the last word adds no empty one: "A=1", zero, "B=2", zero gives two words.
// Two zeros in a row do give an empty word.
std::vector<std::string> splitAtZeros(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

// These are the variables the process was started with; later changes it makes with setenv don't
// show. A list longer than the limit of 1 MiB is cut, and its last entry may be partial.
std::optional<std::vector<std::string>> environment(pid_t pid) {
  auto text = readSmallFile(procPath(pid, "environ"), 1 << 20);
  if (!text) return std::nullopt;
  return splitAtZeros(*text);
}

// One malformed line voids the whole result, so a list that is returned has no silent gaps.
std::optional<std::vector<Mapping>> executableMappings(pid_t pid) {
  constexpr std::size_t limit = 64 << 20;
  auto text = readSmallFile(procPath(pid, "maps"), limit);
  // A list cut short would leave out what it holds last.
  if (!text || text->size() >= limit) return std::nullopt;
  std::vector<Mapping> mappings;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string_view line(text->data() + start, end - start);
    start = end + 1;
    // "start-end perms offset major:minor inode   path"
    std::string_view fields[5];
    std::size_t at = 0;
    for (auto& field : fields) {
      while (at < line.size() && line[at] == ' ') ++at;
      // The min turns "no more spaces" into the end of the line, so missing fields come out empty.
      const std::size_t stop = std::min(line.find(' ', at), line.size());
      field = line.substr(at, stop - at);
      at = stop;
    }
    if (fields[4].empty()) return std::nullopt;
    // Permissions read like "r-xp", with the execute flag third.
    if (fields[1].size() < 3 || fields[1][2] != 'x') continue;
    while (at < line.size() && line[at] == ' ') ++at;
    Mapping mapping;
    // The path is the whole rest of the line, since it may hold spaces; it is empty for a mapping
    // without a name.
    mapping.path = std::string(line.substr(at));
    const auto colon = fields[3].find(':');
    unsigned major = 0, minor = 0;
    // The number must fill its field. The device is hexadecimal and the inode decimal: "08:1a 42"
    // gives major 8, minor 26 and inode 42.
    const auto parse = [](std::string_view text, auto& value, int base) {
      auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
      return error == std::errc() && next == text.data() + text.size() && !text.empty();
    };
    if (colon == std::string_view::npos || !parse(fields[3].substr(0, colon), major, 16) ||
        !parse(fields[3].substr(colon + 1), minor, 16) || !parse(fields[4], mapping.inode, 10))
      return std::nullopt;
    mapping.device = makedev(major, minor);
    mappings.push_back(std::move(mapping));
  }
  return mappings;
}

// The result is 0 when nothing traces the process, which differs from an empty one, when that
// can't be told.
std::optional<pid_t> tracer(pid_t pid) {
  auto text = readSmallFile(procPath(pid, "status"), 1 << 16);
  if (!text) return std::nullopt;
  // The newline ties the key to the start of a line, so the same words within another line don't
  // match.
  constexpr std::string_view key = "\nTracerPid:";
  const auto at = text->find(key);
  if (at == std::string::npos) return std::nullopt;
  std::size_t begin = at + key.size();
  while (begin < text->size() && ((*text)[begin] == ' ' || (*text)[begin] == '\t')) ++begin;
  pid_t value = 0;
  auto [next, error] = std::from_chars(text->data() + begin, text->data() + text->size(), value);
  if (error != std::errc() || next == text->data() + begin) return std::nullopt;
  return value;
}

// A snapshot: a listed process may be gone before the caller looks at it.
std::vector<pid_t> all() {
  std::vector<pid_t> ids;
  DIR* folder = ::opendir("/proc");
  if (folder == nullptr) return ids;
  while (const dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    const char* end = name + std::char_traits<char>::length(name);
    pid_t value = 0;
    auto [next, error] = std::from_chars(name, end, value);
    // Only names that are a number throughout are processes: "1234" is kept, "self" is not.
    if (error == std::errc() && next == end && value > 0) ids.push_back(value);
  }
  ::closedir(folder);
  return ids;
}

}  // namespace pictrove::ProcessInfo
