/*
 * Keeps a launcher entry and an icon in the person's data folder in step with the running bundle.
 * Places::from turns the environment into folders; follow reads the entry there now and then
 * leaves, removes or writes the two files. The marker line decides ownership: an entry without it
 * ends follow before anything is touched. On the writing path the icon goes first and the entry
 * last.
 */
#include "Intents/UserLauncher.h"

#include <system_error>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Intents/DesktopFiles.h"

namespace pictrove::UserLauncher {

namespace {

constexpr const char* iconName = "dev.lumvik.pictrove.svg";
// Larger than any entry or icon of ours.
constexpr std::size_t cap = 4 * 1024 * 1024;

std::optional<std::string> readOf(const std::filesystem::path& file) {
  std::error_code error;
  return AtomicFile::read(file, cap, error);
}

// The marker has to fill a whole line, with a newline on both sides, so the same words inside a
// longer value don't count. follow puts it right after the header line, which meets this.
bool ours(const std::optional<std::string>& text) {
  return text && text->find(std::string("\n") + marker + "\n") != std::string::npos;
}

}  // namespace

Places Places::from(const Environment& environment) {
  Places places;
  const std::filesystem::path home = environment("HOME").value_or("/");
  // Relative values are ignored, as the base-directory rules ask.
  if (auto value = environment("XDG_DATA_HOME"); value && value->starts_with('/')) places.dataHome = *value;
  else places.dataHome = home / ".local/share";
  std::string dirs = environment("XDG_DATA_DIRS").value_or("");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  // The bound includes size() so that the last piece is handled like the others. For "/a:/b" (size
  // 5) start goes 0, 3, 6 and the loop ends; empty and relative pieces are dropped, and the order
  // is kept.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') places.dataDirs.emplace_back(dir);
    start = end + 1;
  }
  return places;
}

std::filesystem::path Places::entry() const {
  return dataHome / "applications" / std::string(DesktopFiles::launcherFileName);
}

std::filesystem::path Places::icon() const { return dataHome / "icons/hicolor/scalable/apps" / iconName; }

std::optional<std::string> follow(const Places& places, const std::filesystem::path& program,
                                  const std::filesystem::path& iconFile) {
  const std::optional<std::string> present = readOf(places.entry());
  // Someone's own entry (an installation into the home folder, say) stays.
  if (present && !ours(present)) return std::nullopt;
  std::error_code error;
  for (const std::filesystem::path& dir : places.dataDirs) {
    // The error overload keeps exists from throwing: a folder that can't be examined counts as one
    // without an entry.
    if (!std::filesystem::exists(dir / "applications" / std::string(DesktopFiles::launcherFileName), error)) continue;
    // Installed: the installation's entry and icon are the desktop's.
    if (present) {
      // An entry present at this point is known to carry the marker, since others returned above.
      std::filesystem::remove(places.entry(), error);
      std::filesystem::remove(places.icon(), error);
    }
    return std::nullopt;
  }
  std::optional<std::string> text = DesktopFiles::launcher(program.string());
  if (!text) return std::nullopt;
  const std::string header = "[Desktop Entry]\n";
  // Text that doesn't open with the header can't be marked and isn't written: without the marker
  // the next call would take the entry for someone else's.
  if (text->starts_with(header)) text->insert(header.size(), std::string(marker) + "\n");
  else return std::nullopt;

  const std::optional<std::string> icon = readOf(iconFile);
  // An icon file that can't be read skips only the icon; the entry is still brought up to date.
  if (icon && readOf(places.icon()) != icon) {
    error = PrivateDirectory::makeMissing(places.icon().parent_path());
    if (std::error_code failed = AtomicFile::write(places.icon(), *icon))
      return "Pictrove couldn't write its icon for the desktop (" + failed.message() + ").";
  }
  // Compared with the marker included, so an unchanged entry isn't rewritten.
  if (present == text) return std::nullopt;
  error = PrivateDirectory::makeMissing(places.entry().parent_path());
  if (std::error_code failed = AtomicFile::write(places.entry(), *text))
    return "Pictrove couldn't write its launcher entry for the desktop (" + failed.message() + ").";
  return std::nullopt;
}

}  // namespace pictrove::UserLauncher
