/*
 * Turns load requests into small pictures without holding up the caller's thread. load puts a
 * request at the front of waiting_, startWaiting hands requests to the pool up to the thread
 * limit, and make, on a worker, reads the kept picture or decodes the file and keeps the result.
 * finished then puts the picture in the memory cache, emits imageReady and fills the freed slot.
 * The queue, the loading ids and the running count have no lock, so the members that touch them
 * must all run on one thread.
 */
#include "App/History/HistoryThumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QThread>

#include "Background/Background.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Recording/MovieThumbnail.h"

namespace pictrove {

namespace {

// In KiB, the unit setMaxCost is given: a 480x270 picture at 4 bytes a pixel is 518400 bytes and
// costs 506. At least 1, so that tiny pictures count too.
std::int64_t costOf(const QImage& image) { return std::max<std::int64_t>(1, image.sizeInBytes() / 1024); }

// None for a missing or unreadable picture alike; make then decodes the capture again.
std::optional<QImage> readKept(const std::filesystem::path& name) {
  QImageReader reader(QString::fromStdString(name.string()));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Marks it used, for trimming.
  ::utimensat(AT_FDCWD, name.c_str(), nullptr, 0);
  return image;
}

// Kept pictures are named by a SHA-256 in hex; anything else in the folder
// (a write under way, a stranger's file) is left alone.
bool isKeptName(const std::string& name) {
  return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

void keep(const std::filesystem::path& folder, const std::filesystem::path& name, const QImage& image) {
  if (PrivateDirectory::ensure(folder)) return;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // JPEG where nothing is see-through: a tenth of the size, faster to read.
  bool written = image.hasAlphaChannel() ? image.save(&buffer, "PNG", 80) : image.save(&buffer, "JPEG", 90);
  if (!written) return;
  // A failed write only costs a decode next time.
  AtomicFile::write(name, std::string_view(bytes.constData(), bytes.size()), 0600);
}

}  // namespace

HistoryThumbnails::HistoryThumbnails(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  images_.setMaxCost(std::max<std::int64_t>(1, options_.memoryBytes / 1024));
  if (options_.threads <= 0) options_.threads = std::max(1, QThread::idealThreadCount());
  // Called on the workers, possibly several at once, so a function passed in must allow that.
  if (!options_.firstFrame) options_.firstFrame = MovieThumbnail::firstFrame;
  if (!options_.diskFolder.empty())
    Background::run(Background::pool(),
                    [folder = options_.diskFolder, bytes = options_.diskBytes] { trimDisk(folder, bytes); });
}

// The decodes under way work on copies and end on their own.
HistoryThumbnails::~HistoryThumbnails() = default;

// The cache owns the picture and a later insert may delete it, so use or copy the pointer before
// control returns to the event loop.
const QImage* HistoryThumbnails::image(const Uuid& id) const { return images_.object(key(id)); }

void HistoryThumbnails::load(const HistoryEntry& entry, const std::optional<std::filesystem::path>& file) {
  if (!file) return;
  QString id = key(entry.id);
  if (images_.contains(id)) return;
  // Holds both waiting and running ids; one that is running isn't found in waiting_, and nothing
  // is left to do.
  if (loading_.contains(id)) {
    // Asked again while waiting: it is wanted now, so it goes first.
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Request& r) { return r.id == id; });
    if (it != waiting_.end()) {
      Request again = std::move(*it);
      waiting_.erase(it);
      waiting_.push_front(std::move(again));
    }
    return;
  }
  // With two threads and A, B, C, D asked in turn, A and B start at once; the next free slot takes
  // D, then C.
  loading_.insert(id);
  waiting_.push_front(Request{id, entry.kind, *file});
  startWaiting();
}

void HistoryThumbnails::keepOnly(const std::set<Uuid>& wanted) {
  std::set<QString> keys;
  for (const Uuid& id : wanted) keys.insert(key(id));
  std::erase_if(waiting_, [&](const Request& r) {
    if (keys.count(r.id)) return false;
    // Without this a later load of the entry would count as already under way and never be queued.
    loading_.remove(r.id);
    return true;
  });
}

void HistoryThumbnails::startWaiting() {
  // Our own queue, newest first, rather than the pool's: what the person
  // scrolled to last is decoded first.
  while (!waiting_.empty() && running_ < options_.threads) {
    Request request = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    // The worker gets copies of the options and the request and never touches this object.
    Background::run(
        Background::pool(), this, [options = options_, request] { return make(options, request); },
        [this, id = request.id](std::optional<QImage> image) { finished(id, std::move(image)); });
  }
}

void HistoryThumbnails::finished(const QString& id, std::optional<QImage> image) {
  // Before startWaiting, which would otherwise find no free slot. A failed load also leaves
  // loading_, so the entry can be asked for again.
  --running_;
  loading_.remove(id);
  if (image) {
    auto* kept = new QImage(std::move(*image));
    // The cache takes ownership and deletes at once a picture costing more than its whole limit,
    // so `kept` must not be used afterwards and image() may still give null on imageReady.
    images_.insert(id, kept, costOf(*kept));
    Q_EMIT imageReady(id);
  }
  startWaiting();
}

std::optional<QImage> HistoryThumbnails::make(const Options& options, const Request& request) {
  std::optional<std::filesystem::path> kept;
  // Named before decoding: if the file changes meanwhile, the picture is filed under the old
  // stamp, and the next lookup misses it and decodes afresh. Without a name the file is still
  // decoded, just not kept.
  if (!options.diskFolder.empty()) kept = diskName(options.diskFolder, request.file);
  if (kept) {
    if (auto image = readKept(*kept)) return image;
  }
  std::optional<QImage> image = request.kind == CaptureKind::recording
                                    ? options.firstFrame(request.file, recordingPixels)
                                    : decodeImage(request.file, screenshotPixels);
  if (image && kept) keep(options.diskFolder, *kept, *image);
  return image;
}

std::optional<QImage> HistoryThumbnails::decodeImage(const std::filesystem::path& file, int pixels) {
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setAutoTransform(true);
  // The size before turning upright; fitting a square makes the turn irrelevant.
  QSize size = reader.size();
  // 1920x1080 at 480 becomes 480x270; a 4000x3 strip would round to a height of 0, hence the
  // minimum of 1. Smaller pictures are not enlarged.
  if (size.isValid() && std::max(size.width(), size.height()) > pixels)
    reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Readers that can't scale while decoding leave it to us.
  if (std::max(image.width(), image.height()) > pixels)
    image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

std::optional<std::filesystem::path> HistoryThumbnails::diskName(const std::filesystem::path& folder,
                                                                 const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::string path = file.lexically_normal().string();
  // The extra byte is the string's closing null, which no path contains. It parts path from stamp:
  // "shot1" with size 23 and "shot" with size 123 would otherwise run together alike.
  hash.addData(QByteArrayView(path.data(), qsizetype(path.size()) + 1));
  std::string stamp = std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                      std::to_string(info.st_mtim.tv_nsec);
  hash.addData(QByteArrayView(stamp.data(), qsizetype(stamp.size())));
  return folder / hash.result().toHex().toStdString();
}

void HistoryThumbnails::trimDisk(const std::filesystem::path& folder, std::int64_t bytes) {
  struct Kept {
    std::filesystem::path name;
    timespec used;
    std::int64_t size;
  };
  std::vector<Kept> kept;
  std::int64_t total = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!isKeptName(it->path().filename().string())) continue;
    struct stat info {};
    // Links are not followed, so one with a fitting name is neither counted nor removed.
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    kept.push_back(Kept{it->path(), info.st_mtim, std::int64_t(info.st_size)});
    total += info.st_size;
  }
  if (total <= bytes) return;
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
  });
  for (const Kept& k : kept) {
    if (total <= bytes) break;
    // Only what was really removed counts: with 100, 90 and 80 bytes and a limit of 200, removing
    // the oldest leaves 170 and ends the loop; had that failed, the next would go.
    if (::unlink(k.name.c_str()) == 0) total -= k.size;
  }
}

}  // namespace pictrove
