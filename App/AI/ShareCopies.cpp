/*
 * Prepares the file that is shared for a capture: a redacted copy, or the capture itself when the
 * redactor finds nothing to hide. outcome() and wait() both go through job(), which finds the work
 * for this version of the file or starts it on the background pool. The worker runs make(), stores
 * the answer in the Job, then wakes blocked callers and posts to queued ones. One lock in Shared
 * covers the job map and the redactor, while each Job has its own for its outcome and waiting
 * list.
 */
#include "App/AI/ShareCopies.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include <QPointer>

#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Uuid.h"
#include "Imaging/ImageExporter.h"
#include "Background/Background.h"

namespace pictrove {

namespace fs = std::filesystem;

// One piece of work and everyone waiting for it. The outcome is empty while the work runs and is
// set once; callbacks join the waiting list only while it is empty.
struct ShareCopies::Job {
  std::mutex lock;
  std::condition_variable finished;
  std::optional<ShareOutcome> outcome;
  std::vector<std::pair<QPointer<QObject>, std::function<void(ShareOutcome)>>> waiting;
};

// Held by shared pointer both here and in each running worker, so the map and its lock stay valid
// if ShareCopies is destroyed first.
struct ShareCopies::Shared {
  fs::path folder;
  Redactor redactor;
  std::mutex lock;
  // A file rewritten in place is a new key, so it gets a new copy.
  std::map<std::tuple<std::string, std::int64_t, std::int64_t>, std::shared_ptr<Job>> jobs;
};

namespace {

// Posts the answer to the context's event loop, so done does not run inside the call that asked
// for it. With a null context the answer is dropped.
void deliver(QPointer<QObject> context, std::function<void(ShareOutcome)> done, ShareOutcome outcome) {
  if (!context) return;
  QMetaObject::invokeMethod(
      context.data(), [done = std::move(done), outcome = std::move(outcome)] { done(outcome); },
      Qt::QueuedConnection);
}

// The extension picks the format whatever its case: "Shot.JPG" gives ".JPG", then "JPG", then
// "jpg", so JPEG. No extension, or one not listed, gives PNG.
ImageFormat formatFor(const fs::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (extension == "jpg" || extension == "jpeg") return ImageFormat::jpeg;
  if (extension == "heic") return ImageFormat::heic;
  return ImageFormat::png;
}

ShareOutcome failed(std::string why) { return {ShareOutcome::Kind::failed, {}, "Couldn't hide sensitive info: " + why}; }

}  // namespace

ShareCopies::ShareCopies(fs::path folder, Redactor redactor) : shared_(std::make_shared<Shared>()) {
  shared_->folder = std::move(folder);
  shared_->redactor = std::move(redactor);
}

ShareCopies::~ShareCopies() = default;

const fs::path& ShareCopies::folder() const { return shared_->folder; }

void ShareCopies::setRedactor(Redactor redactor) {
  // job() copies the redactor under the same lock, so a job gets either the old one or the new one
  // whole.
  std::lock_guard guard(shared_->lock);
  shared_->redactor = std::move(redactor);
}

std::shared_ptr<ShareCopies::Job> ShareCopies::job(const fs::path& file, double scale, double quality) {
  struct stat info {};
  // These stay at -1 when stat fails, so an unreadable path still has a key; make() then reports
  // the failure.
  std::int64_t size = -1, modified = -1;
  if (::stat(file.c_str(), &info) == 0) {
    size = info.st_size;
    // Whole nanoseconds, so two writes within one second can still differ: 5 s and 7 ns become
    // 5000000007.
    modified = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  }
  auto key = std::make_tuple(file.string(), size, modified);
  // Held from the lookup until the work is handed over, so two callers asking together can't both
  // start a job. Scale and quality aren't in the key: a later request joins the job with the
  // values the first one gave.
  std::lock_guard guard(shared_->lock);
  if (auto found = shared_->jobs.find(key); found != shared_->jobs.end()) return found->second;
  auto made = std::make_shared<Job>();
  shared_->jobs[key] = made;
  std::shared_ptr<Shared> shared = shared_;
  Redactor redactor = shared_->redactor;
  Background::run(Background::pool(), [shared, made, key, file, scale, quality, redactor] {
    ShareOutcome outcome = make(file, scale, quality, shared->folder, redactor);
    if (outcome.kind == ShareOutcome::Kind::failed) {
      // Forgotten, so that the next request tries again.
      std::lock_guard guard(shared->lock);
      // Erased before the outcome is published, so a caller that retries on hearing of the failure
      // starts a new job instead of finding this one. The comparison leaves another job under the
      // same key alone.
      if (auto found = shared->jobs.find(key); found != shared->jobs.end() && found->second == made)
        shared->jobs.erase(found);
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void(ShareOutcome)>>> waiting;
    {
      // Setting the outcome and emptying the list under one lock means a request either gets onto
      // the list in time or sees the outcome.
      std::lock_guard guard(made->lock);
      made->outcome = outcome;
      waiting.swap(made->waiting);
    }
    made->finished.notify_all();
    for (auto& [context, done] : waiting) deliver(context, std::move(done), outcome);
  });
  return made;
}

void ShareCopies::outcome(const fs::path& file, double scale, double quality, QObject* context,
                          std::function<void(ShareOutcome)> done) {
  std::shared_ptr<Job> running = job(file, scale, quality);
  std::unique_lock guard(running->lock);
  if (running->outcome) {
    ShareOutcome known = *running->outcome;
    guard.unlock();
    deliver(context, std::move(done), std::move(known));
    return;
  }
  running->waiting.emplace_back(context, std::move(done));
}

ShareOutcome ShareCopies::wait(const fs::path& file, double scale, double quality) {
  std::shared_ptr<Job> running = job(file, scale, quality);
  std::unique_lock guard(running->lock);
  // The condition is tested before sleeping and after each wake, so a job that has already ended
  // returns at once.
  running->finished.wait(guard, [&] { return running->outcome.has_value(); });
  return *running->outcome;
}

ShareOutcome ShareCopies::make(const fs::path& file, double scale, double quality, const fs::path& folder,
                               const Redactor& redactor) {
  std::optional<QImage> image = ImageExporter::load(file);
  // What can't be opened can't be looked at either, so it goes nowhere.
  if (!image) return failed("The screenshot couldn't be opened.");
  SensitiveRegionFinder::RedactedResult result = redactor(*image, scale);
  if (auto* error = std::get_if<RecognitionError>(&result)) return failed(std::string(message(*error)));
  if (auto* error = std::get_if<RedactionFailed>(&result)) return failed(error->message());
  const auto& redacted = std::get<std::optional<SensitiveRegionFinder::Redacted>>(result);
  // No redacted image means nothing had to be hidden, so the capture's own path is handed out and
  // no file is written.
  if (!redacted) return {ShareOutcome::Kind::original, file, {}};

  auto encoded = ImageExporter::encode(redacted->image, formatFor(file), quality, scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) return failed(error->message());
  if (folder.empty()) return failed("There is no private temporary folder.");
  for (const fs::path& level : {folder.parent_path(), folder})
    if (std::error_code error = PrivateDirectory::ensure(level)) return failed(error.message());
  // A folder per copy lets the copy keep the capture's name: "Shot.png" from two different folders
  // doesn't collide.
  const fs::path own = folder / Uuid::random().string();
  if (std::error_code error = PrivateDirectory::ensure(own)) return failed(error.message());
  const fs::path copy = own / file.filename();
  // Mode 0600 lets only the owner read and write the copy.
  if (auto error = ImageExporter::writeNew(std::get<QByteArray>(encoded), copy, 0600))
    return failed(ImageExporter::message(*error));
  return {ShareOutcome::Kind::copy, copy, {}};
}

}  // namespace pictrove
