/*
 * The argument type picks the direction: an enumerator gives optional text, empty when it has no
 * spelling, while text gives an enumerator, BT.709 when it is not recognised.
 */
#pragma once
// FFmpeg's colour enumerations in CoreMedia's spellings and back.
#include <optional>
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace pictrove::engine::FFmpegTags {

std::optional<std::string> primaries(AVColorPrimaries value);
std::optional<std::string> transferFunction(AVColorTransferCharacteristic value);
std::optional<std::string> matrix(AVColorSpace value);

AVColorPrimaries primaries(const std::string& text);
AVColorTransferCharacteristic transferFunction(const std::string& text);
AVColorSpace matrix(const std::string& text);

}  // namespace pictrove::engine::FFmpegTags
