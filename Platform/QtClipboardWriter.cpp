/*
 * Puts images, files, text or several formats at once on the desktop clipboard. Each setMimeData
 * call replaces the whole contents and takes ownership of the object, so all the formats of one
 * copy go into a single QMimeData, which is not deleted here.
 */
#include "Platform/QtClipboardWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace pictrove {

void QtClipboardWriter::copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) {
  auto* data = new QMimeData;
  data->setData("image/png", png);
  // The URL list comes on top of the PNG, so that a program can paste either the picture or the
  // file.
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

void QtClipboardWriter::copyFormats(const std::vector<std::pair<std::string, QByteArray>>& formats) {
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : formats) {
    // Programs that ask for plain text by its older names get it too.
    if (type == "text/plain") data->setText(QString::fromUtf8(bytes));
    else data->setData(QString::fromStdString(type), bytes);
  }
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace pictrove
