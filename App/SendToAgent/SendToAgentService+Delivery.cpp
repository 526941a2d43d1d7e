// The last step of a send: the pack handed to its destination.
#include <mutex>

#include <QTimer>

#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/Uuid.h"
#include "Core/SendToAgent/LinuxTerminal.h"
#include "Core/SendToAgent/PackFiles.h"
#include "Core/SendToAgent/ProjectLocator.h"
#include "Core/SendToAgent/TerminalScript.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/ImageExporter.h"
#include "Platform/CommandLauncher.h"

namespace pictrove {

namespace fs = std::filesystem;

namespace {

// Looks at the link itself rather than its target, so a dangling symbolic link still counts as a
// taken name.
bool isThere(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Runs back on the GUI thread once the pack is written. An error returned here is shown by send(),
// so a branch that has already shown its own failure must return nothing, or the person sees two
// notices.
std::optional<AgentError> SendToAgentService::deliver(const PackFolder& pack, const AgentDestination& destination,
                                                      const std::optional<Copied>& copied) {
  const TimeZone timeZone = hooks_.timeZone();
  switch (destination.kind) {
    case AgentDestinationKind::clipboard:
      // The prompt carries the full path of the pack's image, because pasted text has no folder of
      // its own to resolve a bare file name against.
      copy(pack.pack.markdown(destination.prompt, pack.pack.image.path, false, timeZone), pack.png);
      toast(tr("Copied the prompt and the screenshot. Paste them into your agent."));
      return std::nullopt;
    case AgentDestinationKind::markdownFile: {
      // send() fills `copied` for a Markdown destination whenever its pack was written, so past
      // this line it holds either the file name or the error.
      if (!copied) return std::nullopt;
      if (auto* error = std::get_if<AgentError>(&*copied)) return *error;
      toast(tr("Saved %1 and the screenshot.").arg(q(std::get<std::string>(*copied))));
      return std::nullopt;
    }
    // The kinds that run a command leave the switch and share the path below.
    case AgentDestinationKind::claudeCode:
    case AgentDestinationKind::codex:
    case AgentDestinationKind::customCommand: break;
  }
  std::optional<ShellCommand> command = destination.shellCommand(
      pack.pack, pack.folder.string(), pack.markdown.string(), pack.json.string(), timeZone);
  if (!command) return AgentError::emptyCommand(destination.name);
  // Nothing runs whose values another shell would read as code.
  if (command->refusal) return AgentError::script(command->refusal->message());
  // Returns nothing even when the start failed, since runInBackground has shown that failure
  // itself.
  if (destination.kind == AgentDestinationKind::customCommand && destination.runsInBackground) {
    if (runInBackground(*command, destination.name)) toast(tr("Sent to %1.").arg(q(destination.name)));
    return std::nullopt;
  }
  // An agent that isn't there would only flash a terminal window.
  if (opensTerminal(destination.kind)) {
    // The lookup covers the agent kinds alone; a custom command goes on without one.
    const std::string program(agentProgram(destination.kind));
    if (!launcher_.find(program)) return AgentError::programMissing(program);
  }
  const QString terminal = q(std::string(title(destination.terminal)));
  // The agent kinds' names already say "Open in…": the toast names the agent.
  const QString opened = opensTerminal(destination.kind)
                             ? tr("Opened %1 in %2.").arg(q(std::string(agentName(destination.kind))), terminal)
                             : tr("Started \u201C%1\u201D in %2.").arg(q(destination.name), terminal);
  // The weak pointer expires together with alive_, which tells a late callback that `this` is
  // gone.
  std::weak_ptr<int> alive = alive_;
  // The text is captured by value because the callback can run long after `destination`, a
  // reference, has ended. An error returned from here means no terminal was started; what happens
  // to a started one is told by a notice later.
  return runInTerminal(*command, destination.terminal, [this, alive, opened] {
    if (alive.lock()) toast(opened);
  });
}

// Copies folder, prompt and time zone out of the preferences, so the worker needs no access to
// state_. A destination without a folder of its own uses the application's save folder.
SendToAgentService::MarkdownCopy SendToAgentService::markdownCopy(const AgentDestination& destination) const {
  const std::string home = paths_.home.string();
  fs::path folder = destination.folderPath ? fs::path(ProjectLocator::expand(*destination.folderPath, home))
                                           : state_.preferences().saveFolder(paths_.saveFolders);
  return {std::move(folder), destination.prompt, hooks_.timeZone()};
}

// Writes the picture and its Markdown side by side and returns the Markdown file's name. The lock
// is held from choosing the names to the last write, so a second send sees the first one's files
// and picks other names.
SendToAgentService::Copied SendToAgentService::writeMarkdownFile(const PackFolder& pack, const MarkdownCopy& to,
                                                                 std::mutex& names) {
  const fs::path& folder = to.folder;
  std::string stamp = PackFiles::folderName(pack.pack.capturedAt, Uuid::random(), to.timeZone);
  // Takes nine characters off the end of the pack-style name, so folderName must return at least
  // that many: of a 28-character name the first 19 stay.
  std::string base = "Screenshot context " + stamp.substr(0, stamp.size() - 9);
  // A name is free only until its file is written.
  std::lock_guard naming(names);
  fs::path imageURL = OutputNaming::uniqueURL(folder, base, "png", isThere);
  std::string stem = imageURL.stem().string();
  fs::path markdownURL = folder / (stem + ".md");
  // The Markdown file takes the picture's stem when it can. If that name is taken it gets a free
  // one of its own and the two stems differ, which does no harm because the text names the picture
  // explicitly.
  if (isThere(markdownURL)) markdownURL = OutputNaming::uniqueURL(folder, stem, "md", isThere);

  // The picture goes first, so a failure here leaves no Markdown file pointing to a picture that
  // doesn't exist.
  if (auto error = ImageExporter::writeNew(pack.png, imageURL)) return AgentError::script(ImageExporter::message(*error));

  // Works on a copy, so the pack itself keeps pointing to the image in its own folder.
  ContextPack copy = pack.pack;
  copy.image.path = imageURL.string();
  // Refers to the picture by file name alone, as both files lie in one folder; the pair can be
  // moved together.
  std::string markdown = copy.markdown(to.prompt, imageURL.filename().string(), true, to.timeZone);
  if (auto error = ImageExporter::writeNew(QByteArray::fromStdString(markdown), markdownURL))
    return AgentError::script(ImageExporter::message(*error));
  return markdownURL.filename().string();
}

// Starts the first terminal of the LinuxTerminal list that is installed. `terminal` decides the
// iTerm refusal and the name used in errors, not which program is chosen.
std::optional<AgentError> SendToAgentService::runInTerminal(const ShellCommand& command, TerminalApp terminal,
                                                               std::function<void()> opened) {
  const std::string appTitle(title(terminal));
  // iTerm has no build for this desktop.
  if (terminal == TerminalApp::iTerm) return AgentError::terminalMissing(appTitle);
  for (const auto& known : EnumTraits<LinuxTerminal>::cases) {
    std::optional<std::string> program = launcher_.find(std::string(known.raw));
    if (!program) continue;
    std::vector<std::string> arguments = TerminalScript::arguments(command, known.value);
    // Puts the path that was found in place of the program name in first position, so the list
    // must not be empty.
    arguments.front() = *program;
    // Settled once: by a quick end of the terminal, or by its staying open.
    auto settled = std::make_shared<bool>(false);
    std::weak_ptr<int> alive = alive_;
    const QString name = q(std::string(known.raw));
    auto failure = launcher_.run(arguments, [this, alive, settled, opened, name](int status) {
      // Whoever sets the flag first speaks. With a limit of 1500 ms, an exit with code 1 after 200
      // ms shows the failure and the timer then stays quiet; the same exit after 5 seconds finds
      // the flag set and says nothing.
      if (std::exchange(*settled, true) || !alive.lock()) return;
      if (status == 0) {
        opened();
        return;
      }
      toast(tr("%1 closed at once with exit code %2, so nothing ran in it.").arg(name).arg(status));
    });
    // A terminal that was found but couldn't be started ends the search; the rest of the list
    // isn't tried.
    if (failure) return AgentError::script(tr("%1 didn't run the command.").arg(q(appTitle)).toStdString());
    // With `this` as context, Qt drops the timer if the service is destroyed first. The flag is a
    // plain bool, so this and the exit callback must run on one thread.
    QTimer::singleShot(terminalSettleMs, this, [settled, opened] {
      if (!std::exchange(*settled, true)) opened();
    });
    return std::nullopt;
  }
  return AgentError::terminalMissing(appTitle);
}

// Returns as soon as the command has started. Its end is reported only for a non-zero exit code,
// because deliver() has already confirmed the sending.
bool SendToAgentService::runInBackground(const ShellCommand& command, const std::string& name) {
  std::weak_ptr<int> alive = alive_;
  auto failure = launcher_.run(command.arguments("/bin/sh"), [this, alive, name](int status) {
    if (status == 0 || !alive.lock()) return;
    toast(tr("%1 stopped with exit code %2.").arg(q(name)).arg(status));
  });
  if (!failure) return true;
  toast(tr("Couldn't run %1: %2").arg(q(name), q(*failure)));
  return false;
}

}  // namespace pictrove
