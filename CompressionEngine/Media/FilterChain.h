#pragma once
// A libavfilter chain from decoded frames of one shape to filtered frames.
#include <optional>
#include <string>

#include "CompressionEngine/Media/FFmpegHandles.h"

namespace pictrove::engine {

struct FilterChain {
  GraphHandle graph;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;

  // `description` in libavfilter's chain syntax, fed with frames shaped like
  // `first` and stamped in `timeBase`; nothing when it can't be configured.
  static std::optional<FilterChain> make(const AVFrame& first, AVRational timeBase, const std::string& description);
};

}  // namespace pictrove::engine
