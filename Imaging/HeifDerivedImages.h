#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QSize>

namespace pictrove::HeifDerivedImages {

// The output sizes that the grid and overlay items of a HEIF file declare in
// their own data. The decoder sizes its canvas from these, not from the
// item's 'ispe' property, so a small file can declare a canvas of hundreds of
// megapixels behind an image that looks tiny. An empty list when the file has
// no derived items; nothing when a derived item's data can't be found or read.
std::optional<std::vector<QSize>> outputSizes(const QByteArray& bytes);

// What decoding the primary image makes, read from the item properties before
// the decoder allocates anything: the largest single picture the HEVC
// parameter sets of the coded items it reaches declare (the decoder sizes its
// pictures from these, not from 'ispe'), and the pixels of all the pictures
// decoded for it: every tile of a grid as often as it is referenced, the
// images an overlay or identity derives from, and an alpha plane. Nothing
// when the file can't be read that far, or references nest past reason.
struct DecodeCost {
  std::uint64_t largestPicture = 0;
  std::uint64_t totalPixels = 0;
};
std::optional<DecodeCost> decodeCost(const QByteArray& bytes);

}  // namespace pictrove::HeifDerivedImages
