#include "App/Agents/AgentServer.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "AgentShared/AgentBundle.h"
#include "AgentShared/AgentEndpoint.h"
#include "AgentShared/AgentFiles.h"
#include "Core/Agents/AgentConnection.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

namespace {

std::string translated(const char* text) { return QCoreApplication::translate("AgentServer", text).toStdString(); }

// Compares the whole token whatever the first difference, so the time taken
// tells nothing about it.
bool sameToken(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

std::error_code errnoError() { return {errno, std::generic_category()}; }

// Only a request put in place wakes a pass: every helper's files and our own
// answers change the folder too, and a pass for each of those would keep the
// GUI thread from the requests themselves.
bool namesARequest(int watch) {
  return AgentFiles::eventsName(watch, [](std::string_view entry) { return entry.ends_with(".request"); });
}

}  // namespace

AgentServer::Options AgentServer::standardOptions() {
  auto bundle = AgentBundle::ofApplication("/proc/self/exe");
  return {AgentEndpoint::directory(), AgentEndpoint::socketPath(), bundle,
          bundle ? AgentAttestation::helpersOf(*bundle) : std::vector<std::filesystem::path>{}};
}

AgentServer::AgentServer(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      token_(AgentEndpoint::newToken()),
      attestation_({options_.socketPath, options_.helpers}),
      staleAnswers_(new QTimer(this)) {
  staleAnswers_->setSingleShot(true);
  connect(staleAnswers_, &QTimer::timeout, this, &AgentServer::removeStaleAnswers);
}

AgentServer::~AgentServer() { stop(); }

void AgentServer::setHandler(AgentRequestHandler handler) { handler_ = std::move(handler); }

void AgentServer::start() {
  if (isRunning()) return;
  if (!options_.directory) {
    problem_ = translated("The local agent connection is unavailable in this build. Use a signed copy of Pictrove.");
    return;
  }
  const auto& folder = *options_.directory;
  auto fail = [this](const std::error_code& error) {
    problem_ = translated("The local agent connection couldn't start: ") + error.message();
  };
  if (auto error = PrivateDirectory::ensure(folder.parent_path())) return fail(error);
  if (auto error = PrivateDirectory::ensure(folder)) return fail(error);

  // Leftovers of an earlier run: their helpers are gone or will time out.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const auto extension = entry->path().extension();
    if (extension == ".request" || extension == ".response" || extension == ".part") {
      std::error_code ignored;
      std::filesystem::remove(entry->path(), ignored);
    }
  }
  if (error) return fail(error);

  AgentConnection connection;
  connection.processID = static_cast<std::int32_t>(::getpid());
  connection.appPath = options_.bundle ? options_.bundle->string() : std::string();
  connection.token = token_;
  if (auto error = AgentFiles::writePrivately(folder / std::string(AgentEndpoint::connectionFileName),
                                              json::dump(connection.toJson())))
    return fail(error);

  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return fail(errnoError());
  if (::inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    auto error = errnoError();
    ::close(fd);
    return fail(error);
  }
  watchFd_ = fd;
  // Socket notifiers are served by nested event loops too, so requests are
  // read (and answered "busy") while an approval alert is open.
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    if (namesARequest(watchFd_)) receive();
  });
  attestation_.start();
  problem_.reset();
}

void AgentServer::stop() {
  if (notifier_ != nullptr) {
    delete notifier_;
    notifier_ = nullptr;
  }
  if (watchFd_ >= 0) {
    ::close(watchFd_);
    watchFd_ = -1;
  }
  attestation_.stop();
  if (options_.directory) ::unlink((*options_.directory / std::string(AgentEndpoint::connectionFileName)).c_str());
}

std::optional<std::string> AgentServer::readRequest(const std::filesystem::path& path) const {
  return AgentFiles::readPrivately(path, {.minBytes = 1, .maxBytes = AgentWireRequest::maxBytes});
}

void AgentServer::answer(const std::filesystem::path& responseFile, const AgentWireResponse& response) {
  if (!isRunning()) return;  // a stopped link drops its answers
  const bool failed = bool(AgentFiles::writePrivately(responseFile, json::dump(response.toJson())));
  // Told either way: a helper whose answer couldn't be written looks, finds
  // none and goes on waiting by the folder.
  attestation_.answered(responseFile.stem().string());
  if (failed) return;
  if (!staleAnswers_->isActive()) staleAnswers_->start(options_.responseLife);
}

void AgentServer::removeStaleAnswers() {
  if (!options_.directory) return;
  using namespace std::chrono;
  const auto now = system_clock::now();
  std::optional<milliseconds> next;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(*options_.directory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() != ".response") continue;
    struct stat written {};
    if (::lstat(entry->path().c_str(), &written) != 0 || !S_ISREG(written.st_mode)) continue;
    const auto date = system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(written.st_mtim.tv_sec) + nanoseconds(written.st_mtim.tv_nsec)));
    // Judged by the file's own date: an answer written later under a reused
    // name gets its whole life.
    const auto left = ceil<milliseconds>(date + options_.responseLife - now);
    if (left <= milliseconds(0)) {
      ::unlink(entry->path().c_str());
    } else {
      const auto wait = std::min<milliseconds>(left, options_.responseLife);
      next = next ? std::min(*next, wait) : wait;
    }
  }
  if (next) staleAnswers_->start(*next);
}

void AgentServer::receive() {
  if (!options_.directory) return;
  const auto& folder = *options_.directory;
  std::error_code error;
  std::vector<std::filesystem::path> requests;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    if (entry->path().extension() == ".request") requests.push_back(entry->path());
  if (error) return;

  for (const auto& path : requests) {
    const std::string id = path.stem().string();
    if (!Uuid::parse(id)) continue;
    // Still being handled: a later pass takes it, once that answer is written.
    if (handling_.count(id) != 0) continue;
    // A link or another user's file was put here by nobody of ours: nobody
    // waits for its answer, so it gets none.
    struct stat entry {};
    const bool foreign = ::lstat(path.c_str(), &entry) == 0 && (S_ISLNK(entry.st_mode) || entry.st_uid != ::geteuid());
    auto data = readRequest(path);
    const bool removed = ::unlink(path.c_str()) == 0;
    if (foreign) continue;
    auto value = data ? json::parse(*data) : std::nullopt;
    auto request = value ? AgentWireRequest::fromJson(*value) : std::nullopt;
    const auto responseFile = folder / (id + ".response");
    if (!request) {
      // Answered, so the sender doesn't wait out its deadline; an entry that
      // isn't a file (and so stays) is left alone, or every pass would answer.
      if (removed)
        answer(responseFile, AgentWireResponse::failure(AgentExitCode::failed, std::string(unreadableRequest), false));
      continue;
    }

    const bool json =
        std::find(request->arguments.begin(), request->arguments.end(), "--json") != request->arguments.end();
    if (!sameToken(request->token, token_)) {
      answer(responseFile, AgentWireResponse::failure(AgentExitCode::appNotRunning,
                                                      "The connection expired. Try again.", json));
      continue;
    }
    auto caller = attestation_.caller(id, *data);
    handling_.insert(id);
    QPointer<AgentServer> self(this);
    auto reply = [self, id, responseFile, answered = std::make_shared<bool>(false)](AgentWireResponse response) {
      if (*answered || !self) return;
      *answered = true;
      self->answer(responseFile, response);
      self->handling_.erase(id);
      // A request under the same name waited for this answer.
      struct stat waiting {};
      if (::lstat((responseFile.parent_path() / (id + ".request")).c_str(), &waiting) == 0)
        QTimer::singleShot(0, self, [self] {
          if (self) self->receive();
        });
    };
    // Each request is handled in a task of its own, after this pass.
    QMetaObject::invokeMethod(
        this,
        [this, request = std::move(*request), caller, reply, json] {
          if (!handler_) return reply(AgentWireResponse::failure(AgentExitCode::failed, "Pictrove is quitting.", json));
          handler_(request, caller, reply);
        },
        Qt::QueuedConnection);
  }
}

}  // namespace pictrove
