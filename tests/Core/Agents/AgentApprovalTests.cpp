/*
 * Checks the path from an agent's request to the person's answer: a client name is normalized, the
 * policy turns the action into a scope and looks for a remembered rule that covers the caller, and
 * the prompt words the question. The policy test runs one caller, file and scope through a table
 * of answers, then changes the caller's identity to see the rule stop matching. Rules also go
 * through JSON and back, because a rule read back has to decide as the one in memory did. The
 * prompt tests pin the wording shown to the person.
 */
#include <gtest/gtest.h>

#include "Core/Agents/AgentApprovalPolicy.h"
#include "Core/Agents/AgentApprovalPrompt.h"
#include "Core/Agents/AgentClientName.h"

namespace pictrove {
namespace {

// A known client is found inside a longer name without regard to case, and codex wins although "My
// Cursor Codex" names cursor first. Other names are lowercased, stripped of punctuation and
// trimmed, then cut at 40 characters. The cut comes after the trim: 39 x's and " yz" keep a space
// as their 40th character. "CLI" sent over mcp becomes the fallback, so a client there can't pass
// for the command line, whose channel gives "cli" whatever the name says.
TEST(AgentClientName, Normalised) {
  struct Case {
    std::string name;
    AgentChannel channel;
    std::string expected;
  };
  const Case cases[] = {
      {"Claude Desktop", AgentChannel::mcp, "claude"},
      {"My Cursor Codex", AgentChannel::mcp, "codex"},
      {"CURSOR", AgentChannel::mcp, "cursor"},
      {"  \u00DCber Agent!!  ", AgentChannel::mcp, "\u00FCber agent"},
      {"a/b:c", AgentChannel::mcp, "abc"},
      {"CLI", AgentChannel::mcp, "mcp client"},
      {"***", AgentChannel::mcp, "mcp client"},
      {"", AgentChannel::mcp, "mcp client"},
      {std::string(60, 'x'), AgentChannel::mcp, std::string(40, 'x')},
      {std::string(39, 'x') + " yz", AgentChannel::mcp, std::string(39, 'x') + " "},
      {"Claude Desktop", AgentChannel::commandLine, "cli"},
      {"anything", AgentChannel::commandLine, "cli"},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentClientName::normalized(c.name, c.channel), c.expected) << c.name;
  // Known names get their written form and others come back unchanged; the rule title and the
  // questions below build on this.
  EXPECT_EQ(AgentClientName::displayName("Claude"), "Claude");
  EXPECT_EQ(AgentClientName::displayName("claude"), "Claude");
  EXPECT_EQ(AgentClientName::displayName("cli"), "CLI");
  EXPECT_EQ(AgentClientName::displayName("mcp client"), "mcp client");
}

// Redaction is on unless a test turns it off, because it decides below whether an answer may be
// remembered. The output path stays unset.
AgentCommand command(AgentAction action, bool redact = true) { return {std::move(action), std::nullopt, redact}; }

const AgentAction windowShot{AgentAction::Shot{AgentShotTarget::window("Safari")}};
const AgentAction recordClip{AgentAction::Record{10, std::nullopt}};

TEST(AgentApprovalPolicy, ScopesAndRememberedAnswers) {
  // The app in the scope comes from the second argument, not from the shot's target: the target
  // says Safari, yet without an app the scope is "Unknown app".
  EXPECT_EQ(AgentApprovalPolicy::scope(windowShot, std::nullopt), AgentScope::window("Unknown app"));
  EXPECT_EQ(AgentApprovalPolicy::scope(windowShot, "Safari"), AgentScope::window("Safari"));
  EXPECT_EQ(AgentApprovalPolicy::scope({AgentAction::SameArea{}}, std::nullopt), AgentScope::screen());
  EXPECT_EQ(AgentApprovalPolicy::scope(recordClip, std::nullopt), AgentScope::recording());
  EXPECT_EQ(AgentApprovalPolicy::scope({AgentAction::Search{"x"}}, std::nullopt), AgentScope::library());
  EXPECT_EQ(AgentScope::window("Unknown app").title(), "Unknown app windows");

  const auto scope = AgentScope::window("Safari");
  // Device, inode and owner, in that order; the JSON further down shows which number is which.
  const AgentProgramFile file{2049, 4711, 1000};
  const AgentCaller claude{"claude", 310, 9000, true, file};
  // What alwaysAllow from claude has to leave behind: the client and scope, plus process 310, its
  // start time 9000 and the file it runs from.
  const std::vector<AgentRule> present{{"claude", scope, 310, 9000, file}};
  struct Case {
    AgentCommand command;
    AgentApprovalChoice choice;
    std::vector<AgentRule> before;
    std::vector<AgentRule> after;
    bool preapproved;
  };
  // An answer adds a rule only for a redacted window shot; the unredacted shot and the recording
  // leave the list as it was, though both get the same Safari scope. Allowing again adds no
  // duplicate, and deny doesn't take an existing rule away. An existing rule doesn't cover the
  // unredacted shot or the recording either.
  const Case cases[] = {
      {command(windowShot), AgentApprovalChoice::alwaysAllow, {}, present, false},
      {command(windowShot), AgentApprovalChoice::alwaysAllow, present, present, true},
      {command(windowShot), AgentApprovalChoice::deny, present, present, true},
      {command(windowShot), AgentApprovalChoice::allowOnce, {}, {}, false},
      {command(windowShot, false), AgentApprovalChoice::alwaysAllow, present, present, false},
      {command(windowShot, false), AgentApprovalChoice::alwaysAllow, {}, {}, false},
      {command(recordClip), AgentApprovalChoice::alwaysAllow, {}, {}, false},
      {command(recordClip), AgentApprovalChoice::alwaysAllow, present, present, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AgentApprovalPolicy::rules(c.before, c.choice, c.command, claude, scope), c.after);
    // Asked with the rules from before the answer, so the first row expects false although its own
    // answer adds a rule.
    EXPECT_EQ(AgentApprovalPolicy::isPreapproved(c.command, claude, scope, c.before), c.preapproved);
  }
  // Another program, the same one in another process or from another file,
  // one that runs other code, or one whose executable wasn't read: not
  // covered. Nothing is remembered for the last two.
  const AgentCaller others[] = {{"codex", 310, 9000, true, file},
                                {"claude", 311, 9000, true, file},
                                {"claude", 310, 9001, true, file},
                                {"claude", 310, 9000, true, AgentProgramFile{2049, 4712, 1000}},
                                {"claude", 310, 9000, true, AgentProgramFile{2050, 4711, 1000}},
                                {"claude", 310, 9000, true, AgentProgramFile{2049, 4711, 0}},
                                {"claude", 310, 9000, false, file},
                                {"claude", 310, 9000, true, std::nullopt}};
  // Each caller differs from the rule in one field, so a comparison that is dropped fails here.
  // The start time counts because a process id can be reused: 310 started at 9001 is another
  // process.
  for (const auto& other : others)
    EXPECT_FALSE(AgentApprovalPolicy::isPreapproved(command(windowShot), other, scope, present)) << other.processID;
  // Picked by position: the caller whose flag is false and the one without a file. A row inserted
  // before them shifts these indexes.
  for (const auto& unknown : {others[6], others[7]}) {
    EXPECT_FALSE(AgentApprovalPolicy::mayRemember(unknown));
    EXPECT_TRUE(
        AgentApprovalPolicy::rules({}, AgentApprovalChoice::alwaysAllow, command(windowShot), unknown, scope).empty());
  }
  EXPECT_TRUE(AgentApprovalPolicy::allows(AgentApprovalChoice::alwaysAllow));
  EXPECT_FALSE(AgentApprovalPolicy::allows(AgentApprovalChoice::deny));

  AgentRule rule{"claude", AgentScope::library(), 310, 9000, file};
  EXPECT_EQ(rule.title(), "Claude: recent captures, their text and search");
  // Client, process id and scope title, joined by newlines. Start time and file aren't part of the
  // id.
  EXPECT_EQ(rule.id(), "claude\n310\nrecent captures, their text and search");
  // The exact text fixes key names and their order. A scope is an object with a single key, which
  // is what the malformed rules at the end of this test break.
  EXPECT_EQ(json::dump(rule.toJson()), R"({"client":"claude","scope":{"library":{}},"processID":310,"startTime":9000,)"
                                       R"("executable":{"device":2049,"inode":4711,"owner":1000}})");
  EXPECT_EQ(AgentRule::fromJson(rule.toJson()), rule);
  // The rule is used after a trip through JSON, so an identity field lost on the way would show up
  // as a refusal.
  EXPECT_TRUE(AgentApprovalPolicy::isPreapproved(command({AgentAction::Search{"x"}}), claude, AgentScope::library(),
                                                 {*AgentRule::fromJson(rule.toJson())}));
  // A rule written before rules knew the executable still reads, and covers
  // nobody; so does one whose executable is unreadable.
  for (const char* older :
       {R"({"client":"claude","scope":{"library":{}},"processID":310,"startTime":9000})",
        R"({"client":"claude","scope":{"library":{}},"processID":310,"startTime":9000,"executable":{"inode":4711}})"}) {
    auto read = AgentRule::fromJson(*json::parse(older));
    ASSERT_TRUE(read) << older;
    // Client, scope, process id and start time all agree with claude; the file that can't be
    // compared is enough to refuse.
    EXPECT_FALSE(AgentApprovalPolicy::isPreapproved(command({AgentAction::Search{"x"}}), claude, AgentScope::library(),
                                                    {*read}))
        << older;
  }
  AgentRule window{"codex", AgentScope::window("Safari")};
  EXPECT_EQ(AgentRule::fromJson(window.toJson()), window);
  // Refused in turn: no scope, two scopes at once, a window scope without its app, and no client.
  for (const char* bad : {R"({"client":"c","scope":{}})", R"({"client":"c","scope":{"screen":{},"edits":{}}})",
                          R"({"client":"c","scope":{"window":{}}})", R"({"scope":{"screen":{}}})"})
    EXPECT_FALSE(AgentRule::fromJson(*json::parse(bad))) << bad;
}

TEST(AgentApprovalPrompt, Question) {
  // The arguments are the command, client name, calling program, scope, target and the path to
  // save to. Passing no path, as the later prompts do, drops the "Saved to" line.
  AgentApprovalPrompt verified(command(windowShot), "claude", "Terminal", AgentScope::window("Safari"), "Safari",
                               "/home/me/Desktop/Screenshot.png");
  EXPECT_EQ(verified.title, "\u201CClaude\u201D wants to capture a window");
  EXPECT_EQ(verified.details,
            "Target: Safari\nSaved to: /home/me/Desktop/Screenshot.png\nRun by: Terminal\n"
            "Sensitive info (emails, keys, card numbers, faces) is hidden.\nAgents can't click, type or control apps.");
  EXPECT_TRUE(verified.offersAlways);
  // Built from the scope's title, "Safari windows", with capitals added to its words.
  EXPECT_EQ(verified.alwaysTitle, "Allow Safari Windows Until Quit");
  // A name with a capital of its own is left as written.
  EXPECT_EQ(AgentApprovalPrompt(command(windowShot), "claude", "Terminal", AgentScope::window("iTerm2"), "iTerm2",
                                std::nullopt)
                .alwaysTitle,
            "Allow iTerm2 Windows Until Quit");

  // Without a calling program the details say it couldn't be verified and the lasting answer isn't
  // offered, although the shot is redacted. The button's title is still filled in, so offersAlways
  // is what decides whether to show it.
  AgentApprovalPrompt unverified(command({AgentAction::Shot{AgentShotTarget::screen(1)}}), "mcp client", std::nullopt,
                                 AgentScope::screen(), "Display 1", std::nullopt);
  EXPECT_EQ(unverified.title, "\u201Cmcp client\u201D wants to capture display 1");
  EXPECT_EQ(unverified.details,
            "Target: Display 1\nRun by: a program Pictrove couldn't verify\n"
            "Sensitive info (emails, keys, card numbers, faces) is hidden.\nAgents can't click, type or control apps.");
  EXPECT_FALSE(unverified.offersAlways);
  EXPECT_EQ(unverified.alwaysTitle, "Allow Areas and Displays Until Quit");

  AgentApprovalPrompt clip(command(recordClip, false), "cli", "bash", AgentScope::recording(),
                           "The display with the pointer", std::nullopt);
  // The command line is every agent's: the title names the program that ran it.
  EXPECT_EQ(clip.title, "\u201Cbash\u201D wants to record a 10 second clip");
  struct Asker {
    std::optional<std::string> caller;
    std::string title;
  };
  // The title takes the last path component and drops what follows the program, so "python3.11
  // running a script" becomes python3.11. A space inside a folder name must not end the path, and
  // a known client is recognised within its file name: codex-cli shows as Codex.
  const Asker askers[] = {
      {"/home/me/.local/bin/claude", "\u201CClaude\u201D wants to capture display 1"},
      {"/usr/local/bin/gemini", "\u201Cgemini\u201D wants to capture display 1"},
      {"/usr/bin/python3.11 running a script", "\u201Cpython3.11\u201D wants to capture display 1"},
      {"/opt/My Tools/codex-cli", "\u201CCodex\u201D wants to capture display 1"},
      {std::nullopt, "A program Pictrove couldn't verify wants to capture display 1"},
  };
  for (const Asker& a : askers)
    EXPECT_EQ(AgentApprovalPrompt(command({AgentAction::Shot{AgentShotTarget::screen(1)}}), "cli", a.caller,
                                  AgentScope::screen(), "Display 1", std::nullopt)
                  .title,
              a.title)
        << a.caller.value_or("none");
  EXPECT_NE(clip.details.find("Video only, no sound."), std::string::npos);
  // Agrees with the policy, which remembers no answer for a recording even when the caller is
  // known.
  EXPECT_FALSE(clip.offersAlways);

  AgentApprovalPrompt search(command({AgentAction::Search{"x"}}, false), "codex", "codex", AgentScope::library(),
                             "\u201Cx\u201D", std::nullopt);
  // A search labels its target "Search for" instead of "Target".
  EXPECT_NE(search.details.find("Search for: \u201Cx\u201D\n"), std::string::npos);
  EXPECT_NE(search.details.find("Sensitive text in the results stays visible, because the agent asked for that."),
            std::string::npos);
  EXPECT_EQ(search.alwaysTitle, "Allow Recent Captures, Their Text and Search Until Quit");
}

TEST(AgentApprovalPrompt, CleanKeepsOneLine) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // The limit counts characters as a reader sees them, not bytes, and the ellipsis uses one: 250
  // letters become 199 and the ellipsis, while exactly 200 stay whole. An e with its combining
  // accent counts once, so two of three don't fit beside an ellipsis at limit 2. Separators are
  // replaced one for one, which is why \r\n leaves two spaces.
  const Case cases[] = {
      {std::string(250, 'a'), 200, std::string(199, 'a') + "\u2026"},
      {std::string(200, 'a'), 200, std::string(200, 'a')},
      {"a\nb\r\nc\u2028d\te\u200Bf\u0085g", 200, "a b  c d e f g"},
      {"x\xF3\xB0\x80\x80y\xCD\xB8z", 200, "x\xF3\xB0\x80\x80y z"},  // private use stays, unassigned goes
      {"e\u0301e\u0301e\u0301", 2, "e\u0301\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentApprovalPrompt::clean(c.text, c.limit), c.expected) << c.text;
}

}  // namespace
}  // namespace pictrove
