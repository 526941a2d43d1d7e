/*
 * Wraps FFmpeg's C objects in unique_ptr so each is released by its own FFmpeg call on every exit
 * path. Each deleter is a stateless struct, which normally keeps a handle as small as a raw
 * pointer. unique_ptr skips the deleter when it holds null, so an empty handle is fine to destroy.
 */
#pragma once
// Owning handles for FFmpeg's objects.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace pictrove::engine {

struct InputCloser {
  // FFmpeg takes the pointer's address to null it; here that clears only the by-value parameter.
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct GraphFreer {
  void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct ResamplerFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFreer {
  // Unlike the others, this call takes the pointer itself.
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using InputHandle = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecHandle = std::unique_ptr<AVCodecContext, CodecCloser>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFreer>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFreer>;
using GraphHandle = std::unique_ptr<AVFilterGraph, GraphFreer>;
using ResamplerHandle = std::unique_ptr<SwrContext, ResamplerFreer>;
using FifoHandle = std::unique_ptr<AVAudioFifo, FifoFreer>;

// The handle is null when allocation fails, so callers must test it.
inline FrameHandle newFrame() { return FrameHandle(av_frame_alloc()); }
inline PacketHandle newPacket() { return PacketHandle(av_packet_alloc()); }

}  // namespace pictrove::engine
