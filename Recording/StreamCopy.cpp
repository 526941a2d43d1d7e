/*
 * Copies a file's video and audio packets into a new container without decoding them. The output
 * grows under a .part name beside the destination and takes the final name as the last step. The
 * calls go in order: start sets up the streams, begin writes the header, write takes the packets
 * and finish completes the file. If the object goes away before finish has succeeded, the part
 * file is removed.
 */
#include "Recording/StreamCopy.h"

#include "Platform/Linux/Files/FileMove.h"

namespace pictrove {

std::optional<StreamCopy> StreamCopy::start(const std::filesystem::path& destination, AVFormatContext* input,
                                            std::string& reason) {
  StreamCopy copy;
  copy.destination_ = destination;
  copy.partFile_ = destination;
  copy.partFile_ += ".part";
  std::error_code error;
  if (std::filesystem::exists(destination, error) || std::filesystem::exists(copy.partFile_, error)) {
    reason = "A file with that name already exists.";
    return std::nullopt;
  }
  copy.output_ = Libav::openOutput(copy.partFile_.string(), reason);
  if (!copy.output_) return std::nullopt;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* in = input->streams[i]->codecpar;
    if (in->codec_type != AVMEDIA_TYPE_VIDEO && in->codec_type != AVMEDIA_TYPE_AUDIO) {
      // Keeps one entry per input stream, so that input indexes still line up: video, subtitles,
      // audio become 0, -1, 1.
      copy.map_.push_back(-1);
      continue;
    }
    AVStream* out = avformat_new_stream(copy.output_.get(), nullptr);
    avcodec_parameters_copy(out->codecpar, in);
    // The muxer picks the tag, except HEVC's, which players want as hvc1.
    out->codecpar->codec_tag = in->codec_id == AV_CODEC_ID_HEVC ? MKTAG('h', 'v', 'c', '1') : 0;
    out->time_base = input->streams[i]->time_base;
    av_dict_copy(&out->metadata, input->streams[i]->metadata, 0);
    // Rotation and the like travel with the stream.
    for (int s = 0; s < input->streams[i]->nb_side_data; ++s) {
      const AVPacketSideData& side = input->streams[i]->side_data[s];
      if (uint8_t* data = av_stream_new_side_data(out, side.type, side.size)) memcpy(data, side.data, side.size);
    }
    copy.map_.push_back(out->index);
    copy.codecs_.push_back(in->codec_id);
  }
  if (copy.codecs_.empty()) {
    reason = "The file has no pictures or sound.";
    return std::nullopt;
  }
  return copy;
}

StreamCopy::~StreamCopy() {
  // Without an output there is nothing of ours to remove: when start refuses because a .part file
  // exists, that file has to stay.
  if (!output_ || done_) return;
  output_.reset();
  std::error_code error;
  std::filesystem::remove(partFile_, error);
}

int StreamCopy::outputIndex(int inputIndex) const {
  return inputIndex >= 0 && inputIndex < static_cast<int>(map_.size()) ? map_[inputIndex] : -1;
}

bool StreamCopy::matches(AVFormatContext* input) const {
  std::vector<AVCodecID> codecs;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* in = input->streams[i]->codecpar;
    if (in->codec_type == AVMEDIA_TYPE_VIDEO || in->codec_type == AVMEDIA_TYPE_AUDIO) codecs.push_back(in->codec_id);
  }
  // The stream counts must agree too, because map_ is indexed by this input's streams below.
  if (codecs != codecs_ || input->nb_streams != map_.size()) return false;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    int out = map_[i];
    if (out < 0) continue;
    const AVCodecParameters* a = input->streams[i]->codecpar;
    const AVCodecParameters* b = output_->streams[out]->codecpar;
    if (a->width != b->width || a->height != b->height || a->sample_rate != b->sample_rate) return false;
  }
  return true;
}

std::string StreamCopy::begin(bool editLists) {
  AVDictionary* options = nullptr;
  // Has the muxer move the index to the front when the trailer is written, so playback can start
  // before the whole file has loaded.
  av_dict_set(&options, "movflags", "+faststart", 0);
  if (editLists) av_dict_set(&options, "use_editlist", "1", 0);
  int code = avformat_write_header(output_.get(), &options);
  av_dict_free(&options);
  return code < 0 ? Libav::text(code) : std::string();
}

// The packet's stream_index must already be the output's, from outputIndex. The muxer takes over
// the packet's reference and leaves it blank.
std::string StreamCopy::write(AVPacket* packet) {
  int code = av_interleaved_write_frame(output_.get(), packet);
  return code < 0 ? Libav::text(code) : std::string();
}

std::string StreamCopy::finish() {
  // The trailer and the close come before the move, so the final name doesn't appear on an
  // incomplete file. done_ is set last: a failure at any step leaves the part file to the
  // destructor.
  if (int code = av_write_trailer(output_.get()); code < 0) return Libav::text(code);
  if (int code = avio_closep(&output_->pb); code < 0) return Libav::text(code);
  if (std::error_code error = FileMove::withoutReplacing(partFile_, destination_).error) return error.message();
  done_ = true;
  return {};
}

}  // namespace pictrove
