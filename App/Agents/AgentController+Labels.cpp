// Before and after labels, kept as an extended attribute of the capture file.
#include "App/Agents/AgentController.h"
#include "Core/Base/EnumTable.h"
#include "Platform/FileAttributes.h"

namespace pictrove {

void AgentController::setLabel(AgentCaptureLabel label, const std::filesystem::path& file) {
  uses_.attributes.set(file, labelAttribute, toString(label));
}

std::optional<AgentCaptureLabel> AgentController::label(const std::filesystem::path& file) const {
  auto value = uses_.attributes.get(file, labelAttribute, labelMaxBytes);
  if (!value || value->empty()) return std::nullopt;
  // Exact words only: "Before" or "before " are no label.
  AgentCaptureLabel label;
  if (!fromString(*value, label)) return std::nullopt;
  return label;
}

std::optional<AgentCaptureLabel> AgentController::captureLabel(const HistoryEntry& entry) const {
  if (auto found = label(entry.path)) return found;
  if (entry.copyPath) return label(*entry.copyPath);
  return std::nullopt;
}

}  // namespace pictrove
