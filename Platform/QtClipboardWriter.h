#pragma once
#include "Platform/ClipboardWriter.h"

namespace pictrove {

// The desktop clipboard: image/png, the file as text/uri-list, and the
// decoded image for programs that ask for pixels.
class QtClipboardWriter final : public ClipboardWriter {
 public:
  void copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) override;
  void copyText(const std::string& text) override;
};

}  // namespace pictrove
