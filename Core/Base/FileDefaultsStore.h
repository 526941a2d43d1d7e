#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>

#include "Core/Base/DefaultsStore.h"
#include "Core/Base/StoredFile.h"

namespace pictrove {

// The defaults kept in one JSON object file (key to value), read once when
// opened and rewritten atomically on every change. A file that is there but
// cannot be parsed reads as empty and is moved aside before the first write;
// one that cannot be opened or read at all (no regular file, past the cap, no
// access) is moved aside when opened. When it can't be moved, nothing is
// written.
class FileDefaultsStore final : public DefaultsStore {
 public:
  // The settings and what is remembered beside them, with room to spare.
  static constexpr std::size_t largestFile = std::size_t(64) << 20;

  explicit FileDefaultsStore(std::filesystem::path path);
  // What opening found in the file's place and moved aside, if anything.
  const std::optional<StoredFileProblem>& problem() const { return problem_; }

  std::optional<Json> value(std::string_view key) const override;
  void setValue(std::string_view key, const Json& value) override;
  void removeValue(std::string_view key) override;

  const std::filesystem::path& path() const { return path_; }
  // The error of the last failed write, cleared by a successful one.
  std::error_code lastWriteError() const { return lastWriteError_; }

 private:
  void flush();

  std::filesystem::path path_;
  Json values_ = Json::object();
  bool unreadable_ = false;
  std::optional<StoredFileProblem> problem_;
  std::error_code lastWriteError_;
};

}  // namespace pictrove
