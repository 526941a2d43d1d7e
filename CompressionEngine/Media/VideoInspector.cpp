/*
 * Opens a file through MediaInput and turns what its streams declare into an InspectedVideo,
 * stopping at the first check that fails. Checks come before any field is filled, so a caller gets
 * either a failure or a full description. Details the file doesn't state are left absent or given
 * a fallback.
 */
#include "CompressionEngine/Media/VideoInspector.h"

#include "CompressionEngine/Media/FFmpegTags.h"
#include "CompressionEngine/Media/FileSize.h"
#include "CompressionEngine/Media/MediaInput.h"

namespace pictrove::engine::VideoInspector {

std::string codecName(std::uint32_t code) {
  struct Row {
    const char* tag;
    const char* name;
  };
  static constexpr Row rows[] = {
      {"avc1", "H.264"},  {"hvc1", "HEVC"},   {"muxa", "HEVC"},   {"apch", "ProRes"},      {"apcn", "ProRes"},
      {"apcs", "ProRes"}, {"apco", "ProRes"}, {"ap4h", "ProRes"}, {"ap4x", "ProRes"},      {"av01", "AV1"},
      {"jpeg", "Motion JPEG"}, {"dmb1", "Motion JPEG"}, {"mp4v", "MPEG-4"},
  };
  // MKTAG puts the first character in the lowest byte, the same packing codec_tag uses, so "avc1"
  // compares as 0x31637661. A code without a row gets the general name "Video".
  for (const auto& row : rows)
    if (code == MKTAG(row.tag[0], row.tag[1], row.tag[2], row.tag[3])) return row.name;
  return "Video";
}

Outcome<InspectedVideo> inspect(const std::filesystem::path& file) {
  auto opened = MediaInput::open(file);
  if (auto* failure = std::get_if<EngineFailure>(&opened)) return *failure;
  auto& input = std::get<MediaInput>(opened);
  // Failing to read the size doesn't end the inspection: fileBytes stays empty and the index check
  // below is skipped.
  std::optional<std::int64_t> fileBytes;
  if (auto size = FileSize::of(file); std::holds_alternative<std::int64_t>(size)) fileBytes = std::get<std::int64_t>(size);

  // Protection first: an encrypted file is reported as such even when it
  // would not decode either.
  if (input.videoIsEncrypted()) return EngineFailure(MediaError::of(MediaError::Code::protectedContent));
  if (fileBytes && input.indexRunsPastEnd(*fileBytes))
    return EngineFailure(MediaError::of(MediaError::Code::unreadable));
  const AVStream* video = input.videoStream();
  if (video == nullptr) return EngineFailure(MediaError::of(MediaError::Code::noVideoTrack));
  const AVCodecParameters* par = video->codecpar;
  if (par->width <= 0 || par->height <= 0) return EngineFailure(MediaError::of(MediaError::Code::unreadable));

  InspectedVideo inspected;
  inspected.url = file;
  VideoSourceInfo& info = inspected.info;
  info.duration = input.duration();
  // The reported size comes from displayedSize, not from the stored width and height, which are
  // only tested above.
  auto [width, height] = input.displayedSize();
  info.width = width;
  info.height = height;
  // Both parts must be positive because av_q2d divides them: 30000/1001 gives about 29.97, while
  // an unset rate gives 0.
  info.frameRate = video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0 ? av_q2d(video->avg_frame_rate) : 0;
  info.fileBytes = fileBytes;
  if (par->bit_rate > 0) info.videoBitrate = double(par->bit_rate);
  if (const AVStream* audio = input.audioStream()) {
    AudioSourceInfo sound;
    // An unstated channel count is taken as stereo.
    sound.channels = audio->codecpar->ch_layout.nb_channels > 0 ? audio->codecpar->ch_layout.nb_channels : 2;
    if (audio->codecpar->bit_rate > 0) sound.bitrate = double(audio->codecpar->bit_rate);
    info.audio = sound;
  }
  // PQ (SMPTE 2084) and HLG (ARIB STD-B67) are the HDR transfer curves; the primaries play no part
  // in this choice.
  bool hdr = par->color_trc == AVCOL_TRC_SMPTE2084 || par->color_trc == AVCOL_TRC_ARIB_STD_B67;
  info.dynamicRange = hdr ? DynamicRange::hdr : DynamicRange::sdr;
  inspected.codecName = codecName(par->codec_tag);
  auto primaries = FFmpegTags::primaries(par->color_primaries);
  auto transfer = FFmpegTags::transferFunction(par->color_trc);
  auto matrix = FFmpegTags::matrix(par->color_space);
  // All or nothing: one tag without a mapping leaves the colour absent.
  if (primaries && transfer && matrix) inspected.color = ColorTags{*primaries, *transfer, *matrix};
  return inspected;
}

}  // namespace pictrove::engine::VideoInspector
