#pragma once
// A new file beside a destination, hidden and private (created exclusively,
// mode 0600), that takes the destination's place only once it is complete.
// Until then whatever was at the destination stays whole; a failure removes
// only the hidden file.
#include <filesystem>
#include <system_error>

namespace pictrove::engine {

class HiddenOutput {
 public:
  HiddenOutput() = default;
  ~HiddenOutput();
  HiddenOutput(const HiddenOutput&) = delete;
  HiddenOutput& operator=(const HiddenOutput&) = delete;

  // Creates ".<name>.<random>.part" beside `destination`.
  std::error_code create(const std::filesystem::path& destination);

  int descriptor() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // Flushes the file to disk and renames it over the destination.
  std::error_code commit();
  // Removes the hidden file; nothing else.
  void discard();

 private:
  std::filesystem::path destination_;
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace pictrove::engine
