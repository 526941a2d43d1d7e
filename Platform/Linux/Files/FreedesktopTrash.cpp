/*
 * Sends files to the desktop's trash through Qt and takes them back out with a move that replaces
 * nothing. The path that `moveToTrash` returns is what `putBack` needs, because the matching info
 * file is worked out from it.
 */
#include "Platform/Linux/Files/FreedesktopTrash.h"

#include <QFile>

#include "Platform/Linux/Files/FileMove.h"

namespace pictrove {

std::optional<std::filesystem::path> FreedesktopTrash::moveToTrash(const std::filesystem::path& file,
                                                                   std::error_code& error) {
  error.clear();
  std::error_code missing;
  // `symlink_status` looks at the link itself, so a link whose target is gone can still be
  // trashed.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, missing))) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return std::nullopt;
  }
  QString inTrash;
  if (!QFile::moveToTrash(QString::fromStdString(file.string()), &inTrash)) {
    error = std::make_error_code(std::errc::permission_denied);
    return std::nullopt;
  }
  // The file was trashed but its new place is unknown: the result is empty while `error` stays
  // clear, so callers must tell success by `error`.
  if (inTrash.isEmpty()) return std::nullopt;
  return std::filesystem::path(inTrash.toStdString());
}

std::error_code FreedesktopTrash::putBack(const std::filesystem::path& trashed,
                                          const std::filesystem::path& destination) {
  FileMove::Outcome moved = FileMove::withoutReplacing(trashed, destination);
  // Returning before the info file is touched keeps the trash entry complete when the move fails.
  if (moved.error) return moved.error;
  // "Trash/files/<name>" is described by "Trash/info/<name>.trashinfo".
  std::filesystem::path info = trashed.parent_path().parent_path() / "info" / (trashed.filename().string() + ".trashinfo");
  std::error_code ignored;
  std::filesystem::remove(info, ignored);
  return {};
}

}  // namespace pictrove
