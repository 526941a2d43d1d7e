#pragma once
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

}  // namespace pictrove::HeifDerivedImages
