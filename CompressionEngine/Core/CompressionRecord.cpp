/*
 * Builds a history record, finds its time zone again and carries it to and from JSON. toJson and
 * fromJson name the same keys, spelled like the fields, and have to be changed together. Reading
 * is all or nothing: required members must be there, optional ones may be missing, and a member
 * that can't be read rejects the record. Dates go through RecordJson in both directions, while the
 * other members use the general JSON helpers.
 */
#include "CompressionEngine/Core/CompressionRecord.h"

#include "Core/Base/StrictJson.h"
#include "CompressionEngine/Core/RecordJson.h"

namespace pictrove::engine {

// Sets what is known for any file; the other fields keep the defaults of their declarations, among
// them a fresh id and the current version. Both byte counts come before both formats, input first
// in each pair. The compiler can't notice two swapped arguments of the same type, and a swap would
// turn a saving into growth.
CompressionRecord::CompressionRecord(Date date, Kind kind, std::int64_t inputBytes, std::int64_t outputBytes,
                                     std::string inputFormat, std::string outputFormat, const TimeZone& timeZone)
    : date(date),
      timeZoneIdentifier(timeZone.identifier()),
      kind(kind),
      inputBytes(inputBytes),
      inputFormat(std::move(inputFormat)),
      outputBytes(outputBytes),
      outputFormat(std::move(outputFormat)) {}

// The record keeps the zone as a name, so it is looked up on each call. A name that can't be
// resolved falls back to the caller's zone and leaves the stored name unchanged.
TimeZone CompressionRecord::localZone(const TimeZone& current) const {
  return TimeZone::named(timeZoneIdentifier).value_or(current);
}

// A new field needs a line here and one in fromJson. Without the first it is never stored, and
// without the second it comes back as its default, so a record would no longer equal itself after
// a round trip.
Json CompressionRecord::toJson() const {
  Json j = Json::object();
  using json::put;
  put(j, "id", id);
  put(j, "version", version);
  RecordJson::putDate(j, "date", date);
  put(j, "timeZoneIdentifier", timeZoneIdentifier);
  put(j, "kind", kind);
  put(j, "source", source);
  put(j, "appVersion", appVersion);
  put(j, "appBuild", appBuild);
  put(j, "deviceKind", deviceKind);
  put(j, "systemVersion", systemVersion);
  put(j, "batchSize", batchSize);
  put(j, "encodeSeconds", encodeSeconds);
  put(j, "encodes", encodes);
  put(j, "goal", goal);
  put(j, "limitBytes", limitBytes);
  put(j, "presetName", presetName);
  put(j, "quality", quality);
  put(j, "metLimit", metLimit);
  put(j, "formatChoice", formatChoice);
  put(j, "keptLocationInFile", keptLocationInFile);
  put(j, "inputBytes", inputBytes);
  put(j, "inputFormat", inputFormat);
  put(j, "inputWidth", inputWidth);
  put(j, "inputHeight", inputHeight);
  put(j, "inputDuration", inputDuration);
  put(j, "inputFrameRate", inputFrameRate);
  put(j, "inputVideoBitrate", inputVideoBitrate);
  put(j, "inputAudioChannels", inputAudioChannels);
  put(j, "inputHDR", inputHDR);
  put(j, "colorPrimaries", colorPrimaries);
  put(j, "transferFunction", transferFunction);
  put(j, "colorModel", colorModel);
  put(j, "colorProfile", colorProfile);
  put(j, "bitDepth", bitDepth);
  put(j, "hasAlpha", hasAlpha);
  put(j, "outputBytes", outputBytes);
  put(j, "outputFormat", outputFormat);
  put(j, "outputWidth", outputWidth);
  put(j, "outputHeight", outputHeight);
  put(j, "outputDuration", outputDuration);
  put(j, "outputFrameRate", outputFrameRate);
  put(j, "outputVideoBitrate", outputVideoBitrate);
  put(j, "outputAudioBitrate", outputAudioBitrate);
  put(j, "outputHDR", outputHDR);
  put(j, "trimmed", trimmed);
  put(j, "keptSound", keptSound);
  put(j, "outputQuality", outputQuality);
  put(j, "capture", capture);
  put(j, "place", place);
  return j;
}

// A field added later should be read as optional, since a required one would reject records
// written before it existed. The version is read like any other number and doesn't select a
// different way of reading.
std::optional<CompressionRecord> CompressionRecord::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  using strictJson::optionalMember;
  using strictJson::required;
  // Starts with a random id, which the stored one replaces; a record without a stored id is
  // rejected, so the random one never gets out.
  CompressionRecord r;
  // The && chain stops at the first member that fails, leaving later fields at their defaults.
  // That is why the result is tested as a whole before the record is returned.
  bool ok = required(j, "id", r.id) && required(j, "version", r.version) && RecordJson::requiredDate(j, "date", r.date) &&
            required(j, "timeZoneIdentifier", r.timeZoneIdentifier) && required(j, "kind", r.kind) &&
            required(j, "source", r.source) && optionalMember(j, "appVersion", r.appVersion) &&
            optionalMember(j, "appBuild", r.appBuild) && optionalMember(j, "deviceKind", r.deviceKind) &&
            optionalMember(j, "systemVersion", r.systemVersion) && required(j, "batchSize", r.batchSize) &&
            required(j, "encodeSeconds", r.encodeSeconds) && required(j, "encodes", r.encodes) &&
            required(j, "goal", r.goal) && optionalMember(j, "limitBytes", r.limitBytes) &&
            optionalMember(j, "presetName", r.presetName) && optionalMember(j, "quality", r.quality) &&
            optionalMember(j, "metLimit", r.metLimit) && optionalMember(j, "formatChoice", r.formatChoice) &&
            optionalMember(j, "keptLocationInFile", r.keptLocationInFile) && required(j, "inputBytes", r.inputBytes) &&
            required(j, "inputFormat", r.inputFormat) && required(j, "inputWidth", r.inputWidth) &&
            required(j, "inputHeight", r.inputHeight) && optionalMember(j, "inputDuration", r.inputDuration) &&
            optionalMember(j, "inputFrameRate", r.inputFrameRate) &&
            optionalMember(j, "inputVideoBitrate", r.inputVideoBitrate) &&
            optionalMember(j, "inputAudioChannels", r.inputAudioChannels) && optionalMember(j, "inputHDR", r.inputHDR) &&
            optionalMember(j, "colorPrimaries", r.colorPrimaries) &&
            optionalMember(j, "transferFunction", r.transferFunction) &&
            optionalMember(j, "colorModel", r.colorModel) && optionalMember(j, "colorProfile", r.colorProfile) &&
            optionalMember(j, "bitDepth", r.bitDepth) && optionalMember(j, "hasAlpha", r.hasAlpha) &&
            required(j, "outputBytes", r.outputBytes) && required(j, "outputFormat", r.outputFormat) &&
            required(j, "outputWidth", r.outputWidth) && required(j, "outputHeight", r.outputHeight) &&
            optionalMember(j, "outputDuration", r.outputDuration) &&
            optionalMember(j, "outputFrameRate", r.outputFrameRate) &&
            optionalMember(j, "outputVideoBitrate", r.outputVideoBitrate) &&
            optionalMember(j, "outputAudioBitrate", r.outputAudioBitrate) &&
            optionalMember(j, "outputHDR", r.outputHDR) && required(j, "trimmed", r.trimmed) &&
            optionalMember(j, "keptSound", r.keptSound) && optionalMember(j, "outputQuality", r.outputQuality) &&
            optionalMember(j, "capture", r.capture) && optionalMember(j, "place", r.place);
  if (!ok) return std::nullopt;
  return r;
}

}  // namespace pictrove::engine
