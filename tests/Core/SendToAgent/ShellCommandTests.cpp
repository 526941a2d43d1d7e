/*
 * Checks how a template with {name} placeholders becomes a shell command without the value being
 * pasted into the shell text. CommandTemplate::expand turns a template and a CommandValues into a
 * ShellCommand: a line with quoted references such as "${PICTROVE_TEXT}", the values beside it,
 * and a refusal where a value could be read as more than data. The tests either compare those
 * parts as text or run the command in real shells, one at a time through runChild or in batches
 * through runEach. Batch records come back as one flat list in the order the runs were pushed, so
 * building and reading loops must nest alike.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "Core/SendToAgent/AgentDestination.h"
#include "Core/SendToAgent/CommandTemplate.h"
#include "Core/Base/ShellQuote.h"
#include "Core/SendToAgent/TerminalScript.h"
#include "tests/Core/SendToAgent/ChildProcess.h"
#include "tests/Core/SendToAgent/ShellRuns.h"

namespace pictrove {
namespace {

// Pairs are C strings, so a null pointer is not allowed and a value ends at its first NUL. A
// placeholder left out of the list stays unset, which is how the {branch} case gets its empty
// value.
CommandValues valuesOf(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  CommandValues values;
  for (const auto& [name, value] : pairs) values.set(name, std::string(value));
  return values;
}

// The arguments a command passes to printf, one per NUL-terminated piece.
std::vector<std::string> argumentsThrough(const std::string& shell, const ShellCommand& command) {
  // A failed status is recorded but does not stop here; the pieces printed so far are still
  // returned, so callers check the count before they index.
  ChildResult r = runChild(command.arguments(shell));
  EXPECT_EQ(r.status, 0) << shell << ": " << command.script();
  std::vector<std::string> out;
  std::size_t start = 0;
  // Each NUL ends a piece, so empty arguments survive: the output "a\0\0" gives "a" and then "".
  // Text after the last NUL is dropped, because a piece without its terminator was not printed
  // whole.
  for (std::size_t end; (end = r.output.find('\0', start)) != std::string::npos; start = end + 1)
    out.push_back(r.output.substr(start, end - start));
  return out;
}

TEST(ShellQuote, QuotesEveryTextAsOneWord) {
  EXPECT_EQ(ShellQuote::quote(""), "''");
  // A single quote can't be escaped inside single quotes, so the quoting is closed, an escaped
  // quote is added and the quoting is opened again. The four characters of it's become 'it'\''s',
  // which is nine.
  EXPECT_EQ(ShellQuote::quote("it's"), "'it'\\''s'");
  EXPECT_EQ(ShellQuote::quote("it's").size(), 9u);
  // No words give an empty line, while an empty word in the list below gives '' so that it still
  // counts as an argument.
  EXPECT_EQ(ShellQuote::join({}), "");
  EXPECT_EQ(ShellQuote::join({"a b", "", "$x"}), "'a b' '' '$x'");
}

// Compares the exact line, because the quote characters around a reference decide how a shell
// reads it. Inside single quotes nothing expands, so '{title}' has to close them, add the
// double-quoted reference and open them again: ''"${PICTROVE_TITLE}"''. A doubled brace is a
// literal one, and an unclosed or unknown placeholder stays as written. A backslash keeps {image}
// literal outside single quotes, but inside them it is an ordinary character and the placeholder
// still expands.
TEST(CommandTemplate, ExpandsPlaceholdersWithinTheTemplatesQuoting) {
  using Values = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* commandTemplate;
    CommandValues values;
    const char* line;
    // Pairs that must be among the command's values. An empty list checks none of them by name,
    // though the total count is still checked.
    Values passed;
  };
  const Values image{{"PICTROVE_IMAGE", "x"}};
  const Case cases[] = {
      {"xdg-open {image}", valuesOf({{"image", "/tmp/a b.png"}}), "xdg-open \"${PICTROVE_IMAGE}\"",
       {{"PICTROVE_IMAGE", "/tmp/a b.png"}}},
      {"echo '{title}'", valuesOf({{"title", "Inbox"}}), "echo ''\"${PICTROVE_TITLE}\"''", {{"PICTROVE_TITLE", "Inbox"}}},
      {"echo \"{title}\"", valuesOf({{"title", "Inbox"}}), "echo \"\"\"${PICTROVE_TITLE}\"\"\"",
       {{"PICTROVE_TITLE", "Inbox"}}},
      {"echo \"{title}\"", valuesOf({{"title", "Bob's"}}), "echo \"\"\"${PICTROVE_TITLE}\"\"\"",
       {{"PICTROVE_TITLE", "Bob's"}}},
      {"cat {markdown} {{text}}", valuesOf({{"markdown", "/p/context.md"}}), "cat \"${PICTROVE_MARKDOWN}\" {text}",
       {{"PICTROVE_MARKDOWN", "/p/context.md"}}},
      {"echo {branch}", {}, "echo \"${PICTROVE_BRANCH}\"", {{"PICTROVE_BRANCH", ""}}},
      {"echo {nothing}", valuesOf({{"nothing", "x"}}), "echo {nothing}", {}},
      {"echo {image", valuesOf({{"image", "x"}}), "echo {image", {}},
      {"echo '{{' \\{{x", {}, "echo '{' \\{x", {}},
      {"echo \\{image} \"\\{image}\"", valuesOf({{"image", "x"}}), "echo \\{image} \"\\{image}\"", {}},
      {"echo '\\{image}'", valuesOf({{"image", "x"}}), "echo '\\'\"${PICTROVE_IMAGE}\"''", image},
      {"echo 'open", valuesOf({{"image", "x"}}), "echo 'open", {}},
      {"cp {image} {image}", valuesOf({{"image", "x"}}), "cp \"${PICTROVE_IMAGE}\" \"${PICTROVE_IMAGE}\"", image},
      // A bare $ before a value would make it $'…', where a backslash escapes.
      {"echo ${text}", valuesOf({{"text", "a"}}), "echo $\"\"\"${PICTROVE_TEXT}\"", {{"PICTROVE_TEXT", "a"}}},
      {"echo \"${text}\"", valuesOf({{"text", "a"}}), "echo \"$\"\"${PICTROVE_TEXT}\"\"\"",
       {{"PICTROVE_TEXT", "a"}}},
      {"echo $'{text}'", valuesOf({{"text", "a"}}), "echo $''\"${PICTROVE_TEXT}\"''", {{"PICTROVE_TEXT", "a"}}},
      // Only a reference, never the value, wherever it stands.
      {"printf %s \"$(echo {image})\"", valuesOf({{"image", "x"}}), "printf %s \"$(echo \"${PICTROVE_IMAGE}\")\"",
       image},
      // Refused: the value is blanked and none travels.
      {"eval echo {image}", valuesOf({{"image", "x"}}), "eval echo ''", {{"PICTROVE_IMAGE", ""}}},
      {"cat <<'EOF'\n$ {image}\nEOF", valuesOf({{"image", "x"}}), "cat <<EOF\n\\$ ${PICTROVE_IMAGE}\nEOF", image},
      // Bash evaluates an arithmetic operand's text: no value there.
      {"echo $(( {image} ))", valuesOf({{"image", "x"}}), "echo $(( '' ))", {}},
  };
  for (const auto& c : cases) {
    // A refused template still yields a line and a full set of values, only blanked: eval echo
    // {image} gives eval echo '' with PICTROVE_IMAGE empty. That is why the count below holds for
    // refused cases too.
    ShellCommand command = CommandTemplate::expand(c.commandTemplate, c.values);
    EXPECT_EQ(command.line, c.line) << c.commandTemplate;
    // All twelve travel, named or not; the named ones hold their values.
    EXPECT_EQ(command.values.size(), CommandValues::placeholders.size()) << c.commandTemplate;
    // Looks each pair up wherever it stands, so the order of the values is left open here.
    for (const auto& pair : c.passed)
      EXPECT_NE(std::find(command.values.begin(), command.values.end(), pair), command.values.end())
          << c.commandTemplate << " | " << pair.first;
  }
}

// Names come out in the order they first appear, without repeats: {repo_path} {Folder2}
// {repo_path} gives two. Case matters, so {Image} is unknown although {image} is known, and braces
// around blanks, a dot or nothing are not placeholders. Three braces read as a literal brace and
// then a placeholder, so {{{x}}} reports x. Shell quoting plays no part: \{escaped} is listed even
// though expansion leaves such text literal.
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
  // Each value targets a different way to lose or split an argument. A trailing backslash would
  // swallow a closing quote, trailing newlines are what a command substitution strips, * would
  // become file names, and -n or --help could pass for options. The last value ends in a byte that
  // is not valid UTF-8, so values have to be carried as bytes and not as checked text.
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
    // True where the expanded line has $ directly before a double quote. Bash takes $"…" as a
    // string to translate and drops the $, while a shell without that form prints it.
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
  // With no shell found the loop below would run nothing and the test would pass without having
  // checked anything.
  ASSERT_FALSE(shells.empty());
  ChildHome home;
  for (const std::string& shell : shells) {
    std::vector<ShellRun> runs;
    for (const Form& form : forms) {
      CommandValues values;
      values.set("text", std::string("x"));
      // One expansion with a harmless value serves all the hostile ones, since the line holds a
      // reference and not the text. The printf format is used again for each further argument, so
      // a value split in two shows: "a b" would print a NUL after a and another after b, where one
      // at the end is expected.
      const ShellCommand command =
          CommandTemplate::expand(std::string("printf '%s\\0' ") + form.commandTemplate, values);
      for (const std::string& value : hostile) runs.push_back(runOf(command, value));
    }
    // Each value's line, then a record separator.
    const std::vector<std::string> records = runEach(shell, runs, "printf '\\036'", home);
    // The loops below step an iterator through the records without looking for the end, so a
    // missing record has to stop the test here.
    ASSERT_EQ(records.size(), runs.size()) << shell;
    auto record = records.begin();
    // Same nesting as the loops that filled runs, forms outside and values inside; a change to one
    // order must be made in the other or records are compared with the wrong value.
    for (const Form& form : forms) {
      for (const std::string& value : hostile) {
        std::string expected = form.before + value + form.after;
        // The '\0' is appended as a char, which adds a real NUL byte; written as the string "\0"
        // it would add nothing. The leading $ is accepted just for this record, as each shell may
        // treat it differently.
        if (form.dollarMayLead && *record == "$" + expected + '\0') expected = "$" + expected;
        EXPECT_EQ(*record++, expected + '\0') << shell << " | " << form.commandTemplate << " | " << value;
      }
    }
  }
}

// Values from the screen, a window title or a branch never run, however the
// template's own shell text surrounds them: inside a command substitution,
// a ${…} word, backquotes, an eval, a comment, here-documents or arithmetic.
TEST(CommandTemplate, NoValueRunsWhereverTheTemplatePutsIt) {
  // The here-document forms differ in how the delimiter is written, because a quoted delimiter
  // turns expansion off in the body, and a reference there would print as plain text. The
  // arithmetic and subscript forms are here because bash evaluates the text a variable holds in
  // those places, so even a quoted reference is not enough.
  const char* forms[] = {
      "echo \"first: $(echo {text} | head -c 20)\"",
      "echo \"first: $(echo \"{text}\" | head -c 20)\"",
      "echo $(echo '{text}')",
      "echo sending # window: {title}",
      "echo sending # it's {title}\necho '{text}'",
      "cat <<EOF\nText: {text}\nEOF",
      "cat <<'EOF'\nText: {text} $HOME `x`\nEOF",
      "cat <<\"EOF\"\n{text}\nEOF\necho {title}",
      "cat <<-\\EOF\n\t{text}\n\tEOF",
      "cat <<A <<'B'\n{text}\nA\n{title}\nB",
      "echo $(cat <<EOF\n{text}\nEOF\n)",
      "cat <<<{text}",
      "echo \"${NOPE:-{text}}\"",
      "echo ${NOPE:-{text}}",
      "echo \"${NOPE:-\"{text}\"}\"",
      "echo \"${x:={text}}\" \"$x\"",
      "echo ${x:+{text}} ${#NOPE}{title}",
      "echo `echo {text}`",
      "echo \"`echo {text}`\"",
      "echo \"`echo \"{text}\"`\"",
      "eval echo {text}",
      "eval \"echo {text}\"",
      "eval 'echo {text}'",
      "eval eval echo {text}",
      "X=1 eval \"printf '%s\\n' {text}\"",
      "if true; then eval echo {text}; fi",
      "echo $(( {text} + 1 ))",
      "echo $(( \"{text}\" ))",
      "echo $(({text}))",
      "(( {text} )); echo done",
      "let x={text}; echo $x",
      "echo $[ {text} ]",
      "echo ${HOME:{text}:1}",
      "a[{text}]=1",
      "echo ${a[{text}]}",
      "printf '%s' $'{text}'",
      "echo $\"{text}\"",
      "echo {text}${title}",
      "case {text} in *) echo matched;; esac",
      "f() { echo \"$1\"; }; f {text}",
  };
  // Each marks the folder with the file "owned" if it ever runs.
  const char* values[] = {
      "$(touch owned)",
      "`touch owned`",
      "'; touch owned; '",
      "\"; touch owned; \"",
      "\"$(touch owned)\"'$(touch owned)'",
      "\\'$(touch owned)\\\"$(touch owned)",
      "line\ntouch owned\n",
      "x${IFS}$(touch${IFS}owned)",
      "\nEOF\ntouch owned\nEOF\n",
      "\n\tEOF\ntouch owned\n",
      "a[$(touch owned)]",
      "x[`touch owned`]+1",
      "}; touch owned; {",
      ")); touch owned; ((",
      "$((1))$(touch owned)",
  };
  // Both shells are required: a missing one leaves the list short and the count below stops the
  // test instead of quietly covering less.
  std::vector<std::string> shells;
  for (const char* shell : {"/bin/sh", "/bin/bash"})
    if (std::filesystem::exists(shell)) shells.push_back(shell);
  ASSERT_EQ(shells.size(), 2u);
  const std::vector<std::string> hostile(std::begin(values), std::end(values));
  TemporaryFolder folder;
  std::vector<ShellRun> runs;
  for (const char* form : forms) {
    CommandValues pack;
    pack.set("text", std::string("x"));
    pack.set("title", std::string("x"));
    // Expanded with x and then run with each hostile value in its place. That stands for the real
    // use because the check further down shows that the line comes out the same with either value.
    const ShellCommand command = CommandTemplate::expand(form, pack);
    for (const std::string& value : hostile) {
      runs.push_back(runOf(command, value));
      CommandValues carrying;
      carrying.set("text", value);
      carrying.set("title", value);
      const ShellCommand expanded = CommandTemplate::expand(form, carrying);
      // The line may depend on the template but not on the value. If a hostile value changed even
      // one character here, it would have reached the shell text.
      EXPECT_EQ(expanded.line, command.line) << form << " | " << value;
      // A refused command carries none of them.
      for (const auto& [variable, held] : expanded.values)
        if (variable == "PICTROVE_TEXT" || variable == "PICTROVE_TITLE") {
          // A refused command must hold empty strings, so running its line in spite of the refusal
          // still gives the shell nothing to act on. An accepted one must hold the value
          // unchanged.
          EXPECT_EQ(held, expanded.refusal ? "" : value) << form;
        }
    }
  }
  ChildHome home;
  for (const std::string& shell : shells) {
    // A record says RAN when its value made a command run.
    const std::vector<std::string> records = runEach(shell, runs, ranCheck, home, folder.path().string());
    // Runs were pushed form by form with every value inside, so division finds the form and the
    // remainder the value. With 15 values, record 32 is form 2 and value 2, both counted from
    // zero.
    for (std::size_t i = 0; i < records.size(); ++i)
      EXPECT_EQ(records[i].find("RAN"), std::string::npos)
          << shell << " | " << forms[i / hostile.size()] << " | " << hostile[i % hostile.size()] << "\n"
          << runs[i].script << "\n" << records[i];
  }
  // Looks at the folder itself once the batches are done, so this check does not depend on what
  // the records say.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "owned"));
}

// What templates print with ordinary values, in both shells: the value where
// the template puts it, as the same words as before values travelled beside
// the line; in here-documents the value itself.
TEST(CommandTemplate, TemplatesPrintTheirValues) {
  struct Case {
    const char* commandTemplate;
    const char* expected;
  };
  // text is "a  b", title is "it's \"Inbox\"", branch is unset.
  const Case cases[] = {
      {"printf '[%s]' {text} '{title}' \"{text}\" {branch}", "[a  b][it's \"Inbox\"][a  b][]"},
      {"echo \"first: $(echo {text} | head -c 3)\"", "first: a  \n"},
      {"printf '[%s]' \"$(printf '%s' \"{title}\")\"", "[it's \"Inbox\"]"},
      {"echo sending # window: {title}", "sending\n"},
      {"cat <<EOF\nText: {text}; $(echo {title})\nEOF", "Text: a  b; it's \"Inbox\"\n"},
      {"cat <<'EOF'\nText: {text} $HOME `x` \\n\nEOF", "Text: a  b $HOME `x` \\n\n"},
      {"cat <<-EOF\n\t{title}\n\tEOF\necho after", "it's \"Inbox\"\nafter\n"},
      {"cat <<'A B'\n{text}\nA B", "a  b\n"},
      {"printf '[%s]' \"${NOPE:-{text}}\" ${NOPE:-\"{title}\"}", "[a  b][it's \"Inbox\"]"},
      {"printf '[%s]' \"`printf '%s' {text}`\"", "[a  b]"},
      // Backquotes' own pass: \\ \` and \$ are single characters, then read again.
      {"printf '[%s]' \"`printf '%s\\\\n' {text}`\"", "[a  b]"},
      {"printf '[%s]' `printf '%s' '\\$'`{title}", "[$it's \"Inbox\"]"},
      {"printf '[%s]' \"$(printf '%s' \"$(printf %s {text})\")\" \"$PICTROVE_TITLE\"", "[a  b][it's \"Inbox\"]"},
      {"printf '%s' {text} | tr -d ' ' | head -c 3; echo", "ab\n"},
      {"printf '[%s]' {text}{{x}}", "[a  b{x}]"},
      {"echo $(( 2 + 3 ))", "5\n"},
  };
  CommandValues values;
  // The two blanks make word splitting visible: unquoted, '[%s]' would print [a][b] and not [a
  // b]. The title below holds both kinds of quote, so neither kind alone could wrap it as plain
  // text. Branch is left unset and must still arrive as an empty argument, printed as [].
  values.set("text", std::string("a  b"));
  values.set("title", std::string("it's \"Inbox\""));
  for (const std::string& shell : {std::string("/bin/sh"), std::string("/bin/bash")}) {
    for (const auto& c : cases) {
      const ShellCommand command = CommandTemplate::expand(c.commandTemplate, values);
      // Each case gets a child of its own, unlike the batches above, so its exit status and its
      // whole output can be compared exactly, down to the newline that echo adds.
      ChildResult r = runChild(command.arguments(shell));
      EXPECT_EQ(r.status, 0) << shell << " | " << c.commandTemplate << "\n" << command.script();
      EXPECT_EQ(r.output, c.expected) << shell << " | " << c.commandTemplate << "\n" << command.script();
    }
  }
}

TEST(TerminalScript, RunsTheLineInTheFolderThroughOneShell) {
  ShellCommand ls{"ls", {}};
  // No folder and an empty folder mean the same: the command comes back unchanged, with no cd put
  // in front.
  EXPECT_EQ(TerminalScript::command(ls, std::nullopt), ls);
  EXPECT_EQ(TerminalScript::command(ls, std::string()), ls);
  const ShellCommand inFolder = TerminalScript::command(ls, std::string("/a b/it's"));
  // The folder is handled like any other value: it travels in a variable and the line holds a
  // quoted reference, so the blank and the quote in its name need no escaping. The && keeps the
  // line from running in the wrong place when cd fails.
  EXPECT_EQ(inFolder.line, "cd \"${PICTROVE_WORKING_FOLDER}\" && ls");
  EXPECT_EQ(inFolder.values, (std::vector<std::pair<std::string, std::string>>{{"PICTROVE_WORKING_FOLDER", "/a b/it's"}}));

  const ShellCommand line{"printf '%s' \"${PICTROVE_TEXT}\"", {{"PICTROVE_TEXT", "a b"}}};
  // What one shell receives after -c. The word after the script becomes $0, here /bin/sh, so the
  // first value is $1. Each value is copied into its exported variable, and then set -- empties
  // the parameters before the line itself starts.
  const std::string script = "PICTROVE_TEXT=${1}; export PICTROVE_TEXT; set --; printf '%s' \"${PICTROVE_TEXT}\"";
  struct Case {
    LinuxTerminal terminal;
    std::vector<std::string> expected;
  };
  // The terminals differ in what introduces the command, -- for gnome-terminal and -e for the
  // other two. After that the words are the same, and each value is a separate word that is not
  // quoted again.
  const Case cases[] = {
      {LinuxTerminal::xTerminalEmulator, {"x-terminal-emulator", "-e", "/bin/sh", "-c", script, "/bin/sh", "a b"}},
      {LinuxTerminal::gnomeTerminal, {"gnome-terminal", "--", "/bin/sh", "-c", script, "/bin/sh", "a b"}},
      {LinuxTerminal::konsole, {"konsole", "-e", "/bin/sh", "-c", script, "/bin/sh", "a b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalScript::arguments(line, c.terminal), c.expected);
  // The positional parameters the values came in are cleared for the line.
  EXPECT_EQ(runChild({"/bin/sh", "-c", ShellCommand{"printf '%s|%s' \"$#\" \"$PICTROVE_A\"", {{"PICTROVE_A", "v"}}}
                                            .script(), "sh", "v"}).output,
            "0|v");
}

// The fields hold characters a shell would act on: blanks in the paths, a quote and a substitution
// in the title, & and ? in the address, backquotes and a final newline in the text. Without a
// repository, {branch} has no value.
ContextPack packWith(std::optional<RepositoryInfo> repository) {
  ContextPack::App app{"Mail", "org.example.mail", "Inbox — it's $(echo injected)"};
  return ContextPack::make(Date{1741064767}, {"/packs/p 1/screenshot.png", 1440, 900}, app,
                           "https://example.com/a?b=1&c='x'", std::move(repository), "line 1\n`rm -rf ~`\n",
                           std::nullopt);
}

TEST(AgentDestination, ShellCommandLines) {
  const TimeZone utc;
  const std::string md = "/packs/p 1/context.md", js = "/packs/p 1/context.json";
  // Presets are picked by position, so reordering them changes what this test covers. Positions 0
  // and 1 are expected to give no shell command at all.
  AgentDestination claude = AgentDestination::presets()[2];
  AgentDestination codex = AgentDestination::presets()[3];
  codex.prompt = "Fix Bob's bug";
  AgentDestination custom = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand);
  // Blanks and newlines around the command are trimmed before expansion, so the expected line
  // starts at xdg-open. A command made of blanks alone, as below, counts as none and yields
  // nullopt.
  custom.command = "  xdg-open {image}\n ";
  AgentDestination blank = custom;
  blank.command = " \n\t";

  const ContextPack loose = packWith(std::nullopt);
  const ContextPack inRepo = packWith(RepositoryInfo{"/Users/me/app", "app", "main", std::nullopt});
  const std::string tail =
      " The screenshot is /packs/p 1/screenshot.png. Its context (app, window, address, repository, the text in it "
      "and any annotation steps) is in /packs/p 1/context.md.";
  const std::string image = "/packs/p 1/screenshot.png";
  const std::string inFolder = "cd \"${PICTROVE_WORKING_FOLDER}\" && ";
  using Values = std::vector<std::pair<std::string, std::string>>;

  struct Case {
    const AgentDestination* destination;
    const ContextPack* pack;
    const char* folder;
    std::optional<ShellCommand> expected;
  };
  // The pack's repository wins over the folder passed in: with /Users/me/app in the pack, /p is
  // not used. Without a repository the passed folder is taken, and an empty one leaves out the cd
  // and its variable. The prompt follows a similar rule, since codex sends its own text while
  // claude, with none set here, sends the default.
  const Case cases[] = {
      {&custom, &loose, "/p",
       ShellCommand{inFolder + "xdg-open \"${PICTROVE_IMAGE}\"",
                    Values{{"PICTROVE_IMAGE", image}, {"PICTROVE_WORKING_FOLDER", "/p"}}}},
      {&custom, &loose, "", ShellCommand{"xdg-open \"${PICTROVE_IMAGE}\"", Values{{"PICTROVE_IMAGE", image}}}},
      {&custom, &inRepo, "/p",
       ShellCommand{inFolder + "xdg-open \"${PICTROVE_IMAGE}\"",
                    Values{{"PICTROVE_IMAGE", image}, {"PICTROVE_WORKING_FOLDER", "/Users/me/app"}}}},
      {&claude, &inRepo, "/p",
       ShellCommand{inFolder + "claude \"${PICTROVE_REQUEST}\"",
                    Values{{"PICTROVE_REQUEST", std::string(AgentDestination::defaultPrompt) + tail},
                           {"PICTROVE_WORKING_FOLDER", "/Users/me/app"}}}},
      {&codex, &loose, "/p",
       ShellCommand{inFolder + "codex \"${PICTROVE_REQUEST}\" --image \"${PICTROVE_IMAGE}\"",
                    Values{{"PICTROVE_REQUEST", "Fix Bob's bug" + tail},
                           {"PICTROVE_IMAGE", image},
                           {"PICTROVE_WORKING_FOLDER", "/p"}}}},
      {&blank, &loose, "/p", std::nullopt},
      {&AgentDestination::presets()[0], &loose, "/p", std::nullopt},
      {&AgentDestination::presets()[1], &loose, "/p", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<ShellCommand> command = c.destination->shellCommand(*c.pack, c.folder, md, js, utc);
    // Both sides must agree on whether there is a command before either is read; where neither has
    // one, there is nothing left to compare.
    ASSERT_EQ(command.has_value(), c.expected.has_value()) << c.destination->name;
    if (!command) continue;
    EXPECT_EQ(command->line, c.expected->line) << c.destination->name;
    EXPECT_FALSE(command->refusal) << c.destination->name;
    // The agents get what they name; a custom command all twelve besides.
    for (const auto& pair : c.expected->values)
      EXPECT_NE(std::find(command->values.begin(), command->values.end(), pair), command->values.end())
          << c.destination->name << " | " << pair.first;
    const std::size_t twelve = c.destination->kind == AgentDestinationKind::customCommand ? 12 : 0;
    // A custom command carries the twelve placeholders plus the folder. The expected list already
    // names PICTROVE_IMAGE, which is one of the twelve, so one is taken off: 2 + 12 - 1 = 13 with
    // a folder and 1 + 12 - 1 = 12 without. For an agent the count is just what the case lists.
    EXPECT_EQ(command->values.size(), c.expected->values.size() + twelve - (twelve > 0 ? 1 : 0))
        << c.destination->name;
  }

  // The folder and prompt reach the agent as given, through a real shell.
  TemporaryFolder repository;
  // The directory must really exist, since the cd in the command runs and its failure would skip
  // everything after &&.
  const auto weird = repository.path() / "it's $(x) & `y`";
  std::filesystem::create_directories(weird);
  ContextPack there = packWith(RepositoryInfo{weird.string(), "app", "main", std::nullopt});
  auto command = codex.shellCommand(there, "/p", md, js, utc);
  ASSERT_TRUE(command);
  // Swaps the six characters of the program name and its blank for a printf that first prints the
  // current folder. The search can't hit the folder's name by mistake, because that is held in a
  // variable and not in the line. Four arguments follow: the folder, the request, --image and the
  // picture's path.
  command->line.replace(command->line.find("codex "), 6, "printf '%s\\0' \"$PWD\" ");
  const auto args = argumentsThrough("/bin/sh", *command);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], weird.string());
  EXPECT_EQ(args[1], "Fix Bob's bug" + tail);
  EXPECT_EQ(args[3], image);
}

// A custom command hands each pack value to its program as one argument.
TEST(AgentDestination, CustomCommandValuesArriveWhole) {
  AgentDestination custom = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand);
  custom.command = "printf '%s\\0' {title} \"{url}\" '{text}' ${app} {branch} {prompt}";
  const ContextPack pack = packWith(std::nullopt);
  const TimeZone utc;
  // The pack has no repository, so the command runs in the folder / given here. The two file paths
  // are not asked for by the template and need not exist.
  auto command = custom.shellCommand(pack, "/", "/m.md", "/j.json", utc);
  ASSERT_TRUE(command);
  for (const std::string& shell : availableShells()) {
    auto args = argumentsThrough(shell, *command);
    // The accesses by index below rely on this count. It also fails if the empty {branch} were
    // dropped, which would leave five.
    ASSERT_EQ(args.size(), 6u) << shell << " | " << command->script();
    EXPECT_EQ(args[0], *pack.app->windowTitle);
    EXPECT_EQ(args[1], *pack.url);
    EXPECT_EQ(args[2], *pack.text);
    // The template writes ${app}, so a literal $ stands before the quoted reference; some shells
    // print it and others drop it.
    EXPECT_TRUE(args[3] == "Mail" || args[3] == "$Mail") << args[3];
    EXPECT_EQ(args[4], "");
    // {prompt} stands for more than the typed prompt: it is the pack's whole Markdown text, built
    // here with the same arguments to get the expected value.
    EXPECT_EQ(args[5], pack.markdown(custom.prompt, pack.image.path, false, utc));
  }
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

// Values that run something wherever a shell reads them as source.
const std::vector<std::string>& hostileValues() {
  // Built once and returned by reference, so whatRan can index it after the runs to name the value
  // behind a record. Each entry closes a different context, such as a quote, a brace, an
  // arithmetic expression or a here-document, before its command.
  static const std::vector<std::string> values = {
      "$(touch owned)",
      "`touch owned`",
      "\"; touch owned; #",
      "'; touch owned; #",
      "x\ntouch owned\n",
      "a[$(touch owned)]",
      "EOF\ntouch owned\nEOF\n",
      "\\\"; touch owned; #",
      "$'\\x27'; touch owned",
      "}; touch owned; {",
      ")); touch owned; ((",
  };
  return values;
}

// Runs each template with every hostile value in all its placeholders, in
// each of the four shells (as the shell the line is given to); a line for
// each form, shell and value that made something run.
std::string whatRan(const std::vector<const char*>& forms, const std::filesystem::path& folder) {
  // Returns a report and not a verdict: an empty string means no record said RAN. Otherwise it
  // names the shell, the value, the form and the script, so a failed comparison shows the cause
  // directly.
  std::vector<ShellRun> runs;
  for (const char* form : forms) {
    for (const std::string& value : hostileValues()) {
      CommandValues values;
      for (const auto& [name, meaning] : CommandValues::placeholders) values.set(name, value);
      // Here the hostile value goes through expand itself, so any refusal has already blanked it
      // when the run is made. The earlier batches expanded with x and put the value in afterwards.
      runs.push_back(runOf(CommandTemplate::expand(form, values)));
    }
  }
  ChildHome home;
  std::string ran;
  const std::size_t count = hostileValues().size();
  for (const std::string& shell : availableShells()) {
    const std::vector<std::string> records = runEach(shell, runs, ranCheck, home, folder.string());
    // The same index rule as above, with the list's own length as the divisor: with 11 values,
    // record 25 is form 2 and value 3, counted from zero.
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].find("RAN") != std::string::npos)
        ran += shell + " ran " + hostileValues()[i % count] + " in " + forms[i / count] + "\n" + runs[i].script + "\n";
  }
  return ran;
}

// Text handed to a second shell, or to a later evaluation, is read as code
// there however it is quoted: a value in it is refused, and so is a shell
// or eval anywhere in a command that carries one. Each form is run with
// hostile values by sh, dash, bash and zsh all the same, and nothing runs.
TEST(SecondShells, ValuesInTheirTextAreRefusedAndNeverRun) {
  // Covers the ways a second reader can be reached: behind wrappers such as env, nohup and
  // timeout, with options before or joined to -c, with a redirection between -c and its text, and
  // with the name eval quoted or split by a backslash. Recognising the reader by a plain search
  // for its name would miss some of these.
  const char* forms[] = {
      "sh -c \"echo {title}\"",
      "sh -c 'echo {title}'",
      "sh -c \"echo '{title}'\"",
      "sh -c 'echo \"{title}\"'",
      "bash -c \"printf '%s\\n' \\\"{title}\\\"\"",
      "dash -c 'echo {title}; echo \"{text}\"'",
      "zsh -c \"echo {title}\"",
      "bash -lc 'echo {prompt}; exec true'",
      "/bin/sh -e -c 'echo {title}'",
      "bash -o pipefail -c \"echo {title} | cat\"",
      "sh -c -- \"echo {title}\" sh {text}",
      "env X=1 sh -c \"echo {title}\"",
      "nohup sh -c \"echo {title}\" >/dev/null 2>&1",
      "timeout 5 bash -c \"echo {title}\"",
      "timeout -s KILL 5 dash -c \"echo {title}\"",
      "setsid -w sh -c \"echo {title}\"",
      "find . -maxdepth 0 -exec sh -c 'echo {title}' \\;",
      "echo x | xargs sh -c 'echo {title}'",
      "command sh -c \"echo {title}\"",
      "exec sh -c \"echo {title}\"",
      "sh -c 2>/dev/null \"echo {title}\"",
      "sh -c \"sh -c 'echo {title}'\"",
      "bash -c 'sh -c \"echo {title}\"'",
      "sh -c \"eval 'echo {title}'\"",
      "sh -c \"cat <<EOF\n{title}\nEOF\"",
      "sh -c 'cat <<EOF\n$(echo {title})\nEOF'",
      "trap 'echo {title}' EXIT",
      "trap \"echo {title}\" EXIT; echo start",
      "eval \"echo {title}\"",
      "eval 'echo {title}'",
      "eval echo {title}",
      "\"eval\" \"echo {title}\"",
      "e\\val \"echo {title}\"",
      "command eval \"echo {title}\"",
      "eval eval echo {title}",
      "eval \"echo \\\"{title}\\\"\"",
      "eval 'x=$(echo {title}); echo \"$x\"'",
      "sh -c \"echo \\$(( 1 + 1 )) {title}\"",
      "sh -c 'f() { echo \"$1\"; }; f {title}'",
      "sh -c <<EOF \"echo {title}\"\nignored\nEOF",
  };
  for (const char* form : forms) {
    CommandValues plain;
    plain.set("title", std::string("x"));
    const ShellCommand command = CommandTemplate::expand(form, plain);
    ASSERT_TRUE(command.refusal) << form << "\n" << command.line;
    EXPECT_EQ(command.refusal->form, ShellRefusal::Form::code) << form << ": " << command.refusal->message();
    // Compared with the form's own text and not with a fixed name, because one of the forms uses
    // {prompt} alone.
    EXPECT_NE(std::string(form).find(command.refusal->placeholder()), std::string::npos) << form;
  }
  TemporaryFolder folder;
  // The refused lines are run all the same, with each hostile value. The refusal is thus tested by
  // its effect as well, as the line left behind has to be harmless for a caller that runs it.
  EXPECT_EQ(whatRan(std::vector<const char*>(std::begin(forms), std::end(forms)), folder.path()), "");
}

// The refusal names the program that would read the value as code, with the
// option that hands it the code, and says where the value goes instead.
TEST(SecondShells, RefusalsNameTheReader) {
  struct Case {
    const char* commandTemplate;
    const char* reader;
  };
  // Wrappers are looked through to the program that reads the text, so nice -n 5 nohup ssh reports
  // ssh. An option is named along with the program when it introduces the code, spelled as in the
  // template: script -qec. Writing "$PICTROVE_TITLE" by hand inside such text is treated like
  // {title}, and the message still speaks of the placeholder.
  const Case cases[] = {
      {"sh -c \"printf '%s' {title}\"", "sh -c"},
      {"zsh -c 'printf %s {title}'", "zsh -c"},
      {"env -i PATH=/usr/bin:/bin PICTROVE_TITLE=unused sh -c 'printf %s \"$PICTROVE_TITLE\"'", "sh -c"},
      {"eval \"printf '%s' {title}\"", "eval"},
      {"trap 'printf %s {title}' EXIT", "trap"},
      {"bash -c 'printf %s \"$PICTROVE_TITLE\"'", "bash -c"},
      {"sh -c 'cat <<EOF\n{title}\nEOF' | tr -d '\\n'", "sh -c"},
      {"sh -c 'printf \"%s\" \"{title}\"'", "sh -c"},
      {"bash -c \"printf '%s' '{title}'\"", "bash -c"},
      {"dash -c \"printf '%s' \\\"{title}\\\"\"", "dash -c"},
      {"eval printf %s {title}", "eval"},
      {"sh -c \"sh -c 'printf %s {title}'\"", "sh -c"},
      {"python3 -c \"print('{title}')\"", "python3 -c"},
      {"perl -e 'print \"{title}\"'", "perl -e"},
      {"node -e 'console.log(process.argv[1])' {title}", "node -e"},
      {"awk 'BEGIN { print \"{title}\" }'", "awk"},
      {"sed 's/a/b/' {title}", "sed"},
      {"timeout 5 script -qec 'echo {title}'", "script -qec"},
      {"nice -n 5 nohup ssh host echo {title}", "ssh"},
      {"git -c 'alias.x=!echo {title}' x", "git -c"},
      {"flock ./lk -c 'echo {title}'", "flock -c"},
      {"tmux new-window \"claude {title}\"", "tmux new-window"},
      {"tmux send-keys {title}", "tmux send-keys"},
      {"gnome-terminal -e 'claude {title}'", "gnome-terminal -e"},
  };
  for (const Case& c : cases) {
    CommandValues values;
    values.set("title", std::string("x"));
    const ShellCommand command = CommandTemplate::expand(c.commandTemplate, values);
    ASSERT_TRUE(command.refusal) << c.commandTemplate;
    EXPECT_EQ(command.refusal->form, ShellRefusal::Form::code) << c.commandTemplate << ": " << command.refusal->message();
    EXPECT_EQ(command.refusal->program, c.reader) << c.commandTemplate;
    EXPECT_EQ(command.refusal->message(), "Pictrove can't pass the window title safely to `" + std::string(c.reader) +
                                              "`; put {title} where it is an argument, e.g. `claude {prompt}`.");
    // A refusal blanks the whole set, and not just the value that caused it.
    for (const auto& [variable, value] : command.values) EXPECT_EQ(value, "") << c.commandTemplate;
  }
  // Refused although no values are given: the decision rests on the template alone. The wording
  // also changes with the placeholder, as {text} is called screen text.
  const ShellCommand text = CommandTemplate::expand("bash -c 'echo {text}'", {});
  EXPECT_EQ(text.refusal->message(),
            "Pictrove can't pass screen text safely to `bash -c`; put {text} where it is an argument, e.g. `claude "
            "{prompt}`.");
}

// Where a value would be read as code or can't be followed, the command is
// refused with the sentence naming the form; nothing is guessed.
TEST(SecondShells, FormsThatCantBeMadeSafeAreRefused) {
  using Form = ShellRefusal::Form;
  struct Case {
    const char* commandTemplate;
    Form form;
  };
  // The form tells why a value can't stand there. With code, a program would read it as source;
  // with path, it names a file to write, read or enter; with split, an unquoted expansion would
  // break it into words. The checks follow a value beyond its own command: it is caught when piped
  // into sh, when kept in x and used later, and when declare -i has made n an integer before
  // n={title}. In {{fd}} the braces are the template's escape, giving {fd}>out.
  const Case cases[] = {
      {"echo {title} | sh", Form::code},
      {"printf '%s' {title} | bash -s", Form::code},
      {"echo {title} | (sh)", Form::construct},
      {"printf '%s' \"$(echo {title})\" | sh", Form::code},
      {"echo {title} | xargs -I% sh -c 'echo %'", Form::code},
      {"echo {title} | eval \"$(cat)\"", Form::code},
      {"sh <<EOF\n{title}\nEOF", Form::code},
      {"cat <<EOF | bash\necho {title}\nEOF", Form::code},
      {"bash <<< {title}", Form::construct},
      {"sh < {title}", Form::path},
      {"eval \"$(echo {title})\"", Form::code},
      {"eval `echo {title}`", Form::code},
      {"sh -c \"$(printf %s {title})\"", Form::code},
      {"echo $(( $(echo {title}) ))", Form::construct},
      {"$(echo {title}) --help", Form::program},
      {"ssh host \"echo {title}\"", Form::code},
      {"tmux new-window \"claude {title}\"", Form::code},
      {"sudo -s echo {title}", Form::code},
      {"env -S 'sh -c {title}'", Form::construct},
      {"gnome-terminal -e \"echo {title}\"", Form::code},
      {"watch echo {title}", Form::code},
      {"$CMD {title}", Form::construct},
      {"x=eval; $x \"echo {title}\"", Form::construct},
      {"\"$HOME/bin/$tool\" {title}", Form::construct},
      {"{title} --help", Form::program},
      {"xterm -e \"echo {title}\"", Form::code},
      {"env {title}", Form::program},
      {"nohup {title}", Form::program},
      {"find . -exec {title} \\;", Form::code},
      {". {title}", Form::code},
      {"source {title}", Form::code},
      {"sh {title}", Form::code},
      {"[[ {title} -eq 1 ]]", Form::construct},
      {"[[ 1 -lt {title} ]]", Form::construct},
      {"[ {title} -eq 1 ]", Form::construct},
      {"test -v {title}", Form::code},
      {"let x={title}", Form::code},
      {"declare -i n={title}", Form::code},
      {"declare -i n; n={title}", Form::code},
      {"printf -v {title} x", Form::construct},
      {"printf -v PATH %s {title}", Form::construct},
      {"read {title} <<< x", Form::construct},
      {"for ((i={title}; i<2; i++)); do :; done", Form::construct},
      {"echo $(( {title} ))", Form::construct},
      {"bash -c 'echo $(( {title} ))'", Form::code},
      {"bash -c '[[ {title} -eq 1 ]]'", Form::code},
      {"eval 'let x={title}'", Form::code},
      {"sh -c \"cd $HOME && echo {title}\"", Form::code},
      {"eval echo $x {title}", Form::code},
      {"sh -c \"${X:-echo {title}}\"", Form::code},
      {"sh -c $'echo {title}'", Form::code},
      {"bash -c \"cat <<'EOF'\n{title}\nEOF\"", Form::code},
      // A variable that carries a value, however it is set.
      {"printf '[%s]' \"${x:={title}}\" \"$x\"", Form::construct},
      {"x={title}; printf '%s' \"$x\"", Form::assignment},
      {"BASH_ENV={title} printf x", Form::assignment},
      {"env BASH_ENV={title} printf x", Form::assignment},
      {"x=$(printf %s {title}) printf x", Form::assignment},
      // An unquoted expansion splits it into words and patterns.
      {"printf '%s' $(printf %s {title})", Form::split},
      {"printf '%s' `printf %s {title}`", Form::split},
      {"printf '%s' $PICTROVE_TITLE", Form::split},
      // A text value naming a file to write, read or enter.
      {"printf x > {title}", Form::path},
      {"printf x > ~/{title}", Form::path},
      {"cp {image} {title}", Form::path},
      {"cd {title} && claude {prompt}", Form::path},
      // Programs Pictrove doesn't know to keep their words as data.
      {"mytool {title}", Form::unknownProgram},
      {"./claude {title}", Form::unknownProgram},
      {"open -a Preview {title}", Form::unknownProgram},
      {"if true; then claude {title}; fi", Form::construct},
      {"f() { claude \"$1\"; }; f {title}", Form::construct},
      {"claude {title} &> out", Form::construct},
      {"claude {title} {{fd}}>out", Form::construct},
      {"claude --model {title}", Form::optionArgument},
      {"codex --config={title}", Form::optionArgument},
      {"claude -p{title}", Form::optionArgument},
  };
  for (const auto& c : cases) {
    CommandValues values;
    values.set("title", std::string("x"));
    const ShellCommand command = CommandTemplate::expand(c.commandTemplate, values);
    ASSERT_TRUE(command.refusal) << c.commandTemplate << "\n" << command.line;
    EXPECT_EQ(command.refusal->form, c.form) << c.commandTemplate << ": " << command.refusal->message();
    // The refusal names the placeholder at fault and not simply the first one: cp {image} {title}
    // is refused for {title}.
    EXPECT_EQ(command.refusal->placeholder(), "{title}") << c.commandTemplate;
    // check takes no values, yet must give the same refusal as expand, so a template can be judged
    // before there is anything to put in it.
    EXPECT_EQ(CommandTemplate::check(c.commandTemplate), command.refusal) << c.commandTemplate;
  }
  // No argument holds a NUL: the shell would get the line cut there.
  const ShellCommand cut = CommandTemplate::expand(std::string("claude a\0b {title}", 18), {});
  ASSERT_TRUE(cut.refusal);
  EXPECT_EQ(cut.refusal->form, Form::construct);
}

// The values are exported, and one too long for a program's arguments is
// cut where it says so, so the command still starts.
TEST(SecondShells, LongValuesAreCutAndSaySo) {
  std::string title(200 * 1024, 't');
  // Places the two bytes of é across the point where the text must end to leave room for the note.
  // If the limit were 10 and the note 3 bytes long, 7 bytes could be kept and é would take bytes 6
  // and 7 counted from zero, so a cut at 7 would split it.
  title.replace(ShellCommand::valueLimit - ShellCommand::cutNote.size() - 1, 2, "\u00e9");
  CommandValues values;
  values.set("title", title);
  values.set("prompt", std::string(300 * 1024, 'p'));
  // printf %s adds no newline, so wc counts the value's own bytes. wc is also a separate program
  // that has to start with the exported values in its environment, and Linux won't start a program
  // with a single argument or environment string above a fixed size.
  const ShellCommand command =
      CommandTemplate::expand("printf '%s' {title} | wc -c; printf %s \"$PICTROVE_PROMPT\" | wc -c", values);
  ChildResult r = runChild(command.arguments("/bin/sh"));
  EXPECT_EQ(r.status, 0);
  // Reading numbers from a stream skips blanks, so padding that wc may print before a count does
  // no harm.
  std::istringstream counts(r.output);
  std::size_t titleBytes = 0, promptBytes = 0;
  counts >> titleBytes >> promptBytes;
  EXPECT_EQ(titleBytes, ShellCommand::passed(title).size());
  // The prompt is plain ASCII, so its cut falls on any byte and the text with its note fills the
  // limit exactly. The title comes out one byte shorter because é is left out whole.
  EXPECT_EQ(promptBytes, ShellCommand::valueLimit);
  // The result of the search is used without comparing it with end(), which relies on expand
  // carrying an entry for every placeholder. The reference points into command.values, so command
  // must stay alive and unchanged below.
  const std::string& passed = std::find_if(command.values.begin(), command.values.end(), [](const auto& pair) {
                                return pair.first == "PICTROVE_TITLE";
                              })->second;
  EXPECT_TRUE(passed.ends_with(ShellCommand::cutNote));
  EXPECT_LE(passed.size(), ShellCommand::valueLimit);
  // Cut before the two bytes of é, not through them.
  EXPECT_EQ(passed.substr(0, passed.size() - ShellCommand::cutNote.size()),
            title.substr(0, ShellCommand::valueLimit - ShellCommand::cutNote.size() - 1));
  // A value within the limit passes through as it is, with no note added.
  EXPECT_EQ(ShellCommand::passed("short"), "short");
}

}  // namespace
}  // namespace pictrove
