/*
 * Connects to a shared screen through PipeWire and turns its irregular pictures into frames at a
 * steady rate. open() builds loop, context, core and stream in that order and offers the pixel
 * formats. From then on PipeWire's callbacks drive the work: the agreed format fixes pixel order,
 * size and crop, each new picture replaces the one kept, and a timer hands that one to the sink.
 * The callbacks share one State, guarded by the loop's lock once its thread runs. Whatever ends
 * the stream goes through State::stop(), which reports the first reason only.
 */
#include "Platform/Wayland/PipeWire/PipeWireStream.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>

#include <pipewire/pipewire.h>
#include <spa/param/format-utils.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include "Platform/Wayland/PipeWire/StreamBuffer.h"
#include "Platform/Wayland/PipeWire/StreamPicture.h"

namespace pictrove {

namespace {

// The alpha and the padded variant of a format keep blue, green and red in the same places, so
// both map to one order. The eight formats here are the ones open() offers; anything else gives
// none, and onParamChanged then stops the recording.
std::optional<StreamPixels> orderOf(spa_video_format format) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA: return StreamPixels::bgrx;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA: return StreamPixels::rgbx;
    case SPA_VIDEO_FORMAT_xRGB:
    case SPA_VIDEO_FORMAT_ARGB: return StreamPixels::xrgb;
    case SPA_VIDEO_FORMAT_xBGR:
    case SPA_VIDEO_FORMAT_ABGR: return StreamPixels::xbgr;
    default: return std::nullopt;
  }
}

// Once the desktop has shared the screen its first picture comes at once; a
// stream that agrees on no format (a portal that offers only GPU buffers)
// would otherwise leave the recording waiting for good.
constexpr double firstPictureWithin = 10;

// Splits seconds into whole seconds and nanoseconds for the loop's timers: 1/30 becomes 0 s and
// 33333333 ns, 10 becomes 10 s and 0 ns.
timespec after(double seconds) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
  return t;
}

}  // namespace

// PipeWire is given this object's address as callback data and keeps pointers to the hooks and
// event tables in it, so it must stay in place until the listeners are removed. The unique_ptr in
// PipeWireStream sees to that.
struct PipeWireStream::State {
  Setup setup;
  FrameSource::Sink sink;
  FrameSource::Stopped stopped;
  // Set by the first stop(); later reasons are dropped and onTick hands on no more frames.
  bool toldStopped = false;

  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook coreListener{};
  spa_hook streamListener{};
  // One timer with two uses: the deadline for the first picture, then the clock of the frames.
  spa_source* ticker = nullptr;
  pw_core_events coreEvents{};
  pw_stream_events streamEvents{};

  // What the stream was agreed to carry.
  std::optional<StreamPixels> order;
  // The whole picture in the stream's own pixels; crop is the recorded part of it, in the same
  // pixels.
  QSize size;
  QRect crop;

  // The latest picture, handed on at every tick.
  StreamPicture latest;
  bool hasPicture = false;
  // A frame's time is first + tick * interval, counted from the start each time, so rounding
  // errors don't add up over a long recording.
  double first = 0;
  std::int64_t tick = 0;
  double interval = 1.0 / 30;

  // On the loop thread: the stop, once.
  void stop(const std::string& reason) {
    if (toldStopped) return;
    toldStopped = true;
    stopped(reason);
  }

  // The frame points into latest.pixels without a copy. The next take() overwrites or reallocates
  // those bytes, so a sink that needs them after it returns must copy them.
  void deliver(double time) {
    sink(FrameSource::Frame{latest.pixels.data(), latest.width * 4, latest.width, latest.height, time});
  }

  static void onTick(void* data, std::uint64_t expirations) {
    auto& s = *static_cast<State*>(data);
    if (s.toldStopped) return;
    // With no picture yet, the timer that fired is the deadline set in open(), not a frame's tick.
    if (!s.hasPicture) {
      s.stop("The desktop's screen stream sent no pictures Pictrove can read.");
      return;
    }
    // Ticks missed while the thread was held up are skipped, not bunched.
    s.tick += static_cast<std::int64_t>(std::max<std::uint64_t>(expirations, 1));
    // At 30 frames a second, with tick at 2 and three expirations at once, tick becomes 5: one
    // frame goes out, stamped first + 5/30, and the times stay true to the clock.
    s.deliver(s.first + static_cast<double>(s.tick) * s.interval);
  }

  // Takes in what the desktop sent. Only the first readable picture is delivered from here; later
  // ones just replace latest and wait for onTick.
  static void onProcess(void* data) {
    auto& s = *static_cast<State*>(data);
    // Only the newest picture matters; older ones go straight back.
    pw_buffer* newest = nullptr;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(s.stream)) {
      // Each dequeued buffer has to be queued again, or the stream runs out of buffers to fill.
      if (newest != nullptr) pw_stream_queue_buffer(s.stream, newest);
      newest = buffer;
    }
    if (newest == nullptr) return;
    // Without an agreed format the size and order mean nothing, so the buffer goes back unread.
    const std::optional<StreamBuffer::Picture> picture =
        s.order ? StreamBuffer::picture(*newest->buffer, s.size) : std::nullopt;
    // take() stands before the hasPicture test so that it runs for every readable picture, not
    // just the first.
    if (picture && s.latest.take(picture->pixels, picture->stride, s.size, *s.order, s.crop) && !s.hasPicture) {
      s.hasPicture = true;
      s.first = FrameSource::now();
      s.tick = 0;
      s.deliver(s.first);
      // Turns the timer from deadline to frame clock: first expiry one interval from now, then
      // repeating. The false makes the times relative.
      timespec value = after(s.interval), interval = after(s.interval);
      pw_loop_update_timer(pw_thread_loop_get_loop(s.loop), s.ticker, &value, &interval, false);
    }
    // Queued only now because picture points into this buffer's memory, which PipeWire may refill
    // once it is back.
    pw_stream_queue_buffer(s.stream, newest);
  }

  static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    auto& s = *static_cast<State*>(data);
    // A null format means the old one was withdrawn; the last picture is kept and goes on being
    // repeated.
    if (param == nullptr || id != SPA_PARAM_Format) return;
    std::uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
      return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    // This can run again when the stream agrees on a new format, for instance after a change of
    // resolution, so order, size and crop are replaced together.
    s.order = orderOf(info.format);
    s.size = QSize(static_cast<int>(info.size.width), static_cast<int>(info.size.height));
    s.crop = OutputLayout::pixelsIn(s.setup.output, s.setup.area, s.size);
    if (!s.order || s.crop.isEmpty()) {
      s.stop("The desktop's screen stream came in a form Pictrove can't record.");
      return;
    }
    // Pictures in memory Pictrove can map; a header to tell damaged ones.
    std::uint8_t storage[512];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, storage, sizeof storage);
    const spa_pod* params[2];
    // Asks for 8 buffers and accepts 2 to 16. The data types are a bit mask, one bit each for
    // plain memory and memory file descriptors; GPU buffers are left out because the pixels are
    // read by the CPU.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(8, 2, 16), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    // StreamBuffer::picture looks for this header; without it only the chunk's own flag can mark a
    // picture as damaged.
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    // The params lie in storage on this stack frame, so they must be handed over before the
    // callback returns.
    pw_stream_update_params(s.stream, params, 2);
  }

  // Other states, such as paused, don't end the recording: the timer runs on and repeats the
  // latest picture.
  static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto& s = *static_cast<State*>(data);
    if (state == PW_STREAM_STATE_ERROR)
      s.stop(std::string("The desktop's screen stream failed (") + (error != nullptr ? error : "no reason given") +
             ").");
    else if (state == PW_STREAM_STATE_UNCONNECTED)
      s.stop("The desktop stopped sharing the screen.");
  }

  // A lost connection may show up here and as a change of the stream's state; whichever comes
  // first gives the reason.
  static void onCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
    auto& s = *static_cast<State*>(data);
    // Errors of other objects come to their own listeners too; the
    // connection's own means it is gone.
    if (id != PW_ID_CORE) return;
    // The connection itself broke: PipeWire, not the desktop, stopped.
    if (res == -EPIPE) s.stop(std::string(pipeWireStopped));
    else s.stop(std::string("PipeWire ended the screen stream (") + (message != nullptr ? message : "") + ").");
  }
};

PipeWireStream::PipeWireStream() : state_(std::make_unique<State>()) {}

// Once the lock is released at the end, the loop thread may call sink or stopped even before this
// function has returned, so both must be ready for use when passed in.
std::variant<std::unique_ptr<PipeWireStream>, std::string> PipeWireStream::open(const Setup& setup,
                                                                               FrameSource::Sink sink,
                                                                               FrameSource::Stopped stopped) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { pw_init(nullptr, nullptr); });

  std::unique_ptr<PipeWireStream> made(new PipeWireStream);
  State& s = *made->state_;
  s.setup = setup;
  s.sink = std::move(sink);
  s.stopped = std::move(stopped);
  // A frame rate of 0 or less counts as 1, which keeps the division sound.
  s.interval = 1.0 / std::max(1, setup.frameRate);

  s.loop = pw_thread_loop_new("pictrove-screen", nullptr);
  // Until pw_context_connect_fd takes the descriptor it is still ours, so each early return up to
  // there closes it.
  if (s.loop == nullptr) {
    ::close(setup.fd);
    return std::string("PipeWire's loop couldn't be made.");
  }
  s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
  if (s.context == nullptr) {
    ::close(setup.fd);
    return std::string("PipeWire couldn't be set up.");
  }
  if (pw_thread_loop_start(s.loop) < 0) {
    ::close(setup.fd);
    return std::string("PipeWire's thread couldn't be started.");
  }
  // The loop's thread is running now, so PipeWire's objects may be touched from this thread only
  // with the lock held.
  pw_thread_loop_lock(s.loop);
  std::optional<std::string> failure;
  s.ticker = pw_loop_add_timer(pw_thread_loop_get_loop(s.loop), &State::onTick, &s);
  // The remote's descriptor is the core's from here on, closed with it.
  s.core = pw_context_connect_fd(s.context, setup.fd, nullptr, 0);
  if (s.core == nullptr) {
    failure = "The desktop's screen stream couldn't be reached through PipeWire.";
  } else {
    s.coreEvents.version = PW_VERSION_CORE_EVENTS;
    s.coreEvents.error = &State::onCoreError;
    pw_core_add_listener(s.core, &s.coreListener, &s.coreEvents, &s);
    s.stream = pw_stream_new(s.core, "Pictrove recording",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (s.stream == nullptr) failure = "PipeWire couldn't make a stream for the screen.";
  }
  if (!failure) {
    s.streamEvents.version = PW_VERSION_STREAM_EVENTS;
    s.streamEvents.state_changed = &State::onStateChanged;
    s.streamEvents.param_changed = &State::onParamChanged;
    s.streamEvents.process = &State::onProcess;
    pw_stream_add_listener(s.stream, &s.streamListener, &s.streamEvents, &s);
    // A stream that names no format is never offered one: the pixel orders
    // Pictrove converts, any size and rate the desktop has.
    std::uint8_t storage[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, storage, sizeof storage);
    // The size is in logical pixels, the stream likely in physical ones: 1920x1080 at scale 1.5
    // gives 2880x1620. This is only the preferred size; the range below lets the desktop choose
    // another.
    QSize expected = setup.output.geometry.size() * std::max(1.0, setup.output.scale);
    spa_rectangle size{std::uint32_t(std::max(1, expected.width())), std::uint32_t(std::max(1, expected.height()))};
    spa_rectangle smallest{1, 1}, largest{16384, 16384};
    // The lower bound 0/1 lets in streams without a fixed rate, which send pictures as the screen
    // changes.
    spa_fraction rate{std::uint32_t(std::max(1, setup.frameRate)), 1}, slowest{0, 1}, fastest{1000, 1};
    const spa_pod* params[1];
    // The enumeration's first value is the default and has to be listed again among the choices,
    // hence 9 values for 8 formats. Keep them in step with orderOf().
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                               SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest)));
    if (pw_stream_connect(s.stream, PW_DIRECTION_INPUT, setup.node,
                          // Not linked again to anything else once the desktop's stream goes.
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                       PW_STREAM_FLAG_DONT_RECONNECT),
                          params, 1) < 0)
      failure = "PipeWire couldn't connect to the desktop's screen stream.";
    // Until the first picture the ticker stands for its deadline.
    timespec deadline = after(firstPictureWithin), once{};
    // The zero interval in once makes the timer fire a single time unless onProcess sets it anew.
    if (!failure && s.ticker != nullptr)
      pw_loop_update_timer(pw_thread_loop_get_loop(s.loop), s.ticker, &deadline, &once, false);
  }
  pw_thread_loop_unlock(s.loop);
  if (failure) return *failure;  // the destructor takes down what was made
  return made;
}

// Takes things down in the reverse order of their making. Must not run on the loop's own thread,
// as from within sink or stopped, because it waits for that thread to end.
PipeWireStream::~PipeWireStream() {
  State& s = *state_;
  if (s.loop == nullptr) return;
  pw_thread_loop_lock(s.loop);
  if (s.ticker != nullptr) pw_loop_destroy_source(pw_thread_loop_get_loop(s.loop), s.ticker);
  // Unheard first: taking them down is no stop to report.
  if (s.stream != nullptr) {
    spa_hook_remove(&s.streamListener);
    pw_stream_destroy(s.stream);
  }
  if (s.core != nullptr) {
    spa_hook_remove(&s.coreListener);
    pw_core_disconnect(s.core);
  }
  // Released before the stop, since the thread needs the lock to finish its round and end.
  pw_thread_loop_unlock(s.loop);
  pw_thread_loop_stop(s.loop);
  // The context uses the loop, so it goes after the thread has ended but before the loop itself.
  if (s.context != nullptr) pw_context_destroy(s.context);
  pw_thread_loop_destroy(s.loop);
}

}  // namespace pictrove
