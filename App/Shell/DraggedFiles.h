#pragma once
// The local files a drag over a window of ours names, for the windows that
// take dropped files. Another program's list is read through the desktop's
// DropReader and parsed off the GUI thread as the drag comes in, so that
// neither its source nor a list of many thousand files holds up a window;
// a list of our own drag is our own object, read at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>

#include "Background/Background.h"

class QDropEvent;

namespace pictrove {

class DropReader;

class DraggedFiles final : public QObject {
  Q_OBJECT

 public:
  using Files = std::vector<std::filesystem::path>;

  // `reader` outlives this.
  explicit DraggedFiles(DropReader& reader);

  // A drag came in (QDragEnterEvent): its list is read from now on, and the
  // read of the one before, and any drop waiting on it, ends.
  void entered(const QDropEvent& drag);
  // It moved (QDragMoveEvent): read anew where the reader tells it is
  // another drag than the one that entered.
  void moved(const QDropEvent& drag);
  // It left without a drop.
  void left();
  // The local files it names, once read; none while it is read, or when it
  // couldn't be (a source silent past the deadline, a list too long): then
  // `failed` says so.
  const std::optional<Files>& files() const { return files_; }
  bool reading() const { return reading_; }
  bool failed() const { return !reading_ && !files_; }
  // The drop: `then` has its files now when they are known, else once they
  // are read, and never when they can't be.
  void dropped(std::function<void(const Files&)> then);
  // Told on the GUI thread as a read ends.
  std::function<void()> read;

 private:
  void settle(std::optional<Files> files);

  DropReader& reader_;
  std::optional<Files> files_;
  bool reading_ = false;
  std::uint32_t drag_ = 0;
  std::function<void(const Files&)> drop_;
  Background::Owner reads_;
};

}  // namespace pictrove
