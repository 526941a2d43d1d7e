#pragma once
#include <filesystem>
#include <optional>
#include <variant>

#include <QImage>

#include "Core/AI/RecognizedPage.h"
#include "Imaging/RecognitionError.h"
#include "Core/AI/RecognizedText.h"

namespace pictrove::TextReader {

// The text of an upright image as a page of lines in reading order, boxes
// normalised with the origin at the bottom left.
std::variant<RecognizedPage, RecognitionError> read(const QImage& image, bool correctsLanguage);

// The same of an image file, the engines loading while it is decoded;
// nothing when the file can't be loaded.
std::optional<std::variant<RecognizedPage, RecognitionError>> readFile(const std::filesystem::path& path,
                                                                       bool correctsLanguage);

// The page of text that was already recognised, without reading it again.
RecognizedPage page(const RecognizedText& text);

}  // namespace pictrove::TextReader
