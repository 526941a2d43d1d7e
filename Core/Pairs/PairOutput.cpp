#include "Core/Pairs/PairOutput.h"

#include "Core/Base/FilePath.h"

namespace pictrove::PairOutput {

std::string baseName(std::string_view afterFileName) {
  std::string_view name = afterFileName;
  // Everything from the last dot is the extension, so ".png" alone leaves nothing.
  if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return (name.empty() ? std::string("Capture") : std::string(name)) + " before and after";
}

std::string markdown(std::string_view file, bool gif) {
  // The link target sits between angle brackets, which may not hold another
  // angle bracket or a line break; those are percent-encoded.
  std::string name;
  for (char c : FilePath::lastComponent(file)) {
    switch (c) {
      case '>': name += "%3E"; break;
      case '<': name += "%3C"; break;
      case '\n': name += "%0A"; break;
      case '\r': name += "%0D"; break;
      default: name += c;
    }
  }
  std::string alt = gif ? "Before and after, alternating" : "Before and after";
  return "### Before and after\n\n![" + alt + "](<" + name + ">)\n";
}

}  // namespace pictrove::PairOutput
