#pragma once
// A WebDAV server reached through libcurl. https only, except to this
// computer (http to 127.0.0.1, ::1 or localhost); certificates always checked;
// redirects never followed; the password goes in the request's authorisation
// header, never in a URL.
#include <atomic>
#include <memory>
#include <string>

#include "Platform/SyncServer.h"

namespace pictrove {

struct WebDavAccount {
  std::string address;  // the folder that holds "Pictrove/", e.g. https://host/dav/
  std::string user;
  std::string password;
};

class WebDavServer final : public SyncServer {
 public:
  explicit WebDavServer(WebDavAccount account);
  ~WebDavServer() override;

  // Whether the address may be used: https, or http to this computer.
  static bool acceptsAddress(const std::string& address);

  std::optional<SyncServerError> makeFolder(const std::string& path) override;
  std::optional<SyncServerError> list(const std::string& folder, std::map<std::string, std::string>& tags) override;
  std::optional<SyncServerError> read(const std::string& path, std::size_t limit, std::string& body,
                                      std::string& tag) override;
  std::optional<DownloadFailure> download(const std::string& path, std::int64_t limit,
                                          const std::filesystem::path& to) override;
  std::optional<SyncServerError> write(const std::string& path, std::string_view body,
                                       const WriteCondition& condition, std::string& tag) override;
  std::optional<SyncServerError> upload(const std::string& path, const std::filesystem::path& file) override;
  std::optional<SyncServerError> remove(const std::string& path) override;
  std::unique_ptr<SyncServer> connection() const override;
  void cancel() override;

  struct Request;

 private:
  std::string url(const std::string& path, bool folder) const;

  WebDavAccount account_;
  bool usable_;
  // Shared with the connections made from this one.
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  void* curl_;  // one handle, so connections are kept between requests
};

}  // namespace pictrove
