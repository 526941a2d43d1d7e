#include "Recording/MovieThumbnail.h"

#include <cmath>
#include <cstring>

#include <QTransform>

#include "Recording/Libav.h"

extern "C" {
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace pictrove::MovieThumbnail {

std::optional<QImage> firstFrame(const std::filesystem::path& movie, int maxSide) {
  std::string reason;
  Libav::Input input = Libav::openInput(movie.string(), reason);
  if (!input) return std::nullopt;
  const AVCodec* decoder = nullptr;
  int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || decoder == nullptr) return std::nullopt;
  AVStream* stream = input->streams[index];
  Libav::Codec codec(avcodec_alloc_context3(decoder));
  if (avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 || avcodec_open2(codec.get(), decoder, nullptr) < 0)
    return std::nullopt;
  Libav::Packet packet(av_packet_alloc());
  Libav::Frame frame(av_frame_alloc());
  bool decoded = false, draining = false;
  while (!decoded) {
    if (!draining) {
      int code = av_read_frame(input.get(), packet.get());
      if (code < 0) {
        draining = true;
        avcodec_send_packet(codec.get(), nullptr);
      } else if (packet->stream_index == index) {
        avcodec_send_packet(codec.get(), packet.get());
      }
      av_packet_unref(packet.get());
    }
    int code = avcodec_receive_frame(codec.get(), frame.get());
    if (code == 0) decoded = true;
    else if (code != AVERROR(EAGAIN)) return std::nullopt;
  }
  int width = frame->width, height = frame->height;
  double factor = std::min(1.0, static_cast<double>(maxSide) / std::max(width, height));
  int outWidth = std::max(1, static_cast<int>(std::lround(width * factor)));
  int outHeight = std::max(1, static_cast<int>(std::lround(height * factor)));
  SwsContext* scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), outWidth, outHeight,
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler == nullptr) return std::nullopt;
  // libswscale may write past the end of a row, so it writes into a frame of
  // its own padded size and the rows are copied out.
  Libav::Frame scaled(av_frame_alloc());
  scaled->format = AV_PIX_FMT_BGRA;
  scaled->width = outWidth;
  scaled->height = outHeight;
  if (av_frame_get_buffer(scaled.get(), 0) < 0) {
    sws_freeContext(scaler);
    return std::nullopt;
  }
  sws_scale(scaler, frame->data, frame->linesize, 0, height, scaled->data, scaled->linesize);
  sws_freeContext(scaler);
  QImage image(outWidth, outHeight, QImage::Format_ARGB32);
  for (int y = 0; y < outHeight; ++y)
    std::memcpy(image.scanLine(y), scaled->data[0] + static_cast<std::ptrdiff_t>(y) * scaled->linesize[0],
                static_cast<std::size_t>(outWidth) * 4);
  if (const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
    double rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // libav counts counter-clockwise; the picture turns the other way to stand upright.
    if (std::isfinite(rotation) && std::lround(rotation) % 360 != 0)
      image = image.transformed(QTransform().rotate(-rotation));
  }
  return image;
}

}  // namespace pictrove::MovieThumbnail
