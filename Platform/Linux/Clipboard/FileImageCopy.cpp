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
  if (make_ && !list.contains(markdownType)) list.append(markdownType);
  return list;
}

bool LazyMarkdown::hasFormat(const QString& mimeType) const {
  return (make_ && mimeType == markdownType) || QMimeData::hasFormat(mimeType);
}

QVariant LazyMarkdown::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType == markdownType && make_) return QByteArray::fromStdString(make_());
  return QMimeData::retrieveData(mimeType, type);
}

struct CopyFile::Identity {
  std::mutex mutex;
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec changed{};

  // Whether `about` is the file as copied; the first seen is.
  bool is(const struct stat& about) {
    std::lock_guard lock(mutex);
    if (!known) {
      known = true;
      device = about.st_dev;
      inode = about.st_ino;
      size = about.st_size;
      changed = about.st_mtim;
      return true;
    }
    return device == about.st_dev && inode == about.st_ino && size == about.st_size &&
           changed.tv_sec == about.st_mtim.tv_sec && changed.tv_nsec == about.st_mtim.tv_nsec;
  }
};

CopyFile::CopyFile(std::filesystem::path path) : path_(std::move(path)), identity_(std::make_shared<Identity>()) {}

void CopyFile::note() const {
  struct stat about{};
  if (::stat(path_.c_str(), &about) == 0 && S_ISREG(about.st_mode)) identity_->is(about);
}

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
  auto* copy = dynamic_cast<const FileImageCopy*>(data);
  if (copy == nullptr || mimeType != pngType) return std::nullopt;
  return copy->file();
}

std::optional<CopyFileReader> CopyFileReader::open(const CopyFile& file, qsizetype largest) {
  // Not blocking: a pipe put in its place mustn't hold the reader.
  int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat about{};
  if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode) || about.st_size > largest || !file.identity_->is(about)) {
    ::close(fd);
    return std::nullopt;
  }
  return CopyFileReader(fd, qsizetype(about.st_size));
}

CopyFileReader::CopyFileReader(CopyFileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

CopyFileReader& CopyFileReader::operator=(CopyFileReader&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(size_, other.size_);
  return *this;
}

CopyFileReader::~CopyFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<QByteArray> CopyFileReader::next(qsizetype most) {
  QByteArray piece(most, Qt::Uninitialized);
  for (;;) {
    ssize_t got = ::read(fd_, piece.data(), std::size_t(most));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    piece.truncate(qsizetype(got));
    return piece;
  }
}

std::optional<QByteArray> CopyFileReader::rest(qsizetype largest) {
  QByteArray all;
  all.reserve(size_);
  for (;;) {
    std::optional<QByteArray> piece = next(qsizetype(1) << 20);
    if (!piece) return std::nullopt;
    if (piece->isEmpty()) return all;
    if (all.size() + piece->size() > largest) return std::nullopt;
    all += *piece;
  }
}

}  // namespace pictrove
