#pragma once
#include <string>

namespace pictrove {

// The imaging library's error; `message()` is the sentence shown to the person.
struct ImagingError {
  enum class Code { encodeFailed, writeFailed, emptyImage };

  Code code = Code::encodeFailed;
  // The format's display name for encodeFailed, the system's sentence for writeFailed.
  std::string detail;

  static ImagingError encodeFailed(std::string formatName) { return {Code::encodeFailed, std::move(formatName)}; }
  static ImagingError writeFailed(std::string description) { return {Code::writeFailed, std::move(description)}; }
  static ImagingError emptyImage() { return {Code::emptyImage, {}}; }

  std::string message() const;

  friend bool operator==(const ImagingError&, const ImagingError&) = default;
};

}  // namespace pictrove
