#include "Recording/RecordingSegments.h"

#include <algorithm>

#include "Recording/StreamCopy.h"

namespace pictrove::RecordingSegments {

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
  if (reason = copy->begin(false); !reason.empty()) return JoinError{JoinError::Kind::failed, reason};

  // Where the next part begins, per output stream, in that stream's time base.
  const unsigned streams = static_cast<unsigned>(inputs.front()->nb_streams);
  std::vector<std::int64_t> offset(streams, 0);
  Libav::Packet packet(av_packet_alloc());
  for (const auto& input : inputs) {
    std::vector<std::int64_t> end = offset;
    while (true) {
      int code = av_read_frame(input.get(), packet.get());
      if (code == AVERROR_EOF) break;
      // A part cut short by a crash ends where its readable samples end.
      if (code < 0) break;
      int in = packet->stream_index;
      int out = copy->outputIndex(in);
      if (out < 0) {
        av_packet_unref(packet.get());
        continue;
      }
      const AVStream* source = input->streams[in];
      AVRational target = copy->stream(out)->time_base;
      std::int64_t first = source->start_time == AV_NOPTS_VALUE ? 0 : source->start_time;
      if (packet->pts != AV_NOPTS_VALUE) packet->pts -= first;
      if (packet->dts != AV_NOPTS_VALUE) packet->dts -= first;
      av_packet_rescale_ts(packet.get(), source->time_base, target);
      if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset[in];
      if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset[in];
      std::int64_t stop = (packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts) + packet->duration;
      end[in] = std::max(end[in], stop);
      packet->stream_index = out;
      packet->pos = -1;
      if (reason = copy->write(packet.get()); !reason.empty()) return JoinError{JoinError::Kind::failed, reason};
    }
    offset = end;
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
