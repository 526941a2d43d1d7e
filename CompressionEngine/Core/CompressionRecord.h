/*
 * Holds the facts of one compression as plain values: what went in, what came out, which settings
 * were used and where the file came from. Figures such as the saving are computed from the stored
 * sizes on each call, so they can't disagree with them. The tables at the end pair the enumerators
 * with their text and sit in the outer namespace, because a template is specialized in the
 * namespace that encloses it.
 */
#pragma once
// The compressor's history entry for one compressed file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Base/EnumTable.h"
#include "Core/Base/Json.h"
#include "Core/Base/TimeZone.h"
#include "Core/Base/Uuid.h"
#include "CompressionEngine/Core/CaptureDetails.h"
#include "CompressionEngine/Core/PlaceDetails.h"

namespace pictrove::engine {

// Optional fields tell "not known" or "does not apply" apart from a real zero or false; plain
// fields always have a value, and fromJson requires their keys.
struct CompressionRecord {
  enum class Kind { video, photo };
  enum class Source { photos, files, other, dragAndDrop, openPanel, finderService, openWith };

  static constexpr std::int64_t currentVersion = 1;

  // Evaluated for each new record, so two records made from the same arguments have different ids.
  // Copies keep the id.
  Uuid id = Uuid::random();
  std::int64_t version = currentVersion;
  Date date;
  std::string timeZoneIdentifier = "UTC";
  Kind kind = Kind::video;
  Source source = Source::other;
  std::optional<std::string> appVersion;
  std::optional<std::string> appBuild;
  std::optional<std::string> deviceKind;
  std::optional<std::string> systemVersion;
  std::int64_t batchSize = 1;
  double encodeSeconds = 0;
  std::int64_t encodes = 1;
  std::string goal = "size";  // "size" or "quality"
  std::optional<std::int64_t> limitBytes;
  std::optional<std::string> presetName;
  std::optional<std::string> quality;
  std::optional<bool> metLimit;
  std::optional<std::string> formatChoice;
  std::optional<bool> keptLocationInFile;
  std::int64_t inputBytes = 0;
  std::string inputFormat;
  std::int64_t inputWidth = 0;
  std::int64_t inputHeight = 0;
  std::optional<double> inputDuration;
  std::optional<double> inputFrameRate;
  std::optional<double> inputVideoBitrate;
  std::optional<std::int64_t> inputAudioChannels;
  std::optional<bool> inputHDR;
  std::optional<std::string> colorPrimaries;
  std::optional<std::string> transferFunction;
  std::optional<std::string> colorModel;
  std::optional<std::string> colorProfile;
  std::optional<std::int64_t> bitDepth;
  std::optional<bool> hasAlpha;
  std::int64_t outputBytes = 0;
  std::string outputFormat;
  std::int64_t outputWidth = 0;
  std::int64_t outputHeight = 0;
  std::optional<double> outputDuration;
  std::optional<double> outputFrameRate;
  std::optional<std::int64_t> outputVideoBitrate;
  std::optional<std::int64_t> outputAudioBitrate;
  std::optional<bool> outputHDR;
  bool trimmed = false;
  std::optional<bool> keptSound;
  std::optional<double> outputQuality;
  std::optional<CaptureDetails> capture;
  std::optional<PlaceDetails> place;

  CompressionRecord() = default;
  // A new record with a new id; `timeZone` is the zone in force now.
  CompressionRecord(Date date, Kind kind, std::int64_t inputBytes, std::int64_t outputBytes, std::string inputFormat,
                    std::string outputFormat, const TimeZone& timeZone);

  // Never negative: 1000 bytes in and 1200 out give 0, and grew tells that case apart from an
  // equal size, which also gives 0.
  std::int64_t savedBytes() const { return inputBytes - outputBytes > 0 ? inputBytes - outputBytes : 0; }
  bool grew() const { return inputBytes < outputBytes; }
  // A fraction from 0 to 1, not a percentage: 1000 bytes in and 250 out give 0.75. An input size
  // of zero gives 0 instead of a division by zero.
  double reduction() const { return inputBytes <= 0 ? 0 : double(savedBytes()) / double(inputBytes); }
  // Compares the exact text, so a difference in letter case alone counts as a change.
  bool changedFormat() const { return inputFormat != outputFormat; }
  std::int64_t inputPixels() const { return inputWidth * inputHeight; }
  std::int64_t outputPixels() const { return outputWidth * outputHeight; }
  // The zone named by `timeZoneIdentifier`, or `current` when none has it.
  TimeZone localZone(const TimeZone& current) const;

  Json toJson() const;
  // Nothing when a required key is missing or any value has the wrong type.
  static std::optional<CompressionRecord> fromJson(const Json& json);

  // Compares every field, the id included, so equality means the same record and not merely the
  // same figures.
  friend bool operator==(const CompressionRecord&, const CompressionRecord&) = default;
};

}  // namespace pictrove::engine

namespace pictrove {
// An enumerator added to Kind needs a row here as well; the compiler doesn't report one left out.
template <>
struct EnumTraits<engine::CompressionRecord::Kind> {
  static constexpr std::array cases{EnumCase{engine::CompressionRecord::Kind::video, "video"},
                                    EnumCase{engine::CompressionRecord::Kind::photo, "photo"}};
};
template <>
struct EnumTraits<engine::CompressionRecord::Source> {
  using S = engine::CompressionRecord::Source;
  // The array's length is deduced from the rows, so a new source needs no count changed, only its
  // enumerator and its row.
  static constexpr std::array cases{EnumCase{S::photos, "photos"},         EnumCase{S::files, "files"},
                                    EnumCase{S::other, "other"},           EnumCase{S::dragAndDrop, "dragAndDrop"},
                                    EnumCase{S::openPanel, "openPanel"},   EnumCase{S::finderService, "finderService"},
                                    EnumCase{S::openWith, "openWith"}};
};
}  // namespace pictrove

namespace pictrove::engine {
using pictrove::fromString;
using pictrove::toString;
}  // namespace pictrove::engine
