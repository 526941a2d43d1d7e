/*
 * Decides, by exact name, how a command that carries a value treats its program. Reader::program
 * in ShellWriter.cpp strips any directory from the name and asks isReserved first, then handles
 * wrappers such as env and timeout itself, then calls find. A row that is found supplies the
 * option rules Reader::arguments applies to each word; when there is none the command is refused,
 * and readsCode only picks the reason. Adding a row to the table is therefore what lets a program
 * receive values, while the two name lists can only lead to a refusal.
 */
#include "Core/SendToAgent/ShellPrograms.h"

#include <algorithm>
#include <initializer_list>

namespace pictrove::ShellPrograms {

namespace {

// Compares whole words with case kept, so "bash" matches but "Bash" and "bash5" don't.
bool oneOf(std::string_view text, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// GNU tools, and programs whose option parsers take options anywhere and
// end them at "--" (getopt_long, GLib, Qt, Commander, clap, yargs, argparse).
const std::vector<Program> programs = {
    // Agents: the prompt is what they are for. Codex reads its options with
    // clap, Gemini CLI with yargs and Aider with argparse.
    {"claude", true, true, {}, {"-p", "--print", "-c", "--continue", "--verbose", "--debug"}},
    {"codex", true, true, {"-i", "--image"}, {"--full-auto"}, false, false, false, ValueStyle::attached},
    {"gemini", true, true, {"-p", "--prompt", "-i", "--prompt-interactive"}, {"-y", "--yolo", "-d", "--debug"},
     false, false, false, ValueStyle::attached},
    {"aider", true, true, {"-m", "--message", "--file", "--read"}, {"--yes-always"}, false, false, false,
     ValueStyle::argparse},
    // Editors and viewers open what they are given.
    {"code", true, true, {}, {"-n", "-r", "-g", "-w", "--new-window", "--reuse-window", "--goto", "--wait"}},
    {"code-insiders", true, true, {}, {"-n", "-r", "-g", "-w", "--new-window", "--reuse-window", "--goto", "--wait"}},
    {"codium", true, true, {}, {"-n", "-r", "-g", "-w", "--new-window", "--reuse-window", "--goto", "--wait"}},
    {"cursor", true, true, {}, {"-n", "-r", "-g", "-w", "--new-window", "--reuse-window", "--goto", "--wait"}},
    {"gedit", true, true, {}, {"-s", "--standalone", "--new-window"}},
    {"gnome-text-editor", true, true, {}, {"-s", "--standalone", "--new-window"}},
    {"kate", true, true, {}, {"-n", "--new"}},
    {"kwrite", true, true, {}, {}},
    {"mousepad", true, true, {}, {}},
    {"xed", true, true, {}, {}},
    {"pluma", true, true, {}, {}},
    {"eog", true, true, {}, {"-n", "--new-instance", "-f", "--fullscreen"}},
    {"evince", true, true, {}, {}},
    {"gimp", true, true, {}, {"-n", "--new-instance"}},
    {"inkscape", true, true, {}, {}},
    {"krita", true, true, {}, {}},
    {"okular", true, true, {}, {}},
    {"gwenview", true, true, {}, {}},
    {"ristretto", true, true, {}, {}},
    {"loupe", true, true, {}, {}},
    {"gthumb", true, true, {}, {}},
    {"feh", true, true, {}, {"-F", "--fullscreen", "-Z", "--auto-zoom"}},
    // The desktop's opener rejects every "-" word and knows no "--".
    {"xdg-open", true, false, {}, {}},
    // Notifications and the clipboard.
    {"notify-send", true, true, {"-a", "--app-name", "-i", "--icon"}, {"-e", "--transient"}},
    {"wl-copy", true, true, {}, {"-n", "--trim-newline", "-p", "--primary"}},
    {"xclip", true, false, {}, {"-i", "-in"}},
    // Text tools that print what they are given or read.
    {"echo", false, false, {}, {"-n", "-e", "-E"}},
    {"printf", false, true, {}, {}, false, true, true},
    {"cat", true, true, {}, {"-A", "-b", "-e", "-E", "-n", "-s", "-t", "-T", "-u", "-v"}},
    {"head", true, true, {}, {"-q", "-v"}},
    {"tail", true, true, {}, {"-q", "-v"}},
    {"wc", true, true, {}, {"-c", "-l", "-w", "-m", "-L"}},
    {"tr", true, true, {}, {"-c", "-C", "-d", "-s", "-t"}},
    {"sort", true, true, {}, {"-r", "-n", "-u", "-f"}},
    {"uniq", true, true, {}, {"-c", "-d", "-u", "-i"}},
    {"ls", true, true, {}, {"-l", "-a", "-A", "-1", "-h", "-d"}},
    {"true", true, true},
    {"false", true, true},
    {"sleep", true, true},
    {":", false, false},
    // Files written and a folder entered: only paths of the pack or the repository.
    {"cd", false, true, {}, {"-P", "-L"}, true},
    {"cp", true, true, {}, {"-r", "-R", "-a", "-p", "-f", "-n"}, true},
    {"mv", true, true, {}, {"-f", "-n"}, true},
    {"mkdir", true, true, {}, {"-p"}, true},
    {"tee", true, true, {}, {"-a", "--append"}, true},
};

}  // namespace

// The pointer goes into the constant table above, so it stays valid while the program runs and the
// caller must not free it. The table is filled during static initialization, so another file's
// static initializer must not rely on this. A row's lists have effects of their own: after an
// option in flags, a value is read as an operand and may get "-- " written before it, so an option
// that takes an argument must not stand there. An option in neither list, with a value after it,
// is refused as optionArgument.
const Program* find(std::string_view name) {
  for (const Program& program : programs)
    if (program.name == name) return &program;
  return nullptr;
}

// Asked only once find has returned null, so a name that also had a row in the table would be
// treated as a data program and this list ignored. A match turns the refusal from unknownProgram
// into code and lets the caller add the option that carries the code: "bash -c {prompt}" is
// reported as "bash -c". Leaving a name out changes the message, not the outcome. Wrappers such as
// env, nohup and nice are listed too, though Reader::program deals with them before it gets here.
bool readsCode(std::string_view name) {
  return oneOf(name, {"sh",      "bash",   "dash",    "zsh",     "ksh",        "mksh",     "ksh93",   "ash",
                      "posh",    "rbash",  "yash",    "fish",    "csh",        "tcsh",     "busybox", "eval",
                      ".",       "source", "trap",    "alias",   "let",        "python",   "python2", "python3",
                      "perl",    "ruby",   "node",    "nodejs",  "deno",       "bun",      "php",     "lua",
                      "tclsh",   "wish",   "Rscript", "awk",     "gawk",       "mawk",     "nawk",    "sed",
                      "ssh",     "slogin", "su",      "sudo",    "doas",       "runuser",  "sg",      "pkexec",
                      "script",  "tmux",   "screen",  "byobu",   "watch",      "flock",    "xargs",   "find",
                      "git",     "parallel", "at",    "batch",   "env",        "systemd-run", "chrt", "taskset",
                      "ionice",  "setpriv", "unshare", "nsenter", "chroot",    "firejail", "bwrap",   "make",
                      "xterm",   "uxterm", "konsole", "alacritty", "kitty",    "st",       "urxvt",   "rxvt",
                      "x-terminal-emulator", "xfce4-terminal", "mate-terminal", "terminator", "tilix", "gnome-terminal",
                      "builtin", "command", "exec", "nohup", "setsid", "nice", "timeout", "stdbuf", "time",
                      "declare", "typeset", "local", "export", "readonly", "read", "mapfile", "readarray", "set",
                      "test",    "[",      "[[",      "getopts", "noglob",     "nocorrect", "emulate", "fc"});
}

// Only an unquoted word counts, which the caller checks: if is refused as a construct, while 'if'
// in quotes goes on to the program table as an ordinary name. The check comes after the directory
// is removed and before the other lookups, so both time and /usr/bin/time are refused as
// constructs although readsCode lists time as well.
bool isReserved(std::string_view word) {
  return oneOf(word, {"if", "then", "else", "elif", "fi", "do", "done", "case", "esac", "while", "until", "for", "in",
                      "function", "select", "time", "coproc", "{", "}", "!", "[[", "]]", "repeat", "foreach", "end",
                      "nocorrect", "noglob"});
}

}  // namespace pictrove::ShellPrograms
