#pragma once
// The server that carries sync records: a folder tree of files, each with an
// entity tag that changes whenever the file does. Paths are relative to the
// person's server address ("Pictrove/settings.json").
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Core/Sync/SyncFileError.h"

namespace pictrove {

enum class SyncServerError {
  noAccount,      // the server refused the user name or password
  unreachable,    // no answer, a time-out, 5xx or 429
  storageFull,    // 507
  zoneNotFound,   // the sync folder is gone
  changed,        // 412: the file changed since it was last read
  notFound,       // the file is not there
  badAnswer,      // an answer that is not what the protocol allows
  tooLarge,       // an answer over the limit asked for
  notSet,         // no address, or one that is not https (or loopback http)
};

// One sentence for the person.
std::string_view message(SyncServerError error);

// How a download failed: at the server, or on this computer's disk.
using DownloadFailure = std::variant<SyncServerError, SyncFileError>;

// A write's condition: only over this tag, or only where nothing is.
struct WriteCondition {
  std::optional<std::string> ifMatch;
  bool ifNoneMatch = false;
};

class SyncServer {
 public:
  virtual ~SyncServer() = default;
  // Makes a folder; one that is already there is no error.
  virtual std::optional<SyncServerError> makeFolder(const std::string& path) = 0;
  // The files directly in `folder`, name to tag. A missing folder is
  // `notFound`.
  virtual std::optional<SyncServerError> list(const std::string& folder,
                                              std::map<std::string, std::string>& tags) = 0;
  // A file's bytes and tag; more than `limit` bytes is `tooLarge`.
  virtual std::optional<SyncServerError> read(const std::string& path, std::size_t limit, std::string& body,
                                              std::string& tag) = 0;
  // Writes the file's bytes into `to` (created 0600); more than `limit` bytes
  // is `tooLarge`. A file that can't be created or written here fails with
  // the disk's error. `to` is removed after any failure.
  virtual std::optional<DownloadFailure> download(const std::string& path, std::int64_t limit,
                                                  const std::filesystem::path& to) = 0;
  // Writes a file under `condition`; `tag` is the new tag when the server
  // tells it, else empty.
  virtual std::optional<SyncServerError> write(const std::string& path, std::string_view body,
                                               const WriteCondition& condition, std::string& tag) = 0;
  virtual std::optional<SyncServerError> upload(const std::string& path, const std::filesystem::path& file) = 0;
  // A file that is not there is `notFound`.
  virtual std::optional<SyncServerError> remove(const std::string& path) = 0;
  // Another connection to the same server, usable on another thread beside
  // this one; none when requests must go one at a time.
  virtual std::unique_ptr<SyncServer> connection() const { return nullptr; }
  // Ends every request under way on this server and its connections, from
  // any thread, and fails those that follow: the application is quitting.
  virtual void cancel() {}
};

}  // namespace pictrove
