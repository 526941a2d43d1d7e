/*
 * Remembers one redacted copy and hands out duplicates of it while the files still match their
 * stamps. remember records the stamps of source and copy, and reuse takes both again and compares
 * them before copying.
 */
#include "App/Agents/RedactedCopyCache.h"

#include <system_error>

namespace pictrove {

std::optional<RedactedCopyCache::Stamp> RedactedCopyCache::stamp(const std::filesystem::path& file) {
  struct stat status {};
  // A link could be pointed elsewhere between two looks; only plain files count.
  if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Whole nanoseconds, so that two writes within one second can differ: 2 s and 5 ns become
  // 2'000'000'005.
  auto nanoseconds = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return Stamp{status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

std::optional<std::int64_t> RedactedCopyCache::reuse(const std::filesystem::path& source, const Settings& settings,
                                                      const std::filesystem::path& destination) const {
  if (!remembered_ || remembered_->source != source || remembered_->settings != settings) return std::nullopt;
  // A file that can't be stamped gives an empty optional, which never equals a stored stamp, so a
  // missing file counts as changed.
  if (stamp(source) != remembered_->sourceStamp || stamp(remembered_->copy) != remembered_->copyStamp)
    return std::nullopt;
  std::error_code error;
  std::filesystem::copy_file(remembered_->copy, destination, std::filesystem::copy_options::none, error);
  if (error) {
    std::filesystem::remove(destination, error);
    return std::nullopt;
  }
  return remembered_->hiddenAreas;
}

void RedactedCopyCache::remember(const std::filesystem::path& source, const Settings& settings,
                                 const std::filesystem::path& copy, std::int64_t hiddenAreas) {
  auto sourceStamp = stamp(source);
  auto copyStamp = stamp(copy);
  // The earlier record is dropped too, so the cache holds a complete record or none.
  if (!sourceStamp || !copyStamp) {
    remembered_.reset();
    return;
  }
  remembered_ = Remembered{source, *sourceStamp, settings, copy, *copyStamp, hiddenAreas};
}

}  // namespace pictrove
