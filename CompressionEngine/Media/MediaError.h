#pragma once
#include <cstdint>
#include <string>

namespace pictrove::engine {

// The engine's own errors; `message()` is the sentence shown to the person.
struct MediaError {
  enum class Code { notEnoughSpace, encodingFailed, unreadable, unreadableImage, protectedContent, noVideoTrack };

  Code code = Code::unreadable;
  std::int64_t neededBytes = 0;  // notEnoughSpace
  std::string detail;            // encodingFailed: a lower-case fragment ending in a full stop

  static MediaError notEnoughSpace(std::int64_t neededBytes) { return {Code::notEnoughSpace, neededBytes, {}}; }
  static MediaError encodingFailed(std::string detail) { return {Code::encodingFailed, 0, std::move(detail)}; }
  static MediaError of(Code code) { return {code, 0, {}}; }

  std::string message() const;

  friend bool operator==(const MediaError&, const MediaError&) = default;
};

}  // namespace pictrove::engine
