/*
 * Decodes a movie's video stream and gives upright pictures for asked times. open() sets up the
 * input, the decoder and the rotation in State. at() then moves the decoder forward, holding the
 * last picture that starts by the asked time and the one after it, and convert() scales and turns
 * the held one. Rising times are cheap, as decoding goes on where the last call stopped; a step
 * back or a long leap seeks first. Calls change this shared state, so they must not overlap on one
 * object.
 */
#include "Recording/MovieFrames.h"

#include <cmath>
#include <cstring>

#include <QTransform>

#include "Recording/Libav.h"

extern "C" {
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace pictrove {

namespace {

// A gap larger than this is crossed by seeking rather than decoding.
constexpr double seekAhead = 3.0;

struct ScalerFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

// What lasts between calls. A picture passes from `decoded` to `next` to `held` by moving its
// reference, so no pixels are copied; hasNext and hasHeld tell whether those frames hold one.
struct MovieFrames::State {
  Libav::Input input;
  Libav::Codec codec;
  int index = -1;
  AVRational timeBase{1, 1};
  int clockwise = 0;  // degrees that turn a decoded picture upright
  double duration = 0;
  Libav::Packet packet{av_packet_alloc()};
  Libav::Frame decoded{av_frame_alloc()};
  // The last picture starting by the asked time, and the one after it.
  Libav::Frame held{av_frame_alloc()}, next{av_frame_alloc()};
  double heldTime = 0, nextTime = 0, lastTime = 0;
  bool hasHeld = false, hasNext = false, draining = false, ended = false;
  std::unique_ptr<SwsContext, ScalerFree> scaler;

  // A frame's start in seconds: timestamp 45000 with a time base of 1/90000 is 0.5. A frame
  // without any timestamp takes the time of the one before.
  double seconds(const AVFrame* frame) {
    std::int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    if (ts == AV_NOPTS_VALUE) return lastTime;
    lastTime = static_cast<double>(ts) * av_q2d(timeBase);
    return lastTime;
  }

  // The next picture in presentation order into `decoded`; false at the end.
  bool decodeNext() {
    // Asks the decoder for a picture first and feeds it a packet only when it wants more, since
    // one packet need not yield one picture.
    while (!ended) {
      int code = avcodec_receive_frame(codec.get(), decoded.get());
      if (code == 0) return true;
      // The decoder's end and a decoding error both stop here, and only a seek starts it again.
      if (code != AVERROR(EAGAIN)) {
        ended = true;
        break;
      }
      if (draining) {
        ended = true;
        break;
      }
      code = av_read_frame(input.get(), packet.get());
      if (code < 0) {
        // An empty packet tells the decoder that no more input comes, so it gives out the pictures
        // it still holds back for reordering. A read error is treated like the end of the file.
        draining = true;
        avcodec_send_packet(codec.get(), nullptr);
      } else {
        if (packet->stream_index == index) avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
      }
    }
    return false;
  }

  void seek(double target) {
    // The seek lands on a key frame at or before the target, and at() decodes on from there to the
    // asked time.
    std::int64_t ts = static_cast<std::int64_t>(std::floor(target / av_q2d(timeBase)));
    av_seek_frame(input.get(), index, ts, AVSEEK_FLAG_BACKWARD);
    // Drops pictures from the old position and lets a drained decoder take packets again.
    avcodec_flush_buffers(codec.get());
    hasHeld = hasNext = draining = ended = false;
  }

  std::optional<QImage> convert(const AVFrame* frame, int width, int height) {
    // Scaling comes before turning, so a quarter turn swaps the sides: for 720 by 1280 upright,
    // the picture is scaled to 1280 by 720 and then rotated.
    bool sideways = clockwise == 90 || clockwise == 270;
    int w = sideways ? height : width, h = sideways ? width : height;
    // libswscale either reuses the old context or frees it, so the pointer gives up ownership
    // first; otherwise it would be freed twice.
    scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA,
                                      SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!scaler) return std::nullopt;
    // libswscale may write past the end of a row, so it writes into a frame of
    // its own padded size and the rows are copied out.
    Libav::Frame scaled(av_frame_alloc());
    scaled->format = AV_PIX_FMT_BGRA;
    scaled->width = w;
    scaled->height = h;
    if (av_frame_get_buffer(scaled.get(), 0) < 0) return std::nullopt;
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, scaled->data, scaled->linesize);
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    for (int y = 0; y < h; ++y)
      std::memcpy(image.scanLine(y), scaled->data[0] + static_cast<std::ptrdiff_t>(y) * scaled->linesize[0],
                  static_cast<std::size_t>(w) * 4);
    if (clockwise != 0) image = image.transformed(QTransform().rotate(clockwise));
    return image;
  }
};

MovieFrames::MovieFrames(std::unique_ptr<State> state) : state_(std::move(state)) {}

MovieFrames::~MovieFrames() = default;

std::variant<std::unique_ptr<MovieFrames>, MovieFrames::Failure> MovieFrames::open(const std::filesystem::path& movie) {
  auto state = std::make_unique<State>();
  std::string reason;
  state->input = Libav::openInput(movie.string(), reason);
  if (!state->input) return Failure{OpenError::unreadable, reason};
  const AVCodec* decoder = nullptr;
  state->index = av_find_best_stream(state->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (state->index == AVERROR_STREAM_NOT_FOUND) return Failure{OpenError::noVideo, {}};
  if (state->index < 0 || decoder == nullptr) return Failure{OpenError::unreadable, Libav::text(state->index)};
  AVStream* stream = state->input->streams[state->index];
  // The demuxer can then skip packets of the other streams, such as sound.
  for (unsigned i = 0; i < state->input->nb_streams; ++i)
    if (static_cast<int>(i) != state->index) state->input->streams[i]->discard = AVDISCARD_ALL;
  state->codec.reset(avcodec_alloc_context3(decoder));
  if (!state->codec) return Failure{OpenError::unreadable, "out of memory"};
  if (int code = avcodec_parameters_to_context(state->codec.get(), stream->codecpar); code < 0)
    return Failure{OpenError::unreadable, Libav::text(code)};
  if (int code = avcodec_open2(state->codec.get(), decoder, nullptr); code < 0)
    return Failure{OpenError::unreadable, Libav::text(code)};
  state->timeBase = stream->time_base;
  if (const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
    // Rounded to a quarter turn from 0 to 270: a rotation of -90 gives 90 clockwise, and 90 gives
    // -90, which wraps to 270. An angle that isn't finite leaves the picture unturned.
    double rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // libav counts counter-clockwise; the picture turns the other way to stand upright.
    if (std::isfinite(rotation)) state->clockwise = static_cast<int>(((-std::lround(rotation / 90) * 90) % 360 + 360) % 360);
  }
  std::int64_t length = state->input->duration;
  double seconds = length == AV_NOPTS_VALUE ? 0 : static_cast<double>(length) / AV_TIME_BASE;
  // An unknown or negative length becomes 0.
  state->duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  return std::unique_ptr<MovieFrames>(new MovieFrames(std::move(state)));
}

Size MovieFrames::shownSize() const {
  const AVCodecParameters* p = state_->input->streams[state_->index]->codecpar;
  bool sideways = state_->clockwise == 90 || state_->clockwise == 270;
  return sideways ? Size{double(p->height), double(p->width)} : Size{double(p->width), double(p->height)};
}

double MovieFrames::duration() const { return state_->duration; }

std::optional<QImage> MovieFrames::at(double seconds, int width, int height) {
  State& s = *state_;
  if (width <= 0 || height <= 0) return std::nullopt;
  // A hair of slack so a time computed as i / rate lands on the picture made for it.
  const double slack = 1e-4;
  // How far decoding has come. With 1.0 reached, 3.5 is decoded up to, while 4.5 lies more than
  // seekAhead away and seeks.
  double reached = s.hasNext ? s.nextTime : (s.hasHeld ? s.heldTime : 0);
  if ((s.hasHeld && seconds < s.heldTime - slack) || seconds - reached > seekAhead) s.seek(seconds);
  while (true) {
    // Moves `next` into `held` until the following picture starts too late. With pictures at 0,
    // 0.04 and 0.08 and 0.05 asked, 0.04 is held and 0.08 waits in `next` for a later call.
    if (s.hasNext) {
      if (s.nextTime > seconds + slack && s.hasHeld) break;
      av_frame_unref(s.held.get());
      av_frame_move_ref(s.held.get(), s.next.get());
      s.heldTime = s.nextTime;
      s.hasHeld = true;
      s.hasNext = false;
      if (s.heldTime > seconds + slack) break;  // nothing starts earlier: the first one shows
    }
    // Past the end the held picture stays, so a time after the last picture still shows that one.
    if (!s.decodeNext()) break;
    double time = s.seconds(s.decoded.get());
    // Moving a reference overwrites its target, so the old one is released first or its buffer
    // would leak.
    av_frame_unref(s.next.get());
    av_frame_move_ref(s.next.get(), s.decoded.get());
    s.nextTime = time;
    s.hasNext = true;
  }
  if (!s.hasHeld) return std::nullopt;
  // The held picture is only read, so asking the same time again costs a scaling but no decoding.
  return s.convert(s.held.get(), width, height);
}

}  // namespace pictrove
