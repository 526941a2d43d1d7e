#pragma once
// Fetches over HTTPS only, redirects included, with the system's trusted
// certificates (or the file SSL_CERT_FILE names), a cap on the size, a stall
// timeout and nothing that identifies the person: no user agent, no cookies.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Core/Base/Environment.h"

namespace pictrove {

class HttpsFetch {
 public:
  enum class Outcome { done, insecure, unreachable, cut, shorter, tooLarge, writeFailed, cancelled };

  struct Limits {
    std::int64_t maximumBytes = 0;
    std::chrono::seconds stall{30};
    std::chrono::seconds connect{20};
  };

  explicit HttpsFetch(Environment environment) : environment_(std::move(environment)) {}

  // Hands every piece of the body to `sink` (false stops with writeFailed).
  // `expectedBytes`, when set, is the whole length: a complete body that is
  // shorter is `shorter`, one that goes past it too large. A connection that
  // ends before the body the server announced is `cut`.
  Outcome fetch(const std::string& address, const Limits& limits, const std::function<bool(std::string_view)>& sink,
                std::int64_t expectedBytes = -1) const;

  // Set from another thread to stop a fetch in progress.
  std::atomic<bool> cancelled{false};

 private:
  Environment environment_;
};

}  // namespace pictrove
