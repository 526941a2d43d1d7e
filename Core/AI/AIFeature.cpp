/*
 * Gives each AIFeature its settings title, its longer description and the actions it needs,
 * through three independent switches. They have no default case, so compilers that check enum
 * switches can point out a feature that was added without an entry. The empty returns at the end
 * are reached only by a value outside the enum.
 */
#include "Core/AI/AIFeature.h"

namespace pictrove {

std::string_view title(AIFeature feature) {
  switch (feature) {
    case AIFeature::copyText: return "Copy Text from screenshots";
    case AIFeature::autoRedact: return "Hide sensitive info when sharing";
    case AIFeature::smartNames: return "Name screenshots from their text";
    case AIFeature::captions: return "Captions for recordings with sound";
    case AIFeature::translate: return "Translate text in screenshots";
    case AIFeature::search: return "Search recent captures by their text";
  }
  return {};
}

std::string_view detail(AIFeature feature) {
  switch (feature) {
    case AIFeature::copyText:
      return "Adds Copy Text to Quick Access, the editor and the menu. The text is read on this computer.";
    case AIFeature::autoRedact:
      // Adjacent literals are joined with nothing between them, so the space before the closing
      // quote keeps the words apart.
      return "Copy, drag and Save in Quick Access pixelate emails, API keys and tokens, card numbers and faces "
             "first. The editor gets a Hide Sensitive Info button.";
    case AIFeature::smartNames:
      // {name} and {kind} are shown to the reader as written; nothing is substituted here.
      return "The AI engine below reads the text and picks a short name, used for {name} in the file name pattern "
             "(or in place of {kind}). Falls back to the usual name.";
    case AIFeature::captions:
      return "Writes a caption file next to each recording that has system audio or the microphone, and adds Copy "
             "Transcript.";
    case AIFeature::translate:
      return "Adds Translate to Quick Access, the editor and the menu. Shows the translation with a Copy button.";
    case AIFeature::search:
      return "Remembers the text of recent captures so Search Captures finds them. Clearing Recent Captures "
             "forgets it.";
  }
  return {};
}

std::span<const AIAction> actions(AIFeature feature) {
  // These arrays must be static: the returned span only points at them and would dangle if they
  // ended with the call.
  static constexpr AIAction text[] = {AIAction::recognizeText};
  static constexpr AIAction redact[] = {AIAction::recognizeText, AIAction::detectFaces};
  static constexpr AIAction speech[] = {AIAction::transcribe};
  static constexpr AIAction translation[] = {AIAction::recognizeText, AIAction::translate};
  switch (feature) {
    case AIFeature::autoRedact: return redact;
    case AIFeature::captions: return speech;
    case AIFeature::translate: return translation;
    // These three share one list because recognizing text is the only action each of them asks
    // for.
    case AIFeature::copyText:
    case AIFeature::smartNames:
    case AIFeature::search: return text;
  }
  return {};
}

}  // namespace pictrove
