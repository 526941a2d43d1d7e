#pragma once

namespace pictrove {

// What a file dropped onto the notch does.
enum class DroppedFileAction { annotate, compress, unsupported };

}  // namespace pictrove
