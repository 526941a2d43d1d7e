#pragma once
// Runs command lines the way delivery does, through each of the shells a
// command may meet, many to one spawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/SendToAgent/ShellCommand.h"
#include "tests/Core/SendToAgent/ChildProcess.h"

namespace pictrove {

// The shells among `candidates` that are there, each program once: /bin/sh
// is dash on Debian and /bin is /usr/bin, so running both names would run
// the same program twice. Dash reads a script the same whatever its name; a
// bash or zsh named sh reads as sh, so that name is kept beside its own.
inline std::vector<std::string> distinctShells(std::initializer_list<const char*> candidates) {
  std::vector<std::string> out;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> seen;
  for (const char* shell : candidates) {
    std::error_code missing;
    const std::filesystem::path program = std::filesystem::canonical(shell, missing);
    if (missing) continue;
    const std::filesystem::path name =
        program.filename() == "dash" ? program.filename() : std::filesystem::path(shell).filename();
    if (std::find(seen.begin(), seen.end(), std::pair{program, name}) != seen.end()) continue;
    seen.emplace_back(program, name);
    out.push_back(shell);
  }
  return out;
}

// The four shells a command meets: the line's own and the ones it starts.
inline std::vector<std::string> availableShells() {
  return distinctShells({"/bin/sh", "/bin/dash", "/bin/bash", "/bin/zsh", "/usr/bin/zsh"});
}

// A script and the values that travel with it, as ShellCommand::arguments
// hands them to the shell.
struct ShellRun {
  std::string script;
  std::vector<std::string> values;
};

inline ShellRun runOf(const ShellCommand& command) {
  ShellRun run{command.script(), {}};
  for (const auto& [name, value] : command.values) run.values.push_back(value);
  return run;
}

// The command's script with `value` in every one of its values.
inline ShellRun runOf(const ShellCommand& command, const std::string& value) {
  return ShellRun{command.script(), std::vector<std::string>(command.values.size(), value)};
}

// Starts each run as delivery does, `shell -c script shell value…`, one
// after another from one /bin/sh rather than one spawn of the test's each
// (one per megabyte of scripts and values, below the kernel's limit on a
// program's arguments); `afterEach` is shell text run after each, which ends
// its record with \036. The output of each run, or nothing when a record is
// missing.
inline std::vector<std::string> runEach(const std::string& shell, const std::vector<ShellRun>& runs,
                                 const std::string& afterEach, ChildHome& home,
                                 const std::optional<std::string>& folder = {}) {
  if (runs.empty()) return {};
  const std::size_t count = runs.front().values.size();
  std::string each;
  for (std::size_t i = 1; i <= count; ++i) each += " \"${" + std::to_string(i) + "}\"";
  const std::string loop = "while [ $# -gt 0 ]; do s=$1; shift; \"$0\" -c \"$s\" \"$0\"" + each + " </dev/null; shift " +
                           std::to_string(count) + "; " + afterEach + "; done";
  std::string output;
  for (std::size_t next = 0; next < runs.size();) {
    std::vector<std::string> argv{"/bin/sh", "-c", loop, shell};
    for (std::size_t bytes = 0; next < runs.size() && bytes < (1u << 20); ++next) {
      const ShellRun& run = runs[next];
      EXPECT_EQ(run.values.size(), count) << run.script;
      argv.push_back(run.script);
      argv.insert(argv.end(), run.values.begin(), run.values.end());
      bytes += run.script.size() + 8;
      for (const std::string& value : run.values) bytes += value.size() + 8;
    }
    ChildResult r = runChild(argv, folder, home);
    EXPECT_EQ(r.status, 0) << shell;
    output += r.output;
  }
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\036', start)) != std::string::npos; start = end + 1)
    records.push_back(output.substr(start, end - start));
  EXPECT_EQ(start, output.size()) << shell << ": output after the last record";
  EXPECT_EQ(records.size(), runs.size()) << shell;
  if (records.size() != runs.size()) records.clear();
  return records;
}

// Marks a record "RAN" when the run left the file "owned" in its folder.
inline const char* const ranCheck = "if [ -e owned ]; then printf RAN; rm -f owned; fi; printf '\\036'";

}  // namespace pictrove
