/*
 * Builds the clipboard data for each kind of copy and gives it to the selection when that is
 * offered and takes it, else to Qt's clipboard. The copy methods that go through put leave the
 * data in last_, and holdsLastCopy, heldCopy, whenPlaced and heldFileRead judge by that pointer
 * whether our copy is still there. An image whose file the selection can serve goes without its
 * PNG bytes.
 */
#include "Platform/Linux/Clipboard/QtClipboardWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "Background/Background.h"
#include "Platform/ClipboardReader.h"
#include "Platform/Linux/Clipboard/FileImageCopy.h"

namespace pictrove {

void QtClipboardWriter::put(QMimeData* data) {
  // A QPointer: it turns null by itself when the clipboard that owns the data deletes it.
  last_ = data;
  place(data);
}

void QtClipboardWriter::place(QMimeData* data) {
  if (selection_ != nullptr && selection_->offered() && selection_->takes(*data)) return selection_->set(data);
  QGuiApplication::clipboard()->setMimeData(data);
}

bool QtClipboardWriter::holdsLastCopy() const {
  if (!last_) return false;
  if (selection_ != nullptr && selection_->holds(last_.data())) return true;
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard->ownsClipboard() && clipboard->mimeData() == last_.data();
}

const QMimeData* QtClipboardWriter::heldCopy() const { return holdsLastCopy() ? last_.data() : nullptr; }

void QtClipboardWriter::whenPlaced(std::function<void(bool held)> done) {
  if (selection_ == nullptr) return done(holdsLastCopy());
  // Asked once the set has taken or failed, so `held` tells how it went; the writer has to live
  // until then.
  selection_->whenSet([this, done = std::move(done)] { done(holdsLastCopy()); });
}

std::function<std::optional<QByteArray>()> QtClipboardWriter::heldFileRead(const std::string& mimeType) const {
  std::optional<CopyFile> file = FileImageCopy::fileOf(heldCopy(), QString::fromStdString(mimeType));
  if (!file) return nullptr;
  // The function has its own CopyFile and with it the shared descriptor, so it can still read
  // after another copy has replaced this one on the clipboard.
  return [file = *file] { return file.readAll(ClipboardReader::largest); };
}

void QtClipboardWriter::putFile(const std::filesystem::path& file, std::function<std::string()> markdown) {
  // The pool's copy and the one given to the clipboard share one Identity, so what note opens is
  // what a paste reads. The lambda copies `copied` before the move below empties it.
  CopyFile copied(file);
  // What the file is now, so that one put in its place later isn't taken for it.
  Background::run(Background::pool(), [copied] { copied.note(); });
  put(new FileImageCopy(std::move(copied), std::move(markdown)));
}

bool QtClipboardWriter::servesFiles() const {
  return selection_ != nullptr && selection_->offered() && selection_->servesFiles();
}

void QtClipboardWriter::copyImageWithMarkdown(const QByteArray& png, const std::filesystem::path& file,
                                              std::function<std::string()> markdown) {
  if (servesFiles()) return putFile(file, std::move(markdown));
  auto* data = new LazyMarkdown(std::move(markdown));
  data->setData("image/png", png);
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  put(data);
}

void QtClipboardWriter::copyMarkdown(const std::string& text) {
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(text));
  data->setData("text/markdown", QByteArray::fromStdString(text));
  put(data);
}

void QtClipboardWriter::copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) {
  if (file && servesFiles()) return putFile(*file, nullptr);
  auto* data = new QMimeData;
  data->setData("image/png", png);
  if (file) data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file->string()))});
  put(data);
}

void QtClipboardWriter::copyFile(const std::filesystem::path& file) {
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  put(data);
}

void QtClipboardWriter::copyText(const std::string& text) {
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(text));
  put(data);
}

void QtClipboardWriter::copyFormats(const std::vector<std::pair<std::string, QByteArray>>& formats) {
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : formats) {
    // Programs that ask for plain text by its older names get it too.
    if (type == "text/plain") data->setText(QString::fromUtf8(bytes));
    else data->setData(QString::fromStdString(type), bytes);
  }
  // Past put, so last_ isn't set and holdsLastCopy doesn't answer for these formats.
  place(data);
}

}  // namespace pictrove
