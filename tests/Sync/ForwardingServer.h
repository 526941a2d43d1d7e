#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "Platform/SyncServer.h"

namespace pictrove {

// Passes every call on to a server that outlives it (or that it owns); `onWrite` runs before a
// write reaches that server. Its connections forward to connections of that
// server and share the count of writes, so a cycle's lanes are watched too.
class ForwardingServer final : public SyncServer {
  struct Shared {
    std::function<void(const std::string& path, int count)> onWrite;
    std::atomic<int> writes{0};
  };
  // First, so that `onWrite` below can refer into it.
  std::unique_ptr<SyncServer> owned_;
  SyncServer& inner_;
  std::shared_ptr<Shared> shared_;

 public:
  explicit ForwardingServer(SyncServer& inner) : inner_(inner), shared_(std::make_shared<Shared>()) {}
  // One that owns the server it passes on to.
  static std::unique_ptr<ForwardingServer> owning(std::unique_ptr<SyncServer> inner) {
    return std::unique_ptr<ForwardingServer>(new ForwardingServer(std::move(inner), std::make_shared<Shared>()));
  }
  std::function<void(const std::string& path, int count)>& onWrite = shared_->onWrite;
  int writes() const { return shared_->writes.load(); }

  std::optional<SyncServerError> makeFolder(const std::string& p) override { return inner_.makeFolder(p); }
  std::optional<SyncServerError> list(const std::string& f, std::map<std::string, std::string>& t) override {
    return inner_.list(f, t);
  }
  std::optional<SyncServerError> read(const std::string& p, std::size_t l, std::string& b, std::string& t) override {
    return inner_.read(p, l, b, t);
  }
  std::optional<DownloadFailure> download(const std::string& p, std::int64_t l,
                                          const std::filesystem::path& to) override {
    return inner_.download(p, l, to);
  }
  std::optional<SyncServerError> write(const std::string& p, std::string_view b, const WriteCondition& c,
                                       std::string& t) override {
    int count = ++shared_->writes;
    if (shared_->onWrite) shared_->onWrite(p, count);
    return inner_.write(p, b, c, t);
  }
  std::optional<SyncServerError> upload(const std::string& p, const std::filesystem::path& f) override {
    return inner_.upload(p, f);
  }
  std::optional<SyncServerError> remove(const std::string& p) override { return inner_.remove(p); }
  void cancel() override { inner_.cancel(); }
  std::unique_ptr<SyncServer> connection() const override {
    auto inner = inner_.connection();
    if (!inner) return nullptr;
    return std::unique_ptr<SyncServer>(new ForwardingServer(std::move(inner), shared_));
  }

 private:
  ForwardingServer(std::unique_ptr<SyncServer> owned, std::shared_ptr<Shared> shared)
      : owned_(std::move(owned)), inner_(*owned_), shared_(std::move(shared)) {}
};

}  // namespace pictrove
