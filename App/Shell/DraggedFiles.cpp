/*
 * Follows one drag at a time from entry to drop. The list ends up in files_, at once for our own
 * drag or one without URLs, else through settle after a read and a parse in the background. A drop
 * that comes before the list waits in drop_ until settle runs it.
 */
#include "App/Shell/DraggedFiles.h"

#include <utility>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "App/Shell/ClipboardContents.h"
#include "Platform/DropReader.h"

namespace pictrove {

DraggedFiles::DraggedFiles(DropReader& reader) : reader_(reader) {}

void DraggedFiles::entered(const QDropEvent& drag) {
  reads_.cancelAll();
  drop_ = nullptr;
  reading_ = false;
  files_.reset();
  drag_ = reader_.drag();
  const QMimeData* data = drag.mimeData();
  if (data == nullptr || !data->hasUrls()) return (void)(files_ = Files{});
  // Qt gives a source only for a drag begun in this application.
  if (drag.source() != nullptr) {
    Files ours;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) ours.emplace_back(url.toLocalFile().toStdString());
    return (void)(files_ = std::move(ours));
  }
  reading_ = true;
  reader_.bytes(*data, "text/uri-list", ClipboardContents::largestList, reads_, [this](DropReader::Bytes list) {
    auto* bytes = std::get_if<QByteArray>(&list);
    if (bytes == nullptr) return settle(std::nullopt);
    Background::run(
        Background::pool(), reads_,
        [bytes = std::move(*bytes)]() mutable {
          ClipboardContents::Offer named;
          ClipboardContents::readList(std::exchange(bytes, {}), named);
          return std::move(named.files);
        },
        [this](Files parsed) { settle(std::move(parsed)); });
  });
}

void DraggedFiles::moved(const QDropEvent& drag) {
  if (reader_.drag() != drag_) entered(drag);
}

void DraggedFiles::left() {
  // A drop waiting for its list keeps it coming.
  if (drop_) return;
  reads_.cancelAll();
  reading_ = false;
  files_.reset();
}

void DraggedFiles::dropped(std::function<void(const Files&)> then) {
  if (files_) return then(*files_);
  // With no list and no read under way, the drop is ignored.
  if (reading_) drop_ = std::move(then);
}

void DraggedFiles::settle(std::optional<Files> files) {
  reading_ = false;
  files_ = std::move(files);
  // Taken out of drop_ before it runs, so it runs once at most; a failed read discards it.
  if (auto drop = std::exchange(drop_, nullptr); drop && files_) drop(*files_);
  if (read) read();
}

}  // namespace pictrove
