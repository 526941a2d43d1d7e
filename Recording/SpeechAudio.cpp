/*
 * Turns a recording's sound into a 16-bit mono WAV, and reads such a file back into samples.
 * extract sends packets through the decoder and the resampler to a writer that puts the bytes
 * straight on disk. The header goes out first with a length of zero and is rewritten once the
 * sound is complete; on an early return the writer's destructor removes the partial file. A movie
 * that can't be opened or has no decodable track counts as noSound, while trouble after the
 * decoder has opened is reported as failed.
 */
#include "Recording/SpeechAudio.h"

#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "Recording/Libav.h"

namespace pictrove::SpeechAudio {

namespace {

struct ResamplerFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerFree>;

// Lowest byte first whatever the host's byte order: 16000 (0x3E80) in four bytes becomes 80 3E 00
// 00.
void putLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}

std::string wavHeader(std::uint32_t dataBytes) {
  std::string h;
  h += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data. One second of
  // sound is 32000 data bytes, so 32036.
  putLE(h, 36 + dataBytes, 4);
  h += "WAVEfmt ";
  putLE(h, 16, 4);
  putLE(h, 1, 2);  // PCM
  putLE(h, 1, 2);  // mono
  putLE(h, sampleRate, 4);
  // Bytes per second: 16000 samples of 2 bytes are 32000. The bytes per sample frame and the bits
  // per sample follow.
  putLE(h, sampleRate * 2, 4);
  putLE(h, 2, 2);
  putLE(h, 16, 2);
  h += "data";
  putLE(h, dataBytes, 4);
  return h;
}

// The open WAV being written; removed unless finished.
class WavWriter {
 public:
  explicit WavWriter(const std::filesystem::path& path) : path_(path) {
    // O_EXCL makes an existing name fail, and created_ then stays false, so the destructor won't
    // remove a file that was there before.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    created_ = fd_ >= 0;
    // Holds the header's 44 bytes so that the samples land behind them.
    if (created_) ok_ = put(wavHeader(0));
  }
  ~WavWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!finished_) {
      std::error_code ignored;
      if (created_) std::filesystem::remove(path_, ignored);
    }
  }
  bool put(const std::string& bytes) { return put(bytes.data(), bytes.size()); }
  bool put(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = ::write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      // ok_ stays false from here on, so finish fails even if a later put succeeds. A short write
      // isn't an error: the loop goes on with the rest.
      if (n <= 0) return ok_ = false;
      p += n;
      size -= std::size_t(n);
      written_ += std::size_t(n);
    }
    return true;
  }
  bool ok() const { return ok_; }
  // Writes the sizes into the header and closes the file.
  bool finish() {
    // written_ counts the placeholder header too, which isn't sound.
    const std::uint32_t data = std::uint32_t(written_ - 44);
    const std::string header = wavHeader(data);
    bool good = ok_ && ::pwrite(fd_, header.data(), header.size(), 0) == ssize_t(header.size());
    // Closes even when the header failed, and counts a close error, which can report a write that
    // went wrong late. Unless all of it worked, finished_ stays false and the destructor removes
    // the file.
    good = ::close(fd_) == 0 && good;
    fd_ = -1;
    finished_ = good;
    return good;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool created_ = false;
  bool ok_ = false;
  bool finished_ = false;
  std::size_t written_ = 0;
};

int soundTrack(AVFormatContext* format) {
  return av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
}

Extraction failed(std::string reason) { return {Extraction::Outcome::failed, std::move(reason)}; }

}  // namespace

bool hasSound(const std::filesystem::path& file) {
  std::string reason;
  Libav::Input input = Libav::openInput(file.string(), reason);
  return input && soundTrack(input.get()) >= 0;
}

Extraction extract(const std::filesystem::path& movie, const std::filesystem::path& wav) {
  std::string reason;
  Libav::Input input = Libav::openInput(movie.string(), reason);
  if (!input) return {Extraction::Outcome::noSound, {}};
  const int track = soundTrack(input.get());
  if (track < 0) return {Extraction::Outcome::noSound, {}};
  AVStream* stream = input->streams[track];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return {Extraction::Outcome::noSound, {}};
  Libav::Codec decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return {Extraction::Outcome::noSound, {}};

  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  AVChannelLayout in{};
  // Some streams give a channel count without saying which speakers they are; the resampler gets
  // the usual layout for that count, or mono when the count is missing.
  if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&in, std::max(decoder->ch_layout.nb_channels, 1));
  else
    av_channel_layout_copy(&in, &decoder->ch_layout);
  SwrContext* raw = nullptr;
  const int made = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_S16, sampleRate, &in, decoder->sample_fmt,
                                       decoder->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  Resampler resampler(raw);
  if (made < 0 || swr_init(resampler.get()) < 0) return failed("The recording's sound can't be converted.");

  WavWriter out(wav);
  if (!out.ok()) return failed(std::strerror(errno));

  Libav::Packet packet(av_packet_alloc());
  Libav::Frame frame(av_frame_alloc());
  std::vector<std::int16_t> samples;
  auto convert = [&](const AVFrame* decoded) {
    // An upper bound that includes samples the resampler still holds, so the buffer fits them;
    // swr_convert returns how many there really are. A null frame asks for the held ones alone.
    const int room = swr_get_out_samples(resampler.get(), decoded ? decoded->nb_samples : 0);
    if (room <= 0) return true;
    samples.resize(std::size_t(room));
    auto* target = reinterpret_cast<std::uint8_t*>(samples.data());
    const int got = swr_convert(resampler.get(), &target, room,
                                decoded ? const_cast<const std::uint8_t**>(decoded->extended_data) : nullptr,
                                decoded ? decoded->nb_samples : 0);
    return got >= 0 && out.put(samples.data(), std::size_t(got) * sizeof(std::int16_t));
  };
  auto drain = [&] {
    // One packet can yield several frames or none, so this reads until the decoder has no more to
    // give for now.
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      const bool ok = convert(frame.get());
      av_frame_unref(frame.get());
      if (!ok) return false;
    }
    return true;
  };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    const bool ours = packet->stream_index == track;
    // A damaged packet is skipped; the rest of the sound still counts.
    if (ours) avcodec_send_packet(decoder.get(), packet.get());
    // Packets of other tracks need this too, since each read hands over a new reference.
    av_packet_unref(packet.get());
    if (ours && !drain()) return failed(std::strerror(errno));
  }
  // The null packet makes the decoder release frames it held back. They have to pass through the
  // resampler before convert(nullptr) empties that, or the end of the sound would be lost.
  avcodec_send_packet(decoder.get(), nullptr);
  if (!drain() || !convert(nullptr)) return failed(std::strerror(errno));
  if (!out.finish()) return failed(std::strerror(errno));
  return {Extraction::Outcome::written, {}};
}

std::optional<std::vector<std::int16_t>> readWav(const std::filesystem::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  char riff[12];
  if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  // The top byte is widened first, because shifting a value of 128 or more by 24 doesn't fit an
  // int.
  auto u32 = [](const unsigned char* b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24); };
  auto u16 = [](const unsigned char* b) { return std::uint16_t(b[0] | (b[1] << 8)); };
  // Set by the fmt chunk, which has to come before the data: samples of an unknown format are
  // refused.
  bool pcm16Mono = false;
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), 8)) {
    const std::uint32_t size = u32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return std::nullopt;
      std::vector<unsigned char> fmt(size);
      if (!in.read(reinterpret_cast<char*>(fmt.data()), size)) return std::nullopt;
      pcm16Mono = u16(&fmt[0]) == 1 && u16(&fmt[2]) == 1 && u16(&fmt[14]) == 16;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!pcm16Mono) return std::nullopt;
      std::vector<std::int16_t> samples(size / 2);
      in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
      // Keeps what was really there when the file ends early: a chunk that claims 1000 bytes but
      // holds 600 gives 300 samples.
      samples.resize(std::size_t(in.gcount()) / 2);
      return samples;
    } else {
      // Chunks are padded to an even length, so one of 5 bytes is skipped as 6. The fmt chunk is
      // read at its exact size and skips its padding below.
      in.seekg(size + (size & 1), std::ios::cur);
    }
    if (size & 1 && std::memcmp(chunk, "fmt ", 4) == 0) in.seekg(1, std::ios::cur);
  }
  return std::nullopt;
}

}  // namespace pictrove::SpeechAudio
