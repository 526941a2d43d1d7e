#pragma once
// Texts for sizes, savings, durations and frame sizes. English source text.
#include <cstdint>
#include <string>

namespace pictrove::engine::SizeText {

// Decimal units, as the desktop shows them ("25 MB", "0 bytes").
std::string bytes(std::int64_t count);
// Whole percent saved; 0 when nothing was saved.
std::int64_t percentSaved(std::int64_t original, std::int64_t result);
// "Saves 750 bytes (75%)" or "No smaller than the original".
std::string savings(std::int64_t original, std::int64_t result);
// "1:02:05", "59:59", "0:01".
std::string duration(double seconds);
// The short side and "p": "1080p".
std::string resolution(std::int64_t width, std::int64_t height);
// "1920 × 1080".
std::string dimensions(std::int64_t width, std::int64_t height);

}  // namespace pictrove::engine::SizeText
