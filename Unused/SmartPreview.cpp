/*
 * Makes the preview from a photo or a video and gives nullopt when a checked step fails. A photo
 * is decoded at the reduced size and encoded directly. A video is sought to a point before its
 * middle and decoded forward until a frame reaches the target time; that frame passes through a
 * filter graph and then the same encoder.
 */
#include "Unused/SmartPreview.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "CompressionEngine/Media/ComparisonImages.h"
#include "CompressionEngine/Media/FFmpegHandles.h"
#include "CompressionEngine/Media/FilterChain.h"
#include "CompressionEngine/Media/MediaInput.h"
#include "Imaging/ImageExporter.h"

namespace pictrove::engine::SmartPreview {

namespace {

std::optional<QByteArray> jpeg(const QImage& image) {
  auto bytes = ImageExporter::encode(image, ImageFormat::jpeg, 0.8, 1);
  if (!std::holds_alternative<QByteArray>(bytes)) return std::nullopt;
  return std::get<QByteArray>(bytes);
}

// The frame upright and fitted into the preview size, as RGB.
std::optional<QImage> fitted(const MediaInput& input, AVFrame* frame) {
  // Down to the preview size, never up.
  std::string edge = std::to_string(maxPixelSize);
  // The min() terms prevent enlargement and the aspect option shrinks one side to fit: 1920x1080
  // becomes 768x432.
  auto chain = FilterChain::make(*frame, input.videoStream()->time_base,
                                 input.uprightFilters() + "scale=w='min(" + edge + ",iw)':h='min(" + edge +
                                     ",ih)':force_original_aspect_ratio=decrease,format=pix_fmts=rgb24");
  if (!chain) return std::nullopt;
  // The first call takes over the frame's reference, leaving `frame` blank; the null frame then
  // marks the end of input.
  if (av_buffersrc_add_frame(chain->source, frame) < 0 || av_buffersrc_add_frame(chain->source, nullptr) < 0)
    return std::nullopt;
  FrameHandle out = newFrame();
  if (av_buffersink_get_frame(chain->sink, out.get()) < 0) return std::nullopt;
  // Rows are copied singly because either side may pad its rows beyond width * 3 bytes.
  QImage image(out->width, out->height, QImage::Format_RGB888);
  if (image.isNull()) return std::nullopt;
  for (int y = 0; y < out->height; ++y)
    std::memcpy(image.scanLine(y), out->data[0] + std::ptrdiff_t(y) * out->linesize[0], std::size_t(out->width) * 3);
  return image;
}

}  // namespace

std::optional<QByteArray> photo(const std::filesystem::path& file) {
  auto image = ComparisonImages::decode(file, maxPixelSize);
  if (!image) return std::nullopt;
  return jpeg(*image);
}

std::optional<QByteArray> videoFrame(const std::filesystem::path& file, double duration) {
  auto opened = MediaInput::open(file);
  if (!std::holds_alternative<MediaInput>(opened)) return std::nullopt;
  MediaInput& input = std::get<MediaInput>(opened);
  const AVStream* stream = input.videoStream();
  if (stream == nullptr) return std::nullopt;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return std::nullopt;
  CodecHandle context(avcodec_alloc_context3(decoder));
  avcodec_parameters_to_context(context.get(), stream->codecpar);
  context->pkt_timebase = stream->time_base;
  if (avcodec_open2(context.get(), decoder, nullptr) < 0) return std::nullopt;

  double target = duration > 0 ? duration / 2 : 0;
  // A container's clock may start above zero, so origin is added for the seek and subtracted from
  // frame times.
  double origin = input.format->start_time != AV_NOPTS_VALUE ? double(input.format->start_time) / AV_TIME_BASE : 0;
  auto at = std::int64_t((target + origin) * AV_TIME_BASE);
  // With `at` as the upper bound the seek lands no later than the target, and decoding runs
  // forward from there. A failed seek is ignored and reading goes on from the current position.
  avformat_seek_file(input.format.get(), -1, INT64_MIN, at, at, 0);
  PacketHandle packet = newPacket();
  FrameHandle frame = newFrame();
  FrameHandle last;
  bool ended = false;
  while (!ended) {
    int status = av_read_frame(input.format.get(), packet.get());
    if (status < 0) {
      // A null packet drains the frames the decoder still holds.
      avcodec_send_packet(context.get(), nullptr);
      ended = true;
    } else if (packet->stream_index == input.video) {
      avcodec_send_packet(context.get(), packet.get());
    }
    av_packet_unref(packet.get());
    while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
      double t = double(frame->best_effort_timestamp) * av_q2d(stream->time_base) - origin;
      // Holds its own reference, so `frame` can be reused. If the video ends before the target,
      // the last decoded frame serves.
      last.reset(av_frame_clone(frame.get()));
      av_frame_unref(frame.get());
      if (t >= target - 1e-3) break;
    }
    // The break above leaves only the inner loop, so the test is repeated to stop reading. Frames
    // up to a millisecond early count as reaching the target.
    if (last && double(last->best_effort_timestamp) * av_q2d(stream->time_base) - origin >= target - 1e-3) break;
  }
  if (!last) return std::nullopt;
  auto image = fitted(input, last.get());
  if (!image) return std::nullopt;
  return jpeg(*image);
}

}  // namespace pictrove::engine::SmartPreview
