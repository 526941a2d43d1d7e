#pragma once
#include <filesystem>

#include "Core/Base/DefaultsStore.h"

namespace pictrove {

// The defaults kept in one JSON object file (key to value), read once when
// opened and rewritten atomically on every change. A file that is there but
// cannot be opened, read or parsed reads as empty and is moved aside before
// the first write; when it can't be moved, nothing is written.
class FileDefaultsStore final : public DefaultsStore {
 public:
  explicit FileDefaultsStore(std::filesystem::path path);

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
  std::error_code lastWriteError_;
};

}  // namespace pictrove
