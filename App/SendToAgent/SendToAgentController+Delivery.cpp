// The last step of a send: the pack handed to its destination.
#include <fstream>
#include <sstream>

#include "App/SendToAgent/SendToAgentController.h"
#include "App/Shell/AppModel.h"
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

// Looks at the entry itself and doesn't follow a link, so a link whose target is gone still counts
// as a taken name. The error code keeps a failed look from throwing.
bool isThere(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Hands the pack over in the way its kind asks for and shows the notice of success itself. An
// error is returned for the caller to deal with, without a notice from here; no value means there
// is nothing left to report.
std::optional<AgentError> SendToAgentController::deliver(const PackFolder& pack, const AgentDestination& destination) {
  const TimeZone timeZone = model_.timeZone();
  switch (destination.kind) {
    case AgentDestinationKind::clipboard:
      copy(pack.pack.markdown(destination.prompt, pack.pack.image.path, false, timeZone), pack.pack.image.path);
      toast(tr("Copied the prompt and the screenshot. Paste them into your agent."));
      return std::nullopt;
    case AgentDestinationKind::markdownFile: {
      auto written = writeMarkdownFile(pack, destination);
      if (auto* error = std::get_if<AgentError>(&written)) return *error;
      toast(tr("Saved %1 and the screenshot.").arg(q(std::get<std::string>(written))));
      return std::nullopt;
    }
    // These three kinds share the path below, which turns the destination into a shell command.
    case AgentDestinationKind::claudeCode:
    case AgentDestinationKind::codex:
    case AgentDestinationKind::customCommand: break;
  }
  std::optional<ShellCommand> command = destination.shellCommand(
      pack.pack, pack.folder.string(), pack.markdown.string(), pack.json.string(), timeZone);
  if (!command) return AgentError::emptyCommand(destination.name);
  // A failed start still returns no error, because runInBackground() has already shown its own
  // notice; returning one too would report it twice.
  if (destination.kind == AgentDestinationKind::customCommand && destination.runsInBackground) {
    if (runInBackground(*command, destination.name)) toast(tr("Sent to %1.").arg(q(destination.name)));
    return std::nullopt;
  }
  if (auto error = runInTerminal(*command, destination.terminal)) return error;
  toast(tr("Opened %1 in %2.").arg(q(destination.name), q(std::string(title(destination.terminal)))));
  return std::nullopt;
}

// Writes the screenshot and then the Markdown that refers to it, and returns the Markdown's file
// name without its folder. Both go through writeNew under names not in use when checked.
std::variant<std::string, AgentError> SendToAgentController::writeMarkdownFile(const PackFolder& pack,
                                                                               const AgentDestination& destination) {
  const std::string home = model_.paths().home.string();
  fs::path folder = destination.folderPath ? fs::path(ProjectLocator::expand(*destination.folderPath, home))
                                           : model_.preferences().saveFolder(model_.paths().saveFolders);
  const TimeZone timeZone = model_.timeZone();
  std::string stamp = PackFiles::folderName(pack.pack.capturedAt, Uuid::random(), timeZone);
  // Drops the last nine characters of the pack folder's name, so that name must be at least nine
  // long.
  std::string base = "Screenshot context " + stamp.substr(0, stamp.size() - 9);
  fs::path imageURL = OutputNaming::uniqueURL(folder, base, "png", isThere);
  std::string stem = imageURL.stem().string();
  fs::path markdownURL = folder / (stem + ".md");
  // The Markdown takes the image's stem, so "A.png" goes with "A.md". If "A.md" is taken it gets a
  // free name of its own; the pair then differs in name, but the text still points to the right
  // image.
  if (isThere(markdownURL)) markdownURL = OutputNaming::uniqueURL(folder, stem, "md", isThere);

  std::ifstream in(pack.pack.image.path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Checked before anything is written, so a pack image that can't be opened leaves no files
  // behind.
  if (!in) return AgentError::script(tr("The screenshot of the pack couldn't be read.").toStdString());
  if (auto error = ImageExporter::writeNew(QByteArray::fromStdString(bytes.str()), imageURL))
    return AgentError::script(ImageExporter::message(*error));

  // Changed in a copy, so the pack goes on pointing to its own image. The text refers to the new
  // image by bare file name, which resolves as long as the two files stay in one folder.
  ContextPack copy = pack.pack;
  copy.image.path = imageURL.string();
  std::string markdown = copy.markdown(destination.prompt, imageURL.filename().string(), true, timeZone);
  if (auto error = ImageExporter::writeNew(QByteArray::fromStdString(markdown), markdownURL))
    return AgentError::script(ImageExporter::message(*error));
  return markdownURL.filename().string();
}

// Uses the first program in LinuxTerminal's order that the launcher finds. `terminal` serves for
// the title and the iTerm check, not for choosing the program.
std::optional<AgentError> SendToAgentController::runInTerminal(const ShellCommand& command, TerminalApp terminal) {
  const std::string appTitle(title(terminal));
  // iTerm has no build for this desktop.
  if (terminal == TerminalApp::iTerm) return AgentError::terminalMissing(appTitle);
  for (const auto& known : EnumTraits<LinuxTerminal>::cases) {
    std::optional<std::string> program = launcher_.find(std::string(known.raw));
    if (!program) continue;
    std::vector<std::string> arguments = TerminalScript::arguments(command, known.value);
    // The path that was found replaces the program name, so what starts is exactly what the search
    // turned up.
    arguments.front() = *program;
    // start() gives a value on failure. That ends the search: later terminals are tried only when
    // one isn't found, not when it fails to start.
    if (launcher_.start(arguments)) return AgentError::script(tr("%1 didn't run the command.").arg(q(appTitle)).toStdString());
    return std::nullopt;
  }
  return AgentError::terminalMissing(appTitle);
}

// True means only that the command was started. How it ended comes later through the callback,
// which stays silent for exit code 0 and shows a notice for others.
bool SendToAgentController::runInBackground(const ShellCommand& command, const std::string& name) {
  // The command may outlast this controller. The weak pointer lets the callback see that the
  // controller is gone before it touches `this`.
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
