#pragma once
// Send to Agent, one for the application: it remembers what was in front
// when each capture was taken, writes context packs and hands them to a
// destination. Reading text, finding the repository and asking the browser
// for its address run on a worker, so the application never waits on them.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QImage>
#include <QObject>
#include <QString>

#include "App/QuickAccess/QuickAccessServices.h"
#include "App/SendToAgent/AgentError.h"
#include "App/Shell/AppPaths.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"
#include "Core/Base/Uuid.h"
#include "Core/Capture/WindowCandidate.h"
#include "Core/SendToAgent/AgentDestination.h"
#include "Core/SendToAgent/AnnotationInstructions.h"
#include "Core/SendToAgent/CaptureContext.h"
#include "Core/SendToAgent/ContextPack.h"
#include "Core/SendToAgent/RepositoryInfo.h"

namespace pictrove {

class AgentToast;
class AppState;
class ClipboardWriter;
class CommandLauncher;
class ElementReader;
class ScreenBackend;

class SendToAgentService final : public QObject, public AgentSending {
  Q_OBJECT

 public:
  // How many capture files keep their context.
  static constexpr std::size_t remembered = 50;
  // How long a terminal must stay open before its window counts as opened.
  static constexpr int terminalSettleMs = 1500;
  // What a redacted send writes in place of sensitive text.
  static constexpr const char* hidden = "[hidden]";
  // Browsers show their address bar to readers only with the session's
  // accessibility on: held while the address is to be included.
  static constexpr const char* browserAddressUser = "browserAddress";

  struct PackFolder {
    ContextPack pack;
    std::filesystem::path folder;
    std::filesystem::path markdown;
    std::filesystem::path json;
    // The picture's PNG as written: handing the pack on reads nothing back.
    QByteArray png;
  };
  // A written pack, or the sentence of what failed.
  using PackResult = std::variant<PackFolder, std::string>;

  // The slow readers; each runs on a worker thread and must be safe there.
  // What hiding sensitive info made of an image, in one reading: the
  // picture with its sensitive places hidden (none when there is nothing to
  // hide), and its text with what the picture hides "[hidden]".
  struct Redaction {
    std::optional<QImage> image;
    std::string text;
  };
  struct Readers {
    // The text in the image; none when it can't be read.
    std::function<std::optional<std::string>(const QImage& image)> text;
    // The image's redaction, or the sentence of what failed.
    std::function<std::variant<Redaction, std::string>(const QImage& image, double scale)> redact;
    // The address a browser window shows, by its window class; a second at most.
    std::function<std::optional<std::string>(const CaptureContext& context)> browserAddress;
  };

  // The clock, and what lies beyond Send to Agent.
  struct Hooks {
    std::function<Date()> now;
    std::function<TimeZone()> timeZone;
    // The desktop's alert sound; may be unset.
    std::function<void()> beep;
  };

  // `launcher` starts the terminals and commands of the destinations;
  // `elements` reads a browser's address field.
  SendToAgentService(AppState& state, AppPaths paths, ScreenBackend& screen, ClipboardWriter& clipboard,
                     CommandLauncher& launcher, ElementReader& elements, AgentToast& toast, Hooks hooks);
  ~SendToAgentService() override;

  Readers readers;
  // How long a send may take before it says it is under way.
  static constexpr std::chrono::milliseconds slowSendNotice{300};
  // The confirmation and failure notices; the application's toast unless a test replaces it.
  std::function<void(const QString& text)> toast;

  std::optional<CaptureContext> context(const std::optional<std::filesystem::path>& file) const;
  void noteFrontmost();
  // A window capture's context is the captured window's, whichever had the focus.
  void noteWindow(const WindowCandidate& window);
  void captured(const std::filesystem::path& file);
  // A capture whose file comes later takes the noted context along.
  std::optional<CaptureContext> takePending() { return std::exchange(pending_, std::nullopt); }
  void captured(const std::filesystem::path& file, const CaptureContext& context) { remember(context, file.string()); }
  void captureMoved(const std::filesystem::path& from, const std::filesystem::path& to);
  const std::optional<CaptureContext>& pending() const { return pending_; }

  // The window in front, unless it is ours.
  static std::optional<CaptureContext> frontmostContext(ScreenBackend& screen, Date date);
  static CaptureContext windowContext(const WindowCandidate& window, Date date);

  // A saved image file; a zero scale means the file's own. `contextOf` names
  // the file whose context applies, empty for the file itself.
  void send(const std::filesystem::path& file, double scale, const std::filesystem::path& contextOf, bool redacting,
            const std::optional<Uuid>& destination) override;
  // An image in memory; an unknown or absent destination means the default one.
  void send(const QImage& image, double scale, const std::optional<CaptureContext>& context,
            const std::optional<AnnotationInstructions>& instructions, bool redacting,
            const std::optional<Uuid>& destination);

  // Writes one pack folder inside `folder`; `done` runs on the main thread.
  // With `redacting`, the picture, its text, title and address hide what
  // is sensitive.
  void makePack(const QImage& image, double scale, const std::optional<CaptureContext>& context,
                const std::optional<AnnotationInstructions>& instructions, const std::filesystem::path& folder,
                bool redacting, std::function<void(PackResult)> done);

  void copyInstructions(const AnnotationInstructions& instructions, const QImage& image, double scale, bool asJSON);
  // The text and, when there are any, the PNG bytes as one clipboard item.
  void copy(const std::string& text, const QByteArray& png);

  // "$XDG_DATA_HOME/Pictrove/Packs".
  std::filesystem::path packsFolder() const;
  // Removes pack folders beyond the newest ones kept, never `sparing`; other
  // names and links are left alone.
  static void pruneOldPacks(const std::filesystem::path& folder, const std::string& sparing);
  // The repository the window title leads to inside `home`.
  static std::optional<RepositoryInfo> repository(const std::optional<CaptureContext>& context,
                                                  const std::string& home);

 Q_SIGNALS:
  // A send ended: delivered, or stopped by a failure it showed.
  void sendFinished();

 private:
  struct PackJob;
  // Where a Markdown destination's copy goes, settled on the GUI thread.
  struct MarkdownCopy {
    std::filesystem::path folder;
    std::string prompt;
    TimeZone timeZone;
  };
  // The Markdown file's name, or what failed.
  using Copied = std::variant<std::string, AgentError>;
  struct Sent {
    PackResult pack;
    std::optional<Copied> copied;
  };
  void remember(const CaptureContext& context, const std::string& path);
  void fillPackJob(PackJob& job);
  static PackResult writePack(const PackJob& job);
  // Hands the pack over and shows the confirmation; the failure, if any.
  // A Markdown destination's files were written with the pack (`copied`).
  std::optional<AgentError> deliver(const PackFolder& pack, const AgentDestination& destination,
                                    const std::optional<Copied>& copied);
  MarkdownCopy markdownCopy(const AgentDestination& destination) const;
  // Off the GUI thread; `names` keeps two sends from choosing one name.
  static Copied writeMarkdownFile(const PackFolder& pack, const MarkdownCopy& to, std::mutex& names);
  // Opens the terminal; `opened` runs once it has stayed open past its first
  // moments (or handed the command on and ended well). A terminal that
  // closes at once with a failure says so instead.
  std::optional<AgentError> runInTerminal(const ShellCommand& command, TerminalApp terminal,
                                          std::function<void()> opened);
  // False when the command could not be started; that was shown already.
  bool runInBackground(const ShellCommand& command, const std::string& name);
  void beep();

  AppState& state_;
  AppPaths paths_;
  ScreenBackend& screen_;
  ClipboardWriter& clipboard_;
  CommandLauncher& launcher_;
  Hooks hooks_;
  std::optional<CaptureContext> pending_;
  std::map<std::string, CaptureContext> contexts_;
  std::vector<std::string> contextOrder_;  // oldest first
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::shared_ptr<std::mutex> markdownNames_ = std::make_shared<std::mutex>();
};

}  // namespace pictrove
