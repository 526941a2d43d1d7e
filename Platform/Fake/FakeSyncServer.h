/*
 * Answers sync requests from a map of paths to bytes and tags, with no network involved. Each
 * request is counted first and then answered with `failWith` when that is set, before any stored
 * file is looked at. Writes and uploads end in put(), which gives the file a fresh tag. A client
 * hands a tag it got from a listing, read or write back as the condition of a later write, which
 * is refused if the file has changed since.
 */
#pragma once
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "Platform/SyncServer.h"

namespace pictrove {

// Files in memory with a counter as their tag. `failWith`, when set, is what
// every request answers; `beforeWrite` runs before a write takes effect (to
// change a file between a read and the write); `requests` counts by method.
class FakeSyncServer final : public SyncServer {
 public:
  struct File {
    std::string bytes;
    std::string tag;
  };
  std::map<std::string, File> files;
  std::set<std::string> folders;
  std::optional<SyncServerError> failWith;
  std::function<void(const std::string& path)> beforeWrite;
  std::map<std::string, int> requests;

  // Called directly, it changes a file behind the client's back: the tag is new even when the
  // bytes are the same. It doesn't add the parent to `folders`, which list() needs.
  void put(const std::string& path, std::string bytes) { files[path] = {std::move(bytes), nextTag()}; }

  std::optional<SyncServerError> makeFolder(const std::string& path) override {
    ++requests["MKCOL"];
    if (failWith) return failWith;
    folders.insert(path);
    return std::nullopt;
  }
  std::optional<SyncServerError> list(const std::string& folder, std::map<std::string, std::string>& tags) override {
    ++requests["PROPFIND"];
    tags.clear();
    if (failWith) return failWith;
    if (!folders.count(folder)) return SyncServerError::notFound;
    std::string prefix = folder + "/";
    // Lists direct children only: for folder "a", the path "a/b" gives "b", while "a/b/c" is left
    // out for its second slash.
    for (const auto& [path, file] : files)
      if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
        tags[path.substr(prefix.size())] = file.tag;
    return std::nullopt;
  }
  std::optional<SyncServerError> read(const std::string& path, std::size_t limit, std::string& body,
                                      std::string& tag) override {
    ++requests["GET"];
    if (failWith) return failWith;
    auto it = files.find(path);
    if (it == files.end()) return SyncServerError::notFound;
    // Exactly `limit` bytes still pass.
    if (it->second.bytes.size() > limit) return SyncServerError::tooLarge;
    body = it->second.bytes;
    tag = it->second.tag;
    return std::nullopt;
  }
  std::optional<DownloadFailure> download(const std::string& path, std::int64_t limit,
                                          const std::filesystem::path& to) override {
    ++requests["GET"];
    if (failWith) return *failWith;
    auto it = files.find(path);
    if (it == files.end()) return SyncServerError::notFound;
    if (std::int64_t(it->second.bytes.size()) > limit) return SyncServerError::tooLarge;
    std::ofstream out(to, std::ios::binary);
    // The flush brings out a write error, such as a full disk, while it can still be reported.
    if (!(out << it->second.bytes) || !out.flush()) return syncFileError(errno);
    std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return std::nullopt;
  }
  std::optional<SyncServerError> write(const std::string& path, std::string_view body,
                                       const WriteCondition& condition, std::string& tag) override {
    ++requests["PUT"];
    if (failWith) return failWith;
    if (beforeWrite) beforeWrite(path);
    // Looked up only after `beforeWrite`, which may replace or erase this very file.
    auto it = files.find(path);
    if (condition.ifNoneMatch && it != files.end()) return SyncServerError::changed;
    // A file that is gone fails the match too, so a write can't bring back one deleted meanwhile.
    if (condition.ifMatch && (it == files.end() || it->second.tag != *condition.ifMatch))
      return SyncServerError::changed;
    put(path, std::string(body));
    tag = files[path].tag;
    return std::nullopt;
  }
  std::optional<SyncServerError> upload(const std::string& path, const std::filesystem::path& file) override {
    ++requests["PUT"];
    if (failWith) return failWith;
    std::ifstream in(file, std::ios::binary);
    if (!in) return SyncServerError::notFound;
    put(path, std::string(std::istreambuf_iterator<char>(in), {}));
    return std::nullopt;
  }
  std::optional<SyncServerError> remove(const std::string& path) override {
    ++requests["DELETE"];
    if (failWith) return failWith;
    if (!files.erase(path)) return SyncServerError::notFound;
    return std::nullopt;
  }

 private:
  // One counter serves all paths, so a file removed and put again never gets its old tag back.
  std::string nextTag() { return "\"" + std::to_string(++counter_) + "\""; }
  int counter_ = 0;
};

}  // namespace pictrove
