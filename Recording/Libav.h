#pragma once
// Owning handles for libav's objects and its error text, shared by the
// writers and readers of this library.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace pictrove::Libav {

struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct InputClose {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
// An output context with its file, closed without a trailer.
struct OutputFree {
  void operator()(AVFormatContext* f) const {
    if (f->pb != nullptr && !(f->oformat->flags & AVFMT_NOFILE)) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Input = std::unique_ptr<AVFormatContext, InputClose>;
using Output = std::unique_ptr<AVFormatContext, OutputFree>;

inline std::string text(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

// Opens a movie for reading with its stream facts found; the reason when it
// is no movie libav reads.
Input openInput(const std::string& file, std::string& reason);

// An MP4 output of `file` (opened for writing) or the reason. With a mode
// the file must not exist and is made with it, less the umask.
Output openOutput(const std::string& file, std::string& reason);
Output openOutput(const std::string& file, unsigned mode, std::string& reason);

}  // namespace pictrove::Libav
