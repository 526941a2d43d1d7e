#pragma once
// The camera facts of a source: when it was taken and with what.
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"

namespace pictrove::engine {

struct CaptureDetails {
  std::optional<Date> captureDate;
  std::optional<std::string> cameraMake;
  std::optional<std::string> cameraModel;
  std::optional<std::string> lensModel;
  std::optional<std::string> software;
  std::optional<double> focalLength;      // millimetres
  std::optional<double> aperture;         // f-number
  std::optional<double> exposureSeconds;
  std::optional<std::int64_t> iso;
  std::optional<std::string> deviceModel;

  bool isEmpty() const;
  // "Zeta Q1"; the model alone when it already names the maker or the maker
  // is Apple; nothing without a model.
  std::optional<std::string> cameraName() const;

  Json toJson() const;
  static std::optional<CaptureDetails> fromJson(const Json& json);

  friend bool operator==(const CaptureDetails&, const CaptureDetails&) = default;
};

}  // namespace pictrove::engine
