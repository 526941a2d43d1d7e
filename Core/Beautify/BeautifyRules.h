#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "Core/Beautify/BeautifyPreferences.h"
#include "Core/Beautify/BeautifyStyle.h"
#include "Core/Settings/CaptureKind.h"
#include "Core/Settings/ImageFormat.h"

namespace pictrove::BeautifyRules {

// The default preset's style for a screenshot the person took, when Beautify
// and automatic beautify are both on.
std::optional<BeautifyStyle> automaticStyle(CaptureKind kind, bool byPerson, const BeautifyPreferences& preferences);

// PNG whenever the finished image keeps clear pixels.
ImageFormat outputFormat(const BeautifyStyle& style, ImageFormat preferred);

bool needsOpaqueFill(ImageFormat format);

std::string beautifiedBaseName(std::string_view baseName);

}  // namespace pictrove::BeautifyRules
