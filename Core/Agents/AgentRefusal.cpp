/*
 * Turns each refusal kind into a fixed sentence and an exit code through plain switches, with no
 * state and no failure path. The one-argument sentence() holds the full set in command-line words;
 * the two-argument one replaces the few whose advice differs for an MCP client and takes the rest
 * from the first. inWordsOf() does the same service for sentences built elsewhere. The exit code
 * depends on the kind alone, so both channels report the same code for the same refusal.
 */
#include "Core/Agents/AgentRefusal.h"

namespace pictrove::AgentRefusal {

// Has a case for every Kind and no default, so a compiler that checks enum switches can point out
// a newly added kind that has no sentence here.
std::string sentence(Kind kind) {
  switch (kind) {
    case Kind::noScreenAccess:
      return "Pictrove doesn't have permission to share the screen yet. Open Pictrove and allow it first.";
    case Kind::busy: return "Pictrove is busy with a capture or a recording. Try again when it's done.";
    case Kind::areaOffDisplays: return "That area isn't on any display.";
    case Kind::noAreaYet:
      return "There is no area to capture again yet. Capture an area once with Capture Area, or use shot --area.";
    case Kind::noDisplay: return "No display is connected.";
    // The two "Unavailable" kinds offer no setting, because turning one on would not help; the
    // matching "Off" kinds name the setting. exitCode() gives both sorts featureOff.
    case Kind::copyTextUnavailable:
      return "Copy Text can't run on this computer right now. No provider on this computer.";
    case Kind::copyTextOff: return "Reading text needs Copy Text. Turn it on in Pictrove Settings, AI.";
    case Kind::searchUnavailable:
      return "Search Captures can't run on this computer right now. No provider on this computer.";
    case Kind::searchOff: return "Searching captures needs Search Captures. Turn it on in Pictrove Settings, AI.";
    case Kind::historyOff: return "Recent captures are off (Settings, General), so there is no last capture.";
    case Kind::noScreenshotToRead: return "There is no recent screenshot to read.";
    case Kind::noCapturesYet: return "There are no recent captures yet.";
    case Kind::lastIsRecording:
      return "The last capture is a recording, which can't be redacted. Ask again with --no-redact (redact false).";
    case Kind::editOutsideHistory: return "Agents can only edit captures in Recent Captures.";
    case Kind::editKind: return "Agents can edit PNG, JPEG and HEIC screenshots and MP4 or MOV recordings.";
    case Kind::recordingEdit: return "Only compress works on recordings.";
    case Kind::recordingRedaction: return "Recordings can't be redacted. Ask again with --no-redact (redact false).";
    case Kind::recordingBeingSaved: return "Pictrove is saving a recording. Try again when it's done.";
    case Kind::nothingToEdit: return "There is nothing to edit.";
    case Kind::pairOutsideHistory: return "Agents can only pair captures in Recent Captures.";
    case Kind::pairKind: return "Only screenshots can be paired: PNG, JPEG or HEIC.";
    case Kind::pairsOff: return "Before and after pairs is off. Turn it on in Pictrove Settings, General.";
    case Kind::samePair: return "--before and --after are the same capture. Pick two different ones.";
    case Kind::nothingToPair: return "There is nothing to pair.";
    case Kind::nothingToCapture: return "There is nothing to capture.";
    case Kind::windowsWithheld:
      return "This desktop doesn't let Pictrove see other windows, so it can't capture one by name; ask for an area "
             "or a display instead.";
    case Kind::imageGoalTooSmall: return "The image can't be made that small. Try a larger --size.";
  }
  // Reached only by a value that is no named Kind; the caller then gets an empty sentence.
  return {};
}

// Every channel except commandLine gets the wording below, which names tool arguments such as
// size_mb where the command line says --size.
std::string sentence(Kind kind, AgentChannel channel) {
  if (channel == AgentChannel::commandLine) return sentence(kind);
  switch (kind) {
    case Kind::noAreaYet:
      return "There is no area to capture again yet. Capture an area once with Capture Area, or use capture_area.";
    case Kind::lastIsRecording:
      return "The last capture is a recording, which can't be redacted. Ask again with redact false.";
    case Kind::recordingRedaction: return "Recordings can't be redacted. Ask again with redact false.";
    case Kind::samePair: return "before and after are the same capture. Pick two different ones.";
    case Kind::windowsWithheld:
      return "This desktop doesn't let Pictrove see other windows, so it can't capture one by name; use capture_area "
             "instead.";
    case Kind::imageGoalTooSmall: return "The image can't be made that small. Try a larger size_mb.";
    // The default hides a forgotten case from the compiler: a new kind whose sentence names an
    // option such as --size would reach MCP clients unchanged unless it also gets a case above.
    default: return sentence(kind);
  }
}

std::string inWordsOf(std::string sentence, AgentChannel channel) {
  constexpr std::string_view option = "--out ";
  // Erases just the two dashes: "--out needs a name" becomes "out needs a name". The trailing
  // space in the option keeps "--output ..." from matching, and an "--out" later in the sentence
  // stays as it is.
  if (channel == AgentChannel::mcp && sentence.starts_with(option)) sentence.erase(0, 2);
  return sentence;
}

// Groups kinds by what the caller can do: wait (busy), have a feature made available (featureOff),
// change the request (usage), or none of these (failed). historyOff belongs to failed although its
// sentence names a setting. Scripts may branch on these codes, so moving a kind to another group
// changes behaviour for them.
AgentExitCode exitCode(Kind kind) {
  switch (kind) {
    case Kind::busy:
    case Kind::recordingBeingSaved: return AgentExitCode::busy;
    case Kind::copyTextUnavailable:
    case Kind::copyTextOff:
    case Kind::searchUnavailable:
    case Kind::searchOff:
    case Kind::pairsOff: return AgentExitCode::featureOff;
    case Kind::areaOffDisplays:
    case Kind::noAreaYet:
    case Kind::lastIsRecording:
    case Kind::editOutsideHistory:
    case Kind::editKind:
    case Kind::recordingEdit:
    case Kind::recordingRedaction:
    case Kind::pairOutsideHistory:
    case Kind::pairKind:
    case Kind::samePair:
    case Kind::windowsWithheld:
    case Kind::imageGoalTooSmall: return AgentExitCode::usage;
    case Kind::noScreenAccess:
    case Kind::noDisplay:
    case Kind::historyOff:
    case Kind::noScreenshotToRead:
    case Kind::noCapturesYet:
    case Kind::nothingToEdit:
    case Kind::nothingToPair:
    case Kind::nothingToCapture: return AgentExitCode::failed;
  }
  // Covers values outside the enum; without it, running off the end of a non-void function would
  // be undefined behaviour.
  return AgentExitCode::failed;
}

}  // namespace pictrove::AgentRefusal
