/*
 * Keeps what was copied in public fields for a test to look at, and counts the copies. The
 * Markdown variants go through `copyImage` and `copyText`, so each still counts as one copy. A
 * copy sets only the fields it concerns; others can hold what an earlier copy left.
 */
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
    markdown = nullptr;
    ++copies;
  }
  void copyFile(const std::filesystem::path& path) override {
    png.clear();
    file = path;
    ++copies;
  }
  void copyText(const std::string& t) override {
    text = t;
    markdown = nullptr;
    ++copies;
  }
  void copyFormats(const std::vector<std::pair<std::string, QByteArray>>& f) override {
    formats = f;
    ++copies;
  }
  void copyImageWithMarkdown(const QByteArray& data, const std::filesystem::path& path,
                             std::function<std::string()> make) override {
    // Comes first because `copyImage` clears `markdown`; in the other order the new maker would be
    // lost. The maker is stored, not called.
    copyImage(data, path);
    markdown = std::move(make);
  }
  void copyMarkdown(const std::string& t) override {
    copyText(t);
    markdownText = t;
  }
  bool holdsLastCopy() const override { return holds; }

  // The lazily made Markdown of the last copy, if it offered one.
  std::function<std::string()> markdown;
  std::string markdownText;
  // Whether nobody else has copied since.
  bool holds = true;
};

}  // namespace pictrove
