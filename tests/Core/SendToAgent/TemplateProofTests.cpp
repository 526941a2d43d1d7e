#include <gtest/gtest.h>

#include <filesystem>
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

// Runs every template each shell accepts with each hostile value in all its
// placeholders, the four shells side by side in folders of their own; a
// line for each run that left the marker.
std::string whatTemplatesRan(const std::vector<std::string>& templates) {
  const std::vector<std::string> values = hostileTemplateValues();
  std::vector<ShellRun> runs;
  std::vector<std::string> labels;
  for (const std::string& t : templates) {
    for (const std::string& value : values) {
      const ShellCommand command = CommandTemplate::expand(t, everyValue(value));
      if (command.refusal) continue;
      runs.push_back(runOf(command));
      labels.push_back(t + "\n  with " + value + "\n  as " + command.line);
    }
  }
  const std::vector<std::string> shells = availableShells();
  std::vector<std::string> ranIn(shells.size());
  std::vector<std::thread> threads;
  for (std::size_t n = 0; n < shells.size(); ++n) {
    threads.emplace_back([&, n, shell = shells[n]] {
      TemporaryFolder folder;
      ChildHome home;
      const std::vector<std::string> records = runEach(shell, runs, ranCheck, home, folder.path().string());
      std::string ran;
      int shown = 0;
      for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].find("RAN") != std::string::npos && shown++ < 12) ran += shell + " ran " + labels[i] + "\n";
      if (records.size() != runs.size()) ran += shell + " lost records\n";
      ranIn[n] = std::move(ran);
    });
  }
  std::string ran;
  for (std::size_t n = 0; n < threads.size(); ++n) {
    threads[n].join();
    ran += ranIn[n];
  }
  return ran;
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

// The agents get exactly their words: a stand-in for each prints what it
// was given, through every shell.
TEST(TemplateProof, AgentsGetTheValueAsOneArgumentAfterTheirOptions) {
  TemporaryFolder bin;
  for (const char* name : {"claude", "codex"}) {
    const auto path = bin.path() / name;
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\0' \"$@\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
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
    ShellRun run = runOf(command);
    run.script = "PATH='" + bin.path().string() + "':\"$PATH\"; " + run.script;
    runs.push_back(run);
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
    if (command.refusal) {
      EXPECT_EQ(CommandTemplate::check(t), command.refusal) << t;
      return;
    }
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
