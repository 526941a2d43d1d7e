#pragma once
// The fixed sentences that refuse an agent request before or while it runs,
// with the exit code each one carries. Sentences that name a file or a label
// are made where they are known.
#include <string>

#include "Core/Agents/AgentChannel.h"
#include "Core/Agents/AgentExitCode.h"
#include "Core/Base/EnumTable.h"

namespace pictrove::AgentRefusal {

enum class Kind {
  noScreenAccess,
  busy,
  areaOffDisplays,
  noAreaYet,
  noDisplay,
  copyTextUnavailable,
  copyTextOff,
  searchUnavailable,
  searchOff,
  historyOff,
  noScreenshotToRead,
  noCapturesYet,
  lastIsRecording,
  editOutsideHistory,
  editKind,
  recordingEdit,
  recordingRedaction,
  recordingBeingSaved,
  nothingToEdit,
  pairOutsideHistory,
  pairKind,
  pairsOff,
  samePair,
  nothingToPair,
  nothingToCapture,
  windowsWithheld,
  imageGoalTooSmall,
};

// In the command line's words: its commands and options.
std::string sentence(Kind kind);
// In the words of `channel`: an MCP client is told the tools and arguments
// it has, never a command-line option.
std::string sentence(Kind kind, AgentChannel channel);
// A sentence made where its values are known, which names the option
// "--out", in the words of `channel`: "out" for an MCP client.
std::string inWordsOf(std::string sentence, AgentChannel channel);
AgentExitCode exitCode(Kind kind);

}  // namespace pictrove::AgentRefusal

namespace pictrove {

template <>
struct EnumTraits<AgentRefusal::Kind> {
  using K = AgentRefusal::Kind;
  static constexpr std::array cases{
      EnumCase{K::noScreenAccess, "noScreenAccess"},
      EnumCase{K::busy, "busy"},
      EnumCase{K::areaOffDisplays, "areaOffDisplays"},
      EnumCase{K::noAreaYet, "noAreaYet"},
      EnumCase{K::noDisplay, "noDisplay"},
      EnumCase{K::copyTextUnavailable, "copyTextUnavailable"},
      EnumCase{K::copyTextOff, "copyTextOff"},
      EnumCase{K::searchUnavailable, "searchUnavailable"},
      EnumCase{K::searchOff, "searchOff"},
      EnumCase{K::historyOff, "historyOff"},
      EnumCase{K::noScreenshotToRead, "noScreenshotToRead"},
      EnumCase{K::noCapturesYet, "noCapturesYet"},
      EnumCase{K::lastIsRecording, "lastIsRecording"},
      EnumCase{K::editOutsideHistory, "editOutsideHistory"},
      EnumCase{K::editKind, "editKind"},
      EnumCase{K::recordingEdit, "recordingEdit"},
      EnumCase{K::recordingRedaction, "recordingRedaction"},
      EnumCase{K::recordingBeingSaved, "recordingBeingSaved"},
      EnumCase{K::nothingToEdit, "nothingToEdit"},
      EnumCase{K::pairOutsideHistory, "pairOutsideHistory"},
      EnumCase{K::pairKind, "pairKind"},
      EnumCase{K::pairsOff, "pairsOff"},
      EnumCase{K::samePair, "samePair"},
      EnumCase{K::nothingToPair, "nothingToPair"},
      EnumCase{K::nothingToCapture, "nothingToCapture"},
      EnumCase{K::windowsWithheld, "windowsWithheld"},
      EnumCase{K::imageGoalTooSmall, "imageGoalTooSmall"},
  };
};

}  // namespace pictrove
