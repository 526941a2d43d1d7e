// WebVTT and SubRip caption files read back into cues.
#include "Core/Repro/CaptionFileReader.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pictrove::CaptionFormatter::cues(pictrove::fuzz::text(data, size));
  return 0;
}
