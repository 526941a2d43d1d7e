#pragma once
// The part of joining and trimming that copies compressed samples from
// movies into a new MP4: its streams, its writing and its clean-up.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Recording/Libav.h"

namespace pictrove {

class StreamCopy {
 public:
  // An output beside `destination` (which must not exist) with one stream
  // per picture or sound stream of `input`; `reason` when it can't be made.
  static std::optional<StreamCopy> start(const std::filesystem::path& destination, AVFormatContext* input,
                                         std::string& reason);
  StreamCopy(StreamCopy&&) = default;
  ~StreamCopy();

  // The output stream of an input stream, or -1 for one left out.
  int outputIndex(int inputIndex) const;
  // Whether `input` has the same streams as the first one.
  bool matches(AVFormatContext* input) const;
  AVStream* stream(int outputIndex) const { return output_->streams[outputIndex]; }

  // Writes the index first; empty when it worked.
  std::string begin(bool editLists);
  std::string write(AVPacket* packet);
  // Ends the file and moves it to the destination without replacing
  // anything; empty when it worked. Any other way out leaves no file.
  std::string finish();

 private:
  StreamCopy() = default;
  std::filesystem::path destination_;
  std::filesystem::path partFile_;
  Libav::Output output_;
  std::vector<int> map_;
  std::vector<AVCodecID> codecs_;
  bool done_ = false;
};

}  // namespace pictrove
