// The repro steps written beside a recording.
#include "Core/Repro/ReproLog.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  if (auto log = ReproLog::decode(fuzz::text(data, size))) {
    if (!ReproLog::decode(log->encoded())) std::abort();
  }
  return 0;
}
