#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>

#include "Core/Base/CoalescedFile.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Base/StoredFile.h"

namespace pictrove {

// The defaults kept in one JSON object file (key to value), read once when
// opened and rewritten atomically after every change: where `schedule` says
// (the application's lane), the newest only when several wait; without it,
// in the call. Values read are the newest at once. A file that is there but
// cannot be parsed reads as empty and is moved aside before the first write;
// one that cannot be opened or read at all (no regular file, past the cap, no
// access) is moved aside when opened. When it can't be moved, nothing is
// written.
class FileDefaultsStore final : public DefaultsStore {
 public:
  // The settings and what is remembered beside them, with room to spare.
  static constexpr std::size_t largestFile = std::size_t(64) << 20;

  explicit FileDefaultsStore(std::filesystem::path path, CoalescedFile::Schedule schedule = {});
  // What opening found in the file's place and moved aside, if anything.
  const std::optional<StoredFileProblem>& problem() const { return problem_; }

  std::optional<Json> value(std::string_view key) const override;
  void setValue(std::string_view key, const Json& value) override;
  void removeValue(std::string_view key) override;

  const std::filesystem::path& path() const { return file_.path(); }
  // The error of the last failed write, cleared by a successful one.
  std::error_code lastWriteError() const { return file_.lastError(); }

 private:
  void flush();

  CoalescedFile file_;
  Json values_ = Json::object();
  bool unreadable_ = false;
  std::optional<StoredFileProblem> problem_;
};

}  // namespace pictrove
