#pragma once
// Sends one request with libcurl: certificate checks always on, the proxy
// from the environment (unless told otherwise), no redirects, a connect limit
// and the request's own time limit, the answer read as it arrives and capped
// in size. Blocks its thread; a cancellation stops it at once.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "SibraKit/SibraAI/Cancellation.h"
#include "SibraKit/SibraAI/HttpRequest.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra {

struct HttpSenderOptions {
  // Trusted certificates in place of the system's, for stand-in servers.
  std::string caFile;
  // libcurl "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries, so a stand-in
  // server answers for a provider's host without any check turned off.
  std::vector<std::string> connectTo;
  std::string protocols = "https";
  bool useProxy = true;
  std::size_t maxBytes = 32u << 20;
  long connectTimeoutSeconds = 15;
};

class HttpSender {
 public:
  explicit HttpSender(HttpSenderOptions options = {});

  // `onData`, when given, sees every piece of the body as it arrives and may
  // stop the transfer by returning false (the body is then not collected).
  AIOutcome<HttpResponse> send(const HttpRequest& request, Cancellation& cancellation,
                               const std::function<bool(std::string_view)>& onData = {}) const;

  const HttpSenderOptions& options() const { return options_; }

 private:
  HttpSenderOptions options_;
};

}  // namespace sibra
