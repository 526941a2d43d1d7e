#pragma once
// Redacting a capture means reading its text, which takes far longer than an
// agent's round trip should. Agents ask for the same last capture again and
// again, so the copy redacted last time is copied instead while neither the
// capture nor that copy has changed since.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pictrove {

class RedactedCopyCache {
 public:
  // What the copy depends on besides the capture's own bytes.
  struct Settings {
    double quality = 0;
    std::string extension;  // of the copy, lowercased
    friend bool operator==(const Settings&, const Settings&) = default;
  };

  // Writes a new `destination` from the remembered copy of `source` and gives
  // its hidden-area count; nothing when the capture, the settings or the
  // remembered copy changed, or the copy failed (`destination` then absent).
  std::optional<std::int64_t> reuse(const std::filesystem::path& source, const Settings& settings,
                                    const std::filesystem::path& destination) const;
  // Remembers `copy`, just redacted from `source`.
  void remember(const std::filesystem::path& source, const Settings& settings, const std::filesystem::path& copy,
                std::int64_t hiddenAreas);

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    // Moves on every write and rename, even one that puts the modification time back.
    std::int64_t changedNanoseconds = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  static std::optional<Stamp> stamp(const std::filesystem::path& file);

  struct Remembered {
    std::filesystem::path source;
    Stamp sourceStamp;
    Settings settings;
    std::filesystem::path copy;
    Stamp copyStamp;
    std::int64_t hiddenAreas = 0;
  };
  std::optional<Remembered> remembered_;
};

}  // namespace pictrove
