#include "Platform/QtClipboardWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace pictrove {

void QtClipboardWriter::copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) {
  auto* data = new QMimeData;
  data->setData("image/png", png);
  if (file) data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file->string()))});
  QGuiApplication::clipboard()->setMimeData(data);
}

void QtClipboardWriter::copyFile(const std::filesystem::path& file) {
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  QGuiApplication::clipboard()->setMimeData(data);
}

void QtClipboardWriter::copyText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace pictrove
