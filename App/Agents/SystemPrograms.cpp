/*
 * Answers questions about a program or a mapped file by comparing it with this system's folders
 * and entries. ofThisSystem gathers the folders that the queries look in. Most queries match by
 * device and inode, so the name a program goes by doesn't decide; copiedCommand compares contents
 * instead. applications runs each desktop or D-Bus entry through readEntry, execWords and
 * startedProgram to find the program it starts. Folders and files that can't be resolved or
 * examined are skipped.
 */
#include "App/Agents/SystemPrograms.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace pictrove {

namespace fs = std::filesystem;

namespace {

// The names walked past when naming a caller: the shells and launchers that
// run the program they are told to.
constexpr std::array<std::string_view, 16> passThroughNames{
    "sh",  "bash", "zsh", "fish",  "dash", "ksh",     "tcsh",  "csh",
    "env", "login", "sandbox-exec", "nohup", "nice", "timeout", "xargs", "script"};

bool isPassThroughName(std::string_view name) {
  return std::find(passThroughNames.begin(), passThroughNames.end(), name) != passThroughNames.end();
}

// Root's, and no one else may change it.
bool isRootsAlone(const struct stat& status) { return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

// Compares text only, so links and ".." must be resolved beforehand. The slash after the base is
// required: "/usr" holds "/usr/bin/env", but neither "/usrlocal/env" nor "/usr" itself.
bool isWithin(const fs::path& path, const fs::path& folder) {
  const std::string& text = path.native();
  const std::string& base = folder.native();
  if (base.empty()) return false;
  if (base == "/") return true;
  return text.size() > base.size() && text.starts_with(base) && text[base.size()] == '/';
}

// A folder that is root's alone, as are the folders above it.
bool isRootsFolder(const fs::path& folder) {
  fs::path at = folder;
  for (;;) {
    struct stat status {};
    // Whoever can write to a folder can replace what is in it, so a single level that others may
    // change, or that can't be examined, rules out the whole path.
    if (::stat(at.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || !isRootsAlone(status)) return false;
    if (at == at.root_path() || !at.has_parent_path()) return true;
    at = at.parent_path();
  }
}

// Collects the folders named in a loader configuration file, following its include lines
// recursively. A file that can't be opened adds nothing. The folders are taken as written;
// resolvedFolders filters them afterwards.
void addLoaderFolders(const fs::path& file, std::vector<fs::path>& into, int depth) {
  // Files may include each other in a circle. The bound ends that: the first file is depth 0, and
  // nothing deeper than 8 is read.
  if (depth > 8) return;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "include") {
      std::string pattern;
      while (words >> pattern) {
        // A relative pattern counts from the folder of the file that includes it, not from the
        // working directory.
        fs::path full = pattern.starts_with('/') ? fs::path(pattern) : file.parent_path() / pattern;
        glob_t found{};
        if (::glob(full.c_str(), 0, nullptr, &found) == 0)
          for (std::size_t i = 0; i < found.gl_pathc; ++i) addLoaderFolders(found.gl_pathv[i], into, depth + 1);
        ::globfree(&found);
      }
      continue;
    }
    if (word.starts_with('/')) into.emplace_back(word);
  }
}

// Resolves links, then keeps the folders that are root's alone, each once and in the order given.
// Where /bin is a link to /usr/bin, listing both leaves one entry. Folders that don't exist fail
// to resolve and are left out.
std::vector<fs::path> resolvedFolders(const std::vector<fs::path>& candidates) {
  std::vector<fs::path> folders;
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    const fs::path real = fs::canonical(candidate, error);
    if (error || !isRootsFolder(real)) continue;
    if (std::find(folders.begin(), folders.end(), real) == folders.end()) folders.push_back(real);
  }
  return folders;
}

// The words of an Exec line, with the entry format's quoting undone.
std::vector<std::string> execWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a backslash makes the next character literal, so \" doesn't end the quoted
      // part. Outside quotes a backslash is kept as an ordinary character.
      if (c == '\\' && i + 1 < line.size()) word += line[++i];
      else if (c == '"') quoted = false;
      else word += c;
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      // The string may just have been moved from, so it is cleared to a known state before the
      // next word.
      word.clear();
      inWord = false;
      continue;
    }
    // Kept apart from whether word is empty, so that a pair of quotes with nothing between them
    // still counts as a word.
    inWord = true;
    if (c == '"') quoted = true;
    else word += c;
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// The program an entry starts by itself: its first word, when every other
// is an option or a field code for the files it opens, so nothing is handed
// to it to run.
std::optional<std::string> startedProgram(const std::vector<std::string>& words) {
  // "viewer --new %f" gives "viewer", while "sh -c tool" gives nothing, because "tool" is neither
  // an option nor a field code and might be what the shell is to run.
  if (words.empty()) return std::nullopt;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool fieldCode = w.size() == 2 && w[0] == '%';
    if (!fieldCode && !w.starts_with('-')) return std::nullopt;
  }
  return words[0];
}

// What readEntry takes from one file. application starts out true, so an entry without Type or
// Terminal keys, as D-Bus service files are, still counts.
struct Entry {
  std::string exec;
  bool application = true;
};

// The Exec of the entry's main group, and whether it starts an application
// outside a terminal.
Entry readEntry(const fs::path& file, std::string_view group) {
  Entry entry;
  std::ifstream in(file);
  std::string line;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      // The whole header must match, so keys in other groups, such as a desktop entry's extra
      // actions, don't replace the main Exec.
      inGroup = line == "[" + std::string(group) + "]";
      continue;
    }
    if (!inGroup) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Splits at the first equals sign only, so a value may contain more: "Exec=tool --mode=x"
    // gives the value "tool --mode=x". Spaces around the sign are dropped.
    std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    if (key == "Exec") entry.exec = value;
    if (key == "Terminal" && value == "true") entry.application = false;
    if (key == "Type" && value != "Application") entry.application = false;
  }
  return entry;
}

}  // namespace

SystemPrograms::Folders SystemPrograms::ofThisSystem() {
  Folders folders;
  // The order matters to applications and copiedCommand, which stop at the first folder with a
  // match. The folders are left unresolved here, and links are followed when they are searched.
  folders.commands = {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"};
  folders.system = resolvedFolders({"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/opt", "/snap"});
  // The loader always looks in its own folders, besides those it is told of.
  std::vector<fs::path> libraries = {"/lib", "/usr/lib", "/lib64", "/usr/lib64", "/lib32", "/usr/lib32"};
  addLoaderFolders("/etc/ld.so.conf", libraries, 0);
  folders.libraries = resolvedFolders(libraries);
  std::vector<fs::path> data;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // An empty variable is treated like an unset one and gives the usual default.
  std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ':');)
    if (item.starts_with('/')) data.emplace_back(item);
  // The environment can name any folder, but those that someone besides root may change are
  // dropped here.
  folders.applications = resolvedFolders(data);
  return folders;
}

// Looks up every pass-through name in every command folder and compares the file found with the
// program by device and inode. A shell started under another name through a hard link is therefore
// still recognised.
bool SystemPrograms::isPassThrough(const ProcessInfo::Program& program) const {
  for (const fs::path& folder : folders_.commands) {
    for (std::string_view name : passThroughNames) {
      std::error_code error;
      const fs::path real = fs::canonical(folder / name, error);
      // The resolved name must be on the list too. "sh" linked to "dash" passes, but a name linked
      // to some other program doesn't make that program a pass-through one.
      if (error || !isPassThroughName(real.filename().native())) continue;
      struct stat status {};
      if (::stat(real.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !isRootsAlone(status)) continue;
      if (static_cast<std::uint64_t>(status.st_dev) == program.device &&
          static_cast<std::uint64_t>(status.st_ino) == program.inode)
        return true;
    }
  }
  return false;
}

bool SystemPrograms::isInstalledForSystem(const ProcessInfo::Program& program) const {
  // Being in a system folder isn't enough: a file there that belongs to another user doesn't
  // count.
  if (program.owner != 0) return false;
  return std::any_of(folders_.system.begin(), folders_.system.end(),
                     [&](const fs::path& folder) { return isWithin(program.path, folder); });
}

// The entries are read afresh on each call, so newly installed ones count at once, at the price of
// walking all the folders.
bool SystemPrograms::isApplication(const ProcessInfo::Program& program) const {
  return applications().contains({program.device, program.inode});
}

// Gives the device and inode of each program that an entry starts. Several entries for one program
// collapse into one element of the set.
std::set<SystemPrograms::Identity> SystemPrograms::applications() const {
  std::set<Identity> found;
  auto add = [&](const fs::path& file, std::string_view group) {
    struct stat status {};
    // The entry must be root's alone, since its text decides which program is accepted.
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !isRootsAlone(status)) return;
    const Entry entry = readEntry(file, group);
    if (!entry.application) return;
    const auto program = startedProgram(execWords(entry.exec));
    if (!program) return;
    std::vector<fs::path> candidates;
    // A full path is taken as it is and a bare name is searched for in the command folders. A
    // relative path with a slash yields no candidates, so its entry adds nothing.
    if (program->starts_with('/')) candidates.emplace_back(*program);
    else if (program->find('/') == std::string::npos)
      for (const fs::path& folder : folders_.commands) candidates.push_back(folder / *program);
    for (const fs::path& candidate : candidates) {
      struct stat target {};
      if (::stat(candidate.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
        found.insert({static_cast<std::uint64_t>(target.st_dev), static_cast<std::uint64_t>(target.st_ino)});
        // The first regular file wins, as in a search along PATH; a program of the same name in a
        // later folder isn't added.
        break;
      }
    }
  };
  for (const fs::path& data : folders_.applications) {
    std::error_code error;
    // Entries in folders root alone may change.
    if (isRootsFolder(data / "applications"))
      for (fs::recursive_directory_iterator it(data / "applications", error), end; !error && it != end;
           it.increment(error))
        if (it->path().extension() == ".desktop" && isRootsFolder(it->path().parent_path()))
          add(it->path(), "Desktop Entry");
    // Unlike the desktop entries, service files are read from this folder only, not from folders
    // below it.
    if (isRootsFolder(data / "dbus-1" / "services"))
      for (fs::directory_iterator it(data / "dbus-1" / "services", error), end; !error && it != end;
           it.increment(error))
        if (it->path().extension() == ".service") add(it->path(), "D-BUS Service");
  }
  return found;
}

namespace {

// Compares in blocks of 64 KiB: 100,000 bytes are read as 65,536 and then 34,464. pread leaves
// both file positions alone. A short or failed read counts as a difference, so a file that shrinks
// meanwhile doesn't match.
bool sameBytes(int a, int b, std::uint64_t size) {
  std::vector<char> left(1 << 16), right(1 << 16);
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left.size(), size - at));
    if (::pread(a, left.data(), want, static_cast<off_t>(at)) != static_cast<ssize_t>(want) ||
        ::pread(b, right.data(), want, static_cast<off_t>(at)) != static_cast<ssize_t>(want) ||
        std::memcmp(left.data(), right.data(), want) != 0)
      return false;
    at += want;
  }
  return true;
}

}  // namespace

// Finds a command whose contents equal those of the open file and gives that command's path and
// identity, not the copy's. The owner is set to 0 because isRootsAlone has already established it.
std::optional<ProcessInfo::Program> SystemPrograms::copiedCommand(int fd) const {
  struct stat own {};
  // An empty file is refused because it would equal every other empty file.
  if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_size == 0) return std::nullopt;
  std::vector<fs::path> seen;
  for (const fs::path& listed : folders_.commands) {
    std::error_code error;
    const fs::path folder = fs::canonical(listed, error);
    // Several listed folders may resolve to the same one; seen makes sure it is scanned once.
    if (error || std::find(seen.begin(), seen.end(), folder) != seen.end() || !isRootsFolder(folder)) continue;
    seen.push_back(folder);
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) continue;
    // On success the stream takes over the descriptor and closedir closes it, so it is closed by
    // hand only when this call fails.
    DIR* entries = ::fdopendir(directory);
    if (entries == nullptr) {
      ::close(directory);
      continue;
    }
    std::optional<ProcessInfo::Program> found;
    while (!found) {
      const dirent* entry = ::readdir(entries);
      if (entry == nullptr) break;
      struct stat status {};
      // Flags of 0 follow links, so a linked command is judged by its target. Comparing sizes
      // first spares reading almost every file in the folder.
      if (::fstatat(directory, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode) ||
          status.st_size != own.st_size || !isRootsAlone(status))
        continue;
      const int other = ::openat(directory, entry->d_name, O_RDONLY | O_CLOEXEC);
      if (other < 0) continue;
      if (sameBytes(fd, other, static_cast<std::uint64_t>(own.st_size)))
        found = ProcessInfo::Program{(folder / entry->d_name).string(), static_cast<std::uint64_t>(status.st_dev),
                                     static_cast<std::uint64_t>(status.st_ino), 0};
      ::close(other);
    }
    ::closedir(entries);
    if (found) return found;
  }
  return std::nullopt;
}

// Tells whether a mapped file is a library from the loader's folders and is still the file at that
// path. Location, ownership and identity must all agree.
bool SystemPrograms::isSystemLibrary(const ProcessInfo::Mapping& mapping) const {
  const fs::path path(mapping.path);
  // Mappings without a file behind them have no absolute path; Linux shows some as "[heap]" or
  // "[stack]".
  if (!path.is_absolute()) return false;
  const bool inFolder = std::any_of(folders_.libraries.begin(), folders_.libraries.end(),
                                    [&](const fs::path& folder) { return isWithin(path, folder); });
  if (!inFolder) return false;
  struct stat status {};
  // The path is examined now, but the mapping was made earlier. If the library has since been
  // replaced, as an upgrade does, the inode differs and the answer is no.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && isRootsAlone(status) &&
         static_cast<std::uint64_t>(status.st_dev) == mapping.device &&
         static_cast<std::uint64_t>(status.st_ino) == mapping.inode;
}

}  // namespace pictrove
