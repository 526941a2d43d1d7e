/*
 * Pins the wording of refusals for the two channels an agent can use. One kind of refusal gives
 * two sentences: the command line reads options such as --size, an MCP client reads arguments and
 * tools such as size_mb. A table fixes the full text of some kinds, a loop over the enum makes
 * looser checks, and a last test rewrites a finished sentence.
 */
#include <gtest/gtest.h>

#include "Core/Agents/AgentRefusal.h"

namespace pictrove {
namespace {

using K = AgentRefusal::Kind;

// The command line is told its options; an MCP client the tools and
// arguments it has, and never an option, for every refusal.
TEST(AgentRefusal, EachChannelIsToldInItsOwnWords) {
  struct Case {
    K kind;
    const char* commandLine;
    const char* mcp;
  };
  // Turning one wording into the other takes more than dropping the dashes: --size becomes
  // size_mb, and shot --area becomes capture_area.
  const Case cases[] = {
      {K::lastIsRecording,
       "The last capture is a recording, which can't be redacted. Ask again with --no-redact (redact false).",
       "The last capture is a recording, which can't be redacted. Ask again with redact false."},
      {K::recordingRedaction, "Recordings can't be redacted. Ask again with --no-redact (redact false).",
       "Recordings can't be redacted. Ask again with redact false."},
      {K::noAreaYet,
       "There is no area to capture again yet. Capture an area once with Capture Area, or use shot --area.",
       "There is no area to capture again yet. Capture an area once with Capture Area, or use capture_area."},
      {K::samePair, "--before and --after are the same capture. Pick two different ones.",
       "before and after are the same capture. Pick two different ones."},
      {K::windowsWithheld,
       "This desktop doesn't let Pictrove see other windows, so it can't capture one by name; ask for an area or a "
       "display instead.",
       "This desktop doesn't let Pictrove see other windows, so it can't capture one by name; use capture_area "
       "instead."},
      {K::imageGoalTooSmall, "The image can't be made that small. Try a larger --size.",
       "The image can't be made that small. Try a larger size_mb."},
      {K::busy, "Pictrove is busy with a capture or a recording. Try again when it's done.",
       "Pictrove is busy with a capture or a recording. Try again when it's done."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.kind));
    // Without a channel, the sentence is the command line's.
    EXPECT_EQ(AgentRefusal::sentence(c.kind), c.commandLine);
    EXPECT_EQ(AgentRefusal::sentence(c.kind, AgentChannel::commandLine), c.commandLine);
    EXPECT_EQ(AgentRefusal::sentence(c.kind, AgentChannel::mcp), c.mcp);
  }
  // Goes over the enum and not the table, so a kind added later is checked too: its MCP text must
  // not be empty or contain an option.
  for (K kind : allCases<K>()) {
    const std::string mcp = AgentRefusal::sentence(kind, AgentChannel::mcp);
    EXPECT_FALSE(mcp.empty()) << toString(kind);
    EXPECT_EQ(mcp.find("--"), std::string::npos) << mcp;
  }
}

// A sentence made where the file is known names the option as the channel knows it.
TEST(AgentRefusal, TheOutputOptionIsNamedAsTheChannelKnowsIt) {
  const std::string made = "--out must end in .png, .jpg, or be a folder.";
  EXPECT_EQ(AgentRefusal::inWordsOf(made, AgentChannel::commandLine), made);
  EXPECT_EQ(AgentRefusal::inWordsOf(made, AgentChannel::mcp), "out must end in .png, .jpg, or be a folder.");
  // A window title that was asked for may itself contain --out; inside the quotes it is left
  // alone.
  EXPECT_EQ(AgentRefusal::inWordsOf("No window matches \u201C--out\u201D.", AgentChannel::mcp),
            "No window matches \u201C--out\u201D.");
}

}  // namespace
}  // namespace pictrove
