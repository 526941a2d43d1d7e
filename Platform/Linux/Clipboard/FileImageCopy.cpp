/*
 * Backs a clipboard copy with an open descriptor in place of its bytes. FileImageCopy lists the
 * PNG type but answers it with empty data; whoever serves the selection gets the CopyFile from
 * fileOf and reads it through a CopyFileReader. Copies of a CopyFile and their readers share one
 * Identity, whose descriptor closes when the last of them goes. The first note or read opens the
 * file and records the size and modification time that later reads are checked against.
 */
#include "Platform/Linux/Clipboard/FileImageCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include <QUrl>

namespace pictrove {

namespace {

const QString markdownType = QStringLiteral("text/markdown");

}  // namespace

const QString FileImageCopy::pngType = QStringLiteral("image/png");

QStringList LazyMarkdown::formats() const {
  QStringList list = QMimeData::formats();
  // Not listed twice when Markdown was also stored with setData.
  if (make_ && !list.contains(markdownType)) list.append(markdownType);
  return list;
}

bool LazyMarkdown::hasFormat(const QString& mimeType) const {
  return (make_ && mimeType == markdownType) || QMimeData::hasFormat(mimeType);
}

QVariant LazyMarkdown::retrieveData(const QString& mimeType, QMetaType type) const {
  // The maker runs anew for each request and its text isn't kept; it also wins over Markdown
  // stored with setData.
  if (mimeType == markdownType && make_) return QByteArray::fromStdString(make_());
  return QMimeData::retrieveData(mimeType, type);
}

// Only held writes these fields, under the mutex. CopyFileReader::open calls held first, and
// nothing changes after that, so its later reads of fd and size need no lock.
struct CopyFile::Identity {
  std::mutex mutex;
  bool opened = false;
  // The file as copied, held open: a file saved over by a rename or removed
  // since still reads as the copy.
  int fd = -1;
  off_t size = 0;
  timespec changed{};

  ~Identity() {
    if (fd >= 0) ::close(fd);
  }

  // The copy's descriptor, opened the first time; -1 when it wasn't a
  // regular file then.
  int held(const std::filesystem::path& path) {
    std::lock_guard lock(mutex);
    if (opened) return fd;
    // Set before trying, so that a failure is kept as well: a file that appears at the path later
    // isn't picked up.
    opened = true;
    // Not blocking: a pipe put in its place mustn't hold the reader.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat about{};
    if (fd >= 0 && (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode))) {
      ::close(fd);
      fd = -1;
    }
    if (fd >= 0) {
      size = about.st_size;
      changed = about.st_mtim;
    }
    return fd;
  }

  // Whether the held file still has what was copied: one written over in
  // place no longer does.
  bool unchanged() const {
    // The same length isn't enough: 4096 bytes written over by another 4096 show in the
    // modification time.
    struct stat about{};
    return ::fstat(fd, &about) == 0 && about.st_size == size && about.st_mtim.tv_sec == changed.tv_sec &&
           about.st_mtim.tv_nsec == changed.tv_nsec;
  }
};

CopyFile::CopyFile(std::filesystem::path path) : path_(std::move(path)), identity_(std::make_shared<Identity>()) {}

void CopyFile::note() const { identity_->held(path_); }

std::optional<QByteArray> CopyFile::readAll(qsizetype largest) const {
  std::optional<CopyFileReader> reader = CopyFileReader::open(*this, largest);
  if (!reader) return std::nullopt;
  return reader->rest(largest);
}

FileImageCopy::FileImageCopy(CopyFile file, std::function<std::string()> markdown)
    : LazyMarkdown(std::move(markdown)), file_(std::move(file)) {
  setUrls({QUrl::fromLocalFile(QString::fromStdString(file_.path().string()))});
}

QStringList FileImageCopy::formats() const {
  QStringList list = LazyMarkdown::formats();
  list.prepend(pngType);
  return list;
}

bool FileImageCopy::hasFormat(const QString& mimeType) const {
  return mimeType == pngType || LazyMarkdown::hasFormat(mimeType);
}

QVariant FileImageCopy::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType == pngType) return QByteArray();
  return LazyMarkdown::retrieveData(mimeType, type);
}

std::optional<CopyFile> FileImageCopy::fileOf(const QMimeData* data, const QString& mimeType) {
  // Null data fails the cast too, so it answers none.
  auto* copy = dynamic_cast<const FileImageCopy*>(data);
  if (copy == nullptr || mimeType != pngType) return std::nullopt;
  return copy->file();
}

std::optional<CopyFileReader> CopyFileReader::open(const CopyFile& file, qsizetype largest) {
  const int fd = file.identity_->held(file.path());
  // fd is tested before unchanged needs it; a size equal to `largest` passes.
  if (fd < 0 || !file.identity_->unchanged() || file.identity_->size > largest) return std::nullopt;
  return CopyFileReader(file.identity_, qsizetype(file.identity_->size));
}

CopyFileReader::CopyFileReader(std::shared_ptr<const CopyFile::Identity> file, qsizetype size)
    : file_(std::move(file)), size_(size) {}

CopyFileReader::CopyFileReader(CopyFileReader&& other) noexcept = default;

CopyFileReader& CopyFileReader::operator=(CopyFileReader&& other) noexcept = default;

CopyFileReader::~CopyFileReader() = default;

std::optional<QByteArray> CopyFileReader::next(qsizetype most) {
  QByteArray piece(most, Qt::Uninitialized);
  for (;;) {
    // Each reader keeps its own place in the one descriptor.
    ssize_t got = ::pread(file_->fd, piece.data(), std::size_t(most), offset_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    offset_ += got;
    piece.truncate(qsizetype(got));
    return piece;
  }
}

std::optional<QByteArray> CopyFileReader::rest(qsizetype largest) {
  QByteArray all;
  all.reserve(size_);
  for (;;) {
    // Pieces of 1 MiB: 2,500,000 bytes come as 1,048,576, 1,048,576 and 402,848 when no read falls
    // short, then an empty piece ends the loop.
    std::optional<QByteArray> piece = next(qsizetype(1) << 20);
    if (!piece) return std::nullopt;
    if (piece->isEmpty()) return all;
    // Tested on the bytes really read, as the file may have grown since open compared its recorded
    // size.
    if (all.size() + piece->size() > largest) return std::nullopt;
    all += *piece;
  }
}

}  // namespace pictrove
