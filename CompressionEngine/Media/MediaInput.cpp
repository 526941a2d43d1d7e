/*
 * Opens a media file through libavformat, settles which tracks count as its picture and its sound,
 * and answers questions about them. open() comes first, since the other methods read the context
 * and the stream indexes it stores. The geometry methods share one display matrix: uprightTurn()
 * and mirrored() read it, uprightFilters() turns their answers into filter text, and
 * displayedSize() applies it to the coded size.
 */
#include "CompressionEngine/Media/MediaInput.h"

#include <cerrno>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavutil/display.h>
}

namespace pictrove::engine {

namespace {

// Gives null without a stream, without a matrix, or when the side data is shorter than nine 32-bit
// numbers. The pointer leads into the stream's own memory, so it must not outlive the open input.
const std::int32_t* displayMatrix(const AVStream* stream) {
  if (stream == nullptr) return nullptr;
  std::size_t size = 0;
  auto* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  return data != nullptr && size >= 9 * sizeof(std::int32_t) ? reinterpret_cast<const std::int32_t*>(data) : nullptr;
}

}  // namespace

Outcome<MediaInput> MediaInput::open(const std::filesystem::path& file) {
  // The codecs' chatter (encoder statistics, per-packet warnings) is of no
  // use to the person; errors still reach standard error.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  MediaInput input;
  AVFormatContext* context = nullptr;
  int status = avformat_open_input(&context, file.c_str(), nullptr, nullptr);
  if (status < 0) {
    if (status == AVERROR(ENOENT) || status == AVERROR(EACCES) || status == AVERROR(EISDIR))
      return EngineFailure(std::error_code(AVUNERROR(status), std::generic_category()));
    return EngineFailure(MediaError::of(MediaError::Code::unreadable));
  }
  // The handle takes the context before the next call can fail, so the early return below closes
  // it.
  input.format.reset(context);
  if (avformat_find_stream_info(context, nullptr) < 0) return EngineFailure(MediaError::of(MediaError::Code::unreadable));
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    auto type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && input.video < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      input.video = int(i);
    if (type == AVMEDIA_TYPE_AUDIO && input.audio < 0) input.audio = int(i);
  }
  return input;
}

bool MediaInput::videoIsEncrypted() {
  AVStream* stream = videoStream();
  if (stream == nullptr) return false;
  if (av_stream_get_side_data(stream, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr) != nullptr) return true;
  PacketHandle packet = newPacket();
  // A few packets at most: the video's first one comes early in any file.
  for (int read = 0; read < 64 && av_read_frame(format.get(), packet.get()) >= 0; ++read) {
    // Both answers are taken before the unref, which clears the packet.
    bool ours = packet->stream_index == video;
    bool encrypted = ours && av_packet_get_side_data(packet.get(), AV_PKT_DATA_ENCRYPTION_INFO, nullptr) != nullptr;
    av_packet_unref(packet.get());
    if (ours) return encrypted;
  }
  return false;
}

bool MediaInput::indexRunsPastEnd(std::int64_t fileBytes) const {
  if (fileBytes <= 0) return false;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* stream = format->streams[i];
    int count = avformat_index_get_entries_count(stream);
    if (count <= 0) continue;
    const AVIndexEntry* last = avformat_index_get_entry(stream, count - 1);
    // An entry at byte 900 with 200 bytes ends at 1100, past the end of a 1000-byte file.
    if (last != nullptr && last->pos >= 0 && last->pos + last->size > fileBytes) return true;
  }
  return false;
}

int MediaInput::uprightTurn() const {
  const std::int32_t* matrix = displayMatrix(videoStream());
  if (matrix == nullptr) return 0;
  double theta = -std::round(av_display_rotation_get(matrix));
  // Brings the angle into 0 to 359: a matrix turned 90 degrees counterclockwise gives -90 here,
  // which becomes 270.
  theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
  int turn = int(std::lround(theta / 90)) % 4 * 90;
  return turn < 0 ? turn + 360 : turn;
}

bool MediaInput::mirrored() const {
  const std::int32_t* m = displayMatrix(videoStream());
  if (m == nullptr) return false;
  // A negative determinant of the 2x2 part means a flip. The entries are 16.16 fixed point, so 1.0
  // times 1.0 is already 2^32 and needs the wider type.
  return double(m[0]) * double(m[4]) - double(m[1]) * double(m[3]) < 0;
}

std::string MediaInput::uprightFilters() const {
  std::string chain;
  switch (uprightTurn()) {
    case 90: chain = "transpose=clock,"; break;
    case 180: chain = "hflip,vflip,"; break;
    case 270: chain = "transpose=cclock,"; break;
    default: break;
  }
  if (mirrored()) chain += "hflip,";
  return chain;
}

std::pair<std::int64_t, std::int64_t> MediaInput::displayedSize() const {
  const AVStream* stream = videoStream();
  double w = stream->codecpar->width, h = stream->codecpar->height;
  if (const std::int32_t* m = displayMatrix(stream)) {
    // For a quarter turn a and d are 0 while b and c are 1 or -1, so 1920x1080 comes out as
    // 1080x1920. A matrix that flattens a side to 0 is ignored and the coded size stays.
    double a = m[0] / 65536.0, b = m[1] / 65536.0, c = m[3] / 65536.0, d = m[4] / 65536.0;
    double width = std::fabs(a * w) + std::fabs(c * h);
    double height = std::fabs(b * w) + std::fabs(d * h);
    if (width > 0 && height > 0) {
      w = width;
      h = height;
    }
  }
  return {std::int64_t(std::floor(w + 0.5)), std::int64_t(std::floor(h + 0.5))};
}

double MediaInput::duration() const {
  // The container's duration is in AV_TIME_BASE units, the track's in its own time base.
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0) return double(format->duration) / AV_TIME_BASE;
  if (const AVStream* stream = videoStream(); stream != nullptr && stream->duration != AV_NOPTS_VALUE)
    return double(stream->duration) * av_q2d(stream->time_base);
  return 0;
}

}  // namespace pictrove::engine
