#pragma once
#include <functional>

#include "Platform/SyncServer.h"

namespace pictrove {

// Passes every call on to a server that outlives it; `onWrite` runs before a
// write reaches that server.
class ForwardingServer final : public SyncServer {
 public:
  explicit ForwardingServer(SyncServer& inner) : inner_(inner) {}
  std::function<void(const std::string& path, int count)> onWrite;
  int writes = 0;

  std::optional<SyncServerError> makeFolder(const std::string& p) override { return inner_.makeFolder(p); }
  std::optional<SyncServerError> list(const std::string& f, std::map<std::string, std::string>& t) override {
    return inner_.list(f, t);
  }
  std::optional<SyncServerError> read(const std::string& p, std::size_t l, std::string& b, std::string& t) override {
    return inner_.read(p, l, b, t);
  }
  std::optional<SyncServerError> download(const std::string& p, std::int64_t l,
                                          const std::filesystem::path& to) override {
    return inner_.download(p, l, to);
  }
  std::optional<SyncServerError> write(const std::string& p, std::string_view b, const WriteCondition& c,
                                       std::string& t) override {
    ++writes;
    if (onWrite) onWrite(p, writes);
    return inner_.write(p, b, c, t);
  }
  std::optional<SyncServerError> upload(const std::string& p, const std::filesystem::path& f) override {
    return inner_.upload(p, f);
  }
  std::optional<SyncServerError> remove(const std::string& p) override { return inner_.remove(p); }

 private:
  SyncServer& inner_;
};

}  // namespace pictrove
