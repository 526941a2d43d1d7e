/*
 * Sweeps one folder for stale temporary files, recognising them by the name checks of the two
 * writers and deleting by age.
 */
#include "Core/Base/LeftoverFiles.h"

#include "Core/Base/AtomicFile.h"
#include "Core/Base/NewFile.h"

namespace pictrove::LeftoverFiles {

std::size_t remove(const std::filesystem::path& folder, std::chrono::seconds age) {
  namespace fs = std::filesystem;
  std::size_t removed = 0;
  std::error_code error;
  const auto before = fs::file_time_type::clock::now() - age;
  // A folder that can't be opened gives 0; an error while stepping ends the sweep with the count
  // so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!NewFile::isTemporaryName(name) && !AtomicFile::isTemporaryName(name)) continue;
    std::error_code fileError;
    // is_regular_file follows links, so links need their own test.
    if (!it->is_regular_file(fileError) || it->is_symlink(fileError)) continue;
    auto changed = fs::last_write_time(it->path(), fileError);
    if (fileError || changed > before) continue;
    if (fs::remove(it->path(), fileError)) ++removed;
  }
  return removed;
}

}  // namespace pictrove::LeftoverFiles
