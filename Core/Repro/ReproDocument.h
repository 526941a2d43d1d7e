#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Repro/ReproLog.h"
#include "Core/Repro/ReproSteps.h"
#include "Core/Base/TimeZone.h"

namespace pictrove {

// What every repro export renders.
struct ReproDocument {
  std::string title;  // as typed; may be empty
  ReproLog log;
  ReproSteps steps;
  std::string recordingName;  // file name with extension
  std::optional<double> duration;
  std::vector<std::string> keyFrames;  // one picture name per step, in step order
  TimeZone timeZone;

  // The trimmed title, or the suggested one when it is blank.
  std::string heading() const;
  // The system, the applications the steps name, and who recorded it when.
  std::vector<std::string> environment() const;
  // `date` in `format`, "en_US_POSIX", in the document's zone.
  std::string formatted(Date date, std::string_view format) const;
};

}  // namespace pictrove
