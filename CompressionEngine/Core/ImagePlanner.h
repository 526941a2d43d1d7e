#pragma once
// Still-image decisions: the output format, the attempt for a quality level,
// the smallest limit worth aiming at, and the search over long edge and
// quality that fits an image under a byte limit. The encoder is handed in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "CompressionEngine/Core/ImageFormatChoice.h"
#include "CompressionEngine/Core/ImageFormats.h"
#include "CompressionEngine/Core/QualityMode.h"

namespace pictrove::engine {

struct ImageSourceInfo {
  std::int64_t width = 0;   // as displayed
  std::int64_t height = 0;  // as displayed
  std::int64_t fileBytes = 0;
  ImageSourceFormat format = ImageSourceFormat::other;
  bool hasAlpha = false;

  std::int64_t longEdge() const { return width > height ? width : height; }

  friend bool operator==(const ImageSourceInfo&, const ImageSourceInfo&) = default;
};

struct ImageAttempt {
  double quality = 1;         // 0 to 1; 1 for png
  std::int64_t longEdge = 0;  // the largest long edge allowed

  friend bool operator==(const ImageAttempt&, const ImageAttempt&) = default;
};

struct ImageSearchResult {
  ImageAttempt attempt;
  std::int64_t bytes = 0;
  std::int64_t encodes = 0;
  std::optional<bool> metLimit;

  friend bool operator==(const ImageSearchResult&, const ImageSearchResult&) = default;
};

namespace ImagePlanner {

inline constexpr double lowestQuality = 0.35;
inline constexpr double highestQuality = 0.92;
inline constexpr std::int64_t minimumLongEdge = 320;
inline constexpr std::int64_t smallestLossyBytes = 50000;

ImageOutputFormat outputFormat(const ImageSourceInfo& info, ImageFormatChoice choice);
double quality(QualityMode mode);
ImageAttempt qualityAttempt(const ImageSourceInfo& info, QualityMode mode, ImageOutputFormat format);
std::int64_t minimumBytes(const ImageSourceInfo& info, ImageOutputFormat format);

// One encode: the size in bytes, or why there is none. The first failure
// ends the search and comes back as it is.
template <class Failure>
using Encode = std::function<std::variant<std::int64_t, Failure>(const ImageAttempt&)>;

template <class Failure>
std::variant<ImageSearchResult, Failure> search(std::int64_t longEdge, std::int64_t limit, ImageOutputFormat format,
                                                const Encode<Failure>& encode);

// The edge of the next step after `bytes` at `edge` missed `limit`.
std::int64_t nextEdge(std::int64_t edge, std::int64_t limit, std::int64_t bytes);

}  // namespace ImagePlanner

namespace OutputNaming {
// "Beach.HEIC" as jpeg → "Beach compressed.jpg"; "Photo" when no base is left.
std::string fileName(std::string_view original, ImageOutputFormat format);
}  // namespace OutputNaming

template <class Failure>
std::variant<ImageSearchResult, Failure> ImagePlanner::search(std::int64_t longEdge, std::int64_t limit,
                                                              ImageOutputFormat format, const Encode<Failure>& encode) {
  ImageSearchResult best;
  bool haveBest = false;
  std::int64_t encodes = 0;
  std::optional<Failure> failure;
  // Encodes one attempt and keeps the smallest so far; nothing on failure.
  auto attempt = [&](ImageAttempt a) -> std::optional<std::int64_t> {
    auto outcome = encode(a);
    ++encodes;
    if (auto* f = std::get_if<Failure>(&outcome)) {
      failure = std::move(*f);
      return std::nullopt;
    }
    std::int64_t bytes = std::get<std::int64_t>(outcome);
    if (!haveBest || bytes < best.bytes) {
      best.attempt = a;
      best.bytes = bytes;
      haveBest = true;
    }
    return bytes;
  };
  auto finish = [&](bool met) {
    best.encodes = encodes;
    best.metLimit = met;
    return best;
  };

  std::int64_t edge = longEdge > 1 ? longEdge : 1;
  for (int step = 0; step < 8; ++step) {
    if (format == ImageOutputFormat::png) {
      auto bytes = attempt({1.0, edge});
      if (!bytes) return *failure;
      if (*bytes <= limit) return finish(true);
      if (edge <= minimumLongEdge) return finish(false);
      edge = nextEdge(edge, limit, *bytes);
      continue;
    }
    auto high = attempt({highestQuality, edge});
    if (!high) return *failure;
    if (*high <= limit) return finish(true);
    auto low = attempt({lowestQuality, edge});
    if (!low) return *failure;
    if (*low <= limit) {
      double lo = lowestQuality, hi = highestQuality;
      std::int64_t loBytes = *low;
      for (int i = 0; i < 5; ++i) {
        double q = (lo + hi) * 0.5;
        auto bytes = attempt({q, edge});
        if (!bytes) return *failure;
        if (*bytes <= limit) {
          lo = q;
          loBytes = *bytes;
        } else {
          hi = q;
        }
      }
      ImageSearchResult result{{lo, edge}, loBytes, encodes, true};
      return result;
    }
    if (edge <= minimumLongEdge) return finish(false);
    edge = nextEdge(edge, limit, *low);
  }
  return finish(false);
}

}  // namespace pictrove::engine
