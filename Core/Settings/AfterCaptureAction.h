#pragma once
#include <string_view>
#include <vector>

#include "Core/Settings/CaptureKind.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class AfterCaptureAction { quickAccess, openEditor, copy, save, copyAndSave };

template <>
struct EnumTraits<AfterCaptureAction> {
  static constexpr std::array cases{
      EnumCase{AfterCaptureAction::quickAccess, "quickAccess"}, EnumCase{AfterCaptureAction::openEditor, "openEditor"},
      EnumCase{AfterCaptureAction::copy, "copy"}, EnumCase{AfterCaptureAction::save, "save"},
      EnumCase{AfterCaptureAction::copyAndSave, "copyAndSave"}};
};

// English source text; the settings window translates it.
std::string_view title(AfterCaptureAction action);

// What the settings offer for a kind: recordings cannot open the image editor.
std::vector<AfterCaptureAction> afterCaptureChoices(CaptureKind kind);

}  // namespace pictrove
