#pragma once
#include <string_view>

namespace pictrove {

// Why text or faces could not be found in an image.
enum class RecognitionError { textUnavailable, textFailed, facesUnavailable, facesFailed };

std::string_view message(RecognitionError error);

}  // namespace pictrove
