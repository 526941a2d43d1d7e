/*
 * Defines the actions and the table that ties each one to its text form; a new enum value needs a
 * row in that table as well.
 */
#pragma once
#include "Core/Base/EnumTable.h"

namespace pictrove {

// The on-device capabilities the AI features need.
enum class AIAction { recognizeText, detectFaces, transcribe, translate };

template <>
struct EnumTraits<AIAction> {
  static constexpr std::array cases{EnumCase{AIAction::recognizeText, "recognizeText"},
                                    EnumCase{AIAction::detectFaces, "detectFaces"},
                                    EnumCase{AIAction::transcribe, "transcribe"},
                                    EnumCase{AIAction::translate, "translate"}};
};

}  // namespace pictrove
