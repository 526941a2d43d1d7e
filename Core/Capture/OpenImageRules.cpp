/*
 * Sorts handed-over items into images to open and everything else, going by the extension and
 * never by a file's contents.
 */
#include "Core/Capture/OpenImageRules.h"

#include <set>

#include "Core/Base/FilePath.h"
#include "Core/Base/UniformTypes.h"

namespace pictrove::OpenImageRules {

bool isOpenable(std::string_view fileExtension) {
  auto type = UniformTypes::forExtension(fileExtension);
  if (!type) return false;
  for (auto documentType : documentTypes)
    if (UniformTypes::conforms(*type, documentType)) return true;
  return false;
}

Split split(const std::vector<std::string>& items) {
  Split out;
  // The views point into `items`, which outlives this set.
  std::set<std::string_view> seen;
  for (const auto& item : items) {
    if (!seen.insert(item).second) continue;
    bool isFile = item.starts_with('/');
    // Repeats are already gone, so 25 different images give 20 in `images` and a `leftOut` of 5.
    if (!isFile || !isOpenable(FilePath::extension(FilePath::lastComponent(item)))) out.others.push_back(item);
    else if (out.images.size() < mostAtOnce) out.images.push_back(item);
    else ++out.leftOut;
  }
  return out;
}

std::string baseName(std::string_view path) { return FilePath::stem(FilePath::lastComponent(path)); }

}  // namespace pictrove::OpenImageRules
