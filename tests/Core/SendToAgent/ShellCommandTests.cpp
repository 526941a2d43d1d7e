#include <gtest/gtest.h>

#include <filesystem>

#include "Core/SendToAgent/AgentDestination.h"
#include "Core/SendToAgent/CommandTemplate.h"
#include "Core/SendToAgent/ShellQuote.h"
#include "Core/SendToAgent/TerminalScript.h"
#include "tests/Core/SendToAgent/ChildProcess.h"

namespace pictrove {
namespace {

CommandValues valuesOf(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  CommandValues values;
  for (const auto& [name, value] : pairs) values.set(name, std::string(value));
  return values;
}

// The arguments a shell line passes to printf, one per NUL-terminated piece.
std::vector<std::string> argumentsThrough(const std::string& shell, const std::string& line) {
  ChildResult r = runChild({shell, "-c", line});
  EXPECT_EQ(r.status, 0) << shell << ": " << line;
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = r.output.find('\0', start)) != std::string::npos; start = end + 1)
    out.push_back(r.output.substr(start, end - start));
  return out;
}

std::vector<std::string> availableShells() {
  std::vector<std::string> out;
  for (const char* shell : {"/bin/sh", "/bin/dash", "/bin/bash", "/bin/zsh", "/usr/bin/zsh"})
    if (std::filesystem::exists(shell)) out.push_back(shell);
  return out;
}

TEST(ShellQuote, QuotesEveryTextAsOneWord) {
  EXPECT_EQ(ShellQuote::quote(""), "''");
  EXPECT_EQ(ShellQuote::quote("it's"), "'it'\\''s'");
  EXPECT_EQ(ShellQuote::quote("it's").size(), 9u);
  EXPECT_EQ(ShellQuote::join({}), "");
  EXPECT_EQ(ShellQuote::join({"a b", "", "$x"}), "'a b' '' '$x'");
}

TEST(CommandTemplate, ExpandsPlaceholdersWithinTheTemplatesQuoting) {
  struct Case {
    const char* commandTemplate;
    CommandValues values;
    const char* expected;
  };
  const Case cases[] = {
      {"open -a Preview {image}", valuesOf({{"image", "/tmp/a b.png"}}), "open -a Preview '/tmp/a b.png'"},
      {"echo '{title}'", valuesOf({{"title", "Inbox"}}), "echo '''Inbox'''"},
      {"echo \"{title}\"", valuesOf({{"title", "Inbox"}}), "echo \"\"'Inbox'\"\""},
      {"echo \"{title}\"", valuesOf({{"title", "Bob's"}}), "echo \"\"'Bob'\\''s'\"\""},
      {"cat {markdown} {{text}}", valuesOf({{"markdown", "/p/context.md"}}), "cat '/p/context.md' {text}"},
      {"echo {branch}", {}, "echo ''"},
      {"echo {nothing}", valuesOf({{"nothing", "x"}}), "echo {nothing}"},
      {"echo {image", valuesOf({{"image", "x"}}), "echo {image"},
      {"echo '{{' \\{{x", {}, "echo '{' \\{x"},
      {"echo \\{image} \"\\{image}\"", valuesOf({{"image", "x"}}), "echo \\{image} \"\\{image}\""},
      {"echo '\\{image}'", valuesOf({{"image", "x"}}), "echo '\\''x'''"},
      {"echo 'open", valuesOf({{"image", "x"}}), "echo 'open"},
      // A bare $ before a value would make it $'…', where a backslash escapes.
      {"echo ${text}", valuesOf({{"text", "a"}}), "echo $\"\"'a'"},
      {"echo \"${text}\"", valuesOf({{"text", "a"}}), "echo \"$\"'a'\"\""},
      {"echo $'{text}'", valuesOf({{"text", "a"}}), "echo $'''a'''"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommandTemplate::expand(c.commandTemplate, c.values), c.expected) << c.commandTemplate;
}

TEST(CommandTemplate, ListsUnknownPlaceholdersOnce) {
  struct Case {
    const char* commandTemplate;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"open {image} {markdown} {json} {folder} {prompt} {text} {instructions} {repo} {branch} {url} {app} {title}",
       {}},
      {"x {repo_path} {Folder2} {repo_path}", {"repo_path", "Folder2"}},
      {"{{image}} {two words} {a.b} {} {Image}", {"Image"}},
      {"'{quoted}' \\{escaped} {dangling", {"quoted", "escaped"}},
      {"{{{x}}}", {"x"}},
      {"{caf\u00e9}", {"caf\u00e9"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommandTemplate::unknownPlaceholders(c.commandTemplate), c.expected) << c.commandTemplate;
}

// Whatever a value holds, each template form hands it to the command as
// exactly one argument, through every shell the command may meet.
TEST(CommandTemplate, HostileValuesStayOneArgumentInRealShells) {
  const std::vector<std::string> hostile = {
      "plain",
      "",
      "two words",
      "it's",
      "'; echo injected; '",
      "\"; echo injected; \"",
      "\\'; echo injected; \\'",
      "a\\",
      "\\",
      "$(echo injected)",
      "${HOME}",
      "`echo injected`",
      "line one\nline two\n",
      "-n",
      "--help",
      "*",
      "a\\'b\\\\'c",
      "\u00e9\u0301 \u2028 \xff",
  };
  struct Form {
    const char* commandTemplate;  // {text} is the value
    std::string before, after;    // around the value in the one argument
    bool dollarMayLead;           // the shell may keep or drop a literal $
  };
  const Form forms[] = {
      {"{text}", "", "", false},
      {"'{text}'", "", "", false},
      {"\"{text}\"", "", "", false},
      {"pre{text}post", "pre", "post", false},
      {"'pre {text} post'", "pre ", " post", false},
      {"\"pre {text} post\"", "pre ", " post", false},
      {"${text}", "", "", true},
      {"\"${text}\"", "$", "", false},
      {"'$'{text}", "$", "", false},
      {"'\\{text}'", "\\", "", false},
      {"\"\\\\\"{text}", "\\", "", false},
      {"$'{text}'", "", "", true},
      {"'\u0301{text}'", "\u0301", "", false},
  };
  const auto shells = availableShells();
  ASSERT_FALSE(shells.empty());
  for (const std::string& shell : shells) {
    for (const Form& form : forms) {
      // One script per shell and form: each value's line, then a record separator.
      std::string script;
      for (const std::string& value : hostile) {
        CommandValues values;
        values.set("text", value);
        script += CommandTemplate::expand(std::string("printf '%s\\0' ") + form.commandTemplate, values);
        script += "\nprintf '\\036'\n";
      }
      ChildResult r = runChild({shell, "-c", script});
      EXPECT_EQ(r.status, 0) << shell << " | " << form.commandTemplate;
      std::size_t start = 0;
      for (const std::string& value : hostile) {
        const std::size_t end = r.output.find('\036', start);
        ASSERT_NE(end, std::string::npos) << shell << " | " << form.commandTemplate;
        const std::string record = r.output.substr(start, end - start);
        start = end + 1;
        std::string expected = form.before + value + form.after;
        if (form.dollarMayLead && record == "$" + expected + '\0') expected = "$" + expected;
        EXPECT_EQ(record, expected + '\0') << shell << " | " << form.commandTemplate << " | " << value;
      }
      EXPECT_EQ(start, r.output.size()) << shell << " | " << form.commandTemplate;
    }
  }
}

TEST(TerminalScript, RunsTheLineInTheFolderThroughOneShell) {
  EXPECT_EQ(TerminalScript::command("ls", std::nullopt), "ls");
  EXPECT_EQ(TerminalScript::command("ls", std::string()), "ls");
  EXPECT_EQ(TerminalScript::command("ls", std::string("/a b/it's")), "cd '/a b/it'\\''s' && ls");

  const std::string line = "printf '%s' 'a b'";
  struct Case {
    LinuxTerminal terminal;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {LinuxTerminal::xTerminalEmulator, {"x-terminal-emulator", "-e", "/bin/sh", "-c", line}},
      {LinuxTerminal::gnomeTerminal, {"gnome-terminal", "--", "/bin/sh", "-c", line}},
      {LinuxTerminal::konsole, {"konsole", "-e", "/bin/sh", "-c", line}},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalScript::arguments(line, c.terminal), c.expected);
}

ContextPack packWith(std::optional<RepositoryInfo> repository) {
  ContextPack::App app{"Mail", "org.example.mail", "Inbox — it's $(echo injected)"};
  return ContextPack::make(Date{1741064767}, {"/packs/p 1/screenshot.png", 1440, 900}, app,
                           "https://example.com/a?b=1&c='x'", std::move(repository), "line 1\n`rm -rf ~`\n",
                           std::nullopt);
}

TEST(AgentDestination, ShellCommandLines) {
  const TimeZone utc;
  const std::string md = "/packs/p 1/context.md", js = "/packs/p 1/context.json";
  AgentDestination claude = AgentDestination::presets()[2];
  AgentDestination codex = AgentDestination::presets()[3];
  codex.prompt = "Fix Bob's bug";
  AgentDestination custom = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand);
  custom.command = "  open -a Preview {image}\n ";
  AgentDestination blank = custom;
  blank.command = " \n\t";

  const ContextPack loose = packWith(std::nullopt);
  const ContextPack inRepo = packWith(RepositoryInfo{"/Users/me/app", "app", "main", std::nullopt});
  const std::string tail =
      " The screenshot is /packs/p 1/screenshot.png. Its context (app, window, address, repository, the text in it "
      "and any annotation steps) is in /packs/p 1/context.md.";

  struct Case {
    const AgentDestination* destination;
    const ContextPack* pack;
    const char* folder;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {&custom, &loose, "/p", "cd '/p' && open -a Preview '/packs/p 1/screenshot.png'"},
      {&custom, &loose, "", "open -a Preview '/packs/p 1/screenshot.png'"},
      {&custom, &inRepo, "/p", "cd '/Users/me/app' && open -a Preview '/packs/p 1/screenshot.png'"},
      {&claude, &inRepo, "/p",
       "cd '/Users/me/app' && claude '" + std::string(AgentDestination::defaultPrompt) + tail + "'"},
      {&codex, &loose, "/p",
       "cd '/p' && codex 'Fix Bob'\\''s bug" + tail + "' --image '/packs/p 1/screenshot.png'"},
      {&blank, &loose, "/p", std::nullopt},
      {&AgentDestination::presets()[0], &loose, "/p", std::nullopt},
      {&AgentDestination::presets()[1], &loose, "/p", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.destination->shellCommand(*c.pack, c.folder, md, js, utc), c.expected) << c.destination->name;
}

// A custom command hands each pack value to its program as one argument.
TEST(AgentDestination, CustomCommandValuesArriveWhole) {
  AgentDestination custom = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand);
  custom.command = "printf '%s\\0' {title} \"{url}\" '{text}' ${app} {branch} {prompt}";
  const ContextPack pack = packWith(std::nullopt);
  const TimeZone utc;
  auto line = custom.shellCommand(pack, "/", "/m.md", "/j.json", utc);
  ASSERT_TRUE(line);
  for (const std::string& shell : availableShells()) {
    auto args = argumentsThrough(shell, *line);
    ASSERT_EQ(args.size(), 6u) << shell << " | " << *line;
    EXPECT_EQ(args[0], *pack.app->windowTitle);
    EXPECT_EQ(args[1], *pack.url);
    EXPECT_EQ(args[2], *pack.text);
    EXPECT_TRUE(args[3] == "Mail" || args[3] == "$Mail") << args[3];
    EXPECT_EQ(args[4], "");
    EXPECT_EQ(args[5], pack.markdown(custom.prompt, pack.image.path, false, utc));
  }
}

}  // namespace
}  // namespace pictrove
