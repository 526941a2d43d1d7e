/*
 * Runs a coding-agent tool as a child process in a temporary folder and turns its output into an
 * answer or a failure. respond checks that the tool can run, makes the folder, saves the image and
 * passes what invocation built to run. run starts the child in a process group of its own, serves
 * its three pipes in one poll loop, and ends it on timeout or cancellation. A mutex guards the pid
 * and the stop flag, which run shares with its cancel hook. A non-zero status is worded by
 * failure.
 */
#include "SibraKit/SibraAI/CommandLineRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Uuid.h"
#include "Core/Base/Whitespace.h"
#include "Platform/Linux/Files/PrivateFolder.h"

namespace sibra::CommandLineRun {

namespace {

using Clock = std::chrono::steady_clock;
// 16,777,216 bytes, applied to each output stream separately.
constexpr std::size_t outputCap = 16u << 20;

// Owns one descriptor and closes it at the end of its life; -1 means none. Copying is ruled out
// because two owners would close the same number twice, the second time perhaps after it was given
// to another file.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Without an argument this closes early, which run uses to signal the end of input to the child.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool makePipe(Fd& read, Fd& write) {
  int fds[2];
  // Close-on-exec keeps these ends out of other programs the process starts. A stray copy of a
  // write end would stop the reader from ever seeing the end.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read.reset(fds[0]);
  write.reset(fds[1]);
  return true;
}

// A write to a child that stopped reading must not end the application.
void ignoreBrokenPipes() {
  static std::once_flag once;
  // The signal setting belongs to the whole process, so once is enough. From then on such a write
  // fails with EPIPE, which the loop in run handles.
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &action, nullptr);
  });
}

std::string toolName(CommandLineAITool tool) { return std::string(title(tool)); }

// Reads what is there without waiting; false at the end or on error.
bool drain(int fd, std::string& into) {
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      // Beyond the cap the data is still read but dropped. If reading stopped, the child would
      // block on a full pipe and never end.
      if (into.size() < outputCap) into.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(n, outputCap - into.size())));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;
  }
}

// Text that is already valid is returned unchanged; only other text takes the way through UTF-32.
std::string replacedInvalid(const std::string& text) {
  return pictrove::Unicode::isValidUtf8(text) ? text : pictrove::Unicode::toUtf8(pictrove::Unicode::toUtf32(text));
}

}  // namespace

// Used both for saving the file and for naming it to the tool, so the two always agree. Types
// other than PNG get the .jpg name.
std::string imageFileName(const AIImage& image) { return image.mimeType == "image/png" ? "image.png" : "image.jpg"; }

// Builds the arguments and the text for standard input. The prompt travels as input rather than as
// an argument, so its length isn't bound by the system's limit on arguments.
Invocation invocation(CommandLineAITool tool, const AIRequest& request) {
  const std::string instructions = request.fullInstructions();
  std::string text = instructions.empty() ? request.prompt : instructions + "\n\n" + request.prompt;
  std::optional<std::string> image;
  if (request.image) {
    // The bare file name is enough because respond saves the image in the folder the child starts
    // in.
    image = imageFileName(*request.image);
    text += "\n\nThe image is " + *image + " in the current folder. Read it.";
  }
  Invocation result;
  switch (tool) {
    case CommandLineAITool::claudeCode:
      // "-p" makes Claude Code answer once and exit. With an image it gets only the Read tool,
      // which it needs to open the file; without one the tool list is empty.
      result.arguments = {"-p", "--output-format", "text"};
      if (image)
        result.arguments.insert(result.arguments.end(), {"--tools", "Read", "--allowedTools", "Read"});
      else
        result.arguments.insert(result.arguments.end(), {"--tools", ""});
      break;
    case CommandLineAITool::codex:
      // The final "-" tells Codex to take its prompt from standard input.
      result.arguments = {"exec", "--skip-git-repo-check", "--sandbox", "read-only", "--color", "never", "-"};
      if (image) result.arguments.insert(result.arguments.end(), {"--image", *image});
      break;
    case CommandLineAITool::geminiCLI:
      // Gemini CLI reads a piped prompt, "@" file references included.
      result.arguments = {"--approval-mode", "default"};
      if (image) text += "\n\n@" + *image;
      break;
  }
  result.input = std::move(text);
  return result;
}

AIOutcome<Output> run(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment, const std::string& input,
                      const std::filesystem::path& folder, Limits limits, Cancellation& cancellation) {
  ignoreBrokenPipes();
  // The ends are held by Fd objects, so each early return below closes whatever was opened.
  Fd outRead, outWrite, errRead, errWrite, inRead, inWrite;
  // Lets the cancel hook wake the poll call, which would otherwise sleep through its wait.
  Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!makePipe(outRead, outWrite) || !makePipe(errRead, errWrite) || !makePipe(inRead, inWrite) || wake.get() < 0)
    return AIFailure(PassedError{std::string("Couldn't start the tool: ") + std::strerror(errno)});

  // The strings must all be in place before pointers to them are taken, since a growing vector
  // moves them. The same holds for the environment entries. Both lists end with the null that exec
  // expects.
  std::vector<std::string> words{binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 don't inherit close-on-exec, so the child keeps 0, 1 and 2 while the
  // original pipe ends close when the tool starts.
  posix_spawn_file_actions_adddup2(&actions, inRead.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec. SIGPIPE is ignored in this process, so without
  // the reset the tool would inherit that.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 means a new group whose id is the child's pid. That is why a kill with the negative
  // pid also reaches helpers the tool has started in its group.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::mutex lock;
  pid_t pid = -1;
  bool stopRequested = false;
  // If the pid isn't known yet, only the flag is set, and the block after the spawn sends the
  // signal. The write wakes the poll loop so that it sees the flag at once.
  CancelHook hook(cancellation, [&] {
    std::lock_guard guard(lock);
    stopRequested = true;
    if (pid > 0) ::kill(-pid, SIGTERM);
    std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wake.get(), &one, sizeof one);
  });

  // A request cancelled by now starts nothing. The spawn structures aren't freed by a destructor,
  // so this path has to destroy them itself.
  if (cancellation.isCancelled()) {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return AIFailure(Cancelled{});
  }
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, binary.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error code instead of setting errno.
  if (spawned != 0) return AIFailure(PassedError{"Couldn't start " + binary + ": " + std::strerror(spawned)});
  {
    // A cancellation that came while the child was being started finds it now.
    std::lock_guard guard(lock);
    pid = child;
    if (stopRequested) ::kill(-pid, SIGTERM);
  }
  // The parent must drop its copies of the child's ends. With outWrite still open here, reading
  // the output would never reach its end.
  inRead.reset();
  outWrite.reset();
  errWrite.reset();
  for (int fd : {outRead.get(), errRead.get(), inWrite.get()}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // With nothing to send, closing at once tells a child that reads its input that there is none.
  if (input.empty()) inWrite.reset();

  Output output;
  std::size_t written = 0;
  const auto started = Clock::now();
  std::optional<Clock::time_point> killAt;
  bool outOpen = true, errOpen = true;
  siginfo_t info{};
  while (true) {
    // WNOWAIT leaves the ended child unreaped, so its pid can't be reused while the group is still
    // being signalled. The struct is cleared first because waitid also returns 0 when nothing has
    // ended, with si_pid at 0.
    info = {};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
      break;
    const auto now = Clock::now();
    bool stopping;
    {
      std::lock_guard guard(lock);
      stopping = stopRequested;
    }
    // The flag makes sure the timeout sends SIGTERM only once and later tells respond why the tool
    // ended.
    if (!output.timedOut && now - started >= limits.timeout) {
      output.timedOut = true;
      ::kill(-child, SIGTERM);
    }
    // The kill time is set once, so later passes don't push it back. With a timeout of 60 s and a
    // grace of 5 s, SIGKILL follows at about 65 s if the child ignores SIGTERM.
    if ((output.timedOut || stopping) && !killAt) killAt = now + limits.grace;
    if (killAt && now >= *killAt) ::kill(-child, SIGKILL);

    // Built anew on each pass to leave out finished pipes: a hung-up pipe would make poll return
    // at once every time and the loop would spin.
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({outRead.get(), POLLIN, 0});
    if (errOpen) fds.push_back({errRead.get(), POLLIN, 0});
    if (inWrite.get() >= 0) fds.push_back({inWrite.get(), POLLOUT, 0});
    fds.push_back({wake.get(), POLLIN, 0});
    // Short waits: the child's exit shows through waitid, not through the
    // pipes, which a grandchild may hold open.
    ::poll(fds.data(), fds.size(), 50);
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == outRead.get()) outOpen = drain(p.fd, output.standardOutput);
      if (p.fd == errRead.get()) errOpen = drain(p.fd, output.standardError);
      if (p.fd == inWrite.get()) {
        // The pipe takes only what fits, so written remembers how far the input has got. Closing
        // after the last byte marks the end of input. On an error such as EPIPE the feeding stops,
        // but the output is still collected.
        ssize_t n = ::write(p.fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written >= input.size()) inWrite.reset();
      }
      if (p.fd == wake.get()) {
        std::uint64_t count;
        // Reading sets the counter back to zero; otherwise the descriptor would stay readable and
        // poll would no longer wait.
        [[maybe_unused]] auto ignored = ::read(p.fd, &count, sizeof count);
      }
    }
  }
  // The child has ended: take what its pipes hold now, stop whatever else of
  // its group is left, then reap it. Nothing more is waited for.
  if (outOpen) drain(outRead.get(), output.standardOutput);
  if (errOpen) drain(errRead.get(), output.standardError);
  ::kill(-child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal reports the signal's number, 9 for SIGKILL, so 0 can only come from
  // a normal exit.
  output.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  // Done on the whole text, since a single read may end in the middle of a character.
  output.standardOutput = replacedInvalid(output.standardOutput);
  output.standardError = replacedInvalid(output.standardError);
  {
    std::lock_guard guard(lock);
    pid = -1;
  }
  // Cancellation wins even if the child finished normally in the meantime.
  if (cancellation.isCancelled()) return AIFailure(Cancelled{});
  return output;
}

SibraAIError failure(CommandLineAITool tool, const std::string& standardOutput, const std::string& standardError) {
  // The error stream is preferred; tools that report on standard output are covered when it is
  // blank.
  const std::string& text = pictrove::Unicode::trimmed(standardError).empty() ? standardOutput : standardError;
  if (tool == CommandLineAITool::claudeCode) {
    // isSignedOut can't tell for Claude Code, so a missing sign-in shows only here. The markers
    // are lower case and the text is lowered to match them.
    const std::string lowered = pictrove::Unicode::lowercased(text);
    for (const char* marker : {"/login", "not logged in", "oauth token has expired", "authentication_error", "invalid api key"})
      if (lowered.find(marker) != std::string::npos)
        return SibraAIError::unavailable(AIUnavailableReason::notSignedIn(CommandLineAITool::claudeCode));
  }
  // Keeps the last line that isn't empty, as tools tend to put the actual error at the end.
  std::string line;
  for (const auto& l : pictrove::Whitespace::lines(text))
    if (!l.empty()) line = l;
  line = pictrove::Whitespace::trimmedSpaces(line);
  const std::u32string characters = pictrove::Unicode::toUtf32(line);
  if (characters.size() > 300) line = pictrove::Unicode::toUtf8(characters.substr(0, 300));
  std::string message = toolName(tool) + " stopped with an error. " + line;
  // With no line to add, the trim takes off the trailing space: "Codex CLI stopped with an error."
  return SibraAIError::commandFailed(pictrove::Whitespace::trimmedSpaces(message));
}

AIOutcome<std::string> respond(CommandLineAITool tool, const AIRequest& request, Cancellation& cancellation,
                               const Options& options) {
  if (CommandLineAI::isSandboxed(options.files))
    return AIFailure(SibraAIError::unavailable(AIUnavailableReason::of(AIUnavailableReason::Kind::sandboxed)));
  const auto binary = CommandLineAI::executable(tool, options.files);
  if (!binary) return AIFailure(SibraAIError::unavailable(AIUnavailableReason::notInstalled(tool)));

  std::error_code error;
  // A root given in the options is used as it is; otherwise the private folder supplies one.
  std::filesystem::path root = options.temporaryRoot;
  if (root.empty()) root = pictrove::PrivateFolder::root(pictrove::processEnvironment(), error);
  if (error) return AIFailure(PassedError{"Couldn't make a working folder: " + error.message()});
  const std::string name = "SibraAI-" + pictrove::Uuid::random().string();
  const std::filesystem::path work = root / name;
  if (std::error_code made = pictrove::PrivateDirectory::makeNew(work))
    return AIFailure(PassedError{"Couldn't make a working folder: " + made.message()});
  // Deletes the folder, image included, on each return from here on. It is declared only once the
  // folder exists, and a failed deletion doesn't change the result.
  struct Removal {
    std::filesystem::path path;
    ~Removal() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removal{work};

  if (request.image) {
    if (auto e = pictrove::PrivateFolder::createFile(work / imageFileName(*request.image), request.image->data))
      return AIFailure(PassedError{"Couldn't write the image: " + e.message()});
  }
  const Invocation call = invocation(tool, request);
  auto ran = run(*binary, call.arguments, CommandLineAI::environment(*binary, options.files), call.input, work,
                 options.limits, cancellation);
  if (auto f = std::get_if<AIFailure>(&ran)) return *f;
  const Output& out = std::get<Output>(ran);
  // Must come before the status check: a tool stopped for taking too long usually has a non-zero
  // status too and would be reported as a plain error.
  if (out.timedOut) return AIFailure(SibraAIError::commandFailed(toolName(tool) + " took too long to answer."));
  if (out.status != 0) return AIFailure(failure(tool, out.standardOutput, out.standardError));
  // Only the answer is returned, without surrounding whitespace; a normal exit with blank output
  // is still a failure.
  std::string answer = pictrove::Unicode::trimmed(out.standardOutput);
  if (answer.empty()) return AIFailure(SibraAIError::of(SibraAIError::Kind::emptyAnswer));
  return answer;
}

}  // namespace sibra::CommandLineRun
