// Another tool's settings as a property list, binary or XML, and the import
// plan made from it.
#include "Core/Import/CleanShotImport.h"
#include "Core/Import/PropertyListBinary.h"
#include "Core/Import/PropertyListXml.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto list = size >= 6 && fuzz::text(data, 6) == "bplist"
                  ? PropertyListBinary::parse(std::span<const std::uint8_t>(data, size))
                  : PropertyListXml::parse(fuzz::text(data, size));
  if (!list) return 0;
  if (const auto* values = std::get_if<PropertyList::Dictionary>(&list->value))
    CleanShotImport::plan(*values, CapturePreferences(), [](const std::string&) { return true; }, false,
                          "/home/someone", {"/home/someone/Pictures/Screenshots", "/home/someone/Videos/Screencasts"});
  return 0;
}
