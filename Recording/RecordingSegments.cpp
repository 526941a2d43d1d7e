#include "Recording/RecordingSegments.h"

#include <algorithm>
#include <limits>

#include "Recording/StreamCopy.h"

namespace pictrove::RecordingSegments {

namespace {

constexpr AVRational microseconds{1, AV_TIME_BASE};
constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();

std::int64_t startOf(const AVPacket* packet) { return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts; }

// A packet whose bytes the file doesn't hold whole: the last one written as
// the process died.
bool isCut(const AVPacket* packet, std::int64_t fileSize) {
  return (packet->flags & AV_PKT_FLAG_CORRUPT) != 0 || (packet->pos >= 0 && fileSize >= 0 && packet->pos + packet->size > fileSize);
}

// Where a part's streams begin and end together, in microseconds.
struct Span {
  std::int64_t start = none;  // the earliest packet of any stream
  std::int64_t cut = none;    // the last time every stream reaches: later packets are left out
  std::int64_t end = none;    // where the next part begins, once the later packets are left out
};

std::int64_t sizeOf(const std::filesystem::path& file) {
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

// Reads a part through once: every stream's first and last whole packet.
Span measure(AVFormatContext* input, const StreamCopy& copy, std::int64_t fileSize) {
  const unsigned streams = input->nb_streams;
  std::vector<std::int64_t> first(streams, none), last(streams, none);
  struct Packet {
    unsigned stream;
    std::int64_t start, end;
  };
  std::vector<Packet> packets;
  Libav::Packet packet(av_packet_alloc());
  while (av_read_frame(input, packet.get()) >= 0) {
    const unsigned in = static_cast<unsigned>(packet->stream_index);
    const std::int64_t at = startOf(packet.get());
    if (in < streams && copy.outputIndex(static_cast<int>(in)) >= 0 && at != AV_NOPTS_VALUE && !isCut(packet.get(), fileSize)) {
      const AVRational base = input->streams[in]->time_base;
      std::int64_t start = av_rescale_q(at, base, microseconds);
      std::int64_t end = av_rescale_q(at + packet->duration, base, microseconds);
      first[in] = first[in] == none ? start : std::min(first[in], start);
      last[in] = std::max(last[in], end);
      packets.push_back({in, start, end});
    }
    av_packet_unref(packet.get());
  }
  Span span;
  for (unsigned s = 0; s < streams; ++s) {
    if (first[s] == none) continue;
    span.start = span.start == none ? first[s] : std::min(span.start, first[s]);
    span.cut = span.cut == none ? last[s] : std::min(span.cut, last[s]);
  }
  for (const Packet& p : packets)
    if (p.start < span.cut) span.end = std::max(span.end, p.end);
  return span;
}

}  // namespace

std::optional<JoinError> join(const std::vector<std::filesystem::path>& parts,
                              const std::filesystem::path& destination) {
  if (parts.empty()) return JoinError{JoinError::Kind::noParts, {}};
  std::vector<Libav::Input> inputs;
  for (const auto& part : parts) {
    std::string reason;
    Libav::Input input = Libav::openInput(part.string(), reason);
    if (!input) return JoinError{JoinError::Kind::failed, part.filename().string() + ": " + reason};
    inputs.push_back(std::move(input));
  }
  std::string reason;
  std::optional<StreamCopy> copy = StreamCopy::start(destination, inputs.front().get(), reason);
  if (!copy) return JoinError{JoinError::Kind::failed, reason};
  for (const auto& input : inputs)
    if (!copy->matches(input.get())) return JoinError{JoinError::Kind::exportUnavailable, {}};

  // Every stream of a part starts where the longest stream of the part
  // before ended, so sound never drifts from the pictures however many
  // pauses there were; a part cut short by a crash ends where all of its
  // streams still have whole packets.
  std::vector<Span> spans;
  std::vector<std::int64_t> sizes;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    sizes.push_back(sizeOf(parts[i]));
    spans.push_back(measure(inputs[i].get(), *copy, sizes.back()));
    // Read again from the start for the copy.
    inputs[i].reset();
    inputs[i] = Libav::openInput(parts[i].string(), reason);
    if (!inputs[i]) return JoinError{JoinError::Kind::failed, parts[i].filename().string() + ": " + reason};
  }
  if (reason = copy->begin(false); !reason.empty()) return JoinError{JoinError::Kind::failed, reason};

  std::int64_t offset = 0;  // where the next part begins, in microseconds
  Libav::Packet packet(av_packet_alloc());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    AVFormatContext* input = inputs[i].get();
    const Span& span = spans[i];
    if (span.start == none) continue;
    while (true) {
      int code = av_read_frame(input, packet.get());
      // A part cut short by a crash ends where its readable samples end.
      if (code < 0) break;
      int in = packet->stream_index;
      int out = copy->outputIndex(in);
      const std::int64_t at = startOf(packet.get());
      if (out < 0 || at == AV_NOPTS_VALUE || isCut(packet.get(), sizes[i])) {
        av_packet_unref(packet.get());
        continue;
      }
      const AVRational source = input->streams[in]->time_base;
      if (av_rescale_q(at, source, microseconds) >= span.cut) {
        av_packet_unref(packet.get());
        continue;
      }
      const AVRational target = copy->stream(out)->time_base;
      const std::int64_t shift = av_rescale_q(offset, microseconds, target) - av_rescale_q(span.start, microseconds, target);
      av_packet_rescale_ts(packet.get(), source, target);
      if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
      if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
      packet->stream_index = out;
      packet->pos = -1;
      if (reason = copy->write(packet.get()); !reason.empty()) return JoinError{JoinError::Kind::failed, reason};
    }
    offset += span.end - span.start;
  }
  if (reason = copy->finish(); !reason.empty()) return JoinError{JoinError::Kind::failed, reason};
  return std::nullopt;
}

bool hasPictures(const std::filesystem::path& part) {
  std::string reason;
  Libav::Input input = Libav::openInput(part.string(), reason);
  if (!input) return false;
  int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video < 0) return false;
  Libav::Packet packet(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    bool found = packet->stream_index == video;
    av_packet_unref(packet.get());
    if (found) return true;
  }
  return false;
}

}  // namespace pictrove::RecordingSegments
