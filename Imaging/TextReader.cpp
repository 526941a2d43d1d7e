/*
 * Turns recognised text into a page of lines; reading a file decodes it to an image, then goes the
 * same way as an image passed in.
 */
#include "Imaging/TextReader.h"

#include <QBuffer>
#include <QImageReader>

#include "Imaging/ImageExporter.h"
#include "Imaging/PngDecoder.h"
#include "Imaging/TextRecognition.h"

namespace pictrove::TextReader {

// Line order is kept, but only text and box are copied: angles and character boxes are dropped.
RecognizedPage page(const RecognizedText& text) {
  std::vector<RecognizedLine> lines;
  lines.reserve(text.lines.size());
  for (const auto& line : text.lines) lines.push_back({line.text, line.box});
  return RecognizedPage(std::move(lines));
}

std::variant<RecognizedPage, RecognitionError> read(const QImage& image, bool correctsLanguage) {
  auto recognized = TextRecognition::recognize(image, correctsLanguage);
  if (auto* error = std::get_if<RecognitionError>(&recognized)) return *error;
  return page(std::get<RecognizedText>(recognized));
}

std::optional<std::variant<RecognizedPage, RecognitionError>> readFile(const std::filesystem::path& path,
                                                                       bool correctsLanguage) {
  std::optional<QByteArray> bytes = ImageExporter::readFile(path);
  if (!bytes) return std::nullopt;
  {
    // The size from the file's header; one Qt can't tell prepares nothing.
    QBuffer header;
    header.setData(*bytes);
    header.open(QIODevice::ReadOnly);
    // Needs the same flag as the read below, since engines are kept apart by it. A height of 1000
    // asks for 1 + 1000 / 200 = 6 engines, capped at the thread count.
    TextRecognition::prepare(correctsLanguage, QImageReader(&header).size());
  }
  // A screenshot's PNG by the quick decoder, the rest as every image.
  std::optional<QImage> image = PngDecoder::decode(*bytes);
  if (!image) image = ImageExporter::decode(*bytes);
  if (!image) return std::nullopt;
  // A recognition failure is an error inside the optional, never an empty one.
  return read(*image, correctsLanguage);
}

}  // namespace pictrove::TextReader
