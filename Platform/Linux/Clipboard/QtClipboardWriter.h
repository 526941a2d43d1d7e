#pragma once
#include <utility>

#include <QPointer>

#include "Platform/ClipboardWriter.h"
#include "Platform/Linux/Clipboard/ClipboardSelection.h"

class QMimeData;

namespace pictrove {

// The desktop clipboard: image/png and the file as text/uri-list. Where the
// selection reads a copy's file when asked, a screenshot's PNG is its file;
// else the PNG bytes are offered as they are. No decoded copy of a large
// screenshot is kept in memory for as long as we own the clipboard.
class QtClipboardWriter final : public ClipboardWriter {
 public:
  // Copies go to `selection` where it is offered, else to Qt's clipboard.
  explicit QtClipboardWriter(ClipboardSelection* selection = nullptr) : selection_(selection) {}

  void copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) override;
  void copyFile(const std::filesystem::path& file) override;
  void copyText(const std::string& text) override;
  void copyFormats(const std::vector<std::pair<std::string, QByteArray>>& formats) override;
  void copyImageWithMarkdown(const QByteArray& png, const std::filesystem::path& file,
                             std::function<std::string()> markdown) override;
  void copyMarkdown(const std::string& text) override;
  bool holdsLastCopy() const override;
  const QMimeData* heldCopy() const override;
  void whenPlaced(std::function<void(bool held)> done) override;
  void setReleasedHandler(std::function<void()> released) override {
    if (selection_ != nullptr) selection_->setLostHandler(std::move(released));
  }
  std::function<std::optional<QByteArray>()> heldFileRead(const std::string& mimeType) const override;

 private:
  void put(QMimeData* data);
  void place(QMimeData* data);
  void putFile(const std::filesystem::path& file, std::function<std::string()> markdown);
  // Whether a screenshot's copy can be its file, read when asked.
  bool servesFiles() const;
  ClipboardSelection* selection_;
  QPointer<QMimeData> last_;
};

}  // namespace pictrove
