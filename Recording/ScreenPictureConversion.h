#pragma once
// The screen's 32-bit pixels (B, G, R, x) to the encoder's 4:2:0 planes at
// the same size, with the coefficients libswscale uses by default (BT.601,
// limited range), several times faster than its general path, which has no
// vector code for pixels with an unused fourth byte.
#include <cstdint>

namespace pictrove::ScreenPictureConversion {

// Converts the rows [firstRow, firstRow + rowCount) of a picture of even
// `width`; `firstRow` and `rowCount` are even. `planes` and `strides` are
// Y, U and V as in an AVFrame.
void toYuv420(const std::uint8_t* pixels, int stride, int width, int firstRow, int rowCount,
              std::uint8_t* const planes[3], const int strides[3]);

}  // namespace pictrove::ScreenPictureConversion
