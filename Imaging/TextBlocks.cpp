#include "Imaging/TextBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "Core/Base/Parallel.h"

namespace pictrove::TextBlocks {

namespace {

constexpr int cell = 4;             // pixels per side of one grid cell
constexpr int edgeContrast = 40;    // grey-level step that counts as an edge
constexpr int joinedGap = 3;        // cells: gaps up to 12 pixels within a line are bridged
constexpr int smallestText = 2;     // cells: nothing under 8 pixels is read
constexpr int margin = 6;           // pixels kept around each piece
constexpr int smallestBand = 8;     // pixels of ink: less is dots or accents of the line below

struct Grid {
  int width = 0, height = 0;
  std::vector<std::uint8_t> ink;  // 1 where the cell holds an edge
  std::uint8_t& at(int x, int y) { return ink[static_cast<std::size_t>(y) * width + x]; }
};

// A contrast step to the right of or below pixel x of `row`.
bool isEdge(const uchar* row, const uchar* below, int x, int right) {
  const int next = x + 1 < right ? row[x + 1] : row[x];
  return std::abs(next - row[x]) > edgeContrast || std::abs(below[x] - row[x]) > edgeContrast;
}

Grid edgeGrid(const QImage& grey) {
  Grid grid;
  grid.width = (grey.width() + cell - 1) / cell;
  grid.height = (grey.height() + cell - 1) / cell;
  grid.ink.assign(static_cast<std::size_t>(grid.width) * grid.height, 0);
  const int w = grey.width(), h = grey.height();
  Parallel::forEach(static_cast<std::size_t>(grid.height), [&](std::size_t cy) {
    int top = static_cast<int>(cy) * cell, bottom = std::min(h, top + cell);
    std::uint8_t* out = grid.ink.data() + cy * grid.width;
    for (int y = top; y < bottom; ++y) {
      const uchar* row = grey.constScanLine(y);
      const uchar* below = y + 1 < h ? grey.constScanLine(y + 1) : row;
      for (int x = 0; x < w; ++x)
        if (isEdge(row, below, x, w)) out[x / cell] = 1;
    }
    // Bridge letter and word gaps so that a line becomes one piece.
    int last = -1;
    for (int x = 0; x < grid.width; ++x) {
      if (!out[x]) continue;
      if (last >= 0 && x - last - 1 <= joinedGap) std::fill(out + last + 1, out + x, std::uint8_t{1});
      last = x;
    }
  });
  return grid;
}

struct Component {
  int x0, y0, x1, y1;  // cells, half-open
  int inked = 0;       // cells with an edge

  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool contains(const Component& o) const {
    return &o != this && o.x0 >= x0 && o.x1 <= x1 && o.y0 >= y0 && o.y1 <= y1;
  }
  // An outline around other pieces: few edges for its size.
  bool isFrame() const { return inked * 8 < width() * height(); }
  // Beside each other on one line: they share at least half the lower one's
  // height and are no further apart than the taller one is high.
  bool sharesLineWith(const Component& o) const {
    int overlap = std::min(y1, o.y1) - std::max(y0, o.y0);
    int gap = std::max(x0, o.x0) - std::min(x1, o.x1);
    return overlap * 2 >= std::min(height(), o.height()) && gap <= std::max(height(), o.height());
  }
  void unite(const Component& o) {
    x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    inked += o.inked;
  }
};

std::vector<Component> components(Grid& grid) {
  std::vector<Component> out;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x) {
      if (grid.at(x, y) != 1) continue;
      Component c{x, y, x + 1, y + 1, 0};
      grid.at(x, y) = 2;
      stack.push_back({x, y});
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        c.x0 = std::min(c.x0, cx), c.x1 = std::max(c.x1, cx + 1);
        c.y0 = std::min(c.y0, cy), c.y1 = std::max(c.y1, cy + 1);
        ++c.inked;
        const int next[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
        for (const auto& n : next)
          if (n[0] >= 0 && n[1] >= 0 && n[0] < grid.width && n[1] < grid.height && grid.at(n[0], n[1]) == 1) {
            grid.at(n[0], n[1]) = 2;
            stack.push_back({n[0], n[1]});
          }
      }
      out.push_back(c);
    }
  return out;
}


// Joins the pieces of one line (words apart by more than a bridged gap,
// dots above letters) until no two pieces share a line.
std::vector<Component> joinedLines(std::vector<Component> pieces) {
  std::vector<Component> done;
  while (!pieces.empty()) {
    Component group = pieces.back();
    pieces.pop_back();
    for (bool grew = true; grew;) {
      grew = false;
      for (auto it = pieces.begin(); it != pieces.end();) {
        if (group.sharesLineWith(*it)) {
          group.unite(*it);
          it = pieces.erase(it);
          grew = true;
        } else {
          ++it;
        }
      }
      auto joined = std::find_if(done.begin(), done.end(), [&](const Component& c) { return group.sharesLineWith(c); });
      if (joined != done.end()) {
        group.unite(*joined);
        done.erase(joined);
        grew = true;
      }
    }
    done.push_back(group);
  }
  return done;
}

}  // namespace

std::vector<QRect> bands(const QImage& grey, const QRect& piece) {
  const QRect area = piece.intersected(QRect(QPoint(0, 0), grey.size()));
  if (grey.isNull() || grey.format() != QImage::Format_Grayscale8 || area.isEmpty()) return {piece};
  const int left = area.left(), right = area.right() + 1, top = area.top(), bottom = area.bottom() + 1;
  // Which rows and which columns hold an edge. A column inked nearly from
  // top to bottom is a rule or a window's border, not text: it would leave
  // no row empty, and the whole window would be read as one block.
  std::vector<int> columnInk(static_cast<std::size_t>(right - left), 0);
  for (int y = top; y < bottom; ++y) {
    const uchar* row = grey.constScanLine(y);
    const uchar* below = y + 1 < grey.height() ? grey.constScanLine(y + 1) : row;
    for (int x = left; x < right; ++x)
      if (isEdge(row, below, x, right)) ++columnInk[static_cast<std::size_t>(x - left)];
  }
  const int ruled = (bottom - top) * 9 / 10;
  std::vector<std::uint8_t> inkedRow(static_cast<std::size_t>(bottom - top), 0);
  std::vector<std::uint8_t> inkedColumn(static_cast<std::size_t>(right - left), 0);
  for (int y = top; y < bottom; ++y) {
    const uchar* row = grey.constScanLine(y);
    const uchar* below = y + 1 < grey.height() ? grey.constScanLine(y + 1) : row;
    for (int x = left; x < right; ++x)
      if (columnInk[static_cast<std::size_t>(x - left)] < ruled && isEdge(row, below, x, right)) {
        inkedRow[static_cast<std::size_t>(y - top)] = 1;
        inkedColumn[static_cast<std::size_t>(x - left)] = 1;
      }
  }
  // Runs of inked rows: the lines.
  struct Run {
    int begin, end;
  };
  std::vector<Run> lines;
  for (int y = 0; y < bottom - top;) {
    if (!inkedRow[static_cast<std::size_t>(y)]) {
      ++y;
      continue;
    }
    int end = y;
    while (end < bottom - top && inkedRow[static_cast<std::size_t>(end)]) ++end;
    lines.push_back({y, end});
    y = end;
  }
  // Marks standing apart from their line (dots and accents above it,
  // underscores below) go with the nearer line.
  for (std::size_t i = 0; i < lines.size() && lines.size() > 1;) {
    if (lines[i].end - lines[i].begin >= smallestBand) {
      ++i;
      continue;
    }
    const bool up = i + 1 == lines.size() ||
                    (i > 0 && lines[i].begin - lines[i - 1].end < lines[i + 1].begin - lines[i].end);
    if (up) {
      lines[i - 1].end = lines[i].end;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      --i;  // the line it joined may still be small
    } else {
      lines[i + 1].begin = lines[i].begin;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (lines.size() < 2) return {piece};
  // A gutter, empty from top to bottom and wider than two of the tallest
  // lines, splits columns that are read one after the other.
  int tallest = 0;
  for (const Run& run : lines) tallest = std::max(tallest, run.end - run.begin);
  int firstInk = 0, lastInk = right - left;
  while (firstInk < lastInk && !inkedColumn[static_cast<std::size_t>(firstInk)]) ++firstInk;
  while (lastInk > firstInk && !inkedColumn[static_cast<std::size_t>(lastInk - 1)]) --lastInk;
  for (int x = firstInk, empty = 0; x < lastInk; ++x) {
    empty = inkedColumn[static_cast<std::size_t>(x)] ? 0 : empty + 1;
    if (empty > 2 * tallest) return {piece};
  }
  // Each band reaches over the empty rows to the lines on either side, and
  // across the piece up to the rules at its sides: a border read with a
  // line comes out as letters glued to its words.
  auto isRule = [&](int x) { return columnInk[static_cast<std::size_t>(x)] >= ruled; };
  int bandLeft = left, bandRight = right;
  for (int x = firstInk - 1; x >= 0; --x)
    if (isRule(x)) {
      bandLeft = left + std::max(x + 1, firstInk - margin);
      break;
    }
  for (int x = lastInk; x < right - left; ++x)
    if (isRule(x)) {
      bandRight = left + std::min(x, lastInk + margin);
      break;
    }
  std::vector<QRect> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int y0 = i == 0 ? area.top() : top + lines[i - 1].end;
    const int y1 = i + 1 == lines.size() ? bottom : top + lines[i + 1].begin;
    out.emplace_back(bandLeft, y0, bandRight - bandLeft, y1 - y0);
  }
  return out;
}

std::vector<QRect> split(const QImage& grey) {
  std::vector<QRect> out;
  if (grey.isNull() || grey.format() != QImage::Format_Grayscale8) return out;
  Grid grid = edgeGrid(grey);
  std::vector<Component> found = components(grid);
  std::vector<Component> pieces;
  for (const auto& c : found)
    if (!(c.isFrame() && std::any_of(found.begin(), found.end(), [&](const Component& o) { return c.contains(o); })))
      pieces.push_back(c);
  pieces = joinedLines(std::move(pieces));
  std::sort(pieces.begin(), pieces.end(),
            [](const Component& a, const Component& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
  const QRect bounds(QPoint(0, 0), grey.size());
  for (const auto& c : pieces) {
    if (c.width() < smallestText || c.height() < smallestText) continue;
    QRect r(c.x0 * cell, c.y0 * cell, c.width() * cell, c.height() * cell);
    out.push_back(r.adjusted(-margin, -margin, margin, margin).intersected(bounds));
  }
  return out;
}

}  // namespace pictrove::TextBlocks
