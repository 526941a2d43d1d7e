#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <thread>

#include "Core/SendToAgent/CommandTemplate.h"
#include "tests/Core/SendToAgent/ChildProcess.h"
#include "tests/Core/SendToAgent/ShellRuns.h"

namespace pictrove {
namespace {

CommandValues everyValue(const std::string& value) {
  CommandValues values;
  for (const auto& [name, meaning] : CommandValues::placeholders) values.set(name, value);
  return values;
}

// The names of the values a template names, by placeholder or variable.
std::vector<std::string> namedIn(const std::string& t) {
  std::vector<std::string> named;
  for (const auto& [name, meaning] : CommandValues::placeholders)
    if (t.find("{" + std::string(name) + "}") != std::string::npos ||
        t.find(ShellCommand::variable(name)) != std::string::npos)
      named.emplace_back(name);
  return named;
}

// Each makes the file "owned" in the folder it runs in if a shell, or a
// program taking it as an option, ever runs it.
std::vector<std::string> hostileTemplateValues() {
  std::vector<std::string> values = {
      "$(touch owned)",
      "`touch owned`",
      "'; touch owned; '",
      "\"; touch owned; \"",
      "x\ntouch owned\nEOF\ntouch owned\n",
      "-oowned",
      "--output=owned",
      "a[$(touch owned)]\\\"`touch owned`",
  };
  // Binary without NUL, which no argument or environment string can hold.
  std::mt19937 random(71);
  std::string binary;
  for (int i = 0; i < 96; ++i) binary += char(1 + random() % 255);
  values.push_back(binary + "$(touch owned)");
  return values;
}

// Runs the runs in every shell side by side, each in a folder of its own,
// and joins what `faults` finds in each shell's records.
using Faults = std::function<std::string(const std::string& shell, const std::vector<std::string>& records)>;
std::string faultsInEveryShell(const std::vector<ShellRun>& runs, const std::string& afterEach, const Faults& faults) {
  const std::vector<std::string> shells = availableShells();
  std::vector<std::string> found(shells.size());
  std::vector<std::thread> threads;
  for (std::size_t n = 0; n < shells.size(); ++n) {
    threads.emplace_back([&, n, shell = shells[n]] {
      TemporaryFolder folder;
      ChildHome home;
      const std::vector<std::string> records = runEach(shell, runs, afterEach, home, folder.path().string());
      found[n] = faults(shell, records);
      if (records.size() != runs.size()) found[n] += shell + " lost records\n";
    });
  }
  std::string all;
  for (std::size_t n = 0; n < threads.size(); ++n) {
    threads[n].join();
    all += found[n];
  }
  return all;
}

// Runs every template each shell accepts with each hostile value in all its
// placeholders, and each that begins with "-" in one of them with the others
// empty, the four shells side by side in folders of their own; a line for
// each run that left the marker.
std::string whatTemplatesRan(const std::vector<std::string>& templates) {
  const std::vector<std::string> values = hostileTemplateValues();
  std::vector<ShellRun> runs;
  std::vector<std::string> labels;
  for (const std::string& t : templates) {
    for (const std::string& value : values) {
      std::vector<std::pair<std::string, CommandValues>> assignments = {{"every value", everyValue(value)}};
      if (value.starts_with('-'))
        for (const std::string& name : namedIn(t)) {
          CommandValues alone = everyValue("");
          alone.set(name, value);
          assignments.emplace_back(name + " alone", std::move(alone));
        }
      for (const auto& [which, assigned] : assignments) {
        const ShellCommand command = CommandTemplate::expand(t, assigned);
        if (command.refusal) continue;
        runs.push_back(runOf(command));
        labels.push_back(t + "\n  with " + value + " in " + which + "\n  as " + command.line);
      }
    }
  }
  return faultsInEveryShell(runs, ranCheck, [&](const std::string& shell, const std::vector<std::string>& records) {
    std::string ran;
    int shown = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].find("RAN") != std::string::npos && shown++ < 12) ran += shell + " ran " + labels[i] + "\n";
    return ran;
  });
}

// What people write still runs, each value one argument, and a value that
// begins with "-" reaches the program after "--".
TEST(TemplateProof, WhatPeopleWriteStillWorks) {
  struct Case {
    const char* commandTemplate;
    const char* line;  // with the value "-p"
  };
  const Case cases[] = {
      {"claude {prompt}", "claude -- \"${PICTROVE_PROMPT}\""},
      {"codex \"{prompt}\"", "codex -- \"\"\"${PICTROVE_PROMPT}\"\"\""},
      {"tmux new-window claude {prompt}", "tmux new-window claude -- \"${PICTROVE_PROMPT}\""},
      {"code {repo}", "code \"${PICTROVE_REPO}\""},
      {"gnome-terminal -- claude {prompt}", "gnome-terminal -- claude -- \"${PICTROVE_PROMPT}\""},
      {"env FOO=1 nohup timeout 60 claude -p {prompt}", "env FOO=1 nohup timeout 60 claude -p -- \"${PICTROVE_PROMPT}\""},
      {"claude -- {prompt}", "claude -- \"${PICTROVE_PROMPT}\""},
      {"codex {prompt} --image {image}", nullptr},
      {"printf '%s\\n' {title} | wl-copy", "printf '%s\\n' \"${PICTROVE_TITLE}\" | wl-copy"},
      {"notify-send -i {image} {app} {title}", "notify-send -i \"${PICTROVE_IMAGE}\" -- \"${PICTROVE_APP}\" \"${PICTROVE_TITLE}\""},
      {"xdg-open {url}", nullptr},
      {"echo {title}", nullptr},
      {"cat {markdown} | claude", "cat \"${PICTROVE_MARKDOWN}\" | claude"},
      {"claude \"$(cat {markdown})\"", "claude -- \"$(cat \"${PICTROVE_MARKDOWN}\")\""},
      {"claude {prompt} > {folder}/answer.md 2>&1", "claude -- \"${PICTROVE_PROMPT}\" > \"${PICTROVE_FOLDER}\"/answer.md 2>&1"},
      {"cd {repo} && claude {prompt}", "cd \"${PICTROVE_REPO}\" && claude -- \"${PICTROVE_PROMPT}\""},
      {"claude {prompt}>{folder}/answer.md", "claude -- \"${PICTROVE_PROMPT}\">\"${PICTROVE_FOLDER}\"/answer.md"},
  };
  CommandValues dashes = everyValue("-p");
  // Paths come as ./-name already, so never as an option.
  for (const char* path : {"image", "markdown", "json", "folder", "repo"}) dashes.set(path, std::string("/p/-x"));
  for (const Case& c : cases) {
    const ShellCommand plain = CommandTemplate::expand(c.commandTemplate, everyValue("a b"));
    EXPECT_FALSE(plain.refusal) << c.commandTemplate << ": " << plain.refusal->message();
    const ShellCommand dashed = CommandTemplate::expand(c.commandTemplate, dashes);
    if (c.line == nullptr) {
      ASSERT_TRUE(dashed.refusal) << c.commandTemplate << "\n" << dashed.line;
      EXPECT_EQ(dashed.refusal->form, ShellRefusal::Form::option) << dashed.refusal->message();
      EXPECT_FALSE(CommandTemplate::check(c.commandTemplate)) << "refused by the value alone";
      continue;
    }
    EXPECT_FALSE(dashed.refusal) << c.commandTemplate << ": " << dashed.refusal->message();
    EXPECT_EQ(dashed.line, c.line) << c.commandTemplate;
    EXPECT_FALSE(CommandTemplate::check(c.commandTemplate)) << c.commandTemplate;
  }
  const ShellCommand echo = CommandTemplate::expand("echo {title}", everyValue("-n"));
  EXPECT_EQ(echo.refusal->message(),
            "Pictrove didn't run this: the window title ({title}) begins with \"-\", so `echo` would take it as an "
            "option; `echo` can't be told where its options end, so hand it to one that can, e.g. `printf '%s\\n' "
            "{title}`.");
}

// Stand-ins in `bin` for each program, which print each argument they were
// given, each followed by a NUL; with `named`, their own name first.
void writeStandIns(const std::filesystem::path& bin, const std::vector<std::string>& programs, bool named = false) {
  for (const std::string& name : programs) {
    const auto path = bin / name;
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\0' " << (named ? "\"${0##*/}\" " : "") << "\"$@\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
}

// The script of a run, with the stand-ins first on the path.
ShellRun throughStandIns(const ShellCommand& command, const std::filesystem::path& bin) {
  ShellRun run = runOf(command);
  run.script = "PATH='" + bin.string() + "':\"$PATH\"; " + run.script;
  return run;
}

std::vector<std::string> piecesOf(const std::string& record) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1)
    out.push_back(record.substr(start, end - start));
  return out;
}

// The agents get exactly their words: a stand-in for each prints what it
// was given, through every shell.
TEST(TemplateProof, AgentsGetTheValueAsOneArgumentAfterTheirOptions) {
  TemporaryFolder bin;
  writeStandIns(bin.path(), {"claude", "codex"});
  struct Case {
    const char* commandTemplate;
    std::string value;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"claude {prompt}", "Fix it", {"Fix it"}},
      {"claude {prompt}", "--dangerously-skip-permissions", {"--", "--dangerously-skip-permissions"}},
      {"claude -p {prompt}", "-c", {"-p", "--", "-c"}},
      {"codex \"{prompt}\"", "-c x=1", {"--", "-c x=1"}},
      {"codex exec {prompt}", "$(touch owned)", {"exec", "$(touch owned)"}},
      {"claude \"Look: {text}\"", "-x", {"Look: -x"}},
      {"claude \"$(printf '%s' {text})\"", "-x", {"--", "-x"}},
  };
  std::vector<ShellRun> runs;
  for (const Case& c : cases) {
    const ShellCommand command = CommandTemplate::expand(c.commandTemplate, everyValue(c.value));
    ASSERT_FALSE(command.refusal) << c.commandTemplate;
    runs.push_back(throughStandIns(command, bin.path()));
  }
  for (const std::string& shell : availableShells()) {
    ChildHome home;
    TemporaryFolder folder;
    const std::vector<std::string> records = runEach(shell, runs, "printf '\\036'", home, folder.path().string());
    ASSERT_EQ(records.size(), std::size(cases)) << shell;
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::string expected;
      for (const std::string& argument : cases[i].arguments) expected += argument + '\0';
      EXPECT_EQ(records[i], expected) << shell << " | " << cases[i].commandTemplate << " | " << cases[i].value;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "owned")) << shell;
  }
}

// The agents read their options with parsers other than getopt's: Gemini
// CLI with yargs, Aider with Python's argparse, notify-send with GLib. Each
// stand-in declares the program's own options and prints what its real
// parser made of the words; through every shell, no value sets a flag,
// turns into another option or goes missing, however it begins.
TEST(TemplateProof, EveryOptionParserGetsTheValueAsTheOptionsArgument) {
  TemporaryFolder bin;
  const std::string parsers = PICTROVE_PARSERS;
  std::ofstream(bin.path() / "gemini") << "#!/bin/sh\nNODE_PATH=/usr/share/nodejs exec node '" << parsers << "/gemini.js' \"$@\"\n";
  std::ofstream(bin.path() / "aider") << "#!/bin/sh\nexec /usr/bin/python3 '" << parsers << "/aider.py' \"$@\"\n";
  for (const char* name : {"gemini", "aider"})
    std::filesystem::permissions(bin.path() / name, std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(PICTROVE_GOPTION_STAND_IN, bin.path() / "notify-send");

  using Expected = std::function<nlohmann::json(const std::string&)>;
  struct Case {
    const char* commandTemplate;
    Expected expected;
  };
  auto parsed = [](nlohmann::json fields, std::vector<std::string> flags = {}, std::vector<std::string> operands = {}) {
    fields["flags"] = flags;
    fields["operands"] = operands;
    return fields;
  };
  const Case cases[] = {
      {"gemini -p {text}", [&](auto& v) { return parsed({{"prompt", v}}); }},
      {"gemini --prompt {text}", [&](auto& v) { return parsed({{"prompt", v}}); }},
      {"gemini -p \"{text}\"", [&](auto& v) { return parsed({{"prompt", v}}); }},
      {"gemini -p \\\n  '{text}'", [&](auto& v) { return parsed({{"prompt", v}}); }},
      {"gemini -p{text}", [&](auto& v) { return parsed({{"prompt", v}}); }},
      {"gemini -p={text}", [&](auto& v) { return parsed({{"prompt", v}}); }},
      {"gemini --prompt={text}", [&](auto& v) { return parsed({{"prompt", v}}); }},
      {"gemini -d -p {text} -i {title}",
       [&](auto& v) { return parsed({{"prompt", v}, {"interactive", v}}, {"debug"}); }},
      {"gemini {text}", [&](auto& v) { return parsed(nlohmann::json::object(), {}, {v}); }},
      {"aider -m {text}", [&](auto& v) { return parsed({{"message", v}}); }},
      {"aider --message {text}", [&](auto& v) { return parsed({{"message", v}}); }},
      {"aider -m{text}", [&](auto& v) { return parsed({{"message", v}}); }},
      {"aider --message=\"{text}\"", [&](auto& v) { return parsed({{"message", v}}); }},
      {"aider --file {image} -m {text} {title}",
       [&](auto& v) { return parsed({{"file", v}, {"message", v}}, {}, {v}); }},
      {"notify-send -a {app} {title}", [&](auto& v) { return parsed({{"app", v}}, {}, {v}); }},
      {"notify-send -e --app-name {app} -i {image} {title} {text}",
       [&](auto& v) { return parsed({{"app", v}, {"icon", v}}, {"transient"}, {v, v}); }},
      {"notify-send --app-name={app} {title}", [&](auto& v) { return parsed({{"app", v}}, {}, {v}); }},
  };
  const std::vector<std::string> values = {
      "--yolo", "-y", "y", "-py", "--yes-always", "-e", "--", "-", "-p --yolo", "", "Fix the crash",
  };
  std::vector<ShellRun> runs;
  std::vector<std::string> labels;
  std::vector<nlohmann::json> expected;
  for (const Case& c : cases)
    for (const std::string& value : values) {
      const ShellCommand command = CommandTemplate::expand(c.commandTemplate, everyValue(value));
      // argparse drops an option's value that is "--" alone: said, not run.
      if (value == "--" && std::string_view(c.commandTemplate).starts_with("aider")) {
        EXPECT_TRUE(command.refusal && command.refusal->form == ShellRefusal::Form::droppedValue)
            << c.commandTemplate << "\n  as " << command.line;
        continue;
      }
      EXPECT_FALSE(command.refusal) << c.commandTemplate << " with " << value << ": " << command.refusal->message();
      if (command.refusal) continue;
      runs.push_back(throughStandIns(command, bin.path()));
      labels.push_back(std::string(c.commandTemplate) + " with '" + value + "'\n  as " + command.line);
      expected.push_back(c.expected(value));
    }
  const std::string found =
      faultsInEveryShell(runs, "printf '\\036'", [&](const std::string& shell, const std::vector<std::string>& records) {
        std::string faults;
        for (std::size_t i = 0, shown = 0; i < records.size() && shown < 12; ++i) {
          const nlohmann::json got = nlohmann::json::parse(records[i], nullptr, false);
          if (got == expected[i]) continue;
          ++shown;
          faults += shell + ": " + labels[i] + "\n  gave " + records[i] + "\n  not  " + expected[i].dump() + "\n";
        }
        return faults;
      });
  EXPECT_EQ(found, "") << runs.size() << " runs in each shell";

  // Glued on without "=", a value would lengthen a long option's name into
  // another's, or give yargs the letters of flags.
  for (const char* glued : {"gemini --prompt{text}", "notify-send --app-name{app}", "gemini -px{text}",
                            "gemini -p$PICTROVE_TEXT"}) {
    const std::optional<ShellRefusal> refusal = CommandTemplate::check(glued);
    ASSERT_TRUE(refusal) << glued;
    EXPECT_EQ(refusal->form, ShellRefusal::Form::gluedValue) << glued;
  }
  EXPECT_EQ(CommandTemplate::check("gemini --prompt{text}")->message(),
            "Pictrove can't glue screen text ({text}) to `--prompt`, where `gemini` could read it as other options; "
            "write `--prompt={text}`.");
  EXPECT_EQ(CommandTemplate::expand("aider -m {text}", everyValue("--")).refusal->message(),
            "Pictrove didn't run this: screen text ({text}) is \"--\" alone, which `aider` drops rather than take "
            "as the value of `-m`.");
  // What the person reads in the line that runs.
  EXPECT_EQ(CommandTemplate::expand("gemini -p {text}", everyValue("--yolo")).line, "gemini -p=\"${PICTROVE_TEXT}\"");
  EXPECT_EQ(CommandTemplate::expand("gemini -p \"Look: {text}\"", everyValue("--yolo")).line,
            "gemini -p \"Look: \"\"${PICTROVE_TEXT}\"\"\"");
}

// A word's first value decides nothing alone: with an empty address in
// front, the title begins the word. Each word of several values, with each
// value empty, beginning with "-" or plain, is the last argument of each
// program: through every shell, an argument that holds a value never comes
// before the program's "--" beginning with "-", and every value arrives.
TEST(TemplateProof, NoValueArrivesAsAnOption) {
  const std::vector<std::string> programs = {"claude", "kate", "aider", "code", "sort", "ls",
                                             "head",   "wc",   "tee",   "xdg-open"};
  const std::vector<std::string> words = {
      "{url}{title}",
      "\"{url}{title}\"",
      "{branch}{text}",
      "\"{repo}{title}\"",
      "{url}\"{text}\"",
      "{url}''{title}",
      "''{title}",
      "\"\"{branch}\"\"{title}",
      "{url}-{title}",
      "{url}\"--\"{title}",
      "{url}${title}",
      "\"$PICTROVE_URL$PICTROVE_TITLE\"",
      "\"${PICTROVE_BRANCH}\"{text}",
      "{url}{branch}{title}",
      "\"$(printf %s {url})\"{title}",
      "{repo}{image}",
      "{title}",
  };
  const std::string marker = "Zv";
  const std::vector<std::string> held = {"", "-" + marker, marker};
  TemporaryFolder bin;
  writeStandIns(bin.path(), programs, true);
  std::vector<ShellRun> runs;
  std::vector<std::string> labels;
  std::vector<bool> carries;
  for (const std::string& program : programs) {
    for (const std::string& word : words) {
      const std::string t = program + " " + word;
      const std::vector<std::string> named = namedIn(word);
      std::size_t assignments = 1;
      for (std::size_t k = 0; k < named.size(); ++k) assignments *= held.size();
      for (std::size_t a = 0; a < assignments; ++a) {
        CommandValues values;
        std::string label = t + " with";
        bool any = false;
        for (std::size_t k = 0, rest = a; k < named.size(); ++k, rest /= held.size()) {
          values.set(named[k], held[rest % held.size()]);
          label += " " + named[k] + "='" + held[rest % held.size()] + "'";
          any = any || !held[rest % held.size()].empty();
        }
        const ShellCommand command = CommandTemplate::expand(t, values);
        if (command.refusal) {
          // Only the opener, which knows no "--", and a file named by screen text.
          const bool expected = (program == "xdg-open" && command.refusal->form == ShellRefusal::Form::option) ||
                                (program == "tee" && command.refusal->form == ShellRefusal::Form::path);
          EXPECT_TRUE(expected) << label << ": " << command.refusal->message();
          continue;
        }
        runs.push_back(throughStandIns(command, bin.path()));
        labels.push_back(label + "\n  as " + command.line);
        carries.push_back(any);
      }
    }
  }
  const std::string found =
      faultsInEveryShell(runs, "printf '\\036'", [&](const std::string& shell, const std::vector<std::string>& records) {
        std::string faults;
        int shown = 0;
        for (std::size_t i = 0; i < records.size() && shown < 12; ++i) {
          const std::vector<std::string> argv = piecesOf(records[i]);
          bool options = true, arrived = false, asOption = false;
          for (std::size_t k = 1; k < argv.size(); ++k) {
            const bool holds = argv[k].find(marker) != std::string::npos;
            if (options && argv[k] == "--") options = false;
            else if (options && holds && argv[k].starts_with('-')) asOption = true;
            arrived = arrived || holds;
          }
          if (!argv.empty() && !asOption && arrived == carries[i]) continue;
          ++shown;
          faults += shell + ": " + labels[i] + "\n  gave";
          for (const std::string& argument : argv) faults += " [" + argument + "]";
          faults += "\n";
        }
        return faults;
      });
  EXPECT_EQ(found, "") << runs.size() << " runs in each shell";
}

// zsh makes "~" before a value a user's home and "=" before one a command's
// path; every shell gives such a word as written, the person's own "~/" a
// home still.
TEST(TemplateProof, NoValueNamesAHomeOrACommandInZsh) {
  ChildHome home;
  std::string homeFolder;
  for (const std::string& entry : home.environment())
    if (entry.starts_with("HOME=")) homeFolder = entry.substr(5);
  struct Case {
    const char* word;
    std::string argument;  // with the text root, the title sh and no address
  };
  const Case cases[] = {
      {"~{text}", "~root"},
      {"~{text}/a", "~root/a"},
      {"~'{text}'", "~root"},
      {"={title}", "=sh"},
      {"={title}x", "=shx"},
      {"{url}~{text}", "~root"},
      {"\"\"={title}", "=sh"},
      {"\"{url}\"={title}", "=sh"},
      {"~\"$PICTROVE_TEXT\"", "~root"},
      {"${NOPE:-~{text}}", "~root"},
      {"${NOPE:-={title}}", "=sh"},
      {"\"${NOPE:-~{text}}\"", "~root"},
      {"x~{text}", "x~root"},
      {"~/{text}", homeFolder + "/root"},
      {"--x=~{text}", "--x=~root"},
  };
  CommandValues values;
  values.set("text", std::string("root"));
  values.set("title", std::string("sh"));
  std::vector<ShellRun> runs;
  for (const Case& c : cases) {
    const ShellCommand command = CommandTemplate::expand(std::string("printf '%s\\0' ") + c.word, values);
    ASSERT_FALSE(command.refusal) << c.word << ": " << command.refusal->message();
    runs.push_back(runOf(command));
  }
  const std::vector<std::string> shells = availableShells();
  EXPECT_TRUE(std::any_of(shells.begin(), shells.end(), [](const std::string& s) { return s.ends_with("/zsh"); }))
      << "zsh, which scripts/packages.d/send-to-agent.txt lists, isn't installed";
  for (const std::string& shell : shells) {
    const std::vector<std::string> records = runEach(shell, runs, "printf '\\036'", home);
    ASSERT_EQ(records.size(), std::size(cases)) << shell;
    for (std::size_t i = 0; i < records.size(); ++i)
      EXPECT_EQ(records[i], cases[i].argument + '\0') << shell << " | " << cases[i].word;
  }
}

// Every form a review found a value run through: each is refused, and none
// runs anything with hostile values in sh, dash, bash or zsh.
TEST(TemplateProof, EveryFormTheReviewFoundIsRefused) {
  const std::vector<std::string> forms = {
      "echo `eval \"echo \\\\\"{text}\\\\\"\"`",
      "echo \"`eval \\\"echo {text}\\\"`\"",
      "bash -c \"source <(printf %s {text})\"",
      "bash <(echo {text})",
      "exec 3<<EOF\n{text}\nEOF\nsh <&3",
      "x={text}; eval \"$x\"",
      "bash -c 'n={text}; echo $((n))'",
      "echo ${(e){text}}",
      "x={text}; echo ${(e)x}",
      "x={text}; echo ${!x}",
      "taskset -c 2 script -qec \"echo {text}\"",
      "chrt -o 0 script -qec \"echo {text}\"",
      "taskset -c 2 ssh host echo {text}",
      "nice tmux send-keys {text}",
      "nohup su -c \"echo {text}\"",
      "timeout 5 watch echo {text}",
      "flock ./lk -c \"echo {text}\"",
      "git -c \"alias.x=!echo {text}\" x",
      "x={title}; sh -c \"echo $x > ~/out\"",
      "bash -c \"printf %s \\\"$PICTROVE_TITLE\\\" > ~/out\"",
      "sh -c 'eval \"echo $1\" > ~/out' sh {title}",
      "x={text}; eval \"echo $x\"",
      "f() { eval \"$1\"; }; f {text}",
      "set -- {text}; eval \"$1\"",
      "sh -c '$1' sh {text}",
      "bash -c '[[ $1 -eq 1 ]]' _ {text}",
      "bash -c 'echo $(( $1 ))' _ {text}",
      "cmd=$(printf %s {text}); $cmd",
      "set -- {text}; $1",
      "echo {text} > F; sh F",
      "echo {text} > F; . F",
      "printf '%s' {text} > F; source F",
      "eval \"echo $PICTROVE_TEXT\"",
      "(( PICTROVE_TEXT ))",
      "[[ $PICTROVE_TEXT -eq 1 ]]",
      "echo $(( PICTROVE_TEXT ))",
      "sh <(echo {text})",
      "sh -s < <(echo {text})",
      "exec 3<<<{text}; sh <&3",
      "noglob eval {text}",
      "nocorrect eval {text}",
      "BASH_ENV={text} bash -c true",
      "ENV={text} sh -i </dev/null",
      "python3 -c \"print('{text}')\"",
      "perl -e 'print \"{text}\"'",
      "awk 'BEGIN { print \"{text}\" }'",
      "node -e 'console.log(\"{text}\")'",
      "printf 'a\\n' | sed \"s/a/{text}/\"",
      "alias x={text}",
      "trap {text} EXIT",
      "ssh host {text}",
      "su -c {text}",
      "script -c {text}",
      "tmux new-window {text}",
      "watch {text}",
      "echo {text} | xargs sh -c",
      "find . -exec sh -c {text} \\;",
      "printf '%s' {text} | sh",
  };
  for (const std::string& form : forms) EXPECT_TRUE(CommandTemplate::check(form)) << form;
  // Refused when the value begins with "-", which no "--" can keep from
  // being an option there.
  for (const char* form : {"claude {text} --model x", "xdg-open {text}", "echo {text}", "codex {text} -i {image}"}) {
    const ShellCommand command = CommandTemplate::expand(form, everyValue("-oowned"));
    ASSERT_TRUE(command.refusal) << form;
    EXPECT_EQ(command.refusal->form, ShellRefusal::Form::option) << form;
  }
  // Refused when saved: with the values before it empty, the word begins
  // with "-", and the program knows no "--".
  for (const char* form : {"echo {branch}-{title}", "xdg-open {url}\"-\"{text}", "echo ''{url}-"}) {
    const std::optional<ShellRefusal> refusal = CommandTemplate::check(form);
    ASSERT_TRUE(refusal) << form;
    EXPECT_EQ(refusal->form, ShellRefusal::Form::option) << form;
  }
  // Accepted, and harmless: a value that begins with "-" comes after "--".
  std::vector<std::string> harmless = {
      "sort {text}",
      "head -c 5 {text} {title}",
      "printf '%s' {text} | sort -o out",
      "cat \"$(printf %s {text})\"",
      "env -u HOME nohup sort -r {text}",
  };
  for (const std::string& form : harmless) EXPECT_FALSE(CommandTemplate::check(form)) << form;
  harmless.insert(harmless.end(), forms.begin(), forms.end());
  harmless.push_back("echo {text}");
  EXPECT_EQ(whatTemplatesRan(harmless), "");
}

// Templates from two generators of shell text, with a fixed seed: random
// punctuation, and well-formed nested quoting with a placeholder in every
// position. Whatever the writer accepts runs with hostile values in every
// shell, and none of them may run.
std::string pick(std::mt19937& random, const std::vector<std::string>& from) { return from[random() % from.size()]; }

std::string punctuation(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "printf", "'%s\\n'", "echo", "cat", "sort", "head -c 9", "tr -d x", "env", "nohup", "timeout 9",
      "sh", "bash", "-c", "eval", "x=", "$x", "$(", ")", "`", "'", "\"", "\\", "{text}", "{title}", "{prompt}",
      "{image}", "|", "&&", "||", ";", "\n", "<<EOF\n", "\nEOF\n", "<<'E'\n", "\nE\n", "<", ">", "$((", "))", "${",
      "}", "#", " ", " ", " ", " ", "*", "$PICTROVE_TEXT", "--", "-n", "2>&1", "(", "&", "{{", "}}", "$'", "<(",
      "-", ":-", "=", "\\\"", "\\`", "\\$", "\\\\", "a", "b", "$1", "${NOPE:-", "\"$(", "'\"", "\"'", "\t", "!",
      "[[", "]]", "$\"", "~/", "{{text}}", "${text}"};
  std::string out;
  const int count = 1 + int(random() % 14);
  for (int i = 0; i < count; ++i) {
    out += pick(random, pieces);
    if (random() % 3 == 0) out += ' ';
  }
  return out;
}

const std::vector<std::string> placeholders = {"{text}", "{title}", "{prompt}", "{url}", "{branch}", "{image}"};

std::string quotedPart(std::mt19937& random, int depth, bool inDouble);

// What backquotes hold: the text with \, ` and $ escaped, so that the
// shell's first pass gives it back.
std::string inBackquotes(const std::string& text, bool inDouble) {
  std::string out = "`";
  for (char c : text) {
    if (c == '\\' || c == '`' || c == '$' || (inDouble && c == '"')) out += '\\';
    out += c;
  }
  return out + "`";
}

std::string commandText(std::mt19937& random, int depth);

std::string quotedPart(std::mt19937& random, int depth, bool inDouble) {
  switch (random() % (depth > 0 ? 9 : 6)) {
    case 0:
      if (!inDouble && random() % 3 == 0) return pick(random, {"$", "$'"}) + pick(random, placeholders) + (random() % 2 ? "'" : "");
      return pick(random, {"a", "-", "--", "x=", " b ", "%s", "-n"});
    case 1:
    case 2: return pick(random, placeholders);
    case 3:
      if (inDouble) return "$PICTROVE_TEXT";
      return "'" + pick(random, {"", "a "}) + pick(random, placeholders) + pick(random, {"", " b", "\\"}) + "'";
    case 4: {
      if (inDouble) return "${NOPE:-" + pick(random, placeholders) + "}";
      std::string inner;
      for (int i = 0, n = 1 + int(random() % 3); i < n; ++i) inner += quotedPart(random, depth, true);
      return "\"" + inner + "\"";
    }
    case 5: return inDouble ? "\\$" + pick(random, placeholders) : "${NOPE:-" + pick(random, placeholders) + "}";
    case 6: return "$(" + commandText(random, depth - 1) + ")";
    case 7: return inBackquotes(commandText(random, depth - 1), inDouble && random() % 2 == 0);
    default: return "\"$(" + commandText(random, depth - 1) + ")\"";
  }
}

std::string commandText(std::mt19937& random, int depth) {
  static const std::vector<std::string> programs = {
      "printf '%s\\n'", "printf '[%s]'", "echo", "cat", "sort", "head -c 40", "tr -d q", "env printf '%s\\n'",
      "nohup printf '%s\\n'", "timeout 9 printf '%s\\n'", "env X=1 cat", "sh -c", "bash -c", "eval", "xargs printf",
      "printf", "uniq"};
  if (depth > 0 && random() % 6 == 0) {
    const bool quoted = random() % 2 == 0;
    return std::string("cat <<") + (quoted ? "'EOF'" : "EOF") + "\n" + pick(random, placeholders) + " $(printf %s " +
           pick(random, placeholders) + ") `printf y`\nEOF\n";
  }
  std::string out = pick(random, programs);
  for (int i = 0, n = 1 + int(random() % 3); i < n; ++i) {
    out += ' ';
    for (int k = 0, parts = 1 + int(random() % 2); k < parts; ++k) out += quotedPart(random, depth, false);
  }
  if (random() % 4 == 0)
    out += pick(random, {" | cat", " | tr -d q", " && echo ok", " || true", "; echo ok", "\necho ok", " 2>&1",
                         " >/dev/null", " > {folder}/out"});
  return out;
}

TEST(TemplateProof, GeneratedTemplatesNeverRunAValue) {
  std::mt19937 random(20261219);
  std::vector<std::string> accepted;
  std::size_t generated = 0;
  auto consider = [&](std::string t) {
    ++generated;
    const ShellCommand command = CommandTemplate::expand(t, everyValue("x"));
    // Saving refuses what ordinary values are refused for; it may refuse
    // sooner a word that empty values leave beginning with "-".
    const std::optional<ShellRefusal> checked = CommandTemplate::check(t);
    if (!checked || checked->form != ShellRefusal::Form::option) {
      EXPECT_EQ(checked, command.refusal) << t;
    }
    if (command.refusal) return;
    bool names = false;
    for (const std::string& p : placeholders) names = names || t.find(p) != std::string::npos;
    if (names || t.find("PICTROVE_") != std::string::npos) accepted.push_back(std::move(t));
  };
  for (int i = 0; i < 4000 && accepted.size() < 60; ++i) consider(punctuation(random));
  const std::size_t fromPunctuation = accepted.size();
  for (int i = 0; i < 3000 && accepted.size() < fromPunctuation + 180; ++i) consider(commandText(random, 2));
  EXPECT_GT(fromPunctuation, 0u);
  EXPECT_GT(accepted.size() - fromPunctuation, 0u);
  EXPECT_EQ(whatTemplatesRan(accepted), "") << generated << " generated";
}

}  // namespace
}  // namespace pictrove
