#pragma once
#include <filesystem>
#include <optional>

#include <QImage>

namespace pictrove {

// A file made for a drag out of the editor, with the picture the drag shows.
struct DragFile {
  std::filesystem::path file;
  std::optional<QImage> thumbnail;
};

}  // namespace pictrove
