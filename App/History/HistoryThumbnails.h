#pragma once
// The History window's thumbnails by entry id: decoded small (a screenshot
// scaled while it is read, upright; a recording's first frame) on a pool of
// its own, kept in a memory cache of bounded size and on disk under the
// cache folder, keyed by the file's path, size and modification time, so a
// window opened again or a tile scrolled back shows its picture at once.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include <QCache>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QObject>
#include <QString>

#include "Core/History/HistoryEntry.h"

namespace pictrove {

class HistoryThumbnails final : public QObject {
  Q_OBJECT

 public:
  // Longer side of a screenshot's picture; a recording's fits a 600 square.
  static constexpr int screenshotPixels = 480;
  static constexpr int recordingPixels = 600;

  struct Options {
    // Where pictures are kept between runs (0700, files 0600); empty keeps none.
    std::filesystem::path diskFolder;
    // What the pictures in memory may take at most.
    std::int64_t memoryBytes = 128ll << 20;
    // What the pictures on disk may take; trimmed, least recently used
    // first, on the pool when the window opens.
    std::int64_t diskBytes = 256ll << 20;
    int threads = 0;  // 0: one per core
    // A recording's first frame, upright, within the given square.
    std::function<std::optional<QImage>(const std::filesystem::path&, int)> firstFrame;
  };

  explicit HistoryThumbnails(Options options, QObject* parent = nullptr);
  ~HistoryThumbnails() override;

  // The picture made for the entry, or null while there is none.
  const QImage* image(const Uuid& id) const;
  bool isLoading(const Uuid& id) const { return loading_.contains(key(id)); }

  // Asks for the entry's picture from `file` (none: nothing happens). Once
  // per id while a load runs or waits; the last asked is made first.
  void load(const HistoryEntry& entry, const std::optional<std::filesystem::path>& file);
  // Drops waiting loads of entries not in `wanted` (tiles scrolled away);
  // loads already running finish and are kept.
  void keepOnly(const std::set<Uuid>& wanted);

  // The decoding itself, on any thread: longer side at most `pixels`,
  // orientation applied, never an embedded preview.
  static std::optional<QImage> decodeImage(const std::filesystem::path& file, int pixels);
  // The file under which a picture of `file` as it is now is kept; none
  // when the file can't be looked at.
  static std::optional<std::filesystem::path> diskName(const std::filesystem::path& folder,
                                                       const std::filesystem::path& file);
  // Removes kept pictures, least recently used first, until those left take
  // at most `bytes`. A picture's use is its modification time, set when it
  // is read (access times are often not kept).
  static void trimDisk(const std::filesystem::path& folder, std::int64_t bytes);

 Q_SIGNALS:
  void imageReady(const QString& id);

 private:
  struct Request {
    QString id;
    CaptureKind kind;
    std::filesystem::path file;
  };
  static QString key(const Uuid& id) { return QString::fromStdString(id.string()); }
  void startWaiting();
  void finished(const QString& id, std::optional<QImage> image);
  // On a worker: from the kept picture, else decoded and kept.
  static std::optional<QImage> make(const Options& options, const Request& request);

  Options options_;
  QCache<QString, QImage> images_;
  QSet<QString> loading_;
  std::deque<Request> waiting_;
  int running_ = 0;
};

}  // namespace pictrove
