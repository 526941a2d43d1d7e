/*
 * Maps each on-device provider to a display title and to the actions it performs; a value that is
 * no enumerator gets an empty title or list.
 */
#include "Core/AI/AIProviderID.h"

namespace pictrove {

std::string_view title(AIProviderID provider) {
  switch (provider) {
    case AIProviderID::vision: return "Text and faces (Vision)";
    case AIProviderID::speech: return "Speech to text";
    case AIProviderID::translation: return "Translation";
  }
  return {};
}

std::span<const AIAction> actions(AIProviderID provider) {
  // Static storage, so the returned span stays valid after the call.
  static constexpr AIAction vision[] = {AIAction::recognizeText, AIAction::detectFaces};
  static constexpr AIAction speech[] = {AIAction::transcribe};
  static constexpr AIAction translation[] = {AIAction::translate};
  switch (provider) {
    case AIProviderID::vision: return vision;
    case AIProviderID::speech: return speech;
    case AIProviderID::translation: return translation;
  }
  return {};
}

}  // namespace pictrove
