/*
 * Places two panels, their labels and the margins on a canvas of limited size. Image sizes are
 * first made whole, then the smaller image gives a shared length s: the panels' height side by
 * side, their width when stacked. A layout function turns s into a complete layout, and fitted
 * calls it again with a smaller s while the canvas is too large. The automatic arrangement builds
 * both layouts and compares their shapes.
 */
#include "Core/Pairs/PairLayout.h"

#include <algorithm>
#include <cmath>

namespace pictrove {

namespace {

double whole(double x) { return std::round(x); }
// With 1.0 as the first argument, std::max also returns 1 for NaN. Image sides of at least 1 keep
// the divisions below away from zero.
double atLeastOne(double x) { return std::max(1.0, x); }
Size wholeSize(Size s) { return {atLeastOne(whole(s.width)), atLeastOne(whole(s.height))}; }

// Label and spacing sizes grow with the shared panel length s.
struct Metrics {
  double margin, labelHeight, fontSize, radius, gap;
  explicit Metrics(double s) {
    // Up to s 600 the base sizes hold; 900 gives k 1.5 and a margin of 42; from 2400 on nothing
    // grows further.
    double k = std::clamp(s / 600, 1.0, 4.0);
    margin = whole(28 * k);
    labelHeight = whole(34 * k);
    fontSize = whole(17 * k);
    radius = whole(10 * k);
    gap = whole(24 * k);
  }
  // The radius is also the space between label and panel, passed on as labelGap.
  // PairLayout::labelOrigin subtracts the same amounts, so the label starts exactly at the margin.
  double panelTop() const { return margin + labelHeight + radius; }
};

PairLayout withMetrics(const Metrics& m) {
  PairLayout layout;
  layout.labelHeight = m.labelHeight;
  layout.fontSize = m.fontSize;
  layout.cornerRadius = m.radius;
  layout.labelGap = m.radius;
  return layout;
}

double widthAtHeight(Size image, double s) { return atLeastOne(whole(s * image.width / image.height)); }
double heightAtWidth(Size image, double s) { return atLeastOne(whole(s * image.height / image.width)); }

PairLayout sideBySide(Size before, Size after, double s) {
  Metrics m(s);
  PairLayout layout = withMetrics(m);
  double y = m.panelTop();
  layout.before = {m.margin, y, widthAtHeight(before, s), s};
  layout.after = {layout.before.maxX() + m.gap, y, widthAtHeight(after, s), s};
  layout.canvas = {layout.after.maxX() + m.margin, s + y + m.margin};
  layout.stacked = false;
  return layout;
}

PairLayout stackedLayout(Size before, Size after, double s) {
  Metrics m(s);
  PairLayout layout = withMetrics(m);
  layout.before = {m.margin, m.panelTop(), s, heightAtWidth(before, s)};
  // The second label sits between the panels, so its height and spacing are added below the gap.
  layout.after = {m.margin, layout.before.maxY() + m.gap + m.labelHeight + m.radius, s, heightAtWidth(after, s)};
  layout.canvas = {2 * m.margin + s, layout.after.maxY() + m.margin};
  layout.stacked = true;
  return layout;
}

PairLayout alternatingLayout(Size before, Size after, double s) {
  Metrics m(s);
  PairLayout layout = withMetrics(m);
  double bw = widthAtHeight(before, s), aw = widthAtHeight(after, s);
  double w = std::max(bw, aw);
  double y = m.panelTop();
  // Rounding down keeps the panel on whole pixels: 5 spare pixels leave 2 on the left and 3 on the
  // right.
  layout.before = {m.margin + std::floor((w - bw) * 0.5), y, bw, s};
  layout.after = {m.margin + std::floor((w - aw) * 0.5), y, aw, s};
  layout.canvas = {2 * m.margin + w, s + y + m.margin};
  layout.stacked = false;
  return layout;
}

// Shrinks the shared length until the canvas fits; the metrics grow with it,
// so the first estimate may still be a little too large.
template <class Make>
PairLayout fitted(double s, double maximumSide, const Make& make) {
  PairLayout layout = make(s);
  auto larger = [](const PairLayout& l) { return std::max(l.canvas.width, l.canvas.height); };
  if (larger(layout) <= maximumSide) return layout;
  // Below s 600 the margins stop shrinking, so scaling in proportion can fall short. Two 2000 ×
  // 2000 images side by side with a limit of 1200 start 4266 wide; the estimate 562 still gives
  // 1204, and the loop steps down to 560, which gives 1200.
  s = atLeastOne(std::floor(s * maximumSide / larger(layout)));
  layout = make(s);
  while (larger(layout) > maximumSide && s > 1) layout = make(--s);
  return layout;
}

double aspectDistance(const PairLayout& layout) {
  // The logarithm weighs ratios evenly: 0.8 and 3.2 are equally far from 1.6, being half and twice
  // as much.
  return std::abs(std::log(layout.canvas.width / layout.canvas.height / PairLayout::targetAspect));
}

}  // namespace

PairLayout PairLayout::make(Size before, Size after, PairArrangement arrangement, double maximumSide) {
  Size b = wholeSize(before), a = wholeSize(after);
  auto side = [&] {
    // The smaller height is shared, so neither panel is enlarged: 800 and 600 give 600.
    return fitted(std::min(b.height, a.height), maximumSide, [&](double s) { return sideBySide(b, a, s); });
  };
  auto stack = [&] {
    return fitted(std::min(b.width, a.width), maximumSide, [&](double s) { return stackedLayout(b, a, s); });
  };
  switch (arrangement) {
    case PairArrangement::sideBySide: return side();
    case PairArrangement::stacked: return stack();
    case PairArrangement::automatic: break;
  }
  PairLayout sideLayout = side(), stackLayout = stack();
  // A tie goes to side by side.
  return aspectDistance(stackLayout) < aspectDistance(sideLayout) ? stackLayout : sideLayout;
}

PairLayout PairLayout::alternating(Size before, Size after, double maximumSide) {
  Size b = wholeSize(before), a = wholeSize(after);
  return fitted(std::min(b.height, a.height), maximumSide, [&](double s) { return alternatingLayout(b, a, s); });
}

}  // namespace pictrove
