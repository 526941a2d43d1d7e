/*
 * Unpacks an xz-compressed tar below a folder, entry by entry: the header is read, its name, mode
 * and type are checked, its paths are rewritten to lie under the folder, and then it is written.
 * The links accepted so far are remembered, because later names are checked against them. A
 * failure or a cancel returns at once and leaves in the folder what was already written.
 */
#include "SibraKit/SibraUpdates/BundleUnpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <vector>

namespace pictrove::BundleUnpacker {

namespace {

// Empty steps are dropped: "a//b/" gives "a" and "b".
std::vector<std::string> steps(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Whether a folder on the way to `name` is a link the archive made: writing
// through it could land where the link's own check never looked.
bool throughLink(const std::string& name, const std::set<std::string>& links) {
  // Tests the folders above the name, not the name itself: for "a/b/c", "a" and then "a/b". The
  // comparison is by text, so both sides must have gone through insideName.
  for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
    if (links.contains(name.substr(0, slash))) return true;
  return false;
}

}  // namespace

// Gives one spelling for each name: "./App//bin" becomes "App/bin". An empty result, as from "./",
// is the bundle's own folder and differs from none, which is a refusal.
std::optional<std::string> insideName(const std::string& name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::string out;
  for (const std::string& step : steps(name)) {
    if (step == "..") return std::nullopt;
    if (step == ".") continue;
    if (!out.empty()) out += '/';
    out += step;
  }
  return out;
}

// For a link "bin/run" the walk starts in "bin": "../lib/x" climbs once and is accepted, "../../x"
// climbs past the top and is refused, and "lib/../x" is refused for climbing after a step down.
bool linkStaysInside(const std::string& name, const std::string& target) {
  if (target.empty() || target.front() == '/') return false;
  std::vector<std::string> place = steps(name);
  if (!place.empty()) place.pop_back();  // the link's own folder
  bool down = false;
  for (const std::string& step : steps(target)) {
    if (step == ".") continue;
    if (step == "..") {
      // After a step down, ".." would leave whatever that step links to,
      // which only the disk knows.
      if (down || place.empty()) return false;
      place.pop_back();
    } else {
      down = true;
    }
  }
  return true;
}

std::optional<UpdateProblem> unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                    const std::atomic<bool>& cancelled) {
  std::unique_ptr<struct archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
  std::unique_ptr<struct archive, decltype(&archive_write_free)> writer(archive_write_disk_new(), archive_write_free);
  if (!reader || !writer) return UpdateProblem::noSpace;
  archive_read_support_filter_xz(reader.get());
  archive_read_support_format_tar(reader.get());
  // Names are checked here and written below `folder`, so libarchive's own
  // checks of absolute paths and links would only trip over the folder's path.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_filename(reader.get(), archive.c_str(), 1 << 16) != ARCHIVE_OK)
    return UpdateProblem::archiveUnreadable;

  bool sawAnything = false;
  std::set<std::string> links;
  while (true) {
    if (cancelled.load()) return UpdateProblem::cancelled;
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // Failures lie below ARCHIVE_WARN, so an entry with a mere warning is still unpacked.
    if (status < ARCHIVE_WARN) return UpdateProblem::archiveUnreadable;
    const char* rawName = archive_entry_pathname(entry);
    auto name = insideName(rawName ? rawName : "");
    if (!name || throughLink(*name, links)) return UpdateProblem::unsafeArchive;
    mode_t mode = archive_entry_mode(entry);
    if (mode & (S_ISUID | S_ISGID)) return UpdateProblem::unsafeArchive;
    if (const char* linked = archive_entry_hardlink(entry)) {
      auto target = insideName(linked);
      // A hard link names its target from the archive's root, not from the link's folder, so it is
      // checked like an entry's name. A target that is itself a symbolic link is refused too.
      if (!target || target->empty() || throughLink(*target, links) || links.contains(*target))
        return UpdateProblem::unsafeArchive;
      // Made a full path like the entry's own, or it would be looked up from the working
      // directory.
      archive_entry_set_hardlink(entry, (folder / *target).c_str());
    } else {
      switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
        case AE_IFDIR: break;
        case AE_IFLNK: {
          const char* target = archive_entry_symlink(entry);
          if (name->empty() || !target || !linkStaysInside(*name, target)) return UpdateProblem::unsafeArchive;
          links.insert(*name);
          break;
        }
        default: return UpdateProblem::unsafeArchive;
      }
    }
    // The bundle's own folder is ours already.
    if (name->empty()) continue;
    // Keeps the nine permission bits alone, so a sticky bit is dropped.
    archive_entry_set_perm(entry, mode & 0777);
    archive_entry_set_pathname(entry, (folder / *name).c_str());
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) return UpdateProblem::noSpace;
    if (archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      while ((status = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        if (cancelled.load()) return UpdateProblem::cancelled;
        if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) return UpdateProblem::noSpace;
      }
      // Only ARCHIVE_EOF means the entry's data came to its proper end; another status is a
      // damaged or cut archive.
      if (status != ARCHIVE_EOF) return UpdateProblem::archiveUnreadable;
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) return UpdateProblem::noSpace;
    sawAnything = true;
  }
  // Closing finishes work libarchive puts off, such as folder permissions and times, so success
  // can't be reported before it.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return UpdateProblem::noSpace;
  // Entries for the bundle's own folder don't count: an archive holding just "./" ends here.
  if (!sawAnything) return UpdateProblem::notOurBundle;
  return std::nullopt;
}

}  // namespace pictrove::BundleUnpacker
