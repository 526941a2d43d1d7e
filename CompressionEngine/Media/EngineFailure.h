#pragma once
// Why an engine call ended without a result: one of the engine's own errors,
// the caller's stop request, or the file system's error as it came.
#include <string>
#include <system_error>
#include <variant>

#include "CompressionEngine/Media/MediaError.h"

namespace pictrove::engine {

struct EngineFailure {
  enum class Kind { media, cancelled, system };

  Kind kind = Kind::media;
  MediaError media;
  std::error_code system;

  EngineFailure(MediaError error) : kind(Kind::media), media(std::move(error)) {}
  EngineFailure(std::error_code error) : kind(Kind::system), system(error) {}
  static EngineFailure cancelled() {
    EngineFailure failure{MediaError{}};
    failure.kind = Kind::cancelled;
    return failure;
  }

  bool isCancelled() const { return kind == Kind::cancelled; }
  std::string message() const;

  friend bool operator==(const EngineFailure&, const EngineFailure&) = default;
};

// A value, or why there is none.
template <class T>
using Outcome = std::variant<T, EngineFailure>;

}  // namespace pictrove::engine
