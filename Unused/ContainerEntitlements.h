#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Json.h"

namespace pictrove {

// The cloud containers the running application may use. On Linux the bundle's
// information list ("Info.json") says it: the build names its container there
// or it has none.
class ContainerEntitlements {
 public:
  virtual ~ContainerEntitlements() = default;
  // Nullopt when the answer cannot be had.
  virtual std::optional<std::vector<std::string>> identifiers() const = 0;
};

// From the information list's "PictroveCloudKitContainer": one identifier
// when it is a non-empty string, none otherwise.
class InfoListEntitlements final : public ContainerEntitlements {
 public:
  explicit InfoListEntitlements(Json infoList) : infoList_(std::move(infoList)) {}
  std::optional<std::vector<std::string>> identifiers() const override;

  static constexpr std::string_view containerKey = "PictroveCloudKitContainer";

 private:
  Json infoList_;
};

}  // namespace pictrove
