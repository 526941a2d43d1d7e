#include "Recording/PartWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "Background/Background.h"

#include "Recording/Libav.h"
#include "Recording/ScreenPictureConversion.h"
#include "Recording/WholeFragments.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace pictrove {

namespace {

const char* encoderName(PartWriter::Codec codec) { return codec == PartWriter::Codec::hevc ? "libx265" : "libx264"; }

// Frames waiting for the encoder: up to a second of pictures within 64 MB
// (at least 8 frames). Past that the caller waits for room, so that a busy
// moment delays the next picture rather than losing one already taken.
std::size_t maxQueuedFrames(const PartWriter::Settings& settings) {
  const std::size_t frameBytes = static_cast<std::size_t>(settings.width) * settings.height * 3 / 2;
  const std::size_t budget = std::size_t{64} << 20;
  return std::max<std::size_t>(8, std::min<std::size_t>(static_cast<std::size_t>(settings.frameRate), budget / frameBytes));
}
// An encoder takes its first second or so to get going (a 4K one fills its
// pool of pictures then), far slower than later: over the part's first two
// seconds up to a second of pictures within 256 MB may wait (20 at 4K), so
// that none of them is lost; the frames past the usual room are freed once
// the encoder has caught up.
constexpr double startingSeconds = 2;
std::size_t maxQueuedFrames(const PartWriter::Settings& settings, std::int64_t pts) {
  const std::size_t usual = maxQueuedFrames(settings);
  if (static_cast<double>(pts) >= startingSeconds * settings.frameRate) return usual;
  const std::size_t frameBytes = static_cast<std::size_t>(settings.width) * settings.height * 3 / 2;
  const std::size_t budget = std::size_t{256} << 20;
  return std::max(usual, std::min<std::size_t>(static_cast<std::size_t>(settings.frameRate), budget / frameBytes));
}
// Sound further behind the pictures than this is filled with silence, so
// that a silent source never holds the pictures back in the muxer.
constexpr double maxSoundLag = 0.5;

// As libav's own file output buffers.
constexpr int ioBufferSize = 32768;

std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t;
#else
using WrittenBytes = std::uint8_t;
#endif

}  // namespace

struct PartWriter::State {
  Settings settings;
  std::filesystem::path file;
  // The file, written through our own output so that a write that waits
  // for the disk is seen, and none is made once the part was given up.
  int fd = -1;
  AVIOContext* io = nullptr;
  Write write;
  std::atomic<std::int64_t> writingSince{0};  // steady nanoseconds, 0 while no write waits
  std::atomic<bool> abandoned{false};

  Libav::Output output;
  Libav::Codec video;
  Libav::Codec audio;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;

  // The caller's thread.
  SwsContext* scaler = nullptr;
  std::int64_t lastPts = -1;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable room;  // the frame queue has room again
  std::deque<Libav::Frame> frames;  // converted, waiting for the encoder
  std::vector<Libav::Frame> spare;  // written, to be filled again
  std::deque<float> samples;        // interleaved, waiting for the encoder
  std::int64_t samplesIn = 0;       // every sample handed in, silence included
  std::int64_t videoEndPts = 0;     // end of the last frame handed in
  bool finishing = false;
  bool noWaiting = false;  // the source is being stopped
  bool ended = false;      // the encoder's thread is done with the file
  std::condition_variable endedWake;
  std::optional<std::string> failure;

  // The encoder's thread.
  std::int64_t audioPts = 0;

  ~State() {
    sws_freeContext(scaler);
    closeFile();
  }

  static int writeOut(void* opaque, WrittenBytes* bytes, int size) {
    auto& s = *static_cast<State*>(opaque);
    const std::uint8_t* at = bytes;
    std::size_t left = static_cast<std::size_t>(size);
    while (left > 0) {
      if (s.abandoned) return AVERROR(EIO);
      s.writingSince = std::max<std::int64_t>(1, steadyNanoseconds());
      long written = s.write ? s.write(s.fd, at, left) : ::write(s.fd, at, left);
      const int error = errno;
      s.writingSince = 0;
      if (written < 0 && error == EINTR) continue;
      if (written < 0) return AVERROR(error);
      if (written == 0) return AVERROR(EIO);
      at += written;
      left -= static_cast<std::size_t>(written);
    }
    return size;
  }

  static std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto& s = *static_cast<State*>(opaque);
    if (whence == AVSEEK_SIZE) {
      struct stat status {};
      return ::fstat(s.fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
    }
    off_t at = ::lseek(s.fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
  }

  // Creates the file and the muxer writing to it; the reason when it can't.
  std::string openFile() {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);  // only Pictrove reads parts
    if (fd < 0) return errno == EEXIST ? "A file with that name already exists." : Libav::text(AVERROR(errno));
    AVFormatContext* raw = nullptr;
    if (int code = avformat_alloc_output_context2(&raw, nullptr, "mp4", file.c_str()); code < 0 || raw == nullptr)
      return Libav::text(code);
    output.reset(raw);
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    if (buffer != nullptr) io = avio_alloc_context(buffer, ioBufferSize, 1, this, nullptr, writeOut, seekTo);
    if (io == nullptr) {
      av_free(buffer);
      return Libav::text(AVERROR(ENOMEM));
    }
    output->pb = io;
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    return {};
  }

  // Writes out what is buffered, unless the part was given up, and closes
  // the file; libav's error when that fails.
  std::optional<std::string> closeFile(bool flush = false) {
    std::optional<std::string> error;
    if (io != nullptr) {
      if (flush) {
        avio_flush(io);
        if (io->error < 0) error = Libav::text(io->error);
      }
      av_freep(&io->buffer);
      avio_context_free(&io);
      if (output) output->pb = nullptr;
    }
    if (fd >= 0) {
      if (::close(fd) != 0 && flush && !error) error = Libav::text(AVERROR(errno));
      fd = -1;
    }
    return error;
  }

  bool stalled() const {
    const std::int64_t since = writingSince;
    return since != 0 && steadyNanoseconds() - since > static_cast<std::int64_t>(stallBound * 1e9);
  }

  // Opens the file and the encoders; the reason when that fails.
  std::string setUp();
  void run();

  void fail(std::string reason) {
    {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::move(reason);
    }
    room.notify_all();
  }
  bool failed() {
    std::lock_guard lock(mutex);
    return failure.has_value();
  }

  // Writes what the encoder has ready; false after a failure.
  bool drain(AVCodecContext* codec, AVStream* stream) {
    Libav::Packet packet(av_packet_alloc());
    while (true) {
      int code = avcodec_receive_packet(codec, packet.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) {
        fail(Libav::text(code));
        return false;
      }
      if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
      // A fragmented file has no edit list to hide the sound encoder's
      // priming before zero; it plays instead, 21 ms of near silence.
      if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
        packet->pts += codec->initial_padding;
        packet->dts += codec->initial_padding;
      }
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (int written = av_interleaved_write_frame(output.get(), packet.get()); written < 0) {
        fail(Libav::text(written));
        return false;
      }
    }
  }

  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (int code = avcodec_send_frame(codec, frame); code < 0 && code != AVERROR_EOF) {
      fail(Libav::text(code));
      return false;
    }
    return drain(codec, stream);
  }

  // Encodes whole sound frames from `taken`, and with `last` the rest too.
  bool encodeSamples(std::vector<float>& taken, std::size_t& offset, bool last) {
    const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
    while (true) {
      std::size_t left = (taken.size() - offset) / channels;
      if (left == 0 || (left < static_cast<std::size_t>(frameSize) && !last)) return true;
      int count = static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(frameSize)));
      Libav::Frame frame(av_frame_alloc());
      frame->nb_samples = count;
      frame->format = audio->sample_fmt;
      frame->sample_rate = audio->sample_rate;
      av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
      if (int code = av_frame_get_buffer(frame.get(), 0); code < 0) {
        fail(Libav::text(code));
        return false;
      }
      auto* left0 = reinterpret_cast<float*>(frame->data[0]);
      auto* right = reinterpret_cast<float*>(frame->data[1]);
      for (int i = 0; i < count; ++i) {
        left0[i] = taken[offset + static_cast<std::size_t>(i) * 2];
        right[i] = taken[offset + static_cast<std::size_t>(i) * 2 + 1];
      }
      offset += static_cast<std::size_t>(count) * channels;
      frame->pts = audioPts;
      audioPts += count;
      if (!encode(audio.get(), audioStream, frame.get())) return false;
    }
  }
};

bool PartWriter::hasEncoder(Codec codec) { return avcodec_find_encoder_by_name(encoderName(codec)) != nullptr; }

PartWriter::PartWriter(Settings settings) : settings_(settings), state_(std::make_shared<State>()) {}

std::variant<std::unique_ptr<PartWriter>, std::string> PartWriter::open(const std::filesystem::path& file,
                                                                        const Settings& requested, Write write) {
  Settings settings = requested;
  settings.width = std::max(2, settings.width - settings.width % 2);
  settings.height = std::max(2, settings.height - settings.height % 2);
  settings.frameRate = std::clamp(settings.frameRate, 1, 120);
  if (settings.codec == Codec::hevc && !hasEncoder(Codec::hevc)) settings.codec = Codec::h264;
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(encoderName(settings.codec));
  if (videoCodec == nullptr) return std::string("This computer has no ") + encoderName(settings.codec) + " encoder.";

  av_log_set_level(AV_LOG_QUIET);
  std::error_code error;
  if (std::filesystem::exists(file, error)) return std::string("A file with that name already exists.");

  std::unique_ptr<PartWriter> writer(new PartWriter(settings));
  writer->file_ = file;
  writer->state_->settings = settings;
  writer->state_->file = file;
  writer->state_->write = std::move(write);
  std::string reason = writer->state_->setUp();
  if (!reason.empty()) {
    const bool made = writer->state_->fd >= 0;
    writer.reset();
    if (made) std::filesystem::remove(file, error);
    return reason;
  }
  if (!Background::runOnItsOwn("Part encoder", [state = writer->state_](std::stop_token) { state->run(); })) {
    writer.reset();
    std::filesystem::remove(file, error);
    return std::string("This computer can't start another task right now.");
  }
  writer->encoding_ = true;
  return writer;
}

std::string PartWriter::State::setUp() {
  State& s = *this;
  const Settings& settings = s.settings;
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(encoderName(settings.codec));
  if (std::string reason = s.openFile(); !reason.empty()) return reason;

  s.video.reset(avcodec_alloc_context3(videoCodec));
  AVCodecContext* v = s.video.get();
  v->width = settings.width;
  v->height = settings.height;
  v->pix_fmt = AV_PIX_FMT_YUV420P;
  v->time_base = AVRational{1, settings.frameRate};
  v->framerate = AVRational{settings.frameRate, 1};
  v->gop_size = 2 * settings.frameRate;  // a key frame at least every 2 s
  // Without B-frames every part's timestamps start and end where its
  // pictures do, so parts join end to end.
  v->max_b_frames = 0;
  v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  v->thread_count = 0;
  if (settings.codec == Codec::hevc) {
    av_opt_set(v->priv_data, "preset", "ultrafast", 0);
    av_opt_set(v->priv_data, "x265-params", "bframes=0:log-level=error", 0);
  } else {
    av_opt_set(v->priv_data, "preset", "veryfast", 0);
  }
  av_opt_set(v->priv_data, "crf", "23", 0);
  if (int code = avcodec_open2(v, videoCodec, nullptr); code < 0) return Libav::text(code);
  s.videoStream = avformat_new_stream(s.output.get(), nullptr);
  avcodec_parameters_from_context(s.videoStream->codecpar, v);
  s.videoStream->time_base = v->time_base;
  if (settings.codec == Codec::hevc) s.videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

  if (settings.sound) {
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (audioCodec == nullptr) return "This computer has no AAC encoder.";
    s.audio.reset(avcodec_alloc_context3(audioCodec));
    AVCodecContext* a = s.audio.get();
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = sampleRate;
    av_channel_layout_default(&a->ch_layout, channels);
    a->bit_rate = 160000;
    a->time_base = AVRational{1, sampleRate};
    a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(a, audioCodec, nullptr); code < 0) return Libav::text(code);
    s.audioStream = avformat_new_stream(s.output.get(), nullptr);
    avcodec_parameters_from_context(s.audioStream->codecpar, a);
    s.audioStream->time_base = a->time_base;
  }

  // Fragments of at most a second, each written out at once: a killed
  // recording keeps everything up to its last second.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  av_dict_set(&options, "frag_duration", "1000000", 0);
  s.output->flush_packets = 1;
  s.output->max_interleave_delta = 1000000;
  int code = avformat_write_header(s.output.get(), &options);
  av_dict_free(&options);
  if (code < 0) return Libav::text(code);
  return {};
}

PartWriter::~PartWriter() { finish(); }

void PartWriter::addFrame(const std::uint8_t* pixels, int stride, int width, int height, double seconds) {
  State& s = *state_;
  std::int64_t pts = std::llround(seconds * settings_.frameRate);
  if (pts <= s.lastPts || pts < 0) return;
  // A side one pixel over the even size is cut, not scaled.
  if (width - settings_.width == 1 || width == settings_.width) width = settings_.width;
  if (height - settings_.height == 1 || height == settings_.height) height = settings_.height;

  Libav::Frame frame;
  {
    std::unique_lock lock(s.mutex);
    if (s.finishing || s.failure) return;
    s.room.wait(lock, [&] {
      return s.frames.size() < maxQueuedFrames(settings_, pts) || s.noWaiting || s.finishing || s.failure;
    });
    if (s.finishing || s.failure) return;
    while (!s.spare.empty() && !frame) {
      frame = std::move(s.spare.back());
      s.spare.pop_back();
      if (av_frame_make_writable(frame.get()) < 0) frame.reset();
    }
  }
  if (!frame) {
    frame.reset(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = settings_.width;
    frame->height = settings_.height;
    if (int code = av_frame_get_buffer(frame.get(), 0); code < 0) {
      s.fail(Libav::text(code));
      return;
    }
  }
  if (width == settings_.width && height == settings_.height) {
    ScreenPictureConversion::toYuv420(pixels, stride, width, 0, height, frame->data, frame->linesize);
  } else {
    s.scaler = sws_getCachedContext(s.scaler, width, height, AV_PIX_FMT_BGR0, settings_.width, settings_.height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) {
      s.fail("The screen's pictures couldn't be converted.");
      return;
    }
    const std::uint8_t* source[4] = {pixels, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(s.scaler, source, strides, 0, height, frame->data, frame->linesize);
  }
  frame->pts = pts;
  s.lastPts = pts;
  {
    std::lock_guard lock(s.mutex);
    s.videoEndPts = pts + 1;
    s.frames.push_back(std::move(frame));
  }
  s.wake.notify_one();
}

void PartWriter::addSamples(const float* samples, std::size_t frames, double seconds) {
  State& s = *state_;
  if (!settings_.sound || frames == 0) return;
  {
    std::lock_guard lock(s.mutex);
    if (s.finishing || s.failure) return;
    // The encoder's priming plays first, so a sample taken at `seconds`
    // goes that much earlier into the encoder.
    std::int64_t expected = std::llround(seconds * sampleRate) - s.audio->initial_padding;
    const std::int64_t slack = sampleRate / 50;  // 20 ms
    // A gap (the source started late or stalled) is silence.
    if (expected > s.samplesIn + slack) {
      s.samples.insert(s.samples.end(), static_cast<std::size_t>(expected - s.samplesIn) * channels, 0.0f);
      s.samplesIn = expected;
    }
    // Samples from before the part began, or for a time already filled with
    // silence, are left out: the sound stays with its pictures.
    std::int64_t skipped = 0;
    if (expected < s.samplesIn - slack || (s.samplesIn == 0 && expected < 0)) skipped = s.samplesIn - expected;
    if (skipped >= static_cast<std::int64_t>(frames)) return;
    samples += skipped * channels;
    frames -= static_cast<std::size_t>(skipped);
    s.samples.insert(s.samples.end(), samples, samples + frames * channels);
    s.samplesIn += static_cast<std::int64_t>(frames);
  }
  s.wake.notify_one();
}

void PartWriter::State::run() {
  State& s = *this;
  const int frameSize = s.audio && s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
  for (bool last = false; !last;) {
    // One picture at a time, so that its room is free again at once: an
    // encoder that can't keep up slows the pictures down evenly rather than
    // holding them back a queue at a time.
    Libav::Frame frame;
    std::vector<float> samples;
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&] {
        return s.finishing || !s.frames.empty() || s.samples.size() >= static_cast<std::size_t>(frameSize) * channels;
      });
      if (!s.frames.empty()) {
        frame = std::move(s.frames.front());
        s.frames.pop_front();
        s.room.notify_all();
      }
      last = s.finishing && s.frames.empty();
      if (s.audio) {
        double videoSeconds = static_cast<double>(s.videoEndPts) / settings.frameRate;
        // The priming the encoder puts first counts towards the length.
        std::int64_t end = std::llround(videoSeconds * sampleRate) - s.audio->initial_padding;
        std::int64_t behind = std::llround((videoSeconds - maxSoundLag) * sampleRate) - s.audio->initial_padding - s.samplesIn;
        if (last) behind = end - s.samplesIn;
        if (behind > 0) {
          s.samples.insert(s.samples.end(), static_cast<std::size_t>(behind) * channels, 0.0f);
          s.samplesIn += behind;
        }
        if (last) {
          // The sound ends with the pictures.
          std::int64_t extra = s.samplesIn - end;
          std::size_t cut = std::min(s.samples.size(), static_cast<std::size_t>(std::max<std::int64_t>(extra, 0)) * channels);
          s.samples.resize(s.samples.size() - cut);
        }
        std::size_t whole = last ? s.samples.size() : s.samples.size() / (frameSize * channels) * (frameSize * channels);
        samples.assign(s.samples.begin(), s.samples.begin() + static_cast<std::ptrdiff_t>(whole));
        s.samples.erase(s.samples.begin(), s.samples.begin() + static_cast<std::ptrdiff_t>(whole));
      }
    }
    if (s.failed()) continue;
    if (frame && s.encode(s.video.get(), s.videoStream, frame.get())) {
      std::lock_guard lock(s.mutex);
      if (s.frames.size() + s.spare.size() < maxQueuedFrames(settings)) s.spare.push_back(std::move(frame));
    }
    std::size_t offset = 0;
    if (s.audio && !s.failed()) s.encodeSamples(samples, offset, last);
  }
  if (!s.failed()) s.encode(s.video.get(), s.videoStream, nullptr);
  if (s.audio && !s.failed()) s.encode(s.audio.get(), s.audioStream, nullptr);
  if (!s.failed()) {
    if (int code = av_write_trailer(s.output.get()); code < 0) s.fail(Libav::text(code));
  }
  if (auto error = s.closeFile(!s.abandoned)) s.fail(*error);
  // A write that failed may have left half a fragment at the end. A part
  // given up on is the recorder's again: not touched.
  if (s.failed() && !s.abandoned) WholeFragments::keep(s.file);
  {
    std::lock_guard lock(s.mutex);
    s.ended = true;
  }
  s.endedWake.notify_all();
}

void PartWriter::stopWaiting() {
  {
    std::lock_guard lock(state_->mutex);
    state_->noWaiting = true;
  }
  state_->room.notify_all();
}

std::optional<std::string> PartWriter::finish() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    s.finishing = true;
  }
  s.wake.notify_one();
  s.room.notify_all();
  if (!std::exchange(encoding_, false)) return failure();
  {
    // The encoder may take a while for what is queued; a disk that holds one
    // write past the bound is given up on.
    std::unique_lock lock(s.mutex);
    while (!s.ended && !s.stalled()) s.endedWake.wait_for(lock, std::chrono::milliseconds(50));
    if (!s.ended) {
      s.abandoned = true;
      if (!s.failure) s.failure = diskNotAnswering;
    }
  }
  // Given up on, the encoder owns its state and ends once the write returns.
  return failure();
}

std::optional<std::string> PartWriter::failure() const {
  std::lock_guard lock(state_->mutex);
  return state_->failure;
}

}  // namespace pictrove
