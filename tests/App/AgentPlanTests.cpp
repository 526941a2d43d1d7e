// What is refused while a plan is made, before the person is asked, and how
// every kind of error becomes an answer.
#include <gtest/gtest.h>

#include <fstream>

#include "App/Agents/AgentFailure.h"
#include "App/History/HistoryService.h"
#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/AgentUsageError.h"
#include "Imaging/ImagingError.h"
#include "Imaging/PairRenderer.h"
#include "Imaging/RecognitionError.h"
#include "Platform/Fake/FakeDesktop.h"
#include "tests/App/AgentTestSupport.h"

namespace pictrove {
namespace {

// A file in the save folder that the history knows.
HistoryEntry remembered(AgentFixture& f, const std::string& name, CaptureKind kind) {
  // An ofstream doesn't make missing folders, and a failed open would pass unnoticed here, so the
  // save folder has to exist before the file is written.
  std::filesystem::create_directories(f.fakes.saveFolder());
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // history hears of it. It holds only its own name, such as "Clip.mp4": enough for tests that
  // look at the entry's path and kind, but not something that could be decoded.
  std::ofstream(f.fakes.saveFolder() / name) << name;
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = (f.fakes.saveFolder() / name).string();
  entry.kind = kind;
  f.historyService().remember(entry);
  return entry;
}

// Each case gets a fresh fixture, puts it into one state and sends one command line. The expected
// texts leave out the "error: " prefix, which the loop adds.
TEST(AgentPlan, RefusalsMadeWhilePlanning) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::function<void(AgentFixture&)> state;
    AgentExitCode code;
    std::string output;
  } cases[] = {
      {"no permission comes before busy", {"shot", "--screen", "1"},
       [](AgentFixture& f) {
         // Both reasons to refuse hold at once, so the expected text shows which is looked at
         // first: the missing permission wins and the code is failed, not busy.
         f.fakes.screen.failure = CaptureError::permissionMissing();
         f.state().setPicking(true);
       },
       AgentExitCode::failed,
       "Pictrove doesn't have permission to share the screen yet. Open Pictrove and allow it first."},
      {"a picker is open", {"same-area"}, [](AgentFixture& f) { f.state().setPicking(true); }, AgentExitCode::busy,
       "Pictrove is busy with a capture or a recording. Try again when it's done."},
      {"no window matches and no other windows", {"shot", "--window", "Safari"}, [](AgentFixture&) {},
       AgentExitCode::usage, "No window matches \u201CSafari\u201D."},
      {"no window matches among others", {"shot", "--window", "Safari"},
       [](AgentFixture& f) {
         // Of the three windows, the second belongs to Pictrove's own process. The answer lists
         // "Terminal, Files", so own windows are left out of the names offered, while the others
         // keep the order of the list.
         f.fakes.screen.windowList = {
             WindowCandidate{3, Rect(0, 0, 50, 50), 0, 77, "Terminal", "zsh", 1},
             WindowCandidate{4, Rect(0, 0, 50, 50), 0, f.fakes.screen.ownPid(), "Pictrove", "x", 1},
             WindowCandidate{5, Rect(0, 0, 50, 50), 0, 78, "Files", "Home", 1}};
       },
       AgentExitCode::usage, "No window matches \u201CSafari\u201D. Windows on screen: Terminal, Files."},
      {"a desktop that shows nobody its windows", {"shot", "--window", "Safari"},
       [](AgentFixture& f) {
         // The fixture keeps only a pointer to this desktop and uses it after the lambda has
         // returned, so the object has to be static; a plain local would be gone by the time the
         // command is sent.
         static FakeDesktop wayland;
         wayland.withholds = {{DesktopAbility::windowList, "No window list here."}};
         f.fakes.desktop = &wayland;
       },
       AgentExitCode::usage,
       "This desktop doesn't let Pictrove see other windows, so it can't capture one by name; ask for an area or a "
       "display instead."},
      {"an area on no display", {"shot", "--area", "5000,5000,40,40"}, [](AgentFixture&) {}, AgentExitCode::usage,
       "That area isn't on any display."},
      {"a display that isn't there", {"shot", "--screen", "2"}, [](AgentFixture&) {}, AgentExitCode::usage,
       "There is 1 display; use --screen 1."},
      {"nothing remembered", {"same-area"}, [](AgentFixture&) {}, AgentExitCode::usage,
       "There is no area to capture again yet. Capture an area once with Capture Area, or use shot --area."},
      {"text without Copy Text", {"last", "--ocr"}, [](AgentFixture&) {}, AgentExitCode::featureOff,
       "Reading text needs Copy Text. Turn it on in Pictrove Settings, AI."},
      {"search without Search Captures", {"history", "search", "invoice"}, [](AgentFixture&) {},
       AgentExitCode::featureOff, "Searching captures needs Search Captures. Turn it on in Pictrove Settings, AI."},
      {"no screenshot to read", {"last", "--ocr"},
       [](AgentFixture& f) { f.change([](CapturePreferences& p) { p.ai.copyText = true; }); }, AgentExitCode::failed,
       "There is no recent screenshot to read."},
      {"the last capture is a recording", {"last"},
       [](AgentFixture& f) { remembered(f, "Clip.mp4", CaptureKind::recording); },
       AgentExitCode::usage,
       "The last capture is a recording, which can't be redacted. Ask again with --no-redact (redact false)."},
  };
  for (const Case& c : cases) {
    // Names the case in the message of any check that fails below, since all cases share the same
    // lines.
    SCOPED_TRACE(c.name);
    AgentFixture f;
    c.state(f);
    auto answer = f.send(c.words);
    // The lines below look inside the answer, so the test stops here if none came.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, c.code);
    EXPECT_EQ(answer->output, "error: " + c.output);
    // An empty list means that the refusal came before any approval question, which is what sets
    // these cases apart from a denied request.
    EXPECT_TRUE(f.approver.asked.empty());
    // A refused request is still logged, exactly once. This has to be an ASSERT, because front()
    // on an empty list is undefined.
    ASSERT_EQ(f.agents().log().entries.size(), 1u);
    EXPECT_EQ(f.agents().log().entries.front().outcome, AgentLogOutcome::failed);
    // The refusal must also end the handling of the request, not only answer it.
    EXPECT_FALSE(f.agents().isHandling());
  }
}

// The same refusals reach an MCP client in its own words: its tools and
// arguments, never a command-line option.
TEST(AgentPlan, AnMcpClientIsRefusedInItsOwnWords) {
  // No exit code is listed per case, since each refusal here is a usage error and the loop checks
  // for that one code.
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::function<void(AgentFixture&)> state;
    std::string output;
  };
  const Case cases[] = {
      {"the last capture is a recording", {"last"},
       [](AgentFixture& f) { remembered(f, "Clip.mp4", CaptureKind::recording); },
       "The last capture is a recording, which can't be redacted. Ask again with redact false."},
      {"a recording to compress with redaction", {"edit", "compress", "last"},
       [](AgentFixture& f) { remembered(f, "Clip.mp4", CaptureKind::recording); },
       "Recordings can't be redacted. Ask again with redact false."},
      {"nothing remembered", {"same-area"}, [](AgentFixture&) {},
       "There is no area to capture again yet. Capture an area once with Capture Area, or use capture_area."},
      {"a desktop that shows nobody its windows", {"shot", "--window", "Firefox"},
       [](AgentFixture& f) {
         // Static for the same reason as in the test above: the fixture holds its address beyond
         // the lambda. It is a separate object from the one there, so neither test depends on the
         // other having run.
         static FakeDesktop wayland;
         wayland.withholds = {{DesktopAbility::windowList, "No window list here."}};
         f.fakes.desktop = &wayland;
       },
       "This desktop doesn't let Pictrove see other windows, so it can't capture one by name; use capture_area "
       "instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentFixture f;
    c.state(f);
    // The words are the same as on a command line; only the channel and the client's name differ.
    // So a changed wording in the answer can come only from these.
    auto answer = f.send(c.words, {}, AgentChannel::mcp, "claude");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, AgentExitCode::usage);
    EXPECT_EQ(answer->output, "error: " + c.output);
    EXPECT_TRUE(f.approver.asked.empty());
  }
}

// A file to write of a kind the edit can't make, named once the person
// allowed the edit: the command line is told its option, an MCP client its argument.
TEST(AgentPlan, TheFileToWriteIsRefusedInTheChannelsWords) {
  // Both channels send the same words against the same state, so the two answers can be compared
  // by their wording alone.
  for (AgentChannel channel : {AgentChannel::commandLine, AgentChannel::mcp}) {
    SCOPED_TRACE(toString(channel));
    AgentFixture f;
    std::filesystem::create_directories(f.fakes.saveFolder());
    HistoryEntry shot;
    shot.id = Uuid::random();
    shot.path = (f.fakes.saveFolder() / "Shot.png").string();
    // A picture is drawn and saved here, where remembered() would write plain text under an
    // image's name, because this edit is allowed and so gets further than the plan.
    ASSERT_TRUE(textImage(400, 160, "Login").save(QString::fromStdString(shot.path)));
    f.historyService().remember(shot);
    // The approval has to be queued before sending. Without it the request would have no
    // permission to go on, and the refusal of the file to write, which comes after it, would not
    // be reached.
    f.approver.answers = {AgentApprovalChoice::allowOnce};
    auto answer = f.send({"edit", "resize", "last", "--scale", "0.5", "--no-redact", "--out", "/tmp/small.txt"}, {},
                         channel, channel == AgentChannel::mcp ? "claude" : "cli");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, AgentExitCode::usage);
    // Only the start is compared, as it holds the difference between the channels: "--out" for the
    // command line and "out" for MCP. The list of endings that follows can change without touching
    // this test.
    EXPECT_TRUE(answer->output.starts_with(channel == AgentChannel::mcp ? "error: out must end in "
                                                                        : "error: --out must end in "))
        << answer->output;
  }
}

// One fixture serves two requests in turn. The first shows that an open picker doesn't block
// reading the last capture; the second looks only at the question that was put to the person.
TEST(AgentPlan, ABusyPickerStopsCapturesButNotReadingTheLibrary) {
  AgentFixture f;
  HistoryEntry clip = remembered(f, "Clip.mp4", CaptureKind::recording);
  f.state().setPicking(true);
  f.approver.answers = {AgentApprovalChoice::allowOnce};
  // The clip is a recording, so --no-redact is needed: plain "last" would be refused while
  // planning, as the table above shows, and no question would be asked.
  Json last = AgentFixture::result(f.send({"last", "--no-redact", "--json"}));
  // With redaction off the answer names the remembered file itself, not a copy.
  EXPECT_EQ(last["file"], clip.path);
  EXPECT_EQ(last["kind"], "recording");
  EXPECT_EQ(last["redacted"], false);
  EXPECT_FALSE(last.contains("text"));
  // The approval question says where a redacted copy would go.
  f.approver.answers = {AgentApprovalChoice::deny};
  f.state().setPicking(false);
  // Remembered after the clip, the screenshot is now the last capture. It can be redacted, so
  // "last" without options gets as far as the question.
  remembered(f, "Shot.png", CaptureKind::screenshot);
  f.send({"last"});
  // The first request added a question too, so back() is needed to read the one about the
  // screenshot.
  EXPECT_NE(f.approver.asked.back().details.find("Saved to: a redacted copy in a temporary folder"),
            std::string::npos);
}

// Each case throws one type and states the code and text it should turn into. The last one, a
// plain runtime_error, covers errors with no treatment of their own: the code is failed and what()
// is passed on.
TEST(AgentPlan, EveryKindOfErrorBecomesAnAnswer) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    AgentExitCode code;
    std::string message;
  } cases[] = {
      {"failure", [] { throw AgentFailure(AgentExitCode::busy, "Busy."); }, AgentExitCode::busy, "Busy."},
      {"usage", [] { throw AgentUsageError("Wrong words."); }, AgentExitCode::usage, "Wrong words."},
      {"imaging", [] { throw ImagingError::emptyImage(); }, AgentExitCode::failed, "The capture was empty."},
      {"recognition", [] { throw RecognitionError::textFailed; }, AgentExitCode::failed,
       std::string(message(RecognitionError::textFailed))},
      {"pair", [] { throw PairRenderError::destinationExists; }, AgentExitCode::failed,
       "A file with that name already exists."},
      {"file system",
       [] {
         // The expected text uses the message of the error code, "Permission denied", and not
         // what(), which would also carry the "x" given here.
         throw std::filesystem::filesystem_error("x", std::make_error_code(std::errc::permission_denied));
       },
       AgentExitCode::failed, "Couldn't save the file: Permission denied."},
      {"anything else", [] { throw std::runtime_error("It broke."); }, AgentExitCode::failed, "It broke."},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (...) {
      // Every error is turned into both forms, plain text and JSON.
      for (bool json : {false, true}) {
        // current_exception() gives the thrown object only while it is being handled, so this call
        // has to stay inside the catch block.
        AgentWireResponse answer = AgentController::failure(std::current_exception(), json);
        EXPECT_EQ(answer, AgentWireResponse::failure(c.code, c.message, json)) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace pictrove
