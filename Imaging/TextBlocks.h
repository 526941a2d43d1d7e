#pragma once
#include <vector>

#include <QImage>
#include <QRect>

namespace pictrove::TextBlocks {

// Pieces of a screen image that can be read independently of one another:
// runs of contrast edges joined across letter and word gaps (a line or a
// block of text, an icon, a chart), each with a small margin. Frames that
// only surround other pieces (window outlines, panels) are left out, as
// are pieces too small to hold text. The result depends only on the image
// and comes in reading order, top to bottom, then left to right.
std::vector<QRect> split(const QImage& grey);

// A tall piece cut across, at rows free of contrast edges, into bands of a
// line or a few, top to bottom, that can be read apart from one another;
// each band takes the empty rows on both sides of it. A piece with no such
// rows, or with a gutter down it (columns, which must be read one after
// the other), comes back whole. `grey` as for `split`.
std::vector<QRect> bands(const QImage& grey, const QRect& piece);

}  // namespace pictrove::TextBlocks
