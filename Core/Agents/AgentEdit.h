#pragma once
// One edit of a capture; every edit writes a new file.
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Agents/AgentBeautify.h"
#include "Core/Agents/AgentMark.h"
#include "Core/Agents/AgentResize.h"
#include "Core/Annotation/AnnotationColor.h"
#include "Core/Base/Geometry.h"

namespace pictrove {

struct AgentEdit {
  // The part to keep, in image pixels.
  struct Crop {
    Rect rect;
    friend bool operator==(const Crop&, const Crop&) = default;
  };
  // Marks drawn in one colour.
  struct Annotate {
    std::vector<AgentMark> marks;
    AnnotationColor color = AnnotationColor::red;
    friend bool operator==(const Annotate&, const Annotate&) = default;
  };
  // Regions hidden besides what the sensitive-info finder sees.
  struct Redact {
    std::vector<Rect> regions;
    friend bool operator==(const Redact&, const Redact&) = default;
  };
  struct Resize {
    AgentResize resize;
    friend bool operator==(const Resize&, const Resize&) = default;
  };
  // A size to fit under in megabytes; an image quality from 0.1 to 1.
  struct Compress {
    std::optional<double> targetMB;
    std::optional<double> quality;
    friend bool operator==(const Compress&, const Compress&) = default;
  };
  struct Beautify {
    AgentBeautify options;
    friend bool operator==(const Beautify&, const Beautify&) = default;
  };

  std::variant<Crop, Annotate, Redact, Resize, Compress, Beautify> value;

  // "crop", "annotate", "redact", "resize", "compress" or "beautify".
  std::string_view name() const;

  friend bool operator==(const AgentEdit&, const AgentEdit&) = default;
};

}  // namespace pictrove
