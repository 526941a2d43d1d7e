/*
 * Builds a display name from the camera facts and carries them to and from JSON. toJson and
 * fromJson use the same ten keys, each spelled like its field, so a key changed in one has to
 * change in the other. A field may be absent, but one member that fails to read makes the whole
 * read fail.
 */
#include "CompressionEngine/Core/CaptureDetails.h"

#include "Core/Base/StrictJson.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"
#include "CompressionEngine/Core/RecordJson.h"

namespace pictrove::engine {

bool CaptureDetails::isEmpty() const {
  return !captureDate && !cameraMake && !cameraModel && !lensModel && !software && !focalLength && !aperture &&
         !exposureSeconds && !iso && !deviceModel;
}

// Case folding serves the comparison alone; the result keeps the trimmed spelling of the source.
// Make "ZETA" with model "Zeta Q1" gives "Zeta Q1", while make "Zeta" with model "Q1" gives "Zeta
// Q1" by joining the two.
std::optional<std::string> CaptureDetails::cameraName() const {
  if (!cameraModel) return std::nullopt;
  std::string model = Whitespace::trimmedSpaces(*cameraModel);
  if (model.empty()) return std::nullopt;
  std::string make = cameraMake ? Whitespace::trimmedSpaces(*cameraMake) : std::string();
  if (make.empty()) return model;
  std::string foldedModel = Unicode::caseFolded(model), foldedMake = Unicode::caseFolded(make);
  if (foldedModel.find(foldedMake) != std::string::npos) return model;
  if (foldedMake == "apple") return model;
  return make + " " + model;
}

Json CaptureDetails::toJson() const {
  Json json = Json::object();
  RecordJson::putDate(json, "captureDate", captureDate);
  json::put(json, "cameraMake", cameraMake);
  json::put(json, "cameraModel", cameraModel);
  json::put(json, "lensModel", lensModel);
  json::put(json, "software", software);
  json::put(json, "focalLength", focalLength);
  json::put(json, "aperture", aperture);
  json::put(json, "exposureSeconds", exposureSeconds);
  json::put(json, "iso", iso);
  json::put(json, "deviceModel", deviceModel);
  return json;
}

std::optional<CaptureDetails> CaptureDetails::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  using strictJson::optionalMember;
  // Filled member by member until the first failure ends the && chain, so a half-read value is
  // dropped and not returned.
  CaptureDetails d;
  bool ok = RecordJson::optionalDate(json, "captureDate", d.captureDate) &&
            optionalMember(json, "cameraMake", d.cameraMake) && optionalMember(json, "cameraModel", d.cameraModel) &&
            optionalMember(json, "lensModel", d.lensModel) && optionalMember(json, "software", d.software) &&
            optionalMember(json, "focalLength", d.focalLength) && optionalMember(json, "aperture", d.aperture) &&
            optionalMember(json, "exposureSeconds", d.exposureSeconds) && optionalMember(json, "iso", d.iso) &&
            optionalMember(json, "deviceModel", d.deviceModel);
  if (!ok) return std::nullopt;
  return d;
}

}  // namespace pictrove::engine
