/*
 * Re-encodes a video into an MP4 with H.264 or HEVC picture and optional AAC sound.
 * Transcoder::run() chooses one pass or two and builds an Encode for each. There, run() opens the
 * input, the encoders and the output, and pump() feeds packets through them: pictures go through
 * decoder, filter chain and encoder, sound through decoder, resampler, FIFO and encoder, and both
 * meet in drainEncoder(), which writes to the muxer. Times are held as seconds from the file's
 * first time stamp until they are turned into encoder ticks.
 */
#include "CompressionEngine/Media/Transcoder.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "CompressionEngine/Media/FFmpegHandles.h"
#include "CompressionEngine/Media/FFmpegTags.h"
#include "CompressionEngine/Media/FilterChain.h"
#include "CompressionEngine/Media/HiddenOutput.h"
#include "CompressionEngine/Media/MediaInput.h"

namespace pictrove::engine {

namespace {

// Samples per channel in one AAC frame. encodeAudio() cuts the sound into blocks of this size; the
// last one may be shorter.
constexpr int aacFrameSamples = 1024;

EngineFailure failed(const char* detail) { return EngineFailure(MediaError::encodingFailed(detail)); }

// Writes through our own descriptor; the muxer reads the file back by its
// path to move the index to the front.
int writeToFile(void* opaque, std::uint8_t* buffer, int size) {
  int fd = *static_cast<int*>(opaque);
  int done = 0;
  // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
  while (done < size) {
    ssize_t n = ::write(fd, buffer + done, std::size_t(size - done));
    if (n < 0) {
      // A signal interrupted the call before anything was written, so the same bytes are tried
      // again.
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    done += int(n);
  }
  return size;
}

// Besides ordinary seeks, libavformat uses this callback to ask for the file's size. That question
// must not move the position, so the old one is restored after looking at the end.
std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
  int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end;
  }
  // AVSEEK_FORCE is a libavformat flag that lseek() doesn't know, so it is masked out.
  off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// Frees what openOutput() allocated around the muxer. The I/O buffer goes first and is reached
// through the context, since avio_context_free() doesn't release it and libavformat may have
// replaced the original one. The file descriptor isn't closed here.
struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c == nullptr) return;
    if (c->pb != nullptr) {
      av_freep(&c->pb->buffer);
      avio_context_free(&c->pb);
    }
    avformat_free_context(c);
  }
};
using OutputHandle = std::unique_ptr<AVFormatContext, OutputCloser>;

// Which pass of the picture an encode is: a single one, or the first (which
// writes only the rate notes) or second of two.
enum class Pass { single, first, second };

// A private folder for the first pass's notes, removed with everything in it.
class PassNotes {
 public:
  PassNotes() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "pictrove-pass.XXXXXX").string();
    if (error) return;
    // mkdtemp() replaces the X's in `pattern` with the name it made. On failure `folder_` stays
    // empty, so file() is empty and Transcoder::run() falls back to a single pass.
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
  }
  ~PassNotes() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  PassNotes(const PassNotes&) = delete;
  PassNotes& operator=(const PassNotes&) = delete;

  // Empty when no folder could be made, or when its name would be read as
  // more than a path among the encoder's colon-separated options.
  std::string file() const {
    if (folder_.empty()) return {};
    std::string name = (folder_ / "pass.log").string();
    if (name.find_first_of(":=,\\'") != std::string::npos) return {};
    return name;
  }

 private:
  std::filesystem::path folder_;
};

// One encode of one job, good for a single run(). It keeps a reference to the job, which must
// outlive it, and the muxer holds a pointer to `fd_`, so the object must stay where it is once the
// output is open. `output_` is declared after `file_` and is therefore destroyed before it.
class Encode {
 public:
  explicit Encode(const Transcoder::Job& job, Pass pass = Pass::single, std::string notes = {})
      : job_(job), pass_(pass), notes_(std::move(notes)) {}

  Outcome<std::monostate> run();

 private:
  std::optional<EngineFailure> openVideo();
  void openAudio();
  std::optional<EngineFailure> openOutput();
  std::optional<EngineFailure> buildFilters(const AVFrame& first);
  std::optional<EngineFailure> pump();
  std::optional<EngineFailure> decodeVideo(const AVPacket* packet);
  std::optional<EngineFailure> filterVideo(AVFrame* frame);
  std::optional<EngineFailure> encodeVideo(AVFrame* frame);
  std::optional<EngineFailure> decodeAudio(const AVPacket* packet);
  std::optional<EngineFailure> encodeAudio(bool flush);
  std::optional<EngineFailure> drainEncoder(AVCodecContext* encoder, AVStream* stream);
  std::optional<EngineFailure> writeFailure();
  bool stopped() const { return job_.stop.stop_requested(); }

  const Transcoder::Job& job_;
  Pass pass_;
  std::string notes_;
  MediaInput input_;
  double origin_ = 0;  // the file's first time stamp, seconds
  // Both bounds count in seconds from `origin_`. The end stays infinite when there is neither a
  // trim nor a known duration.
  double start_ = 0;
  double end_ = std::numeric_limits<double>::infinity();
  double span_ = 0.001;

  CodecHandle videoDecoder_, videoEncoder_;
  std::optional<FilterChain> filters_;
  bool videoDone_ = false;
  // Time of the newest picture passed to the filters, -1 before the first. pump() compares it with
  // the expected end to notice a file that stops early.
  double lastVideoTime_ = -1;
  // Where the last picture given to the filters ends, in their time base:
  // the end of the stream, so the frame-rate filter keeps that picture too.
  std::int64_t videoEndPts_ = AV_NOPTS_VALUE;
  // Pictures sent to the encoder. Zero at the end makes pump() fail, so an empty video isn't
  // delivered.
  std::int64_t videoFrames_ = 0;

  CodecHandle audioDecoder_, audioEncoder_;
  ResamplerHandle resampler_;
  FifoHandle fifo_;
  // True until openAudio() has everything ready, so pump() doesn't wait for sound that won't come.
  bool audioDone_ = true;
  // Samples per channel sent to the encoder so far. As its time base is one sample, this is also
  // the next frame's time stamp.
  std::int64_t audioSamples_ = 0;

  HiddenOutput file_;
  int fd_ = -1;
  OutputHandle output_;
  AVStream* videoOut_ = nullptr;
  AVStream* audioOut_ = nullptr;
};

Outcome<std::monostate> Encode::run() {
  auto opened = MediaInput::open(job_.source);
  if (auto* failure = std::get_if<EngineFailure>(&opened)) return *failure;
  input_ = std::move(std::get<MediaInput>(opened));
  if (input_.video < 0) return EngineFailure(MediaError::of(MediaError::Code::noVideoTrack));

  double duration = input_.duration();
  if (input_.format->start_time != AV_NOPTS_VALUE) origin_ = double(input_.format->start_time) / AV_TIME_BASE;
  if (job_.trim) {
    start_ = job_.trim->start;
    end_ = job_.trim->end;
  } else if (duration > 0) {
    end_ = duration;
  }
  // Length of the wanted part, for the progress share: a trim from 10 to 25 gives 15. The floor
  // keeps the division in decodeVideo() away from zero when the length is unknown.
  span_ = std::max(std::isfinite(end_) ? end_ - start_ : duration, 0.001);

  if (auto failure = openVideo()) return *failure;
  if (pass_ == Pass::first) {
    // Only the picture's rate notes: no sound, no file.
    if (auto failure = pump()) return *failure;
    if (stopped()) return EngineFailure::cancelled();
    return std::monostate{};
  }
  openAudio();
  if (stopped()) return EngineFailure::cancelled();
  if (auto error = file_.create(job_.destination)) return EngineFailure(error);
  fd_ = file_.descriptor();
  if (auto failure = openOutput()) return *failure;
  if (auto failure = pump()) return *failure;
  if (stopped()) return EngineFailure::cancelled();
  // The error kept in the I/O context is checked as well, as a buffered write may have failed
  // without showing in the return value.
  if (av_write_trailer(output_.get()) < 0 || output_->pb->error < 0) {
    if (auto failure = writeFailure()) return *failure;
    return failed("the output file couldn't be finished.");
  }
  // Pushes the last buffered bytes to the descriptor, which can fail as well, so the error is
  // looked at once more before the commit.
  avio_flush(output_->pb);
  // The dereference holds because writeFailure() returns a failure whenever this error is
  // negative.
  if (output_->pb->error < 0) return *writeFailure();
  // Comes after everything that can fail in encoding and writing; each earlier failure or stop
  // returns without a commit.
  if (auto error = file_.commit()) return failed("the output file couldn't be finished.");
  if (job_.progress) job_.progress(1.0);
  return std::monostate{};
}

std::optional<EngineFailure> Encode::openVideo() {
  const AVStream* stream = input_.videoStream();
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return failed("the video track can't be decoded.");
  videoDecoder_.reset(avcodec_alloc_context3(decoder));
  avcodec_parameters_to_context(videoDecoder_.get(), stream->codecpar);
  // Tells the decoder the unit of the packets' time stamps.
  videoDecoder_->pkt_timebase = stream->time_base;
  // Zero lets the codec choose the number of threads.
  videoDecoder_->thread_count = 0;
  if (avcodec_open2(videoDecoder_.get(), decoder, nullptr) < 0) return failed("the video track can't be decoded.");

  const CompressionPlan& plan = job_.plan;
  bool hevc = plan.codec == VideoCodec::hevc;
  bool hdr = plan.dynamicRange == DynamicRange::hdr;
  const AVCodec* encoder = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
  if (encoder == nullptr) return failed("this video size isn't supported by the encoder.");
  videoEncoder_.reset(avcodec_alloc_context3(encoder));
  AVCodecContext* e = videoEncoder_.get();
  auto [num, den] = Transcoder::frameRate(plan.frameRate);
  e->width = int(std::min<std::int64_t>(plan.width, std::numeric_limits<int>::max()));
  e->height = int(std::min<std::int64_t>(plan.height, std::numeric_limits<int>::max()));
  e->pix_fmt = hdr ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
  e->framerate = AVRational{num, den};
  // One tick is one picture, so at 25 pictures a second the stamps run 0, 1, 2 and so on.
  e->time_base = AVRational{den, num};
  e->sample_aspect_ratio = AVRational{1, 1};
  e->bit_rate = plan.videoBitrate;
  // Key frames at most two seconds apart.
  e->gop_size = std::max(1, int(std::floor(2.0 * num / den)));
  e->thread_count = 0;
  // MP4 stores the codec's parameter sets in its header, so the encoder must hand them over apart
  // from the stream.
  e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The job's colour tags count for HDR output alone; SDR output gets the standard set whatever
  // the source was.
  const ColorTags& tags = hdr && job_.color ? *job_.color : ColorTags::sdr();
  e->color_primaries = FFmpegTags::primaries(tags.primaries);
  e->color_trc = FFmpegTags::transferFunction(tags.transferFunction);
  e->colorspace = FFmpegTags::matrix(tags.matrix);
  e->color_range = AVCOL_RANGE_MPEG;
  if (pass_ != Pass::single) e->flags |= pass_ == Pass::first ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
  if (hevc) {
    av_opt_set(e->priv_data, "profile", hdr ? "main10" : "main", 0);
    // x265 takes its pass number and notes path within one colon-separated string, such as
    // "log-level=error:pass=1:stats=" and the path. This is why PassNotes::file() turns down paths
    // with such characters.
    std::string params = "log-level=error";
    if (pass_ != Pass::single)
      params += std::string(":pass=") + (pass_ == Pass::first ? "1" : "2") + ":stats=" + notes_;
    av_opt_set(e->priv_data, "x265-params", params.c_str(), 0);
  } else {
    av_opt_set(e->priv_data, "profile", "high", 0);
    if (pass_ != Pass::single) av_opt_set(e->priv_data, "stats", notes_.c_str(), 0);
  }
  // With 4:2:0 the colour planes have half the width and height, so a side below 2 leaves them
  // nothing.
  if (e->width < 2 || e->height < 2 || avcodec_open2(e, encoder, nullptr) < 0)
    return failed("this video size isn't supported by the encoder.");
  return std::nullopt;
}

// Prepares decoder, encoder, resampler and FIFO in local handles and moves them into the members
// at the end. Any step that fails just returns, which leaves `audioEncoder_` empty; openOutput()
// then adds no sound track.
void Encode::openAudio() {
  const AVStream* stream = input_.audioStream();
  if (!job_.plan.audio || stream == nullptr) return;
  const AudioPlan& plan = *job_.plan.audio;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (decoder == nullptr || encoder == nullptr) return;
  CodecHandle d(avcodec_alloc_context3(decoder));
  avcodec_parameters_to_context(d.get(), stream->codecpar);
  d->pkt_timebase = stream->time_base;
  if (avcodec_open2(d.get(), decoder, nullptr) < 0) return;

  CodecHandle e(avcodec_alloc_context3(encoder));
  e->sample_rate = plan.sampleRate;
  av_channel_layout_default(&e->ch_layout, plan.channels);
  e->sample_fmt = AV_SAMPLE_FMT_FLTP;
  e->bit_rate = plan.bitrate;
  e->time_base = AVRational{1, plan.sampleRate};
  e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.get(), encoder, nullptr) < 0) return;

  SwrContext* swr = nullptr;
  AVChannelLayout in = d->ch_layout;
  AVChannelLayout defaulted{};
  // Some sources give a channel count without saying which speaker is which. The resampler needs a
  // real layout, so the default one for that count is used, with at least one channel.
  if (in.nb_channels <= 0 || in.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&defaulted, std::max(d->ch_layout.nb_channels, 1));
    in = defaulted;
  }
  if (swr_alloc_set_opts2(&swr, &e->ch_layout, AV_SAMPLE_FMT_FLTP, plan.sampleRate, &in, d->sample_fmt,
                          d->sample_rate, 0, nullptr) < 0 ||
      swr_init(swr) < 0) {
    swr_free(&swr);
    return;
  }
  // A sound track that can't be carried leaves the output silent, no error.
  resampler_.reset(swr);
  // A starting size; the FIFO grows by itself when more is written.
  fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, plan.channels, aacFrameSamples * 4));
  audioDecoder_ = std::move(d);
  audioEncoder_ = std::move(e);
  audioDone_ = false;
}

// Builds the muxer on our own read and write callbacks and writes the header. The encoders must be
// open by now, since their parameters are copied into the new streams.
std::optional<EngineFailure> Encode::openOutput() {
  AVFormatContext* context = nullptr;
  if (avformat_alloc_output_context2(&context, nullptr, "mp4", file_.path().c_str()) < 0 || context == nullptr)
    return failed("the output file couldn't be created.");
  output_.reset(context);
  constexpr int bufferSize = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
  context->pb = avio_alloc_context(buffer, bufferSize, 1, &fd_, nullptr, writeToFile, seekInFile);
  if (context->pb == nullptr) {
    // No I/O context took the buffer over, so OutputCloser wouldn't find it.
    av_free(buffer);
    return failed("the output file couldn't be created.");
  }
  // Marks the I/O context as ours, to be freed by OutputCloser and not by libavformat.
  context->flags |= AVFMT_FLAG_CUSTOM_IO;

  videoOut_ = avformat_new_stream(context, nullptr);
  avcodec_parameters_from_context(videoOut_->codecpar, videoEncoder_.get());
  // A wish, not a promise: writing the header may change a stream's time base, which is why
  // drainEncoder() rescales each packet.
  videoOut_->time_base = videoEncoder_->time_base;
  videoOut_->avg_frame_rate = videoEncoder_->framerate;
  // Apple's players want HEVC tagged hvc1.
  if (job_.plan.codec == VideoCodec::hevc) videoOut_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
  if (audioEncoder_) {
    audioOut_ = avformat_new_stream(context, nullptr);
    avcodec_parameters_from_context(audioOut_->codecpar, audioEncoder_.get());
    audioOut_->time_base = audioEncoder_->time_base;
  }

  // The creation date always; the location only when asked.
  const AVDictionary* source = input_.format->metadata;
  auto carry = [&](const char* key) {
    if (const AVDictionaryEntry* entry = av_dict_get(source, key, nullptr, 0))
      av_dict_set(&context->metadata, key, entry->value, 0);
  };
  carry("creation_time");
  // Some files carry the date on the video track instead of on the container.
  if (av_dict_get(context->metadata, "creation_time", nullptr, 0) == nullptr)
    if (const AVDictionaryEntry* entry = av_dict_get(input_.videoStream()->metadata, "creation_time", nullptr, 0))
      av_dict_set(&context->metadata, "creation_time", entry->value, 0);
  if (job_.keepLocation) {
    carry("location");
    carry("location-eng");
  }

  AVDictionary* options = nullptr;
  // Has the muxer move the index in front of the media data when the trailer is written, so
  // playback can start before the whole file has arrived.
  av_dict_set(&options, "movflags", "+faststart", 0);
  int status = avformat_write_header(context, &options);
  av_dict_free(&options);
  if (status < 0) {
    if (auto failure = writeFailure()) return failure;
    return failed("the output file couldn't be created.");
  }
  return std::nullopt;
}

// Turns an error kept by the I/O context into a failure with the system's reason, and gives
// nothing when writing went well. Callers ask here first and fall back to a general sentence. The
// text is lower-cased to fit the form MediaError wants for its detail.
std::optional<EngineFailure> Encode::writeFailure() {
  if (output_ && output_->pb && output_->pb->error < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(output_->pb->error, text, sizeof text);
    std::string detail = "the output file couldn't be written (" + std::string(text) + ").";
    for (auto& c : detail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return EngineFailure(MediaError::encodingFailed(detail));
  }
  return std::nullopt;
}

// Runs on the first picture that is kept, as its size, format and colours are needed to set up the
// chain. A clip turned by 90 degrees, 1080x1920 at 30, gets
// "transpose=clock,scale=...,setsar=1,fps=fps=30/1,format=pix_fmts=yuv420p". Turning comes before
// scaling because the plan's size is that of the upright picture.
std::optional<EngineFailure> Encode::buildFilters(const AVFrame& first) {
  const CompressionPlan& plan = job_.plan;
  bool hdrOut = plan.dynamicRange == DynamicRange::hdr;
  std::string chain = input_.uprightFilters();
  auto add = [&chain](const std::string& filter) { chain += filter + ","; };
  // The PQ and HLG transfer curves mark an HDR source.
  bool hdrIn = first.color_trc == AVCOL_TRC_SMPTE2084 || first.color_trc == AVCOL_TRC_ARIB_STD_B67;
  if (hdrIn && !hdrOut) {
    // Tone-mapped into BT.709, not merely re-tagged.
    add("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
        "zscale=t=bt709:m=bt709:r=tv");
  }
  auto [num, den] = Transcoder::frameRate(plan.frameRate);
  char scale[256];
  if (hdrOut)
    std::snprintf(scale, sizeof scale, "scale=w=%lld:h=%lld:flags=bicubic", (long long)plan.width,
                  (long long)plan.height);
  else
    // An untagged source is read the way players read it: BT.709 when it is
    // HD, BT.601 when smaller.
    std::snprintf(scale, sizeof scale,
                  "scale=w=%lld:h=%lld:flags=bicubic:in_color_matrix=%s:out_color_matrix=bt709:out_range=tv",
                  (long long)plan.width, (long long)plan.height,
                  first.colorspace != AVCOL_SPC_UNSPECIFIED ? "auto"
                  : (first.width >= 1280 || first.height > 576) ? "bt709"
                                                                : "bt601");
  add(scale);
  add("setsar=1");
  add("fps=fps=" + std::to_string(num) + "/" + std::to_string(den));
  // The last filter is appended without add(), so the chain doesn't end in a comma.
  chain += std::string("format=pix_fmts=") + (hdrOut ? "yuv420p10le" : "yuv420p");
  filters_ = FilterChain::make(first, input_.videoStream()->time_base, chain);
  if (!filters_) return failed("the video track can't be decoded.");
  return std::nullopt;
}

// Reads packets until both tracks are done or the file ends, then empties each stage in order:
// decoder, filters, encoder. A stage must be flushed after the one before it, or the pictures
// still held there would be lost. In a first pass no sound was opened, so the sound steps fall
// away.
std::optional<EngineFailure> Encode::pump() {
  if (start_ > 0) {
    // Container time includes the origin, so it is added back. The target is also the upper limit,
    // so the seek lands at or before the start; decodeVideo() then drops the pictures that come
    // too early.
    auto target = std::int64_t((start_ + origin_) * AV_TIME_BASE);
    avformat_seek_file(input_.format.get(), -1, std::numeric_limits<std::int64_t>::min(), target, target, 0);
  }
  PacketHandle packet = newPacket();
  while (!videoDone_ || !audioDone_) {
    if (stopped()) return EngineFailure::cancelled();
    int status = av_read_frame(input_.format.get(), packet.get());
    if (status == AVERROR_EOF) break;
    if (status < 0) return failed("the video couldn't be read.");
    std::optional<EngineFailure> failure;
    if (packet->stream_index == input_.video && !videoDone_)
      failure = decodeVideo(packet.get());
    else if (packet->stream_index == input_.audio && !audioDone_)
      failure = decodeAudio(packet.get());
    av_packet_unref(packet.get());
    if (failure) return failure;
  }
  if (stopped()) return EngineFailure::cancelled();
  // A null packet makes the decoder give up the pictures it still holds. Once the end was reached,
  // those aren't wanted.
  if (!videoDone_)
    if (auto failure = decodeVideo(nullptr)) return failure;
  if (filters_) {
    // Closing at the last picture's end, and not at its start, gives the frame-rate filter that
    // picture's full length to fill.
    int closed = videoEndPts_ != AV_NOPTS_VALUE ? av_buffersrc_close(filters_->source, videoEndPts_, AV_BUFFERSRC_FLAG_PUSH)
                                                : av_buffersrc_add_frame(filters_->source, nullptr);
    if (closed < 0) return failed("the video track can't be decoded.");
    if (auto failure = filterVideo(nullptr)) return failure;
  }
  if (auto failure = encodeVideo(nullptr)) return failure;
  if (audioDecoder_) {
    if (!audioDone_)
      if (auto failure = decodeAudio(nullptr)) return failure;
    if (auto failure = encodeAudio(true)) return failure;
  }
  if (videoFrames_ == 0) return failed("the video couldn't be read.");
  // A file cut short ends before its index says; never hand on a shorter copy.
  const AVStream* stream = input_.videoStream();
  // For a 60-second track trimmed to end at 20, 20 is expected and the last picture must lie at 19
  // or later. The second of slack allows for a long last picture or a slightly wrong duration.
  double expected = stream->duration != AV_NOPTS_VALUE && stream->duration > 0
                        ? double(stream->duration) * av_q2d(stream->time_base)
                        : input_.duration();
  if (std::isfinite(end_)) expected = std::min(expected, end_);
  if (expected > 0 && lastVideoTime_ < expected - 1.0) return failed("the video ended before its end.");
  return std::nullopt;
}

// Sends one packet, or null to flush, and carries each picture that comes out through the filters
// to the encoder. Pictures before the start are dropped, and the first one at or past the end sets
// `videoDone_`.
std::optional<EngineFailure> Encode::decodeVideo(const AVPacket* packet) {
  if (avcodec_send_packet(videoDecoder_.get(), packet) < 0 && packet != nullptr) {
    // A damaged packet is skipped, as players do.
    return std::nullopt;
  }
  FrameHandle frame = newFrame();
  const AVStream* stream = input_.videoStream();
  while (true) {
    int status = avcodec_receive_frame(videoDecoder_.get(), frame.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return std::nullopt;
    if (status < 0) return std::nullopt;
    std::int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    double t = stamp == AV_NOPTS_VALUE ? lastVideoTime_ + 1e-3 : double(stamp) * av_q2d(stream->time_base) - origin_;
    if (t >= end_) {
      videoDone_ = true;
      av_frame_unref(frame.get());
      return std::nullopt;
    }
    // The small margin keeps a picture lying exactly on the start from being lost to rounding.
    if (t < start_ - 1e-6) {
      av_frame_unref(frame.get());
      continue;
    }
    lastVideoTime_ = t;
    if (!filters_)
      if (auto failure = buildFilters(*frame)) return failure;
    // Output time begins at zero: with a time base of 1/90000 and a start of 10 seconds, a picture
    // at 10.5 gets 45000.
    frame->pts = std::llround((t - start_) / av_q2d(stream->time_base));
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // The picture's own length if it has one, else one picture at the track's rate: 25 a second in
    // 1/90000 ticks gives 3600. With neither, it ends where it starts.
    std::int64_t length = frame->pkt_duration > 0 ? frame->pkt_duration
                          : rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), stream->time_base)
                                                         : 0;
    std::int64_t ends = frame->pts + length;
    if (std::isfinite(end_)) ends = std::min<std::int64_t>(ends, std::llround((end_ - start_) / av_q2d(stream->time_base)));
    videoEndPts_ = std::max<std::int64_t>(ends, frame->pts);
    if (av_buffersrc_add_frame_flags(filters_->source, frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
      return failed("the video track can't be decoded.");
    av_frame_unref(frame.get());
    if (auto failure = filterVideo(nullptr)) return failure;
    if (job_.progress) job_.progress(std::clamp((t - start_) / span_, 0.0, 1.0));
    if (stopped()) return EngineFailure::cancelled();
  }
}

std::optional<EngineFailure> Encode::filterVideo(AVFrame*) {
  FrameHandle filtered = newFrame();
  while (true) {
    int status = av_buffersink_get_frame(filters_->sink, filtered.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return std::nullopt;
    if (status < 0) return failed("the video track can't be decoded.");
    // The frame-rate filter counts in its own time base, so the stamp is brought to the encoder's
    // ticks.
    filtered->pts = av_rescale_q(filtered->pts, av_buffersink_get_time_base(filters_->sink), videoEncoder_->time_base);
    // Clears the source's picture type, which the encoder would otherwise take as a request for
    // the same type.
    filtered->pict_type = AV_PICTURE_TYPE_NONE;
    auto failure = encodeVideo(filtered.get());
    av_frame_unref(filtered.get());
    if (failure) return failure;
  }
}

// A null frame flushes the encoder; its held-back packets then come out through drainEncoder().
std::optional<EngineFailure> Encode::encodeVideo(AVFrame* frame) {
  if (frame != nullptr) ++videoFrames_;
  if (avcodec_send_frame(videoEncoder_.get(), frame) < 0 && frame != nullptr) return failed("the video couldn't be encoded.");
  return drainEncoder(videoEncoder_.get(), videoOut_);
}

std::optional<EngineFailure> Encode::drainEncoder(AVCodecContext* encoder, AVStream* stream) {
  PacketHandle packet = newPacket();
  while (true) {
    int status = avcodec_receive_packet(encoder, packet.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return std::nullopt;
    if (status < 0) return failed("the video couldn't be encoded.");
    // In a first pass there is no muxer and `stream` is null. The packets are thrown away, as the
    // rate notes are what the pass is for.
    if (!output_) {
      av_packet_unref(packet.get());
      continue;
    }
    av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // This call takes over the packet's data even when it fails, so no unref follows.
    if (av_interleaved_write_frame(output_.get(), packet.get()) < 0 || output_->pb->error < 0) {
      if (auto failure = writeFailure()) return failure;
      return failed("the output file couldn't be written.");
    }
  }
}

// Decodes one packet, or flushes on null, converts the sound to the encoder's rate and layout,
// trims it to the wanted part and queues it in the FIFO. A packet the decoder refuses is skipped.
std::optional<EngineFailure> Encode::decodeAudio(const AVPacket* packet) {
  if (avcodec_send_packet(audioDecoder_.get(), packet) < 0 && packet != nullptr) return std::nullopt;
  FrameHandle frame = newFrame();
  FrameHandle converted = newFrame();
  const AVStream* stream = input_.audioStream();
  const int rate = audioEncoder_->sample_rate;
  while (true) {
    int status = avcodec_receive_frame(audioDecoder_.get(), frame.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) break;
    if (status < 0) break;
    std::int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    // A frame without a time stamp is taken to follow the samples encoded so far.
    double t = stamp == AV_NOPTS_VALUE ? start_ + double(audioSamples_) / rate
                                       : double(stamp) * av_q2d(stream->time_base) - origin_;
    // Room for what the resampler still holds plus this frame, rounded up. With nothing held, 1024
    // samples from 44100 to 48000 Hz need 1115, and 32 more are spare.
    int capacity = int(av_rescale_rnd(swr_get_delay(resampler_.get(), frame->sample_rate) + frame->nb_samples, rate,
                                      frame->sample_rate, AV_ROUND_UP)) + 32;
    converted->format = AV_SAMPLE_FMT_FLTP;
    converted->sample_rate = rate;
    av_channel_layout_copy(&converted->ch_layout, &audioEncoder_->ch_layout);
    converted->nb_samples = capacity;
    if (av_frame_get_buffer(converted.get(), 0) < 0) return failed("the sound couldn't be converted.");
    int got = swr_convert(resampler_.get(), converted->data, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                          frame->nb_samples);
    av_frame_unref(frame.get());
    if (got < 0) return failed("the sound couldn't be converted.");
    // Samples before the start are cut from the front: at 48000 Hz, a frame at 9.99 with a start
    // of 10 loses 480, or all it has if that is fewer.
    int skip = t < start_ ? int(std::min<double>(std::llround((start_ - t) * rate), got)) : 0;
    int keep = got - skip;
    // The frame crosses the end, so just the samples up to it are kept: at 48000 Hz, a frame at
    // 19.99 with an end of 20 keeps 480.
    if (std::isfinite(end_) && t + double(got) / rate > end_) {
      keep = std::max(0, int(std::llround((end_ - std::max(t, start_)) * rate)));
      keep = std::min(keep, got - skip);
      audioDone_ = true;
    }
    if (keep > 0) {
      std::uint8_t* planes[8] = {};
      int channels = converted->ch_layout.nb_channels;
      // The sound is planar, one float array per channel, so each pointer moves on by the skipped
      // samples.
      for (int c = 0; c < channels && c < 8; ++c) planes[c] = converted->extended_data[c] + skip * sizeof(float);
      av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes), keep);
    }
    av_frame_unref(converted.get());
    if (auto failure = encodeAudio(false)) return failure;
    if (audioDone_) break;
  }
  if (packet == nullptr) audioDone_ = true;
  return std::nullopt;
}

// Takes whole AAC frames from the FIFO and leaves the rest for the next call. With `flush`, the
// shorter remainder goes out too and the encoder is then emptied.
std::optional<EngineFailure> Encode::encodeAudio(bool flush) {
  AVCodecContext* encoder = audioEncoder_.get();
  while (av_audio_fifo_size(fifo_.get()) >= aacFrameSamples || (flush && av_audio_fifo_size(fifo_.get()) > 0)) {
    FrameHandle frame = newFrame();
    frame->nb_samples = std::min(aacFrameSamples, av_audio_fifo_size(fifo_.get()));
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = encoder->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return failed("the sound couldn't be encoded.");
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), frame->nb_samples);
    frame->pts = audioSamples_;
    audioSamples_ += frame->nb_samples;
    if (avcodec_send_frame(encoder, frame.get()) < 0) return failed("the sound couldn't be encoded.");
    if (auto failure = drainEncoder(encoder, audioOut_)) return failure;
  }
  if (flush) {
    avcodec_send_frame(encoder, nullptr);
    return drainEncoder(encoder, audioOut_);
  }
  return std::nullopt;
}

}  // namespace

// Gives the rate as a fraction in lowest terms, cut to thousandths. 23.5 becomes 23500/1000, whose
// common divisor 500 leaves 47/2. Rates below 1 and those that aren't finite count as 1.
std::pair<int, int> Transcoder::frameRate(double framesPerSecond) {
  double rate = std::isfinite(framesPerSecond) ? std::max(framesPerSecond, 1.0) : 1.0;
  // Capped before the conversion, as a value too large for int would make it undefined.
  double thousandths = std::min(rate * 1000, double(std::numeric_limits<int>::max()));
  int num = int(thousandths);
  int den = 1000;
  // 30000/1000 reads better as 30/1.
  int a = num, b = den;
  // Euclid's algorithm; `a` ends as the greatest common divisor.
  while (b != 0) {
    int r = a % b;
    a = b;
    b = r;
  }
  return {num / a, den / a};
}

// Encodes in one pass, or in two when asked and when a notes file can be had. `notes` lives in
// this function, so the folder lasts through both passes and is removed on return.
Outcome<std::monostate> Transcoder::run(const Job& job) {
  std::optional<PassNotes> notes;
  if (job.twoPass) notes.emplace();
  if (!notes || notes->file().empty()) {
    Encode encode(job);
    return encode.run();
  }
  // Each pass reports half of the way.
  auto half = [&job](double from) {
    Job part = job;
    part.progress = [&job, from](double fraction) {
      // Halfway through the second pass, 0.5 + 0.5 / 2 reports 0.75.
      if (job.progress) job.progress(from + fraction / 2);
    };
    return part;
  };
  // Kept in a named variable because Encode holds a reference to its job.
  Job first = half(0);
  // A failed or cancelled first pass ends the job here, before any output file is created.
  if (auto outcome = Encode(first, Pass::first, notes->file()).run(); std::holds_alternative<EngineFailure>(outcome))
    return outcome;
  Job second = half(0.5);
  return Encode(second, Pass::second, notes->file()).run();
}

}  // namespace pictrove::engine
