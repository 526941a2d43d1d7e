// Before and after labels, kept as an extended attribute of the capture file.
#include "App/Agents/AgentController.h"
#include "Core/Base/EnumTable.h"
#include "Platform/FileAttributes.h"

namespace pictrove {

void AgentController::setLabel(AgentCaptureLabel label, const std::filesystem::path& file) {
  attributes_.set(file, labelAttribute, toString(label));
}

std::optional<AgentCaptureLabel> AgentController::label(const std::filesystem::path& file) const {
  auto value = attributes_.get(file, labelAttribute, labelMaxBytes);
  if (!value || value->empty()) return std::nullopt;
  // Exact words only: "Before" or "before " are no label.
  AgentCaptureLabel label;
  if (!fromString(*value, label)) return std::nullopt;
  return label;
}

}  // namespace pictrove
