/*
 * Reads a movie's facts and cuts a time range out of it. trim checks the range and the streams
 * first, then takes one of two paths: packets are copied as they are when MP4 can carry the
 * picture and sound codecs, otherwise reencode decodes and encodes the range. The copy starts at a
 * key frame and shifts timestamps so that the asked start becomes zero, which leaves the lead-in
 * samples with negative times. The second field of the Result tells the paths apart: true for a
 * copy, false for a new encoding.
 */
#include "Recording/RecordingTrimmer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CompressionEngine/Core/CompressionPlanner.h"
#include "CompressionEngine/Media/Transcoder.h"
#include "CompressionEngine/Media/VideoInspector.h"
#include "Core/Base/PrivateDirectory.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Recording/StreamCopy.h"

extern "C" {
#include <libavutil/display.h>
}

namespace pictrove::RecordingTrimmer {

namespace {

TrimError failed(std::string reason) { return {TrimError::Kind::failed, std::move(reason)}; }

bool hasVideo(AVFormatContext* input) {
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return true;
  return false;
}

// Whether MP4 can carry every picture and sound stream as it is.
bool copiesIntoMP4(AVFormatContext* input) {
  const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* p = input->streams[i]->codecpar;
    // Subtitle, data and other streams don't count, so they never force a new encoding.
    if (p->codec_type != AVMEDIA_TYPE_VIDEO && p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // The query answers 1 for yes, 0 for no and a negative code when it can't tell. Not knowing is
    // treated as no, which leads to the slower path instead of a copy that might be refused.
    if (avformat_query_codec(mp4, p->codec_id, FF_COMPLIANCE_NORMAL) != 1) return false;
  }
  return true;
}

// The range encoded again, at the best quality and the source's size and
// rate, for streams an MP4 can't carry as they are. The encoder writes a
// file beside the destination, moved into place without replacing anything.
std::variant<Result, TrimError> reencode(const std::filesystem::path& source, double start, double end,
                                         const std::filesystem::path& destination) {
  auto inspected = engine::VideoInspector::inspect(source);
  if (auto* failure = std::get_if<engine::EngineFailure>(&inspected)) return failed(failure->message());
  const auto& video = std::get<engine::InspectedVideo>(inspected);
  // An end past the movie is pulled back: in a 10 second movie, 8 to 15 becomes 8 to 10. A start
  // past it, as in 12 to 15, becomes 12 to 10 and is refused as empty below.
  engine::TrimRange range{start, std::min(end, video.info.duration)};
  if (!(range.end > range.start)) return TrimError{TrimError::Kind::emptyRange, {}};
  engine::CompressionSettings settings;
  settings.goal = engine::SizeGoal::quality(engine::QualityMode::better);
  settings.keepSound = true;

  engine::Transcoder::Job job;
  job.source = source;
  job.destination = destination;
  // Appends to the file name without a separator, so "a.mp4" is encoded as "a.mp4.part" in the
  // same folder.
  job.destination += ".part";
  // Planned from the facts of the range alone and not of the whole movie.
  job.plan = engine::CompressionPlanner::plan(video.info.trimmed(range), settings);
  job.color = video.color;
  job.trim = range;
  auto encoded = engine::Transcoder().run(job);
  if (auto* failure = std::get_if<engine::EngineFailure>(&encoded)) return failed(failure->message());
  // The destination was free when trim began but may have been taken during the encoding. The move
  // then fails, and the encoded file is removed instead of being left behind.
  if (auto moved = FileMove::withoutReplacing(job.destination, destination); moved.error) {
    std::error_code ignored;
    std::filesystem::remove(job.destination, ignored);
    return failed(moved.error.message());
  }
  return Result{destination, false};
}

}  // namespace

std::variant<Inspection, TrimError> inspect(const std::filesystem::path& movie) {
  std::string reason;
  Libav::Input input = Libav::openInput(movie.string(), reason);
  if (!input) return failed(reason);
  Inspection inspection;
  // libav counts the duration in microseconds. An unknown, negative or otherwise unusable one is
  // reported as 0.
  double duration = input->duration == AV_NOPTS_VALUE ? 0 : static_cast<double>(input->duration) / AV_TIME_BASE;
  inspection.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
  int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // A file without pictures isn't an error here: it has a duration, and its size and frame rate
  // keep their defaults.
  if (index < 0) return inspection;
  const AVStream* stream = input->streams[index];
  // The average rate can be unset; libav's guessed base rate then stands in for it.
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) inspection.frameRate = av_q2d(rate);
  double width = stream->codecpar->width, height = stream->codecpar->height;
  if (const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
    double rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // The stored size is that before rotation. 1920 by 1080 turned by 90, -90 or 270 degrees is
    // shown as 1080 by 1920, while 180 degrees leaves the sides alone.
    if (std::isfinite(rotation) && std::lround(std::fabs(rotation)) % 180 == 90) std::swap(width, height);
  }
  inspection.size = {width, height};
  return inspection;
}

std::variant<Result, TrimError> trim(const std::filesystem::path& source, double start, double end,
                                     const std::filesystem::path& destination) {
  std::error_code error;
  if (std::filesystem::exists(destination, error)) return TrimError{TrimError::Kind::destinationExists, {}};
  // Both tests are negated so that NaN is refused too. An end past the movie is fine when copying,
  // since reading then just runs out of packets.
  if (!(start >= 0) || !(end > start)) return TrimError{TrimError::Kind::emptyRange, {}};
  std::string reason;
  Libav::Input input = Libav::openInput(source.string(), reason);
  if (!input) return failed(reason);
  if (!hasVideo(input.get())) return TrimError{TrimError::Kind::exportUnavailable, {}};
  if (!destination.parent_path().empty()) {
    error = PrivateDirectory::makeMissing(destination.parent_path());
    if (error) return failed(error.message());
  }
  if (!copiesIntoMP4(input.get())) {
    // reencode opens the source by its path, so this handle is no longer needed.
    input.reset();
    return reencode(source, start, end, destination);
  }
  std::optional<StreamCopy> copy = StreamCopy::start(destination, input.get(), reason);
  if (!copy) return failed(reason);
  // The edit list starts playback at `start`; the samples before it are
  // there only to decode from the key frame.
  if (reason = copy->begin(true); !reason.empty()) return failed(reason);

  // From the key frame at or before the start.
  av_seek_frame(input.get(), -1, static_cast<std::int64_t>(start * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
  const unsigned streams = input->nb_streams;
  std::vector<bool> begun(streams, false), ended(streams, false);
  // Streams that aren't copied count as ended from the outset; otherwise the check that stops the
  // loop early could never succeed.
  for (unsigned i = 0; i < streams; ++i) ended[i] = copy->outputIndex(static_cast<int>(i)) < 0;
  Libav::Packet packet(av_packet_alloc());
  while (true) {
    int code = av_read_frame(input.get(), packet.get());
    if (code < 0) break;
    int in = packet->stream_index;
    int out = copy->outputIndex(in);
    if (out < 0 || ended[in]) {
      av_packet_unref(packet.get());
      continue;
    }
    const AVStream* stream = input->streams[in];
    // Both limits are turned into the stream's own time base, so they compare directly with its
    // packets. With a base of 1/90000, a start of 2.5 seconds is 225000.
    std::int64_t from = av_rescale_q(static_cast<std::int64_t>(std::llround(start * AV_TIME_BASE)), AV_TIME_BASE_Q,
                                     stream->time_base);
    std::int64_t to = av_rescale_q(static_cast<std::int64_t>(std::llround(end * AV_TIME_BASE)), AV_TIME_BASE_Q,
                                   stream->time_base);
    std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    bool isVideo = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    bool skip = false;
    if (pts >= to) {
      // Pictures come in decoding order, so a later one may still show earlier.
      if (!isVideo || packet->dts >= to) ended[in] = true;
      skip = true;
    } else if (!begun[in]) {
      // A picture stream must open with a key frame, as nothing before one can be decoded.
      if (isVideo) skip = !(packet->flags & AV_PKT_FLAG_KEY);
      else skip = pts + packet->duration <= from;
      begun[in] = !skip;
    }
    if (skip) {
      av_packet_unref(packet.get());
      // `ended` changes only for a packet that is skipped, so this is the one place to look. It
      // saves reading the rest of a long movie after the range.
      bool all = true;
      for (unsigned i = 0; i < streams; ++i) all = all && ended[i];
      if (all) break;
      continue;
    }
    // Shifted before rescaling, because `from` is in the source's time base. For a start of 2.5
    // seconds and a key frame at 2 seconds, 180000 - 225000 gives -45000, half a second before
    // playback begins.
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= from;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts -= from;
    av_packet_rescale_ts(packet.get(), stream->time_base, copy->stream(out)->time_base);
    packet->stream_index = out;
    // The byte position belonged to the source file and means nothing in the new one.
    packet->pos = -1;
    if (reason = copy->write(packet.get()); !reason.empty()) return failed(reason);
  }
  if (reason = copy->finish(); !reason.empty()) return failed(reason);
  return Result{destination, true};
}

}  // namespace pictrove::RecordingTrimmer
