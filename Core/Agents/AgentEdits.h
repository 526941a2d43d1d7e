#pragma once
// Rules with which the agents service checks, describes, performs and names
// an agent's edit of a capture. The rules that refuse their input throw
// AgentUsageError with the sentence to show.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Agents/AgentEdit.h"
#include "Core/Agents/AgentMark.h"
#include "Core/Agents/AgentResize.h"
#include "Core/Annotation/AnnotationColor.h"
#include "Core/Annotation/AnnotationItem.h"
#include "Core/Settings/CaptureKind.h"
#include "Core/Base/Geometry.h"

namespace pictrove::AgentEdits {

inline constexpr double maximumSide = 16384;
inline constexpr std::array<std::string_view, 2> videoExtensions{"mp4", "mov"};

// Whether `path` is one of the recent captures once both are standardised and
// their symbolic links resolved by `resolved`, which the caller provides.
bool isCaptureFile(const std::string& path, const std::vector<std::string>& recentPaths,
                   const std::function<std::string(const std::string&)>& resolved);

// Screenshot for an image extension, recording for a video one, else nothing.
std::optional<CaptureKind> kind(std::string_view path);

// The new pixel size, each side whole and within 1 to 16384.
Size pixelSize(const AgentResize& resize, Size current);

// The rectangle to crop to, in whole pixels inside the image.
Rect cropRect(const Rect& rect, Size imageSize);

// One item per mark in one colour and line width 4; steps are numbered when
// the document renumbers its counters.
std::vector<AnnotationItem> annotationItems(const std::vector<AgentMark>& marks, AnnotationColor color);

// "Screenshot 2025-03-04 cropped".
std::string editedBaseName(std::string_view baseName, const AgentEdit& edit);

// One line for the approval question and the log: "3 marks in red".
std::string describe(const AgentEdit& edit);

// Why a compressed copy of `copyBytes` isn't written for a capture named
// `name` of `sourceBytes`: a copy that isn't smaller helps nobody. Nothing
// when it is smaller. `goalBytes` is the size asked for, when one was.
std::optional<std::string> copyNotSmaller(std::string_view name, std::int64_t sourceBytes, std::int64_t copyBytes,
                                          std::optional<std::int64_t> goalBytes);

}  // namespace pictrove::AgentEdits
