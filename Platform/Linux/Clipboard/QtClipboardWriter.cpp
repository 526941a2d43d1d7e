#include "Platform/Linux/Clipboard/QtClipboardWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace pictrove {

namespace {

constexpr const char* markdownMime = "text/markdown";

// Offers Markdown that is only made when a program reads it.
class LazyMarkdown final : public QMimeData {
 public:
  explicit LazyMarkdown(std::function<std::string()> make) : make_(std::move(make)) {}

  QStringList formats() const override {
    QStringList list = QMimeData::formats();
    if (!list.contains(QLatin1String(markdownMime))) list.append(QLatin1String(markdownMime));
    return list;
  }
  bool hasFormat(const QString& mimeType) const override {
    return mimeType == QLatin1String(markdownMime) || QMimeData::hasFormat(mimeType);
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType == QLatin1String(markdownMime) && make_) return QByteArray::fromStdString(make_());
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  std::function<std::string()> make_;
};

}  // namespace

void QtClipboardWriter::put(QMimeData* data) {
  last_ = data;
  place(data);
}

void QtClipboardWriter::place(QMimeData* data) {
  if (selection_ != nullptr && selection_->offered()) return selection_->set(data);
  QGuiApplication::clipboard()->setMimeData(data);
}

bool QtClipboardWriter::holdsLastCopy() const {
  if (!last_) return false;
  if (selection_ != nullptr && selection_->holds(last_.data())) return true;
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard->ownsClipboard() && clipboard->mimeData() == last_.data();
}

const QMimeData* QtClipboardWriter::heldCopy() const { return holdsLastCopy() ? last_.data() : nullptr; }

void QtClipboardWriter::copyImageWithMarkdown(const QByteArray& png, const std::filesystem::path& file,
                                              std::function<std::string()> markdown) {
  auto* data = new LazyMarkdown(std::move(markdown));
  data->setData("image/png", png);
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  put(data);
}

void QtClipboardWriter::copyMarkdown(const std::string& text) {
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(text));
  data->setData(markdownMime, QByteArray::fromStdString(text));
  put(data);
}

void QtClipboardWriter::copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) {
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
  place(data);
}

}  // namespace pictrove
