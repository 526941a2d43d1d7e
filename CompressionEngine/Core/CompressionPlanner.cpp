/*
 * Turns a source and its settings into the numbers for an encode. plan splits on the goal: a
 * quality goal starts from a fixed row and derives the bit rate from the picture, while a size
 * goal starts from the byte limit, takes off overhead and sound, and lets pickGeometry find a
 * picture the rest can carry. After an encode that missed its limit, correctedPlan scales the old
 * rates by the measured overshoot, and ratedPlan works from the limit again with a lower floor.
 * The functions keep no state; a later plan builds on the plan passed in.
 */
#include "CompressionEngine/Core/CompressionPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pictrove::engine::CompressionPlanner {

namespace {

// Results at the last bit depend on the order of these operations: keep each
// formula as it stands.

double plannedDuration(const VideoSourceInfo& source) { return source.duration < 0.1 ? 0.1 : source.duration; }

// Halving before rounding makes the result even: 607.5 becomes 303.75, then 304, then 608. The
// floor of 2 keeps a tiny edge from becoming zero.
std::int64_t evenSize(double x) { return std::max<std::int64_t>(2 * std::llround(x / 2), 2); }

// The lower bound decides in pickGeometry whether a picture gets enough bits; the useful figure
// below is the upper bound, past which targetPlan spends no more.
double minimumBitsPerPixel(VideoCodec codec) { return codec == VideoCodec::h264 ? 0.05 : 0.035; }
double usefulBitsPerPixel(VideoCodec codec) { return codec == VideoCodec::h264 ? 0.14 : 0.10; }

struct QualityRow {
  double bitsPerPixel;
  std::int64_t shortEdgeCap;
  double frameRateCap;
  int audioBitrate;
};

QualityRow qualityRow(QualityMode mode) {
  switch (mode) {
    case QualityMode::better: return {0.10, 2160, 60, 128000};
    case QualityMode::balanced: return {0.07, 1080, 60, 128000};
    case QualityMode::smaller: return {0.05, 720, 30, 96000};
  }
  // Reached only by a value outside the enumerators; it repeats the balanced row.
  return {0.07, 1080, 60, 128000};
}

DynamicRange outputRange(const VideoSourceInfo& source, const CompressionSettings& settings) {
  return source.dynamicRange == DynamicRange::hdr && settings.codec == VideoCodec::hevc && settings.keepHDR
             ? DynamicRange::hdr
             : DynamicRange::sdr;
}

int plannedChannels(const AudioSourceInfo& audio) { return audio.channels >= 2 ? 2 : 1; }

// Takes the highest supported rate that is no more than both the request and the source's own
// rate. With 128000 requested for two channels and a source at 80000, the result is 64000. When
// even the lowest step is too high, that step is used anyway, so a mono source at 32000 gets
// 48000.
AudioPlan capped(int requested, int channels, const AudioSourceInfo& source) {
  std::int64_t wanted = requested;
  if (source.bitrate && *source.bitrate > 0) wanted = std::min<std::int64_t>(wanted, std::int64_t(*source.bitrate));
  auto rates = supportedAudioBitrates(channels);
  int chosen = rates.front();
  for (int rate : rates)
    if (rate <= wanted) chosen = rate;
  return {channels, chosen, 44100};
}

double sourceFrameRate(const VideoSourceInfo& source) { return source.frameRate > 0 ? source.frameRate : 30; }

// Never more than the source's own short edge, so a larger setting can't scale the picture up.
std::int64_t edgeLimit(const VideoSourceInfo& source, const CompressionSettings& settings) {
  std::int64_t s = source.shortEdge();
  return settings.maxShortEdge ? std::min(*settings.maxShortEdge, s) : s;
}

CompressionPlan qualityPlan(const VideoSourceInfo& source, const CompressionSettings& settings, QualityMode mode) {
  QualityRow row = qualityRow(mode);
  double d = plannedDuration(source);
  std::int64_t target = std::min(row.shortEdgeCap, edgeLimit(source, settings));
  // For a 3840 by 2160 source in balanced mode the target is 1080 and the scale 0.5, giving 1920
  // by 1080. The lower bound of 2 prevents a division by zero.
  double scale = double(target) / double(std::max<std::int64_t>(source.shortEdge(), 2));

  CompressionPlan plan;
  plan.width = evenSize(double(source.width) * scale);
  plan.height = evenSize(double(source.height) * scale);
  plan.frameRate = std::min(row.frameRateCap, sourceFrameRate(source));
  if (settings.maxFrameRate) plan.frameRate = std::min(plan.frameRate, *settings.maxFrameRate);
  double codecFactor = settings.codec == VideoCodec::h264 ? 1.0 : 0.7;
  double bitsPerPixel = codecFactor * row.bitsPerPixel;
  // 1920 by 1080 at 30 frames and 0.07 bits per pixel comes to about 4.35 million bits per second.
  // A known source rate then limits this to 85 percent of itself, and the floor is applied last,
  // so it wins over a very low source rate.
  std::int64_t video = std::int64_t(double(plan.width * plan.height) * plan.frameRate * bitsPerPixel);
  if (source.videoBitrate && *source.videoBitrate > 0)
    video = std::min(video, std::int64_t(0.85 * *source.videoBitrate));
  plan.videoBitrate = std::max(video, minimumVideoBitrate);
  if (settings.keepSound && source.audio)
    plan.audio = capped(row.audioBitrate, plannedChannels(*source.audio), *source.audio);
  plan.codec = settings.codec;
  plan.dynamicRange = outputRange(source, settings);
  plan.estimatedBytes = estimate(plan.videoBitrate, plan.audio, d);
  // An unknown source size counts as fits, since there is nothing to compare the estimate with.
  plan.outcome = PlanOutcome::of(source.fileBytes && plan.estimatedBytes >= *source.fileBytes
                                     ? PlanOutcome::Kind::mayGrow
                                     : PlanOutcome::Kind::fits);
  return plan;
}

CompressionPlan targetPlan(const VideoSourceInfo& source, const CompressionSettings& settings, std::int64_t limit) {
  double d = plannedDuration(source);
  std::int64_t budget = std::max<std::int64_t>(limit - overheadBytes(d), 0);
  // Five percent of the budget is held back. For 10,000,000 bytes and 60 seconds the overhead is
  // 96,576, which leaves about 1,254,433 bits per second; stereo sound then gets up to 96000 and
  // the picture the remainder.
  double total = double(budget) * 0.95 * 8 / d;

  CompressionPlan plan;
  if (settings.keepSound && source.audio) {
    int channels = plannedChannels(*source.audio);
    int requested = 48000;
    // Sound steps down with the total rate. Below 300000 it also drops to one channel, because the
    // lowest stereo step, 64000, is above the 48000 requested.
    if (total >= 2000000)
      requested = 128000;
    else if (total >= 800000)
      requested = 96000;
    else if (total >= 300000)
      requested = 64000;
    else
      channels = 1;
    plan.audio = capped(requested, channels, *source.audio);
  }
  std::int64_t video = std::int64_t(total) - (plan.audio ? plan.audio->bitrate : 0);
  bool tooSmall = video < minimumVideoBitrate;
  // Planning goes on at the minimum bit rate, so the plan still has usable numbers, but its
  // estimate may exceed the limit. The outcome carries the size that would be enough.
  if (tooSmall) {
    plan.outcome = PlanOutcome::tooSmall(minimumBytes(source, plan.audio.has_value()));
    video = minimumVideoBitrate;
  }
  Geometry geometry = pickGeometry(source, settings, video, minimumBitsPerPixel(settings.codec), std::nullopt);
  // Keeps a generous limit from being spent on bits the picture can't use: 1280 by 720 at 30
  // frames in H.264 stops near 3.87 million bits per second. The geometry is chosen with the full
  // rate first, so this ceiling never shrinks the picture.
  auto ceiling = std::int64_t(geometry.frameRate * double(geometry.width) * double(geometry.height) *
                              usefulBitsPerPixel(settings.codec));
  if (source.videoBitrate && *source.videoBitrate > 0)
    ceiling = std::min(ceiling, std::int64_t(*source.videoBitrate));
  ceiling = std::max(ceiling, minimumVideoBitrate);
  // Must not run for a target that is too small, or it would overwrite the outcome set above.
  if (!tooSmall)
    plan.outcome = PlanOutcome::of(source.fileBytes && limit >= *source.fileBytes ? PlanOutcome::Kind::alreadyFits
                                                                                    : PlanOutcome::Kind::fits);
  plan.width = geometry.width;
  plan.height = geometry.height;
  plan.frameRate = geometry.frameRate;
  plan.videoBitrate = std::min(ceiling, video);
  plan.codec = settings.codec;
  plan.dynamicRange = outputRange(source, settings);
  plan.estimatedBytes = estimate(plan.videoBitrate, plan.audio, d);
  plan.maximumBytes = limit;
  return plan;
}

}  // namespace

// A fixed part plus 1200 bytes per second, with a negative duration read as zero: 60 seconds give
// 72,000 + 24,576 = 96,576.
std::int64_t overheadBytes(double duration) {
  return std::int64_t(std::ceil(1200 * (duration < 0 ? 0 : duration))) + 24576;
}

// Each list must stay in ascending order: capped starts from the front and keeps the last rate
// that fits.
std::vector<int> supportedAudioBitrates(int channels) {
  if (channels == 1) return {48000, 64000};
  return {64000, 96000, 128000};
}

std::int64_t estimate(std::int64_t videoBitrate, const std::optional<AudioPlan>& audio, double duration) {
  std::int64_t rate = videoBitrate + (audio ? audio->bitrate : 0);
  return std::int64_t(std::ceil(double(rate) * duration * 0.125)) + overheadBytes(duration);
}

// Returns the first acceptable candidate, from the largest edge down. A 1080 source at 60 frames
// tries 1080 at 60 and 30, 720 at 60 and 30, then 540, 480, 360 and 240 at 30.
Geometry pickGeometry(const VideoSourceInfo& source, const CompressionSettings& settings, std::int64_t videoBitrate,
                      double minimumBitsPerPixel, std::optional<double> maximumPixelRate) {
  double limit = sourceFrameRate(source);
  if (settings.maxFrameRate) limit = std::min(*settings.maxFrameRate, limit);
  std::vector<double> rates{limit};
  // The margin above 30 avoids a second candidate that hardly differs from the first, as with a
  // limit of 30.3.
  if (limit > 30.5) rates.push_back(30);
  double low = std::min(30.0, limit);

  std::int64_t shortEdge = source.shortEdge();
  std::int64_t scaleBase = std::max<std::int64_t>(shortEdge, 2);
  std::int64_t e = edgeLimit(source, settings);
  std::vector<std::int64_t> edges{e};
  for (std::int64_t rung : shortEdgeLadder)
    if (rung < e) edges.push_back(rung);

  auto sized = [&](std::int64_t edge, double rate) {
    double k = double(std::min(edge, scaleBase)) / double(scaleBase);
    return Geometry{evenSize(double(source.width) * k), evenSize(double(source.height) * k), rate};
  };
  // A picture passes when the bit rate spread over its pixels per second reaches the minimum. The
  // optional cap is tested first and rules out a picture even if it has enough bits.
  auto acceptable = [&](const Geometry& g) {
    double pixelRate = double(g.width * g.height) * g.frameRate;
    if (maximumPixelRate && pixelRate > *maximumPixelRate) return false;
    return double(videoBitrate) / pixelRate >= minimumBitsPerPixel;
  };
  for (std::int64_t edge : edges) {
    if (edge < 720) continue;
    for (double rate : rates)
      if (Geometry g = sized(edge, rate); acceptable(g)) return g;
  }
  // Below 720 the higher frame rate is given up altogether, so bits go to the size of the picture.
  for (std::int64_t edge : edges) {
    if (edge >= 720) continue;
    if (Geometry g = sized(edge, low); acceptable(g)) return g;
  }
  // Nothing passed, so the smallest candidate is returned without meeting the minimum or the cap.
  // Callers always get a geometry.
  return sized(edges.back(), low);
}

// Runs the budget of targetPlan backwards: 120000 for the picture, plus 48000 with sound, enlarged
// for the five percent held back. For 60 seconds with sound, 1,326,316 + 96,576 = 1,422,892,
// rounded up to 1,423,000.
std::int64_t minimumBytes(const VideoSourceInfo& source, bool keepSound) {
  double d = plannedDuration(source);
  double rate = keepSound && source.audio ? 168000 : 120000;
  auto media = std::int64_t(std::ceil(rate * d * 0.125 / 0.95));
  std::int64_t total = media + overheadBytes(d);
  return (total + 999) / 1000 * 1000;
}

CompressionPlan plan(const VideoSourceInfo& source, const CompressionSettings& settings) {
  if (settings.goal.kind == SizeGoal::Kind::quality) return qualityPlan(source, settings, settings.goal.mode);
  return targetPlan(source, settings, settings.goal.bytes);
}

std::optional<CompressionPlan> correctedPlan(const CompressionPlan& encoded, const VideoSourceInfo& source,
                                             const CompressionSettings& settings, std::int64_t actualBytes) {
  if (!encoded.maximumBytes || actualBytes <= *encoded.maximumBytes) return std::nullopt;
  double d = plannedDuration(source);
  std::int64_t overhead = overheadBytes(d);
  // Overhead is removed from both sides because it doesn't shrink with the bit rate. The factor
  // applies to picture and sound together, but the sound keeps its rate, so the picture bears the
  // whole cut. The 0.92 leaves room for another overshoot.
  double factor = double(*encoded.maximumBytes - overhead) / double(std::max<std::int64_t>(actualBytes - overhead, 1)) *
                  0.92;
  std::int64_t sound = encoded.audio ? encoded.audio->bitrate : 0;
  std::int64_t video = std::int64_t(double(encoded.videoBitrate + sound) * factor) - sound;
  // A second encode is worth making only with a lower picture rate that still reaches the floor.
  if (video < minimumVideoBitrate || video >= encoded.videoBitrate) return std::nullopt;
  double overshoot = double(actualBytes - overhead) / double(std::max<std::int64_t>(encoded.estimatedBytes - overhead, 1));
  std::optional<double> cap;
  // More than 15 percent over the estimate means the encoder didn't hold its rate at this
  // geometry, so pixels per second are cut by the same factor as the bits.
  if (overshoot > 1.15) cap = factor * double(encoded.width) * double(encoded.height) * encoded.frameRate;
  Geometry geometry = pickGeometry(source, settings, video, minimumBitsPerPixel(settings.codec), cap);
  // Sound, codec, dynamic range, outcome and the size limit carry over, so the new plan can be
  // checked against the same limit.
  CompressionPlan next = encoded;
  next.width = geometry.width;
  next.height = geometry.height;
  next.frameRate = geometry.frameRate;
  next.videoBitrate = video;
  next.estimatedBytes = estimate(video, next.audio, d);
  return next;
}

std::optional<CompressionPlan> ratedPlan(const CompressionPlan& encoded, const VideoSourceInfo& source,
                                         const CompressionSettings& settings, std::int64_t actualBytes,
                                         std::optional<std::int64_t> containerBytes) {
  if (!encoded.maximumBytes || actualBytes <= *encoded.maximumBytes) return std::nullopt;
  double d = plannedDuration(source);
  std::int64_t overhead = overheadBytes(d);
  // The index grows a little with another frame structure, and a two-pass
  // encode still runs some percent over its rate this low.
  if (containerBytes && *containerBytes >= 0) overhead = std::min(overhead, *containerBytes * 11 / 10);
  // Starts from the limit, not from the overshoot: `actualBytes` only decides whether a plan is
  // needed. A measured 40,000 container bytes count as 44,000, and are used only if that is below
  // the estimate.
  std::int64_t budget = std::max<std::int64_t>(*encoded.maximumBytes - overhead, 0);
  double total = double(budget) * 0.9 * 8 / d;
  std::int64_t sound = encoded.audio ? encoded.audio->bitrate : 0;
  auto video = std::int64_t(total) - sound;
  if (video < lowestRatedBitrate || video >= encoded.videoBitrate) return std::nullopt;
  Geometry geometry = pickGeometry(source, settings, video, minimumBitsPerPixel(settings.codec), std::nullopt);
  CompressionPlan next = encoded;
  next.width = geometry.width;
  next.height = geometry.height;
  next.frameRate = geometry.frameRate;
  next.videoBitrate = video;
  // estimate adds the standard overhead itself, so that is taken out and replaced by the overhead
  // used for this budget.
  next.estimatedBytes = estimate(video, next.audio, d) - overheadBytes(d) + overhead;
  return next;
}

}  // namespace pictrove::engine::CompressionPlanner
