/*
 * Looks for preferences files under a home folder, reads one into a dictionary behind checks of
 * its type and size, and picks the newest where several hold settings. That dictionary goes to
 * plan, which weighs it against the current settings, and the resulting plan goes to apply with
 * the ticked ids. Nothing is kept here between calls: files are found from the paths passed in,
 * and settings are read and written through the Target.
 */
#include "App/Import/CleanShotImporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QWidget>

#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"

namespace pictrove::CleanShotImporter {

namespace {

std::filesystem::path preferencesFile(const std::filesystem::path& home, std::string_view bundleID) {
  return preferencesFolder(home) / (std::string(bundleID) + ".plist");
}

}  // namespace

std::filesystem::path preferencesFolder(const std::filesystem::path& home) { return home / "Library" / "Preferences"; }

// lstat looks at the entry itself, so a link or a folder of that name counts as well, though read
// refuses both. True therefore doesn't promise that values finds settings.
bool isInstalled(const std::filesystem::path& home) {
  for (std::string_view id : CleanShotImport::bundleIDs) {
    struct stat info {};
    if (::lstat(preferencesFile(home, id).c_str(), &info) == 0) return true;
  }
  return false;
}

std::variant<PropertyList::Dictionary, ImportFileProblem> read(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return errno == ENOENT ? ImportFileProblem::missing : ImportFileProblem::unreadable;
  if (S_ISLNK(info.st_mode)) return ImportFileProblem::link;
  if (!S_ISREG(info.st_mode)) return ImportFileProblem::notRegularFile;
  // Non-blocking and without following: what is opened is what was looked at,
  // and a FIFO swapped in meanwhile can't hold us up.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ELOOP ? ImportFileProblem::link : ImportFileProblem::unreadable;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return ImportFileProblem::notRegularFile;
  }
  // The limit is 16 << 20, or 16,777,216 bytes: a file of exactly that size passes and one byte
  // more is refused before anything is read.
  if (info.st_size > sizeLimit) {
    ::close(fd);
    return ImportFileProblem::tooLarge;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal arrived before any data did; the read is tried again and not taken for a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return ImportFileProblem::unreadable;
    }
    if (got == 0) break;
    bytes.append(buffer, std::size_t(got));
    // A file that grew since it was looked at.
    if (std::int64_t(bytes.size()) > sizeLimit) {
      ::close(fd);
      return ImportFileProblem::tooLarge;
    }
  }
  ::close(fd);
  std::optional<PropertyList> parsed = PropertyList::parse(std::string_view(bytes));
  if (!parsed) return ImportFileProblem::notPropertyList;
  const auto* dictionary = parsed->as<PropertyList::Dictionary>();
  // A root of another type and an empty dictionary end alike, so a caller that gets a dictionary
  // can count on at least one key.
  if (!dictionary || dictionary->empty()) return ImportFileProblem::noSettings;
  return *dictionary;
}

std::optional<PropertyList::Dictionary> values(const std::filesystem::path& home) {
  std::optional<PropertyList::Dictionary> kept;
  std::optional<std::filesystem::file_time_type> keptDate;
  for (std::string_view id : CleanShotImport::bundleIDs) {
    std::filesystem::path file = preferencesFile(home, id);
    auto read = CleanShotImporter::read(file);
    auto* found = std::get_if<PropertyList::Dictionary>(&read);
    // A missing or refused file is passed over, so a newer unreadable one can't hide an older one
    // that has settings.
    if (!found) continue;
    std::error_code error;
    auto date = std::filesystem::last_write_time(file, error);
    // Without a readable date the file counts as the oldest possible and loses to one whose date
    // is known.
    if (error) date = std::filesystem::file_time_type::min();
    // keptDate is set together with kept, so it is read only once it has a value. With dates
    // 10:00, 12:00 and 12:00 the second file wins, as an equal date replaces nothing.
    if (!kept || date > *keptDate) {
      kept = std::move(*found);
      keptDate = date;
    }
  }
  return kept;
}

CleanShotImport::Plan plan(const PropertyList::Dictionary& values, const Target& target) {
  auto folderExists = [](const std::string& path) {
    std::error_code error;
    // This overload answers false for a path that can't be examined, where the one without an
    // error code would throw out of the planning.
    return std::filesystem::is_directory(path, error);
  };
  return CleanShotImport::plan(values, target.state.preferences(), folderExists, true, target.paths.home.string(),
                               target.paths.saveFolders);
}

void apply(const CleanShotImport::Plan& plan, const std::set<std::string>& selected, const Target& target) {
  target.state.setPreferences(plan.apply(selected, target.state.preferences()));
  target.defaults.setValue("cleanShot.imported", true);
  // The number is the count of ticked ids, not of settings that turned out different; 0 takes the
  // plural text just as 2 does.
  QString text = selected.size() == 1
                     ? QCoreApplication::translate("CleanShotImport", "Imported 1 setting from CleanShot X")
                     : QCoreApplication::translate("CleanShotImport", "Imported %1 settings from CleanShot X")
                           .arg(selected.size());
  target.toast.show(text, QStringLiteral("checkmark.circle"), 3.5);
}

}  // namespace pictrove::CleanShotImporter
