/*
 * Remembers which window a capture came from, builds a context pack from the picture and passes it
 * on for delivery. A context is first noted as pending, then filed under the capture's path, and
 * looked up again when that file is sent. A send copies the picture, preferences, clock values and
 * readers into a PackJob, so that writePack can run on a worker without touching the service. The
 * written pack returns to the GUI thread and goes to deliver(); after that old packs are pruned,
 * and sendFinished comes last. The contexts have no lock and belong to one thread.
 */
#include "App/SendToAgent/SendToAgentService.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QTimer>
#include <QMetaObject>

#include "App/Capture/ElementReader.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "Core/AI/SensitiveTextDetector.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/SmallFile.h"
#include "Core/SendToAgent/BrowserAddress.h"
#include "Core/SendToAgent/GitRepositoryReader.h"
#include "Core/SendToAgent/PackFiles.h"
#include "Core/SendToAgent/ProjectLocator.h"
#include "Core/SendToAgent/WindowTitleParser.h"
#include "Imaging/BackingScale.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/SensitiveRegionFinder.h"
#include "Imaging/TextReader.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/ScreenBackend.h"
#include "Background/Background.h"

namespace pictrove {

namespace fs = std::filesystem;

namespace {

// How long a browser may take to tell its address.
constexpr auto addressLimit = std::chrono::milliseconds(1000);

// A file of the person's repository (.git, HEAD): someone else's file, so a
// regular file only, opened without blocking, within a size no real one
// comes near.
std::optional<std::string> readRepositoryFile(const std::string& path) {
  constexpr std::size_t largestRepositoryFile = 64 * 1024;
  return SmallFile::read(path, largestRepositoryFile);
}

// Has three answers: true for a folder, false for something else, and none when nothing is there
// or it can't be examined. Links are followed. The difference matters for .git, which is a plain
// file in a linked Git worktree.
std::optional<bool> isDirectory(const std::string& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return std::nullopt;
  return fs::is_directory(status);
}

// Returns bare names, not paths, in whatever order the file system gives them. Links to folders
// count as folders. An unreadable folder gives an empty list, and an error on the way ends the
// list with what was gathered so far.
std::vector<std::string> listFolders(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
  }
  return names;
}

// The reader's answer, or none when it takes longer than the limit; a late
// answer is dropped.
std::optional<std::string> withinLimit(std::function<std::optional<std::string>()> read) {
  // Held by shared pointer from both sides, because the caller may give up and leave while the
  // read is still running. `value` means something only once `done` is true.
  struct Shared {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    std::optional<std::string> value;
  };
  auto shared = std::make_shared<Shared>();
  // On a lane of its own: a browser that never answers holds up only the
  // reads after it, each of which gives up at the limit too.
  Background::run(Background::lane("Browser address"), [shared, read = std::move(read)] {
    // Reads before taking the lock. With the lock held, the waiting side couldn't wake at the
    // limit, since wait_for must get the lock back before it returns.
    std::optional<std::string> value = read();
    std::lock_guard guard(shared->lock);
    shared->value = std::move(value);
    shared->done = true;
    shared->answered.notify_all();
  });
  std::unique_lock guard(shared->lock);
  // The predicate covers an answer that came before the wait began as well as spurious wake-ups.
  // The limit also counts time spent queued on the lane, so a read stuck behind a slow one can run
  // out before it starts.
  if (!shared->answered.wait_for(guard, addressLimit, [&] { return shared->done; })) return std::nullopt;
  return shared->value;
}

std::optional<std::string> hideSensitive(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return SensitiveTextDetector::redacted(*text, SendToAgentService::hidden);
}

std::string writeError(const ImageExporter::WriteError& error) { return ImageExporter::message(error); }

// An empty array stands for a failed encoding; copyInstructions stops on it.
QByteArray pngOf(const QImage& image, double scale) {
  auto encoded = ImageExporter::encode(image, ImageFormat::png, 0.9, scale);
  if (auto* bytes = std::get_if<QByteArray>(&encoded)) return *bytes;
  return {};
}

}  // namespace

// Everything a pack needs, copied on the main thread for the worker.
struct SendToAgentService::PackJob {
  // QImage shares its pixels until one side changes them, so this copy is cheap and the caller's
  // picture stays as it was.
  QImage image;
  double scale = 1;
  std::optional<CaptureContext> context;
  std::optional<AnnotationInstructions> instructions;
  bool redacting = false;
  bool includeText = true;
  bool includeRepository = true;
  bool includeBrowserAddress = false;
  fs::path folder;
  std::string home;
  // Names the pack folder, and serves as the capture time when there is no context.
  Date writtenAt;
  TimeZone timeZone;
  // A copy, so replacing the service's readers doesn't affect a job already under way.
  Readers readers;
};

// Fills `readers` and `toast` with the real implementations; both are public and can be replaced
// afterwards. The objects passed by reference are not owned and must outlive the service.
// `elements` and `notice` are also captured by the functions set here, and `elements` is used from
// a worker.
SendToAgentService::SendToAgentService(AppState& state, AppPaths paths, ScreenBackend& screen,
                                       ClipboardWriter& clipboard, CommandLauncher& launcher,
                                       ElementReader& elements, AgentToast& notice, Hooks hooks)
    : state_(state),
      paths_(std::move(paths)),
      screen_(screen),
      clipboard_(clipboard),
      launcher_(launcher),
      hooks_(std::move(hooks)) {
  // A failed reading gives no text instead of an error, so the pack is still written without it.
  readers.text = [](const QImage& image) -> std::optional<std::string> {
    auto page = TextReader::read(image, true);
    if (auto* read = std::get_if<RecognizedPage>(&page)) return read->text();
    return std::nullopt;
  };
  // Unlike the text reader, this one reports its failure, and writePack stops on it: going on
  // would send the picture with nothing hidden.
  readers.redact = [](const QImage& image, double scale) -> std::variant<Redaction, std::string> {
    auto found = SensitiveRegionFinder::find(image, scale, true);
    if (auto* error = std::get_if<RecognitionError>(&found)) return std::string(message(*error));
    const auto& findings = std::get<SensitiveRegionFinder::Findings>(found);
    auto drawn = SensitiveRegionFinder::redacted(image, findings, scale);
    if (auto* failed = std::get_if<RedactionFailed>(&drawn)) return failed->message();
    Redaction out;
    // `out.image` stays empty when there was nothing to hide, and writePack then keeps the picture
    // it has.
    if (const auto& copy = std::get<std::optional<SensitiveRegionFinder::Redacted>>(drawn)) out.image = copy->image;
    out.text = findings.text();
    return out;
  };
  // The thread that owns the accessibility connection reads the field.
  readers.browserAddress = [elements = &elements](const CaptureContext& context) -> std::optional<std::string> {
    // std::function needs a copyable callable and a promise can only be moved, hence the shared
    // pointer. It also keeps the promise alive for an answer that arrives after the wait was given
    // up. The callback may run once at most, since a second set_value throws.
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> future = answer->get_future();
    elements->readAddress(context.windowTitle,
                          [answer](std::optional<std::string> address) { answer->set_value(std::move(address)); });
    // withinLimit merely stops waiting for this function; the limit here is what ends it and frees
    // the lane for the next read. The answer has to come from another thread, as this one is
    // blocked until then.
    if (future.wait_for(addressLimit) != std::future_status::ready) return std::nullopt;
    return future.get();
  };
  toast = [&notice](const QString& text) { notice.show(text, QStringLiteral("paperplane"), 3.5); };
}

SendToAgentService::~SendToAgentService() = default;

// Contexts

std::optional<CaptureContext> SendToAgentService::context(const std::optional<fs::path>& file) const {
  if (!file) return std::nullopt;
  auto it = contexts_.find(file->string());
  if (it == contexts_.end()) return std::nullopt;
  return it->second;
}

// Replaces the pending context even with none, when no window or one of ours is in front, so an
// older window's context can't stick to the next capture.
void SendToAgentService::noteFrontmost() { pending_ = frontmostContext(screen_, hooks_.now()); }

// Keeps the date noted earlier, if there is one, and replaces the rest with the chosen window's
// details.
void SendToAgentService::noteWindow(const WindowCandidate& window) {
  Date date = pending_ ? pending_->date : hooks_.now();
  pending_ = windowContext(window, date);
}

void SendToAgentService::captured(const fs::path& file) {
  if (!pending_) return;
  // Moved out and cleared, so one noted context serves one capture.
  CaptureContext context = std::move(*pending_);
  pending_.reset();
  remember(context, file.string());
}

// Files the context under the new path, where it counts as the newest again. A file without a
// context is left alone.
void SendToAgentService::captureMoved(const fs::path& from, const fs::path& to) {
  auto it = contexts_.find(from.string());
  if (it == contexts_.end()) return;
  // Taken out before the erase, which makes the iterator invalid.
  CaptureContext context = std::move(it->second);
  contexts_.erase(it);
  std::erase(contextOrder_, from.string());
  remember(context, to.string());
}

// contexts_ and contextOrder_ must hold the same paths, each once. Erasing before the push keeps a
// repeated path from appearing twice. With 50 remembered, a 51st path drops the oldest, while
// noting one of the 50 again just moves it to the end.
void SendToAgentService::remember(const CaptureContext& context, const std::string& path) {
  contexts_[path] = context;
  std::erase(contextOrder_, path);
  contextOrder_.push_back(path);
  while (contextOrder_.size() > remembered) {
    contexts_.erase(contextOrder_.front());
    contextOrder_.erase(contextOrder_.begin());
  }
}

std::optional<CaptureContext> SendToAgentService::frontmostContext(ScreenBackend& screen, Date date) {
  std::optional<WindowCandidate> front = screen.frontmostWindow();
  // Compares process ids, so any window of this application gives no context.
  if (!front || front->ownerPID == screen.ownPid()) return std::nullopt;
  return windowContext(*front, date);
}

CaptureContext SendToAgentService::windowContext(const WindowCandidate& window, Date date) {
  CaptureContext context;
  // The window class names the application on X11, as the tables of
  // editors, terminals and browsers list it.
  context.appName = window.appName;
  context.bundleIdentifier = window.appName;
  // An empty title is stored as none, so later steps have a single case for a missing title.
  if (window.title && !window.title->empty()) context.windowTitle = window.title;
  context.date = date;
  return context;
}

// Sending

void SendToAgentService::send(const fs::path& file, double scale, const fs::path& contextOf, bool redacting,
                                 const std::optional<Uuid>& destination) {
  // Read and decoded on a worker; the context is looked up once it is back.
  Background::run(
      Background::pool(), this, [file] { return ImageExporter::load(file); },
      [this, file, scale, contextOf, redacting, destination](std::optional<QImage> image) {
        // A send that stops early still signals its end, because callers wait for sendFinished to
        // clean up.
        if (!image) {
          toast(tr("Couldn't read %1, so nothing was sent.").arg(QString::fromStdString(file.filename().string())));
          Q_EMIT sendFinished();
          return;
        }
        // A scale of zero or less is replaced by the one worked out from the picture.
        double s = scale > 0 ? scale : BackingScale::of(*image);
        send(*image, s, context(contextOf.empty() ? file : contextOf), std::nullopt, redacting, destination);
      });
}

void SendToAgentService::send(const QImage& image, double scale, const std::optional<CaptureContext>& context,
                                 const std::optional<AnnotationInstructions>& instructions, bool redacting,
                                 const std::optional<Uuid>& to) {
  const AgentPreferences& preferences = state_.preferences().agent;
  std::optional<AgentDestination> destination;
  // An id that no longer matches a destination falls through to the default one, just like no id
  // at all.
  if (to) destination = preferences.destination(*to);
  if (!destination) destination = preferences.defaultDestination();
  if (!destination) {
    toast(tr("Add a destination in Settings, Send to Agent first."));
    Q_EMIT sendFinished();
    return;
  }
  auto job = std::make_shared<PackJob>();
  job->image = image;
  job->scale = scale;
  job->context = context;
  job->instructions = instructions;
  job->redacting = redacting;
  job->folder = packsFolder();
  fillPackJob(*job);
  std::optional<MarkdownCopy> markdown;
  // Settled here because the preferences must not be read from the worker.
  if (destination->kind == AgentDestinationKind::markdownFile) markdown = markdownCopy(*destination);
  // A Markdown destination's copy is written with the pack, so the GUI
  // thread neither reads the picture back nor writes.
  auto work = [job, markdown, names = markdownNames_] {
    Sent sent{writePack(*job), std::nullopt};
    // The copy is tried only for a pack that was written; otherwise `copied` stays empty and the
    // failure travels in `pack`. The lambda holds the shared mutex instead of `this`, so it can
    // finish even when the service is gone.
    if (auto* pack = std::get_if<PackFolder>(&sent.pack); pack && markdown)
      sent.copied = writeMarkdownFile(*pack, *markdown, *names);
    return sent;
  };
  // Reading its text and hiding what's sensitive takes seconds: a send not
  // done by then says it is under way.
  auto answered = std::make_shared<bool>(false);
  // The timer and the answer share the flag through a shared pointer. With a notice time of 300
  // ms, a send answered after 200 ms never shows it.
  QTimer::singleShot(slowSendNotice, this, [this, answered] {
    if (!*answered) toast(tr("Getting the screenshot ready to send\u2026"));
  });
  // Answered while the application runs: the callers clean up what outlives them.
  Background::run(Background::pool(), QCoreApplication::instance(), std::move(work),
                  [this, alive = std::weak_ptr<int>(alive_), destination = *destination, answered](Sent sent) {
                    // The context object here is the application, not the service, so the answer
                    // can arrive after the service is destroyed. Nothing of `this` may be touched
                    // before this check.
                    if (!alive.lock()) return;
                    *answered = true;
                    if (auto* failure = std::get_if<std::string>(&sent.pack)) {
                      toast(QString::fromStdString(*failure));
                      Q_EMIT sendFinished();
                      return;
                    }
                    const PackFolder& pack = std::get<PackFolder>(sent.pack);
                    // A failed delivery is shown but doesn't end the send here: the pack was
                    // written all the same, so pruning and sendFinished still follow.
                    if (auto error = deliver(pack, destination, sent.copied))
                      toast(QString::fromStdString(error->message()));
                    // Pruned only now, and never the pack just handed over.
                    Background::run(
                        Background::lane("Agent packs"), this,
                        [folder = packsFolder(), sparing = pack.folder.filename().string()] {
                          pruneOldPacks(folder, sparing);
                        },
                        [this] { Q_EMIT sendFinished(); });
                  });
}

// Writes a pack into the caller's folder and stops there: no delivery, no pruning and no
// sendFinished. `done` receives failures too, and since it is tied to the application it can run
// after the service is gone.
void SendToAgentService::makePack(const QImage& image, double scale, const std::optional<CaptureContext>& context,
                                     const std::optional<AnnotationInstructions>& instructions, const fs::path& folder,
                                     bool redacting, std::function<void(PackResult)> done) {
  auto job = std::make_shared<PackJob>();
  job->redacting = redacting;
  job->image = image;
  job->scale = scale;
  job->context = context;
  job->instructions = instructions;
  job->folder = folder;
  fillPackJob(*job);
  // Answered while the application runs: the callers clean up what outlives them.
  Background::run(
      Background::pool(), QCoreApplication::instance(), [job] { return writePack(*job); }, std::move(done));
}

// Reads settings and clock once, at the start, so a change in Settings during a send doesn't reach
// the pack being written. Picture, context and folder are left to the caller.
void SendToAgentService::fillPackJob(PackJob& job) {
  const AgentPreferences& preferences = state_.preferences().agent;
  job.includeText = preferences.includeText;
  job.includeRepository = preferences.includeRepository;
  job.includeBrowserAddress = preferences.includeBrowserAddress;
  job.home = paths_.home.string();
  job.writtenAt = hooks_.now();
  job.timeZone = hooks_.timeZone();
  job.readers = readers;
}

// Runs on a worker and is static, so everything it needs must be in the job. The order counts:
// hiding comes first, then the folders and the picture, then the slow lookups, and last the two
// files that describe the result. The first failure of hiding or writing ends it with a sentence
// to show.
SendToAgentService::PackResult SendToAgentService::writePack(const PackJob& job) {
  QImage image = job.image;
  std::optional<CaptureContext> context = job.context;
  // With hiding, the text comes from the reading the picture was redacted
  // by, so it hides what the picture hides; the redacted picture is never
  // read again.
  std::optional<std::string> hiddenText;
  if (job.redacting) {
    auto redacted = job.readers.redact(image, job.scale);
    // Returns before anything is on disk, so a picture whose hiding failed is never written.
    if (auto* failure = std::get_if<std::string>(&redacted)) return *failure;
    Redaction& done = std::get<Redaction>(redacted);
    if (done.image) image = std::move(*done.image);
    if (!done.text.empty()) hiddenText = std::move(done.text);
    // The title can show what the picture no longer does.
    if (context) context->windowTitle = hideSensitive(context->windowTitle);
  }

  // Named by when it is written, in UTC, so a new pack always sorts newest.
  std::string name = PackFiles::folderName(job.writtenAt, Uuid::random(), TimeZone());
  fs::path folder = job.folder / name;
  // The shared parent comes first, then the pack's own folder inside it.
  if (std::error_code error = PrivateDirectory::ensure(job.folder)) return error.message();
  if (std::error_code error = PrivateDirectory::ensure(folder)) return error.message();

  fs::path imagePath = folder / std::string(PackFiles::image);
  auto encoded = ImageExporter::encode(image, ImageFormat::png, 0.9, job.scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) return error->message();
  QByteArray png = std::get<QByteArray>(std::move(encoded));
  // Mode 0600 lets only the owner read and write the file; the Markdown and JSON below get the
  // same.
  if (auto error = ImageExporter::writeNew(png, imagePath, 0600)) return writeError(*error);

  std::optional<std::string> text;
  std::optional<RepositoryInfo> repository;
  std::optional<std::string> url;
  // With hiding on, hiddenText is used even when it is none; the plain reader isn't a fallback.
  // Without hiding, a reader that isn't set gives no text.
  if (job.includeText) text = job.redacting ? hiddenText : job.readers.text ? job.readers.text(image) : std::nullopt;
  // The class name is needed because the local variable `repository` hides the method. With hiding
  // on, the title searched here is the redacted one, so a project name that was hidden can't lead
  // to a repository.
  if (job.includeRepository) repository = SendToAgentService::repository(context, job.home);
  if (job.includeBrowserAddress && context && BrowserAddress::isBrowser(context->bundleIdentifier) &&
      job.readers.browserAddress) {
    // Reader and context are copied into the lambda, because withinLimit can return while the read
    // is still running, and by then the job may be gone.
    auto read = job.readers.browserAddress;
    CaptureContext asked = *context;
    url = BrowserAddress::clean(withinLimit([read, asked] { return read(asked); }));
  }
  if (job.redacting) url = hideSensitive(url);

  std::optional<ContextPack::App> app;
  if (context) app = ContextPack::App{context->appName, context->bundleIdentifier, context->windowTitle};
  // The pack tells when the picture was taken if that is known, while the folder's name uses the
  // time of writing.
  Date capturedAt = context ? context->date : job.writtenAt;
  ContextPack pack = ContextPack::make(capturedAt, {imagePath.string(), image.width(), image.height()}, app, url,
                                       repository, text, job.instructions);

  fs::path markdown = folder / std::string(PackFiles::markdown);
  fs::path json = folder / std::string(PackFiles::json);
  // The pack's own Markdown has no prompt and names the picture by file name alone, so the folder
  // can be moved as a whole. A destination's prompt is added when the pack is handed over.
  std::string md = pack.markdown(std::nullopt, PackFiles::image, true, job.timeZone);
  if (auto error = ImageExporter::writeNew(QByteArray::fromStdString(md), markdown, 0600)) return writeError(*error);
  if (auto error = ImageExporter::writeNew(QByteArray::fromStdString(pack.json()), json, 0600))
    return writeError(*error);
  return PackFolder{std::move(pack), folder, markdown, json, std::move(png)};
}

fs::path SendToAgentService::packsFolder() const { return paths_.dataFolder / "Packs"; }

// Gathers the names first and deletes afterwards, so the folder isn't changed while it is being
// walked.
void SendToAgentService::pruneOldPacks(const fs::path& folder, const std::string& sparing) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Only real folders can be packs: a link is never followed or removed.
    std::error_code typeError;
    if (it->symlink_status(typeError).type() == fs::file_type::directory)
      names.push_back(it->path().filename().string());
  }
  // The choice is made from names alone, without looking at file dates, which is why writePack
  // names folders by time in UTC.
  for (const std::string& name : PackFiles::expired(names, PackFiles::kept, sparing)) {
    std::error_code ignored;
    // A folder that can't be removed is skipped without stopping the rest, and is considered again
    // at the next pruning.
    fs::remove_all(folder / name, ignored);
  }
}

// Turns the window title into a project hint and tries the folders it suggests in order; the first
// one that leads to a repository wins. Without a hint the disk isn't searched.
std::optional<RepositoryInfo> SendToAgentService::repository(const std::optional<CaptureContext>& context,
                                                                const std::string& home) {
  std::optional<std::string> identifier = context ? context->bundleIdentifier : std::nullopt;
  std::optional<std::string> title = context ? context->windowTitle : std::nullopt;
  std::optional<ProjectHint> hint = WindowTitleParser::hint(identifier, title);
  if (!hint) return std::nullopt;
  for (const ProjectLocator::SearchFolder& candidate : ProjectLocator::searchFolders(*hint, home, listFolders)) {
    // Comparing the optional with true skips both a missing path and one that isn't a folder.
    if (isDirectory(candidate.path) != true) continue;
    if (auto found = GitRepositoryReader::repository(candidate.path, candidate.stopAt, isDirectory, readRepositoryFile))
      return found;
  }
  return std::nullopt;
}


// The clipboard

void SendToAgentService::copyInstructions(const AnnotationInstructions& instructions, const QImage& image,
                                             double scale, bool asJSON) {
  // Returns before the clipboard is touched, so what was copied earlier stays there.
  if (instructions.isEmpty()) {
    beep();
    toast(tr("Add numbered markers, shapes or notes first."));
    return;
  }
  QByteArray png = pngOf(image, scale);
  if (png.isEmpty()) return;
  // The JSON is offered under its own type in both cases; `asJSON` only decides what plain-text
  // targets paste.
  std::string json = instructions.json();
  std::string text = asJSON ? json : instructions.prompt();
  clipboard_.copyFormats(
      {{"text/plain", QByteArray::fromStdString(text)}, {"application/json", QByteArray::fromStdString(json)},
       {"image/png", png}});
  toast(asJSON ? tr("Copied the instructions as JSON and the image.") : tr("Copied the instructions and the image."));
}

// Passes the formats in a single call, so the receiving program can choose between text and
// picture. Without PNG bytes the picture type isn't offered at all.
void SendToAgentService::copy(const std::string& text, const QByteArray& png) {
  std::vector<std::pair<std::string, QByteArray>> formats{{"text/plain", QByteArray::fromStdString(text)}};
  if (!png.isEmpty()) formats.emplace_back("image/png", png);
  clipboard_.copyFormats(formats);
}

void SendToAgentService::beep() {
  // Calling an unset std::function throws, so the hook is checked first.
  if (hooks_.beep) hooks_.beep();
}

}  // namespace pictrove
