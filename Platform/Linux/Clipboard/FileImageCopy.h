#pragma once
// The clipboard's copy of a screenshot that has its file: "image/png" is the
// file, read when a program asks for it, off the GUI thread, by whoever
// serves the selection; the bytes aren't kept in memory for as long as the
// clipboard is ours. Offered only where a paste is answered off the GUI
// thread (data-control, a wl_data_source, our own X11 owner): Qt's own
// clipboard would ask for the bytes on it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

#include <QByteArray>
#include <QMimeData>

namespace pictrove {

// Offers "text/markdown" that `make` gives only when a program reads it;
// `make` runs on the GUI thread.
class LazyMarkdown : public QMimeData {
 public:
  explicit LazyMarkdown(std::function<std::string()> make) : make_(std::move(make)) {}

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;
  const std::function<std::string()>& maker() const { return make_; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  std::function<std::string()> make_;
};

// A copy's file, opened off the GUI thread once copied (or by the first
// read, whichever comes first) and held open while copies of it live, so
// that a file saved over by a rename or removed since still reads as what
// was copied; one written over in place (its size or change time moved)
// no longer does. Copies share the one descriptor.
class CopyFile {
 public:
  explicit CopyFile(std::filesystem::path path);
  const std::filesystem::path& path() const { return path_; }
  // Off the GUI thread.
  void note() const;
  // Off the GUI thread: the whole file, or none when it couldn't be opened,
  // was written over in place, or is larger than `largest`.
  std::optional<QByteArray> readAll(qsizetype largest) const;

  struct Identity;

 private:
  friend class CopyFileReader;
  std::filesystem::path path_;
  std::shared_ptr<Identity> identity_;
};

class FileImageCopy final : public LazyMarkdown {
 public:
  // `markdown` may be null: no Markdown is offered then.
  FileImageCopy(CopyFile file, std::function<std::string()> markdown);

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;
  const CopyFile& file() const { return file_; }

  // The file `data` reads `mimeType` from, when it is such a copy.
  static std::optional<CopyFile> fileOf(const QMimeData* data, const QString& mimeType);
  static const QString pngType;

 protected:
  // Never the file's bytes: this runs on the GUI thread.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  CopyFile file_;
};

// A copy's file, read off the GUI thread through its held descriptor
// (never mapped, as a file cut short under us would kill a mapping's
// reader); none when it wasn't a regular file, was written over in place or
// is larger than `largest`.
class CopyFileReader {
 public:
  static std::optional<CopyFileReader> open(const CopyFile& file, qsizetype largest);
  CopyFileReader(CopyFileReader&& other) noexcept;
  CopyFileReader& operator=(CopyFileReader&& other) noexcept;
  ~CopyFileReader();
  // The size it had when opened.
  qsizetype size() const { return size_; }
  // Up to `most` bytes more; empty at the end, none on a failure.
  std::optional<QByteArray> next(qsizetype most);
  // All of what is left; none on a failure or past `largest`.
  std::optional<QByteArray> rest(qsizetype largest);

 private:
  CopyFileReader(std::shared_ptr<const CopyFile::Identity> file, qsizetype size);
  std::shared_ptr<const CopyFile::Identity> file_;
  qsizetype size_ = 0;
  off_t offset_ = 0;
};

}  // namespace pictrove
