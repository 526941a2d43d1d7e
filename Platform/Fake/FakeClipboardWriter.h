#pragma once
#include "Platform/ClipboardWriter.h"

namespace pictrove {

class FakeClipboardWriter final : public ClipboardWriter {
 public:
  QByteArray png;
  std::optional<std::filesystem::path> file;
  std::string text;
  std::vector<std::pair<std::string, QByteArray>> formats;
  int copies = 0;

  void copyImage(const QByteArray& data, const std::optional<std::filesystem::path>& path) override {
    png = data;
    file = path;
    ++copies;
  }
  void copyFile(const std::filesystem::path& path) override {
    png.clear();
    file = path;
    ++copies;
  }
  void copyText(const std::string& t) override {
    text = t;
    ++copies;
  }
  void copyFormats(const std::vector<std::pair<std::string, QByteArray>>& f) override {
    formats = f;
    ++copies;
  }
};

}  // namespace pictrove
