#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

class QMimeData;

namespace pictrove {

// Puts captures on the clipboard: PNG data, plus the file when there is one.
class ClipboardWriter {
 public:
  virtual ~ClipboardWriter() = default;
  virtual void copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) = 0;
  // The file alone, as a file URL.
  virtual void copyFile(const std::filesystem::path& file) = 0;
  virtual void copyText(const std::string& text) = 0;
  // One item offered in several formats, by MIME type, first preferred.
  virtual void copyFormats(const std::vector<std::pair<std::string, QByteArray>>& formats) = 0;
  // As copyImage, plus "text/markdown" that `markdown` makes only when a
  // program reads it.
  virtual void copyImageWithMarkdown(const QByteArray& png, const std::filesystem::path& file,
                                     std::function<std::string()> markdown) {
    (void)markdown;
    copyImage(png, file);
  }
  // The same text as plain text and as Markdown.
  virtual void copyMarkdown(const std::string& text) { copyText(text); }
  // Whether the clipboard still holds what this writer put there last.
  virtual bool holdsLastCopy() const { return false; }
  // The last copy as this writer keeps it, while the clipboard still holds
  // it; none otherwise. Reading our own copy here never asks the desktop,
  // which on Wayland would ask us back while we wait for its answer.
  virtual const QMimeData* heldCopy() const { return nullptr; }
  // Where the held copy's `mimeType` is a file read when asked rather than
  // bytes kept (heldCopy's data is then empty): its read, to run off the
  // GUI thread, which answers none once the file is gone or no longer the
  // one copied. Null otherwise.
  virtual std::function<std::optional<QByteArray>()> heldFileRead(const std::string& mimeType) const {
    (void)mimeType;
    return nullptr;
  }
  // `done` once the copies asked for so far have been placed, told whether
  // the clipboard holds the last: a desktop may delay a copy or refuse it.
  virtual void whenPlaced(std::function<void(bool held)> done) { done(holdsLastCopy()); }
  // Told on the GUI thread once the clipboard has let go of a copy that
  // holdsLastCopy still answered for: the desktop may tell of the next
  // owner before this writer hears that it lost the clipboard.
  virtual void setReleasedHandler(std::function<void()> released) { (void)released; }
};

}  // namespace pictrove
