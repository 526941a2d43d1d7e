#pragma once
// Pictures of a movie at given times, decoded forward, turned upright as the
// movie is shown and scaled to a size. Made for times that ascend: a time
// far ahead or behind seeks, the others decode on from where the last left.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <QImage>

#include "Core/Base/Geometry.h"

namespace pictrove {

class MovieFrames {
 public:
  enum class OpenError { unreadable, noVideo };
  struct Failure {
    OpenError kind = OpenError::unreadable;
    std::string reason;  // libav's, for `unreadable`
  };

  static std::variant<std::unique_ptr<MovieFrames>, Failure> open(const std::filesystem::path& movie);
  ~MovieFrames();

  // Pixels as shown: the stream's size with its rotation applied.
  Size shownSize() const;
  // The container's length in seconds; 0 when unknown.
  double duration() const;

  // The picture showing at `seconds` (the last one that starts by then, or
  // the first one when none does), upright and exactly `width` × `height`;
  // none when no picture decodes.
  std::optional<QImage> at(double seconds, int width, int height);

 private:
  struct State;
  explicit MovieFrames(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace pictrove
